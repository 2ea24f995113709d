#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileTools;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A folder holding a file, a directory, a link to each and a dangling link.
class FileToolsQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeFile(file_, "hello"));
    ASSERT_EQ(0, ::mkdir(sub_.c_str(), 0755));
    ASSERT_EQ(0, ::symlink(file_.c_str(), dir_.file("to-file").c_str()));
    ASSERT_EQ(0, ::symlink(sub_.c_str(), dir_.file("to-dir").c_str()));
    ASSERT_EQ(0, ::symlink(dir_.file("gone").c_str(), dir_.file("dangling").c_str()));
  }
  void TearDown() override { ZorvatCorelib::FileOps::IgnoreCR = true; }

  ZorvatTest::TempDir dir_;
  const std::string file_ = dir_.file("file");
  const std::string sub_ = dir_.file("dir");
};

struct KindCase {
  const char* name;
  bool exists;
  bool isFile;
  bool isLink;
  bool isDir;
};

const KindCase kKinds[] = {
    {"file", true, true, false, false},        {"dir", true, false, false, true},
    {"dir/", true, false, false, true},        {"dir/./", true, false, false, true},
    {"to-file", true, true, true, false},      {"to-dir", true, true, true, false},
    {"dangling", true, true, true, false},     {"missing", false, false, false, false},
    {"dir/../file", true, true, false, false},
};

TEST_F(FileToolsQuery, KindsFollowTheEntryNotItsLinkTarget) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    EXPECT_EQ(c.exists, FileTools::exists(path));
    EXPECT_EQ(c.isFile, FileTools::isFile(path));
    EXPECT_EQ(c.isLink, FileTools::isLink(path));
    EXPECT_EQ(c.isDir, FileTools::isDir(path));
    EXPECT_EQ(c.isDir, FileTools::isDir(wide(path)));
    EXPECT_EQ(c.exists, FileTools::exists(wide(path)));
  }
  EXPECT_FALSE(FileTools::exists(std::string()));
  EXPECT_FALSE(FileTools::isFile(std::string()));
  EXPECT_FALSE(FileTools::isDir(std::string()));
  EXPECT_FALSE(FileTools::isDir(std::wstring()));
}

TEST_F(FileToolsQuery, RootIsADirectory) {
  EXPECT_TRUE(FileTools::isDir(std::string("/")));
  EXPECT_TRUE(FileTools::isDir(std::string("//")));
  EXPECT_TRUE(FileTools::isDir(std::wstring(L"/")));
}

TEST_F(FileToolsQuery, SizeFollowsLinksAndIsZeroWhenMissing) {
  EXPECT_EQ(5u, FileTools::size(file_));
  EXPECT_EQ(5u, FileTools::size(dir_.file("to-file"), true, nullptr));
  EXPECT_EQ(5u, FileTools::size(wide(file_)));
  EXPECT_EQ(0u, FileTools::size(dir_.file("missing")));
  EXPECT_EQ(0u, FileTools::size(dir_.file("dangling")));
  EXPECT_EQ(0u, FileTools::size(std::string()));
}

TEST_F(FileToolsQuery, ExecuteRightComesFromTheModeBitsOnly) {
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

TEST_F(FileToolsQuery, TimesAreSetOneAtATime) {
  const unsigned long long modified = kUnixEpochMs + 1000000000ULL * 1000;
  const unsigned long long accessed = kUnixEpochMs + 1200000000ULL * 1000;
  ASSERT_TRUE(FileTools::setLastModified(file_, modified));
  ASSERT_TRUE(FileTools::setLastAccessed(wide(file_), accessed));
  struct stat st;
  ASSERT_EQ(0, ::stat(file_.c_str(), &st));
  EXPECT_EQ(1000000000, st.st_mtime);
  EXPECT_EQ(1200000000, st.st_atime);

  EXPECT_FALSE(FileTools::setLastModified(dir_.file("missing"), modified));
  EXPECT_FALSE(FileTools::setFirstCreated(file_, modified));
  // Before 1970 the value would wrap around to a far future.
  EXPECT_FALSE(FileTools::setLastModified(file_, kUnixEpochMs - 1000));
}

TEST_F(FileToolsQuery, TouchCreatesOnlyInTheNarrowForm) {
  ASSERT_TRUE(FileTools::setLastModified(file_, kUnixEpochMs + 1000));
  EXPECT_TRUE(FileTools::touch(file_));
  struct stat st;
  ASSERT_EQ(0, ::stat(file_.c_str(), &st));
  EXPECT_GT(st.st_mtime, 1600000000);
  EXPECT_EQ("hello", readFile(file_));

  EXPECT_FALSE(FileTools::touch(wide(dir_.file("new-wide"))));
  EXPECT_FALSE(ZorvatTest::pathExists(dir_.file("new-wide")));
  EXPECT_TRUE(FileTools::touch(dir_.file("new")));
  EXPECT_EQ("", readFile(dir_.file("new")));
  EXPECT_FALSE(FileTools::touch(dir_.file("missing-dir/x")));
}

struct CompareCase {
  const char* name;
  const char* a;  // null: missing
  const char* b;
  int result;
  int ignoringCase;
};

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
    const std::string a = dir_.file("a");
    const std::string b = dir_.file("b");
    ::unlink(a.c_str());
    ::unlink(b.c_str());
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

TEST_F(FileToolsQuery, CompareKeepsCarriageReturnsWhenAskedTo) {
  ASSERT_TRUE(writeFile(dir_.file("a"), "x\r\n"));
  ASSERT_TRUE(writeFile(dir_.file("b"), "x\n"));
  ZorvatCorelib::FileOps::IgnoreCR = false;
  EXPECT_EQ(1, FileTools::compare(dir_.file("a"), dir_.file("b")));
}

TEST_F(FileToolsQuery, WideCompareReadsSixteenBitUnits) {
  // "A<CR><LF>" against "A<LF>" as UTF-16LE; then a unit whose high byte decides.
  ASSERT_TRUE(writeFile(dir_.file("a"), std::string("A\0\r\0\n\0", 6)));
  ASSERT_TRUE(writeFile(dir_.file("b"), std::string("A\0\n\0", 4)));
  EXPECT_EQ(0, FileTools::compare(wide(dir_.file("a")), wide(dir_.file("b"))));
  ASSERT_TRUE(writeFile(dir_.file("a"), std::string("\x01\x02", 2)));
  ASSERT_TRUE(writeFile(dir_.file("b"), std::string("\x02\x01", 2)));
  EXPECT_EQ(1, FileTools::compare(wide(dir_.file("a")), wide(dir_.file("b"))));
  ASSERT_TRUE(writeFile(dir_.file("a"), std::string("A\0", 2)));
  ASSERT_TRUE(writeFile(dir_.file("b"), std::string("a\0", 2)));
  EXPECT_EQ(0, FileTools::iCompare(wide(dir_.file("a")), wide(dir_.file("b"))));
}

TEST_F(FileToolsQuery, CreateFileWritesZerosOverWhatWasThere) {
  EXPECT_TRUE(FileTools::createFile(file_, 0));
  EXPECT_EQ("", readFile(file_));
  EXPECT_TRUE(FileTools::createFile(wide(file_), 3));
  EXPECT_EQ(std::string(3, '\0'), readFile(file_));
  EXPECT_TRUE(FileTools::createFile(file_, 70000));
  EXPECT_EQ(std::string(70000, '\0'), readFile(file_));
  EXPECT_FALSE(FileTools::createFile(dir_.file("missing-dir/x"), 1));
}

TEST_F(FileToolsQuery, LinksAndFreeSpace) {
  EXPECT_TRUE(FileTools::createLink(dir_.file("l"), "file"));
  EXPECT_EQ("hello", readFile(dir_.file("l")));
  EXPECT_FALSE(FileTools::createLink(dir_.file("l"), "file"));
  EXPECT_FALSE(FileTools::createLink(std::wstring(), L"file"));
  EXPECT_GT(FileTools::freeSpace(dir_.path()), 0u);
  EXPECT_EQ(0u, FileTools::freeSpace(std::string()));
  EXPECT_EQ(0u, FileTools::freeSpace(dir_.file("missing")));
}

}  // namespace
