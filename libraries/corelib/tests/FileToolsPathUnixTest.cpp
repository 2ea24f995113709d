// Path normalisation through symbolic links, which only POSIX systems let a test make.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "corelib/file/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileTools;

// Each test starts and ends in the same working directory.
class FileToolsNormaliseLinks : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = FileTools::getCurrentDir(); }
  void TearDown() override { ASSERT_TRUE(FileTools::setCurrentDir(saved_)); }

  std::string saved_;
  ZorvatTest::TempDir dir_;
};

TEST_F(FileToolsNormaliseLinks, ExpandResolvesOneLinkLevel) {
  const std::string dir = dir_.path();
  ASSERT_EQ(0, ::symlink("/etc/x/", (dir + "/abs").c_str()));
  ASSERT_EQ(0, ::symlink("sub/t", (dir + "/rel").c_str()));
  ASSERT_EQ(0, ::symlink("rel", (dir + "/two").c_str()));
  ASSERT_TRUE(ZorvatTest::writeFile(dir + "/plain", "x"));

  std::string path = dir + "/abs";
  EXPECT_EQ("/etc/x", FileTools::expand(path));
  path = dir + "/rel";
  EXPECT_EQ(dir + "/sub/t", FileTools::expand(path));
  path = dir + "/two";
  EXPECT_EQ(dir + "/rel", FileTools::expand(path));
  path = dir + "/plain";
  EXPECT_EQ("", FileTools::expand(path));
  path = dir + "/missing";
  EXPECT_EQ("", FileTools::expand(path));

  std::wstring wide(path.begin(), path.end());
  EXPECT_EQ(std::wstring(path.begin(), path.end()), FileTools::expand(wide));
  const std::string rel = dir + "/rel";
  wide.assign(rel.begin(), rel.end());
  const std::string target = dir + "/sub/t";
  EXPECT_EQ(std::wstring(target.begin(), target.end()), FileTools::expand(wide));

  // A link in the working directory points next to itself, not below the root.
  ASSERT_TRUE(FileTools::setCurrentDir(dir));
  path = "rel";
  EXPECT_EQ("sub/t", FileTools::expand(path));
}

// The target used to be read into a fixed buffer of 1024 bytes and cut there, so a longer
// target named another file.
TEST_F(FileToolsNormaliseLinks, ExpandKeepsLinkTargetsLongerThanOldBuffer) {
  std::string target = "/";
  while (target.size() < 3000) target += "abcdefghij/";
  target += "end";
  const std::string link = dir_.file("long");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  std::string path = link;
  EXPECT_EQ(target, FileTools::expand(path));
}

}  // namespace
