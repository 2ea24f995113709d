// Copies and moves where POSIX decides by nature: symbolic links, mode bits, a file made
// read-only for an unprivileged child, and a second file system found by its device number.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::entries;
using FileToolsTest::kUnixEpochMs;
using FileToolsTest::modeOf;
using FileToolsTest::modifiedSeconds;
using FileToolsTest::record;
using FileToolsTest::Report;
using FileToolsTest::reports;
using FileToolsTest::runUnprivileged;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// A second file system for moves that cannot be renames; empty when there is none.
std::string otherFileSystemDir(const std::string& here) {
  struct stat a;
  struct stat b;
  if (::stat(here.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) {
    return std::string();
  }
  std::string dir = "/dev/shm/zorvat-test-XXXXXX";
  return ::mkdtemp(dir.data()) == nullptr ? std::string() : dir;
}

class FileToolsCopyUnix : public FileToolsTest::FolderTest {
 protected:
  void SetUp() override {
    reports().clear();
    ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0777));
  }
  void TearDown() override {
    if (!other_.empty()) {
      std::string remove = other_;
      FileTools::removeDir(remove, true, true, nullptr);
    }
  }

  std::string otherFileSystem() {
    if (other_.empty()) other_ = otherFileSystemDir(dir_.path());
    return other_;
  }

  std::string other_;
};

TEST_F(FileToolsCopyUnix, NarrowCopyCarriesTheModificationTimeAndWideCopyDoesNot) {
  const std::string source = make("source", "data");
  ASSERT_TRUE(FileTools::setLastModified(source, kUnixEpochMs + 1000000000ULL * 1000));
  const std::string target = make("target", "old");
  ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
  ASSERT_TRUE(FileTools::copy(source, target, true, 0, false, nullptr));
  EXPECT_EQ(1000000000, modifiedSeconds(target));
  EXPECT_EQ(0640u, modeOf(target));
  ASSERT_TRUE(FileTools::copy(wide(source), wide(dir_.file("wide")), false, 0, false, nullptr));
  EXPECT_GT(modifiedSeconds(dir_.file("wide")), 1600000000);
  EXPECT_EQ("data", readFile(dir_.file("wide")));
}

TEST_F(FileToolsCopyUnix, CopyThroughALinkWritesTheLinkedFile) {
  const std::string source = make("source", "new");
  const std::string real = make("real", "old");
  const std::string link = dir_.file("link");
  ASSERT_EQ(0, ::symlink(real.c_str(), link.c_str()));
  EXPECT_TRUE(FileTools::copy(source, link, true, 0, false, nullptr));
  EXPECT_TRUE(FileTools::isLink(link));
  EXPECT_EQ("new", readFile(real));
}

// Reading a directory fails with an error at the first read even for the superuser, for whom
// a file without read rights would still be readable. A link to a directory passes the
// source test, as every link does.
TEST_F(FileToolsCopyUnix, CopyWithReadErrorLeavesTheOldTargetWhole) {
  const std::string unreadable = dir_.file("unreadable");
  ASSERT_EQ(0, ::symlink(makeDir("dir").c_str(), unreadable.c_str()));
  ASSERT_GT(FileTools::size(unreadable), 0u);
  const std::string target = make("target", "old target");
  const std::set<std::string> before = entries(dir_.path());
  EXPECT_FALSE(FileTools::copy(unreadable, target, true, 0, false, nullptr));
  EXPECT_EQ("old target", readFile(target));
  EXPECT_EQ(before, entries(dir_.path()));
}

// Across file systems the copy was always made without overwrite, so an allowed replacement
// failed.
TEST_F(FileToolsCopyUnix, CrossDeviceMovePassesTheOverwriteFlagOn) {
  const std::string other = otherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no second file system";
  const std::string source = make("source", "new");
  const std::string target = other + "/target";
  ASSERT_TRUE(writeFile(target, "old"));
  EXPECT_FALSE(FileTools::move(source, target, false, 0, false, nullptr));
  EXPECT_TRUE(pathExists(source));
  EXPECT_TRUE(FileTools::move(source, target, true, 0, true, record));
  EXPECT_EQ("new", readFile(target));
  EXPECT_FALSE(pathExists(source));
  EXPECT_EQ((std::vector<Report>{{target, 0, 3, 3}}), reports());
}

TEST_F(FileToolsCopyUnix, PatternCopyIntoAWriteProtectedFileReportsIt) {
  const std::string base = dir_.path();
  if (!FileToolsTest::unprivilegedCanWriteIn(base)) GTEST_SKIP() << "folder closed to others";
  const int code = runUnprivileged([&] {
    const std::string from = base + "/from";
    const std::string to = base + "/to";
    if (::mkdir(from.c_str(), 0755) != 0 || ::mkdir(to.c_str(), 0755) != 0) return 10;
    if (!writeFile(from + "/a", "a") || !writeFile(from + "/b", "b")) return 11;
    if (!writeFile(to + "/b", "protected") || ::chmod((to + "/b").c_str(), 0444) != 0) return 12;
    reports().clear();
    if (FileTools::copy(from, "*", to, true, 0, false, record)) return 13;
    if (reports() != std::vector<Report>{{"a", 1, 1, 2}, {"b", 0, 2, 2}}) return 14;
    return readFile(to + "/b") == "protected" && readFile(to + "/a") == "a" ? 0 : 15;
  });
  EXPECT_EQ(0, code);
}

// A target inside the source reached through a link is refused as the plain ones are
// (FileToolsCopyTest.cpp); a link named as the target itself is replaced, not followed into
// the source.
TEST_F(FileToolsCopyUnix, CopyingATreeIntoItselfThroughALinkIsRefused) {
  const std::string a = makeTree("a");
  const std::string reference = dir_.file("reference");
  ASSERT_TRUE(FileTools::copyDir(a, reference, false, false, nullptr));
  ASSERT_EQ(0, ::symlink(a.c_str(), dir_.file("alias").c_str()));
  EXPECT_FALSE(FileTools::copyDir(a, dir_.file("alias/x"), true, false, record));
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(FileTools::compareDirs(a, reference, nullptr));

  EXPECT_TRUE(FileTools::copyDir(a + "/x", dir_.file("alias"), true, false, nullptr));
  EXPECT_TRUE(FileTools::isDir(dir_.file("alias")));
  EXPECT_TRUE(FileTools::compareDirs(a, reference, nullptr));
}

TEST_F(FileToolsCopyUnix, MoveDirAcrossFileSystemsCopiesAndRemovesTheSource) {
  const std::string other = otherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no second file system";
  const std::string a = makeTree("a");
  const std::string target = other + "/moved";
  EXPECT_TRUE(FileTools::moveDir(a, target, false, true, record));
  const std::vector<Report> expected{
      {target + "/", 2, 1, 7},     {"/e", 2, 2, 7},        {"/x", 2, 3, 7},
      {"/x/z", 2, 4, 7},           {"/top.txt", 15, 5, 7}, {"/x/y.txt", 15, 6, 7},
      {"/x/z/deep.txt", 15, 7, 7}, {a + "/", 15, 8, 7}};
  EXPECT_EQ(expected, reports());
  EXPECT_FALSE(pathExists(a));
  EXPECT_EQ("why", readFile(target + "/x/y.txt"));
}

TEST_F(FileToolsCopyUnix, MoveDirAcrossFileSystemsKeepsTheSourceWhenAFileCannotBeRead) {
  const std::string other = otherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no second file system";
  const std::string a = makeDir("a");
  make("a/good", "good");
  // Reading a directory fails, even for the superuser.
  ASSERT_EQ(0, ::symlink(makeDir("dir").c_str(), dir_.file("a/bad").c_str()));
  EXPECT_FALSE(FileTools::moveDir(a, other + "/moved", false, false, record));
  const std::vector<Report> expected{
      {other + "/moved/", 2, 1, 3}, {"/bad", 1, 2, 3}, {"/good", 11, 3, 3}, {a + "/", 2, 4, 3}};
  EXPECT_EQ(expected, reports());
  EXPECT_TRUE(FileTools::isLink(a + "/bad"));
  EXPECT_EQ("good", readFile(other + "/moved/good"));
}

}  // namespace
