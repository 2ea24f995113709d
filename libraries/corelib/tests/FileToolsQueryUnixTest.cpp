// Kinds, sizes and rights of symbolic links and mode bits, which only POSIX systems have for a
// test to make.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileTools;

// A folder holding a file, a directory, a link to each and a dangling link.
class FileToolsQueryLinks : public ::testing::Test {
 protected:
  // Links use absolute targets, and "dangling" points to a name that is never created.
  void SetUp() override {
    ASSERT_TRUE(ZorvatTest::writeFile(file_, "hello"));
    ASSERT_EQ(0, ::mkdir(sub_.c_str(), 0755));
    ASSERT_EQ(0, ::symlink(file_.c_str(), dir_.file("to-file").c_str()));
    ASSERT_EQ(0, ::symlink(sub_.c_str(), dir_.file("to-dir").c_str()));
    ASSERT_EQ(0, ::symlink(dir_.file("gone").c_str(), dir_.file("dangling").c_str()));
  }

  ZorvatTest::TempDir dir_;
  const std::string file_ = dir_.file("file");
  const std::string sub_ = dir_.file("dir");
};

// Every link row gives the same answers whatever its target, dangling included, so the kind comes
// from the link entry itself.
const std::vector<FileToolsTest::KindCase> kKinds = {
    {"to-file", true, true, true, false},
    {"to-dir", true, true, true, false},
    {"dangling", true, true, true, false},
};

TEST_F(FileToolsQueryLinks, KindsFollowTheEntryNotItsLinkTarget) {
  FileToolsTest::expectKinds(dir_.path(), kKinds);
}

// With true, size follows "to-file" to the 5 bytes of "hello"; a dangling link gives 0.
TEST_F(FileToolsQueryLinks, SizeFollowsLinks) {
  EXPECT_EQ(5u, FileTools::size(dir_.file("to-file"), true, nullptr));
  EXPECT_EQ(0u, FileTools::size(dir_.file("dangling")));
}

// Only the mode bits are read: 0644 has no execute bit and 0744 has the owner's, and 0641 passes
// with only the others' bit. A missing file passes the check with 2 and fails it with 4.
// AccessOwner makes isAllowed throw a std::string.
TEST_F(FileToolsQueryLinks, ExecuteRightComesFromTheModeBitsOnly) {
  ASSERT_EQ(0, ::chmod(file_.c_str(), 0644));
  EXPECT_FALSE(FileTools::isAllowed(file_, 4, FileTools::AccessEffectiveUser));
  ASSERT_EQ(0, ::chmod(file_.c_str(), 0744));
  EXPECT_TRUE(FileTools::isAllowed(file_, 4, FileTools::AccessEffectiveUser));
  EXPECT_TRUE(FileTools::isAllowed(dir_.file("to-file"), 4, FileTools::AccessEffectiveUser));
  ASSERT_EQ(0, ::chmod(file_.c_str(), 0641));
  EXPECT_TRUE(FileTools::isAllowed(file_, 4, FileTools::AccessEffectiveUser));
  EXPECT_TRUE(FileTools::isAllowed(dir_.file("missing"), 2, FileTools::AccessEffectiveUser));
  EXPECT_FALSE(FileTools::isAllowed(dir_.file("missing"), 4, FileTools::AccessEffectiveUser));
  EXPECT_THROW(FileTools::isAllowed(file_, 4, FileTools::AccessOwner), std::string);
}

// The relative target "file" resolves next to the link, so reading through it gives "hello". A
// second link with the same name fails.
TEST_F(FileToolsQueryLinks, CreateLinkMakesALinkOnlyWhereNothingIs) {
  EXPECT_TRUE(FileTools::createLink(dir_.file("l"), "file"));
  EXPECT_EQ("hello", ZorvatTest::readFile(dir_.file("l")));
  EXPECT_FALSE(FileTools::createLink(dir_.file("l"), "file"));
}

}  // namespace
