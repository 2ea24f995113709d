// The common library's file operations as both platforms have them. Where the platforms give
// different answers for one case, its row carries both (posix, windows); behaviour only one
// platform has is tested in FileOpsUnixTest.cpp and win32/FileOpsTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include "common/win32/FileOpsSeam.h"
#endif

namespace {

using Zorvat::FileOps;
using ZorvatTest::readFile;

#ifdef _WIN32
constexpr bool kWindows = true;
// A failed rename is tried six times, 2 s apart; the waits are tested in win32/FileOpsTest.cpp
// and cost no time here.
struct NoRenameWaits {
  NoRenameWaits() : saved(Zorvat::FileOpsSeam::pause) {
    Zorvat::FileOpsSeam::pause = [](unsigned long) {};
  }
  ~NoRenameWaits() { Zorvat::FileOpsSeam::pause = saved; }
  void (*saved)(unsigned long);
};
// The system's code for a folder that is not there (ERROR_PATH_NOT_FOUND).
constexpr std::int64_t kMissingFolderError = 3;
constexpr char kPathListSeparator = ';';
#else
constexpr bool kWindows = false;
struct NoRenameWaits {};
constexpr std::int64_t kMissingFolderError = ENOENT;
constexpr char kPathListSeparator = ':';
#endif

class FileOpsTest : public ZorvatTest::FolderTest {
 protected:
  std::vector<std::string> names(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto& entry : FileOps::readDir(dir, pattern)) out.push_back(entry.name);
    std::sort(out.begin(), out.end());
    return out;
  }

  NoRenameWaits noRenameWaits_;
};

TEST_F(FileOpsTest, ExistsIgnoresOneTrailingSeparatorAndRejectsWildcards) {
  const std::string file = makeFile("locked", "x");
  const std::string sub = makeDir("sub");
  const struct {
    std::string path;
    bool posix;
    bool windows;
  } kCases[] = {
      {file, true, true},
      {sub, true, true},
      {sub + "/", true, true},
      // A backslash is a separator on Windows only; elsewhere it is part of the name.
      {sub + "\\", false, true},
      {"/", false, false},
      {"", false, false},
      {dir_.file("lock*"), false, false},
      {dir_.file("lock?d"), false, false},
      {dir_.file("missing"), false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(kWindows ? c.windows : c.posix, FileOps::exists(c.path));
  }
  EXPECT_TRUE(FileOps::isDir(sub + "/"));
  EXPECT_FALSE(FileOps::isDir(file));
  EXPECT_FALSE(FileOps::isDir(dir_.file("missing")));
  EXPECT_FALSE(FileOps::isDir(""));
}

TEST_F(FileOpsTest, ReadDirListsDotEntriesAndHiddenFiles) {
  makeFile(".hidden", "");
  makeFile("a.log", "");
  makeFile("b.txt", "");
  makeDir("d");
  EXPECT_EQ((std::vector<std::string>{".", "..", ".hidden", "a.log", "b.txt", "d"}),
            names(dir_.path(), "*"));
  EXPECT_EQ(std::vector<std::string>{"a.log"}, names(dir_.path() + "/", "*.log"));
  for (const auto& entry : FileOps::readDir(dir_.path(), "*")) {
    SCOPED_TRACE(entry.name);
    const bool isDirectory = entry.name == "." || entry.name == ".." || entry.name == "d";
    EXPECT_EQ(isDirectory ? 0 : 1, entry.isFile);
  }
  EXPECT_EQ(0, FileOps::getLastError());

  EXPECT_TRUE(FileOps::readDir(dir_.file("missing"), "*").empty());
  EXPECT_EQ(kMissingFolderError, FileOps::getLastError());
}

// A pattern chooses by name alone: folders that match are listed too, marked as such.
TEST_F(FileOpsTest, ReadDirPatternListsFilesAndFoldersApart) {
  makeFile("a.conf", "x");
  makeFile("c.txt", "x");
  makeDir("b.conf");
  std::vector<std::pair<std::string, int>> conf;
  for (const auto& entry : FileOps::readDir(dir_.path(), "*.conf")) {
    conf.emplace_back(entry.name, entry.isFile);
  }
  std::sort(conf.begin(), conf.end());
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"a.conf", 1}, {"b.conf", 0}}), conf);

  // Nothing matching is no error.
  EXPECT_TRUE(FileOps::readDir(dir_.path(), "*.none").empty());
  EXPECT_EQ(0, FileOps::getLastError());
}

TEST_F(FileOpsTest, CopyNeverDestroysWhatItWasNotAskedTo) {
  const std::string source = makeFile("source", std::string(300000, 's'));
  const std::string target = makeFile("target", "keep");
  EXPECT_FALSE(FileOps::copy(source, target, false));
  EXPECT_EQ("keep", readFile(target));

  EXPECT_TRUE(FileOps::copy(source, target, true));
  EXPECT_EQ(std::string(300000, 's'), readFile(target));

  // Copying a file onto itself must not remove it first. POSIX refuses; Windows copies beside
  // the target and renames the copy over it, which keeps the file whole.
  EXPECT_EQ(kWindows, FileOps::copy(source, source, true));
  EXPECT_EQ(std::string(300000, 's'), readFile(source));

  // A copy that cannot start keeps the target it was to replace.
  EXPECT_FALSE(FileOps::copy(dir_.file("missing"), target, true));
  EXPECT_EQ(std::string(300000, 's'), readFile(target));

  // A missing source leaves no target behind.
  EXPECT_FALSE(FileOps::copy(dir_.file("missing"), dir_.file("new"), true));
  EXPECT_FALSE(FileOps::exists(dir_.file("new")));

  // A copy to a new name makes it; no temporary of any of these copies is left beside it.
  EXPECT_TRUE(FileOps::copy(source, dir_.file("fresh"), false));
  EXPECT_EQ(std::string(300000, 's'), readFile(dir_.file("fresh")));
  EXPECT_EQ((std::vector<std::string>{".", "..", "fresh", "source", "target"}),
            names(dir_.path(), "*"));
}

TEST_F(FileOpsTest, RenameRespectsOverwriteFlag) {
  const std::string a = makeFile("a", "A");
  const std::string b = makeFile("b", "B");
  EXPECT_FALSE(FileOps::rename(a, b, false));
  EXPECT_EQ("B", readFile(b));
  EXPECT_TRUE(FileOps::rename(a, b, true));
  EXPECT_EQ("A", readFile(b));
  EXPECT_FALSE(FileOps::exists(a));
  EXPECT_EQ(0, FileOps::getLastError());

  EXPECT_TRUE(FileOps::rename(b, dir_.file("c"), false));
  EXPECT_EQ("A", readFile(dir_.file("c")));

  EXPECT_FALSE(FileOps::rename(dir_.file("missing"), dir_.file("d"), true));
  EXPECT_NE(0, FileOps::getLastError());
  EXPECT_FALSE(FileOps::exists(dir_.file("d")));
}

// A move whose target is taken fails alone: the moves before and after it take place, and the
// file in its way stays as it was.
TEST_F(FileOpsTest, RenameEachMovesEveryFileWhoseTargetIsFree) {
  std::vector<FileOps::Move> moves;
  for (const char* name : {"a", "b", "c"}) {
    moves.push_back(FileOps::Move{makeFile(name, name), dir_.file(std::string(name) + ".data")});
  }
  makeFile("b.data", "another");
  Zorvat::LastError = 4711;
  FileOps::renameEach(moves);
  EXPECT_EQ(4711, FileOps::getLastError());
  for (const FileOps::Move& move : moves) {
    SCOPED_TRACE(move.source);
    const bool free = move.source != dir_.file("b");
    EXPECT_EQ(free, move.done);
    EXPECT_EQ(!free, FileOps::exists(move.source));
    EXPECT_EQ(free, move.error == 0) << move.error;
  }
  EXPECT_EQ("a", readFile(dir_.file("a.data")));
  EXPECT_EQ("another", readFile(dir_.file("b.data")));
  EXPECT_EQ("c", readFile(dir_.file("c.data")));
}

TEST_F(FileOpsTest, WhichPathSkipsEmptyPiecesAndTakesTheFirstFolderThatHasIt) {
  const std::string one = makeDir("one");
  const std::string two = makeDir("two");
  const std::string three = makeDir("three");
  for (const std::string& tool : {makeFile("two/tool", ""), makeFile("three/tool", "")}) {
    std::filesystem::permissions(tool, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }
  const std::string sep(1, kPathListSeparator);
  ZorvatTest::ScopedEnv path("PATH", sep + sep + one + sep + two + sep + three);
  EXPECT_EQ(two + (kWindows ? "\\" : "/") + "tool", FileOps::whichPath("tool"));
  EXPECT_EQ("", FileOps::whichPath(""));
  EXPECT_EQ("", FileOps::whichPath("no-such-tool"));
  {
    ZorvatTest::ScopedEnv unset("PATH", std::nullopt);
    EXPECT_EQ("", FileOps::whichPath("tool"));
  }
}

// A piece of PATH that names no folder from the root ("." or "bin") would find the program in
// the working folder, or below it, where anyone who may write there could plant it.
TEST_F(FileOpsTest, WhichPathNeverLooksInTheWorkingFolder) {
  makeDir("sub");
  for (const std::string& tool : {makeFile("tool", ""), makeFile("sub/tool", "")}) {
    std::filesystem::permissions(tool, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }
  struct WorkingFolder {
    explicit WorkingFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~WorkingFolder() { std::filesystem::current_path(before); }
    const std::filesystem::path before = std::filesystem::current_path();
  } inFolder(dir_.path());
  const std::string sep(1, kPathListSeparator);
  ZorvatTest::ScopedEnv path("PATH", "." + sep + "sub" + sep + "." + (kWindows ? "\\" : "/"));
  EXPECT_EQ("", FileOps::whichPath("tool"));
}

struct NameCase {
  const char* name;
  bool posix;
  bool windows;
};

TEST(FileOpsNames, NamesFolderTellsAPathFromABareName) {
  const NameCase kCases[] = {
      {"lmutil", false, false},   {"lmutil.exe", false, false}, {"/opt/lm/lmutil", true, true},
      {"bin/lmutil", true, true}, {"./lmutil", true, true},     {"C:\\lm\\lmutil.exe", false, true},
      {"C:lmutil", false, true},  {"..\\lmutil", false, true},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kWindows ? c.windows : c.posix, FileOps::namesFolder(c.name));
  }
}

TEST_F(FileOpsTest, FileInfoDescribesFilesAndDirectories) {
  const std::string file = makeFile("info", "12345");
  Zorvat::FileInfoT info;
  ASSERT_TRUE(FileOps::getFileInfo(file, info));
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(5, info.size);
  EXPECT_EQ(0, info.attributes & Zorvat::FA_DIRECTORY);
  EXPECT_TRUE(FileOps::isAbsolutePath(info.fullPath)) << info.fullPath;
  EXPECT_GE(info.written.date.year, 2020);
  EXPECT_FALSE(info.written.zone.isSet);

  ASSERT_TRUE(FileOps::getFileInfo(dir_.path() + "/.", info));
  EXPECT_NE(0, info.attributes & Zorvat::FA_DIRECTORY);

  info.attributes = 0xffff;
  EXPECT_FALSE(FileOps::getFileInfo(dir_.file("missing"), info));
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(0, info.attributes);
  EXPECT_FALSE(FileOps::getFileInfo(dir_.file("inf*"), info));
  EXPECT_FALSE(FileOps::setFileAttributes(dir_.file("missing"), Zorvat::FA_NORMAL));

  std::uint64_t freeBytes = 1;
  EXPECT_TRUE(FileOps::getFreeSpace(dir_.path(), freeBytes));
  EXPECT_GT(freeBytes, 0u);
  EXPECT_FALSE(FileOps::getFreeSpace("", freeBytes));
  EXPECT_EQ(0u, freeBytes);
}

TEST_F(FileOpsTest, DirectoriesAreMadeAndRemovedOneAtATime) {
  const std::string sub = dir_.file("sub");
  EXPECT_TRUE(FileOps::makeDir(sub));
  EXPECT_TRUE(FileOps::isDir(sub));
  EXPECT_FALSE(FileOps::makeDir(sub));
  EXPECT_FALSE(FileOps::makeDir(dir_.file("missing/sub")));
  makeFile("sub/f", "");
  EXPECT_FALSE(FileOps::removeDir(sub));
  EXPECT_TRUE(FileOps::remove(sub + "/f"));
  EXPECT_FALSE(FileOps::remove(sub + "/f"));
  EXPECT_TRUE(FileOps::removeDir(sub));
  EXPECT_FALSE(FileOps::exists(sub));
}

TEST(FileOpsPaths, AbsolutePathsOfEachPlatform) {
  const struct {
    const char* path;
    bool posix;
    bool windows;
  } kCases[] = {
      {"/x", true, false},  // relative to the current drive on Windows
      {"x/y", false, false},
      {"", false, false},
      {"C:\\x", false, true},
      {"c:/x", false, true},
      {"C:x", false, false},  // relative to the current folder of drive C
      {"\\\\host\\share", false, true},
      {"//host/share", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(kWindows ? c.windows : c.posix, FileOps::isAbsolutePath(c.path));
  }
}

}  // namespace
