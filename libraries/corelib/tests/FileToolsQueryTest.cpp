/*
 * Tests FileTools' queries and small operations in one temporary folder holding "file" with
 * "hello" and a directory "dir". It covers kind checks, sizes, time stamps, touch, comparing
 * contents, creating zero-filled files and free space. Paths are built with below() from the
 * folder path. The comparison tests delete "a" and "b" before each case so that either side can be
 * missing. TearDown puts FileOps::IgnoreCR back to true, because one test clears it and compare
 * follows it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::below;
using FileToolsTest::kUnixEpochMs;
using FileToolsTest::makeDir;
using FileToolsTest::modifiedSeconds;
using FileToolsTest::native;
using FileToolsTest::onThisSystem;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// A folder holding a file and a directory.
class FileToolsQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeFile(file_, "hello"));
    ASSERT_TRUE(makeDir(sub_));
  }
  void TearDown() override { ZorvatCorelib::FileOps::IgnoreCR = true; }

  ZorvatTest::TempDir dir_;
  // These must stay below dir_, since members are built in declaration order.
  const std::string file_ = below(dir_.path(), "file");
  const std::string sub_ = below(dir_.path(), "dir");
};

// Rows with dot parts must answer exactly like the plain names they reduce to: "dir/./" like
// "dir", "dir/../file" like "file".
const std::vector<FileToolsTest::KindCase> kKinds = {
    {"file", true, true, false, false},      {"dir", true, false, false, true},
    {"dir/", true, false, false, true},      {"dir/./", true, false, false, true},
    {"missing", false, false, false, false}, {"dir/../file", true, true, false, false},
};

TEST_F(FileToolsQuery, KindsOfFilesAndDirectories) {
  FileToolsTest::expectKinds(dir_.path(), kKinds);
  EXPECT_FALSE(FileTools::exists(std::string()));
  EXPECT_FALSE(FileTools::isFile(std::string()));
  EXPECT_FALSE(FileTools::isDir(std::string()));
  EXPECT_FALSE(FileTools::isDir(std::wstring()));
}

TEST_F(FileToolsQuery, RootIsADirectory) {
  EXPECT_TRUE(FileTools::isDir(native("/")));
  EXPECT_TRUE(FileTools::isDir(native("//")));
  EXPECT_TRUE(FileTools::isDir(native(L"/")));
}

// A missing file or an empty path gives 0 rather than an error; 5 is the length of "hello".
TEST_F(FileToolsQuery, SizeIsZeroWhenMissing) {
  EXPECT_EQ(5u, FileTools::size(file_));
  EXPECT_EQ(5u, FileTools::size(wide(file_)));
  EXPECT_EQ(0u, FileTools::size(below(dir_.path(), "missing")));
  EXPECT_EQ(0u, FileTools::size(std::string()));
}

// Times are in milliseconds counted so that kUnixEpochMs is 1970. Adding 1000000000 seconds times
// 1000 must read back as 1000000000 whole seconds through modifiedSeconds. Setting the access time
// after the modified time must not disturb the modified time.
TEST_F(FileToolsQuery, TimesAreSetOneAtATime) {
  const unsigned long long modified = kUnixEpochMs + 1000000000ULL * 1000;
  const unsigned long long accessed = kUnixEpochMs + 1200000000ULL * 1000;
  ASSERT_TRUE(FileTools::setLastModified(file_, modified));
  ASSERT_TRUE(FileTools::setLastAccessed(wide(file_), accessed));
  EXPECT_EQ(1000000000, modifiedSeconds(file_));
  EXPECT_EQ(modified, FileTools::lastModified(file_));
  EXPECT_EQ(accessed, FileTools::lastAccessed(file_));

  EXPECT_FALSE(FileTools::setLastModified(below(dir_.path(), "missing"), modified));
  // Only Windows keeps a creation time that may be set.
  EXPECT_EQ(onThisSystem(false, true), FileTools::setFirstCreated(file_, modified));
  // Before 1970 the value would wrap around to a far future.
  EXPECT_FALSE(FileTools::setLastModified(file_, kUnixEpochMs - 1000));
}

// On an existing file, touch moves the modified time forward from the stamp just set without
// changing the content. Only the narrow form creates a missing file, and it creates it empty; the
// wide form returns false and creates nothing.
TEST_F(FileToolsQuery, TouchCreatesOnlyInTheNarrowForm) {
  ASSERT_TRUE(FileTools::setLastModified(file_, kUnixEpochMs + 1000));
  EXPECT_TRUE(FileTools::touch(file_));
  EXPECT_GT(modifiedSeconds(file_), 1600000000);
  EXPECT_EQ("hello", readFile(file_));

  EXPECT_FALSE(FileTools::touch(wide(below(dir_.path(), "new-wide"))));
  EXPECT_FALSE(ZorvatTest::pathExists(below(dir_.path(), "new-wide")));
  EXPECT_TRUE(FileTools::touch(below(dir_.path(), "new")));
  EXPECT_EQ("", readFile(below(dir_.path(), "new")));
  EXPECT_FALSE(FileTools::touch(below(dir_.path(), "missing-dir/x")));
}

struct CompareCase {
  const char* name;
  const char* a;  // null: missing
  const char* b;
  int result;
  int ignoringCase;
};

// Files compare byte by byte as unsigned values, and a shorter prefix orders first. A missing file
// orders before any existing one, and two missing files are equal. With IgnoreCR on, CRs are
// skipped, so "line\r\n" equals "line\n". iCompare differs only by ignoring letter case.
const CompareCase kComparisons[] = {
    {"equal", "abc", "abc", 0, 0},
    {"carriage returns skipped", "line\r\n", "line\n", 0, 0},
    {"shorter first", "ab", "abc", -1, -1},
    {"longer first", "abc", "ab", 1, 1},
    {"greater byte", "b", "a", 1, 1},
    {"bytes unsigned", "\xE9", "a", 1, 1},
    {"case", "ABC", "abc", -1, 0},
    {"both missing", nullptr, nullptr, 0, 0},
    {"first missing", nullptr, "x", -1, -1},
    {"second missing", "x", nullptr, 1, 1},
    {"both empty", "", "", 0, 0},
};

TEST_F(FileToolsQuery, CompareOrdersByContent) {
  for (const CompareCase& c : kComparisons) {
    SCOPED_TRACE(c.name);
    const std::string a = below(dir_.path(), "a");
    const std::string b = below(dir_.path(), "b");
    std::remove(a.c_str());
    std::remove(b.c_str());
    if (c.a != nullptr) {
      ASSERT_TRUE(writeFile(a, c.a));
    }
    if (c.b != nullptr) {
      ASSERT_TRUE(writeFile(b, c.b));
    }
    EXPECT_EQ(c.result, FileTools::compare(a, b));
    EXPECT_EQ(c.ignoringCase, FileTools::iCompare(a, b));
  }
}

// With IgnoreCR off the CR is compared: after 'x', '\r' (13) meets '\n' (10), giving 1.
TEST_F(FileToolsQuery, CompareKeepsCarriageReturnsWhenAskedTo) {
  ASSERT_TRUE(writeFile(below(dir_.path(), "a"), "x\r\n"));
  ASSERT_TRUE(writeFile(below(dir_.path(), "b"), "x\n"));
  ZorvatCorelib::FileOps::IgnoreCR = false;
  EXPECT_EQ(1, FileTools::compare(below(dir_.path(), "a"), below(dir_.path(), "b")));
}

// Units are read little-endian, so the bytes 01 02 are unit 0x0201 and 02 01 are 0x0102. The first
// file is greater although its first byte is smaller.
TEST_F(FileToolsQuery, WideCompareReadsSixteenBitUnits) {
  // "A<CR><LF>" against "A<LF>" as UTF-16LE; then a unit whose high byte decides.
  ASSERT_TRUE(writeFile(below(dir_.path(), "a"), std::string("A\0\r\0\n\0", 6)));
  ASSERT_TRUE(writeFile(below(dir_.path(), "b"), std::string("A\0\n\0", 4)));
  EXPECT_EQ(0, FileTools::compare(wide(below(dir_.path(), "a")), wide(below(dir_.path(), "b"))));
  ASSERT_TRUE(writeFile(below(dir_.path(), "a"), std::string("\x01\x02", 2)));
  ASSERT_TRUE(writeFile(below(dir_.path(), "b"), std::string("\x02\x01", 2)));
  EXPECT_EQ(1, FileTools::compare(wide(below(dir_.path(), "a")), wide(below(dir_.path(), "b"))));
  ASSERT_TRUE(writeFile(below(dir_.path(), "a"), std::string("A\0", 2)));
  ASSERT_TRUE(writeFile(below(dir_.path(), "b"), std::string("a\0", 2)));
  EXPECT_EQ(0, FileTools::iCompare(wide(below(dir_.path(), "a")), wide(below(dir_.path(), "b"))));
}

// createFile replaces any earlier content with exactly the given number of zero bytes, and 0
// leaves an empty file.
TEST_F(FileToolsQuery, CreateFileWritesZerosOverWhatWasThere) {
  EXPECT_TRUE(FileTools::createFile(file_, 0));
  EXPECT_EQ("", readFile(file_));
  EXPECT_TRUE(FileTools::createFile(wide(file_), 3));
  EXPECT_EQ(std::string(3, '\0'), readFile(file_));
  EXPECT_TRUE(FileTools::createFile(file_, 70000));
  EXPECT_EQ(std::string(70000, '\0'), readFile(file_));
  EXPECT_FALSE(FileTools::createFile(below(dir_.path(), "missing-dir/x"), 1));
}

// Links are made in FileToolsQueryUnixTest.cpp: Wine cannot make them.
TEST_F(FileToolsQuery, LinksAndFreeSpace) {
  EXPECT_FALSE(FileTools::createLink(std::wstring(), L"file"));
  EXPECT_GT(FileTools::freeSpace(dir_.path()), 0u);
  EXPECT_EQ(0u, FileTools::freeSpace(std::string()));
  EXPECT_EQ(0u, FileTools::freeSpace(below(dir_.path(), "missing")));
}

}  // namespace
