// The common library's file helpers as both platforms have them; links, permission bits and
// full disks are tested in FileUtilsUnixTest.cpp, thread ids in win32/FileUtilsWinTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/FileUtils.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileUtils;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;

#ifdef _WIN32
// Lets platform differences be written as ordinary expressions in the expectations below.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct PathCase {
  const char* path;
  const char* expected;
};

TEST(FileUtilsNames, CleanupPathTidiesDotComponents) {
  // '.' components go and 'x/..' pairs cancel, so "/a/./b/../c" gives "/a/c". A '..' with nothing
  // to cancel stays, even after the root, and a trailing '.' is kept. Runs of either separator
  // become one '/', except a leading "//". A path that cancels out becomes empty.
  const PathCase kCases[] = {
      {"/a/./b/../c", "/a/c"},
      {"a/b/../../c", "c"},
      {"a/../../b", "../b"},
      {"../x/y/", "../x/y/"},
      {"a/..", ""},
      {"", ""},
      {"/", "/"},
      {"./a", "a"},
      {"a/.", "a/."},
      {"a\\\\b//c", "a/b/c"},
      {"/../a", "/../a"},
      {"../../a/../b", "../../b"},
      {"//server/share", "//server/share"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    FileUtils::cleanupPath(path);
    EXPECT_EQ(c.expected, path);
  }
}

TEST(FileUtilsNames, ParentDirIgnoresOneTrailingSeparator) {
  // One trailing separator is skipped, so "a/b/c/" and "a/b/c" share a parent, and that parent
  // keeps its trailing separator. A bare name and the root give an empty parent.
  const PathCase kCases[] = {{"a/b/c", "a/b/"}, {"a/b/c/", "a/b/"},    {"/abc", "/"}, {"abc", ""},
                             {"", ""},          {"a\\b\\c", "a\\b\\"}, {"/", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, FileUtils::getParentDir(c.path));
  }
}

TEST(FileUtilsNames, DirAndBaseNameSplitAtEitherSeparator) {
  // The directory part ends with the last separator of either kind. The base name is the rest,
  // which is empty for "a/b/".
  const struct {
    const char* path;
    const char* dir;
    const char* base;
  } kCases[] = {{"run.txt", "", "run.txt"},
                {"a/b/", "a/b/", ""},
                {"c:\\logs\\run.txt", "c:\\logs\\", "run.txt"},
                {"/var/log/run.txt", "/var/log/", "run.txt"},
                {"", "", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.dir, FileUtils::getDirName(c.path));
    EXPECT_EQ(c.base, FileUtils::getBaseName(c.path));
  }
}

TEST(FileUtilsNames, SuffixIsTextAfterTheLastDotAnywhere) {
  // The suffix follows the last dot, even inside a folder name: "dir.d/file" gives "d/file". A
  // final dot gives an empty suffix and trims nothing, and a leading dot makes the whole rest the
  // suffix.
  const struct {
    const char* name;
    const char* suffix;
    const char* trimmed;
  } kCases[] = {{"dir.d/file", "d/file", "dir"},
                {"archive.tar.gz", "gz", "archive.tar"},
                {"name.", "", "name."},
                {"plain", "", "plain"},
                {".hidden", "hidden", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.suffix, FileUtils::getSuffix(c.name));
    std::string name = c.name;
    EXPECT_EQ(c.suffix, FileUtils::trimSuffix(name));
    EXPECT_EQ(c.trimmed, name);
  }
}

TEST(FileUtilsNames, SeparatorsAndLegalNames) {
  // Backslashes become '/' and runs collapse, but a leading "//" and a lone backslash stay.
  const PathCase kSeparations[] = {{"a\\\\b//c", "a/b/c"},
                                   {"//server/share", "//server/share"},
                                   {"\\", "\\"},
                                   {"a\\", "a/"},
                                   {"x///y", "x/y"}};
  for (const auto& c : kSeparations) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    FileUtils::correctSeparation(path);
    EXPECT_EQ(c.expected, path);
  }
  // Trailing separators go, yet the root stays: "//" ends as "/".
  const PathCase kTrims[] = {{"a/b//", "a/b"}, {"/", "/"}, {"//", "/"}, {"", ""}};
  for (const auto& c : kTrims) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    FileUtils::trimDirName(path);
    EXPECT_EQ(c.expected, path);
  }
  // Wildcards and a trailing '/' are refused; an empty name and an inner '/' pass.
  EXPECT_FALSE(FileUtils::isLegal("a*b"));
  EXPECT_FALSE(FileUtils::isLegal("a?b"));
  EXPECT_FALSE(FileUtils::isLegal("dir/"));
  EXPECT_TRUE(FileUtils::isLegal(""));
  EXPECT_TRUE(FileUtils::isLegal("dir/file"));
  // The length 4 keeps the NUL in the string; built from the bare literal, the string would stop
  // before it.
  EXPECT_TRUE(FileUtils::isValid("tab\tcr\rlf\n\xc8"));
  EXPECT_FALSE(FileUtils::isValid(std::string("nul\0", 4)));
}

// The system answers a path longer than it takes as if nothing were there (Windows: 259
// characters for the ANSI calls), so messages name it for what it is. A relative path counts
// with the current folder in front of it.
TEST(FileUtilsNames, PathLongerThanTheSystemTakesIsNamedWithItsLength) {
  const std::size_t limit = Zorvat::FileOps::maxPathLength();
  if (kWindows) {
    EXPECT_EQ(259u, limit);
  }
  const std::string root = kWindows ? "C:\\" : "/";
  // On Windows the root "C:\" is 3 characters, so atLimit adds 256 'a' for 259. One more character
  // gives "260 characters, and the system takes 259 at most".
  const std::string atLimit = root + std::string(limit - root.size(), 'a');
  std::string cwd = Zorvat::FileOps::getCWD();
  // Folder, one separator and the relative path add up to exactly the limit. No separator is added
  // when the folder already ends in one.
  if (cwd.back() != '/' && cwd.back() != '\\') cwd += '/';
  const std::string relative(limit - cwd.size(), 'r');
  const std::string tooLong = std::to_string(limit + 1) + " characters, and the system takes " +
                              std::to_string(limit) + " at most";
  const struct {
    std::string path;
    std::string expected;
  } kCases[] = {
      {atLimit, ""},
      {atLimit + "b", tooLong},
      {relative, ""},
      {relative + "r", tooLong},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path.size());
    EXPECT_EQ(c.expected, FileUtils::tooLongReason(c.path));
  }
}

class FileUtilsTest : public ZorvatTest::FolderTest {};

TEST_F(FileUtilsTest, MakeUniquePicksTheFirstFreeNumber) {
  // An existing name gets "-N" before its extension, N being the lowest free number: first
  // "run-0.txt", then "run-1.txt" once that exists.
  makeFile("run.txt", "");
  std::string path = dir_.file("run.txt");
  FileUtils::makeUnique(path, false);
  EXPECT_EQ(dir_.file("run-0.txt"), path);

  makeFile("run-0.txt", "");
  path = dir_.file("run.txt");
  FileUtils::makeUnique(path, false);
  EXPECT_EQ(dir_.file("run-1.txt"), path);

  path = dir_.file("new.log");
  FileUtils::makeUnique(path, false);
  EXPECT_EQ(dir_.file("new.log"), path);
  // True adds a number even when the name is free, and a name without an extension gets it at the
  // end.
  FileUtils::makeUnique(path, true);
  EXPECT_EQ(dir_.file("new-0.log"), path);

  path = dir_.file("noext");
  FileUtils::makeUnique(path, true);
  EXPECT_EQ(dir_.file("noext-0"), path);

  // A path whose folder is missing, and a bare name, stay as they are.
  path = dir_.file("missing/run.txt");
  FileUtils::makeUnique(path, true);
  EXPECT_EQ(dir_.file("missing/run.txt"), path);
  path = "run.txt";
  FileUtils::makeUnique(path, true);
  EXPECT_EQ("run.txt", path);
}

TEST_F(FileUtilsTest, VerifyPathCreatesTheChainAndNamesTheFailingDirectory) {
  const std::string file = dir_.file("x/y/file.log");
  std::string failed = "unset";
  // Every missing folder above the file is made, here "x" and "x/y". An empty path and a file
  // under the root need none.
  EXPECT_TRUE(FileUtils::verifyPath(file, failed));
  EXPECT_TRUE(Zorvat::FileOps::isDir(dir_.file("x/y")));
  EXPECT_TRUE(FileUtils::verifyPath(file));
  EXPECT_TRUE(FileUtils::verifyPath(""));
  EXPECT_TRUE(FileUtils::verifyPath("/rootfile"));

  // A bare name has no folder to make, so the call fails and sets the failing directory to empty.
  EXPECT_FALSE(FileUtils::verifyPath("file.log", failed));
  EXPECT_EQ("", failed);

  makeFile("blocker", "");
  // The plain file "blocker" stands where a folder is needed, and the failure names the first
  // directory not made, "blocker/sub".
  EXPECT_FALSE(FileUtils::verifyPath(dir_.file("blocker/sub/f"), failed));
  EXPECT_EQ(dir_.file("blocker/sub"), failed);
}

TEST_F(FileUtilsTest, FindExeTriesPrefixedNamesBeforePlainOnes) {
  const std::string one = makeDir("one");
  const std::string two = makeDir("two");
  const std::string dirs = one + "\n" + two;
  // A "zorvat_"-prefixed file in any folder beats a plain one in an earlier folder. Between files
  // of one kind, the earlier folder wins. A prefixed name still finds the plain file, and no match
  // leaves the output alone.
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string expected;
  } kCases[] = {
      {"tool", {"two/zorvat_tool", "one/tool"}, two + "/zorvat_tool"},
      {"zorvat_tool", {"two/zorvat_tool", "one/tool"}, two + "/zorvat_tool"},
      {"tool", {"one/zorvat_tool", "two/zorvat_tool"}, one + "/zorvat_tool"},
      {"tool", {"two/tool", "one/tool"}, one + "/tool"},
      {"zorvat_tool", {"two/tool"}, two + "/tool"},
      {"tool", {}, ""},
      {"", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " among " + testing::PrintToString(c.files));
    for (const auto& f : c.files) makeFile(f, "");
    std::string found = "untouched";
    // The appended '/' ends the last folder with a separator, and the results still show a single
    // one.
    EXPECT_EQ(!c.expected.empty(), FileUtils::findExe(c.name, found, dirs + "/"));
    EXPECT_EQ(c.expected.empty() ? "untouched" : c.expected, found);
    for (const auto& f : c.files) std::filesystem::remove(dir_.file(f));
  }
}

TEST_F(FileUtilsTest, RemoveDirRemovesWholeTreesOnlyWhenAskedTo) {
  const std::string tree = makeDir("tree");
  makeDir("tree/sub");
  makeDir("tree/sub/deeper");
  makeFile("tree/sub/deeper/f", "x");
  makeFile("tree/.hidden", "");
  makeFile("tree/top", "y");

  // With both flags false, a non-empty folder is refused and nothing is touched; with both true,
  // the tree is removed, dotfiles included.
  EXPECT_FALSE(FileUtils::removeDir(tree, false, false));  // not empty
  EXPECT_TRUE(pathExists(tree + "/sub/deeper/f"));
  EXPECT_TRUE(FileUtils::removeDir(tree, true, true));
  EXPECT_FALSE(pathExists(tree));

  const std::string file = makeFile("plain", "keep");
  EXPECT_FALSE(FileUtils::removeDir(file, true, true));  // not a directory
  EXPECT_EQ("keep", readFile(file));
  EXPECT_FALSE(FileUtils::removeDir(dir_.file("missing"), true, true));
}

TEST_F(FileUtilsTest, FindPlainFilesSearchesTheWholeTree) {
  makeDir("a");
  makeDir("a/b");
  makeFile("top.log", "");
  makeFile("a/one.log", "");
  makeFile("a/b/two.log", "");
  makeFile("a/b/other.txt", "");

  std::list<std::string> found = FileUtils::findPlainFilesMatching(dir_.file("a"), "*.log");
  std::vector<std::string> sorted(found.begin(), found.end());
  std::sort(sorted.begin(), sorted.end());
  // Nested files are found and "other.txt" is not; "top.log" lies beside the searched folder, not
  // in it. No order is expected, hence the sort.
  EXPECT_EQ((std::vector<std::string>{dir_.file("a/b/two.log"), dir_.file("a/one.log")}), sorted);
  EXPECT_TRUE(FileUtils::findPlainFilesMatching(dir_.file("top.log"), "*").empty());
}

TEST_F(FileUtilsTest, ReadDirSortedOrdersByNameAndTypeLetter) {
  makeFile("a", "");
  makeFile("a-b", "");
  makeDir("c");
  std::vector<std::string> names;
  for (const auto& entry : FileUtils::readDirSorted(dir_.path(), "*")) names.push_back(entry.name);
  // ".." precedes "." and "a-b" precedes "a", as when a type letter is compared after each name,
  // since '-' sorts below any letter.
  EXPECT_EQ((std::vector<std::string>{"..", ".", "a-b", "a", "c"}), names);
}

TEST_F(FileUtilsTest, TempFileNameIsANewEmptyFileThatIsNeverHandedOutTwice) {
  // The names carry the second they are made in: the steps that count on one name stem are
  // taken again when the clock passed into the next second between them.
  for (int attempt = 0;; ++attempt) {
    // Bounds the retries, so a clock that keeps changing its second fails the test rather than
    // looping.
    ASSERT_LT(attempt, 5) << "the clock kept changing its second";
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    const std::string first = FileUtils::getTempFileName(dir_.path(), "run", ".tmp");
    ASSERT_FALSE(first.empty());
    std::string expectedStart = dir_.file("run-");
    // Tidied so that it has the form of the returned name.
    FileUtils::cleanupPath(expectedStart);
    EXPECT_EQ(expectedStart, first.substr(0, expectedStart.size()));
    EXPECT_EQ("-0.tmp", first.substr(first.size() - 6));
    EXPECT_TRUE(std::filesystem::is_regular_file(first));
    EXPECT_EQ(0u, std::filesystem::file_size(first));
    // The stem is the name without "-0.tmp", and later numbers are comparable only under the same
    // stem.
    const std::string stem = first.substr(0, first.size() - 6);

    // The name just handed out is taken now: the next call gets the next number.
    const std::string second = FileUtils::getTempFileName(dir_.path(), "run", ".tmp");
    EXPECT_NE(first, second);
    EXPECT_TRUE(pathExists(second));
    // Another stem means the second changed between the calls, so the attempt starts over.
    if (second.compare(0, stem.size(), stem) != 0) continue;
    EXPECT_EQ("-1.tmp", second.substr(second.size() - 6)) << second;

    // A folder under the next name is a name in use as well.
    std::filesystem::create_directory(stem + "-2.tmp");
    // Number 2 is taken by a folder, so the third call skips to 3.
    const std::string third = FileUtils::getTempFileName(dir_.path(), "run", ".tmp");
    if (third.compare(0, stem.size(), stem) != 0) continue;
    EXPECT_EQ("-3.tmp", third.substr(third.size() - 6)) << third;
    break;
  }

  // A folder that does not exist is a failure, not a name in use: no endless search.
  EXPECT_EQ("", FileUtils::getTempFileName(dir_.file("missing"), "", ""));
}

TEST_F(FileUtilsTest, WholeFileHelpersRoundTrip) {
  const std::string path = dir_.file("whole");
  // CR LF, a NUL kept by the explicit length 13, and 20000 more bytes expose any text translation
  // or early stop.
  const std::string content = std::string("line\r\n\0binary", 13) + std::string(20000, 'z');
  ASSERT_TRUE(FileUtils::saveFile(path, content));
  std::string loaded;
  ASSERT_TRUE(FileUtils::loadFile(path, loaded));
  EXPECT_EQ(content, loaded);
  EXPECT_EQ(static_cast<std::int64_t>(content.size()), FileUtils::getFileSize(path));
  EXPECT_FALSE(FileUtils::loadFile(dir_.file("missing"), loaded));
  EXPECT_EQ(0, FileUtils::getFileSize(dir_.file("missing")));

  const std::string log = dir_.file("appended");
  // appendFile creates the file, then adds to its end. Neither helper makes a missing folder.
  ASSERT_TRUE(FileUtils::appendFile(log, "a"));
  ASSERT_TRUE(FileUtils::appendFile(log, "b"));
  EXPECT_EQ("ab", readFile(log));
  EXPECT_FALSE(FileUtils::saveFile(dir_.file("missing/x"), "x"));
  EXPECT_FALSE(FileUtils::appendFile(dir_.file("missing/x"), "x"));

  // A missing file's times come back as the epoch's year and first month, not as a failure.
  EXPECT_EQ(1970, FileUtils::getLastWrite(dir_.file("missing")).date.year);
  EXPECT_EQ(1, FileUtils::getCreateTime(dir_.file("missing")).date.month);
  EXPECT_GE(FileUtils::getLastWrite(path).date.year, 2020);
}

TEST_F(FileUtilsTest, AreEqualFilesComparesEveryBlock) {
  // 8292 bytes in all. "late" differs only at byte 8291, past the first 8192, so a comparison
  // stopping after one 8192-byte block would miss it.
  const std::string base = std::string(8192, 'x') + std::string(100, 'y');
  std::string late = base;
  late.back() = 'Y';
  const std::string a = makeFile("a", base);
  const struct {
    const char* name;
    std::string other;
    bool equal;
  } kCases[] = {{"same", base, true},
                {"differs in the second block", late, false},
                {"shorter", base.substr(1), false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.equal, FileUtils::areEqualFiles(a, makeFile("b", c.other)));
  }
  EXPECT_TRUE(FileUtils::areEqualFiles(makeFile("e1", ""), makeFile("e2", "")));
  EXPECT_FALSE(FileUtils::areEqualFiles(a, dir_.file("missing")));
}

TEST_F(FileUtilsTest, ReadOnlyFileIsRemovedWithForce) {
  const std::string file = makeFile("f", "");
  EXPECT_FALSE(FileUtils::remove(dir_.file("missing"), true));
  EXPECT_FALSE(FileUtils::remove(dir_.file("missing"), false));
  ASSERT_TRUE(Zorvat::FileOps::setFileAttributes(file, Zorvat::FA_READONLY));
  // POSIX files have no read-only flag of their own (their mode is no obstacle to removal), so
  // only Windows refuses here.
  EXPECT_EQ(!kWindows, FileUtils::remove(file, false));
  EXPECT_EQ(kWindows, pathExists(file));
  const std::string again = makeFile("again", "");
  ASSERT_TRUE(Zorvat::FileOps::setFileAttributes(again, Zorvat::FA_READONLY));
  // Force removes the read-only file on both platforms.
  EXPECT_TRUE(FileUtils::remove(again, true));
  EXPECT_FALSE(pathExists(again));

  const std::string writable = makeFile("w", "");
  EXPECT_TRUE(FileUtils::remove(writable, false));
  EXPECT_FALSE(pathExists(writable));
}

}  // namespace
