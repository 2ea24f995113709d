#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/FileUtils.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileUtils;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

struct PathCase {
  const char* path;
  const char* expected;
};

TEST(FileUtilsNames, CleanupPathTidiesDotComponents) {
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
  const PathCase kCases[] = {{"a/b/c", "a/b/"}, {"a/b/c/", "a/b/"},    {"/abc", "/"}, {"abc", ""},
                             {"", ""},          {"a\\b\\c", "a\\b\\"}, {"/", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, FileUtils::getParentDir(c.path));
  }
}

TEST(FileUtilsNames, DirAndBaseNameSplitAtEitherSeparator) {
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
  const PathCase kTrims[] = {{"a/b//", "a/b"}, {"/", "/"}, {"//", "/"}, {"", ""}};
  for (const auto& c : kTrims) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    FileUtils::trimDirName(path);
    EXPECT_EQ(c.expected, path);
  }
  EXPECT_FALSE(FileUtils::isLegal("a*b"));
  EXPECT_FALSE(FileUtils::isLegal("a?b"));
  EXPECT_FALSE(FileUtils::isLegal("dir/"));
  EXPECT_TRUE(FileUtils::isLegal(""));
  EXPECT_TRUE(FileUtils::isLegal("dir/file"));
  EXPECT_TRUE(FileUtils::isValid("tab\tcr\rlf\n\xc8"));
  EXPECT_FALSE(FileUtils::isValid(std::string("nul\0", 4)));
}

class FileUtilsTest : public testing::Test {
 protected:
  std::string makeFile(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writeFile(path, content)) << path;
    return path;
  }
  std::string makeDir(const std::string& name) {
    const std::string path = dir_.file(name);
    EXPECT_EQ(0, ::mkdir(path.c_str(), 0755)) << path;
    return path;
  }

  ZorvatTest::TempDir dir_;
};

TEST_F(FileUtilsTest, MakeUniquePicksTheFirstFreeNumber) {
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
  FileUtils::makeUnique(path, true);
  EXPECT_EQ(dir_.file("new-0.log"), path);

  path = dir_.file("noext");
  FileUtils::makeUnique(path, true);
  EXPECT_EQ(dir_.file("noext-0"), path);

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
  EXPECT_TRUE(FileUtils::verifyPath(file, failed));
  EXPECT_TRUE(Zorvat::FileOps::isDir(dir_.file("x/y")));
  EXPECT_TRUE(FileUtils::verifyPath(file));
  EXPECT_TRUE(FileUtils::verifyPath(""));
  EXPECT_TRUE(FileUtils::verifyPath("/rootfile"));

  EXPECT_FALSE(FileUtils::verifyPath("file.log", failed));
  EXPECT_EQ("", failed);

  makeFile("blocker", "");
  EXPECT_FALSE(FileUtils::verifyPath(dir_.file("blocker/sub/f"), failed));
  EXPECT_EQ(dir_.file("blocker/sub"), failed);
}

TEST_F(FileUtilsTest, FindExeTriesPrefixedNamesBeforePlainOnes) {
  const std::string one = makeDir("one");
  const std::string two = makeDir("two");
  const std::string dirs = one + "\n" + two;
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
    EXPECT_EQ(!c.expected.empty(), FileUtils::findExe(c.name, found, dirs + "/"));
    EXPECT_EQ(c.expected.empty() ? "untouched" : c.expected, found);
    for (const auto& f : c.files) ::unlink(dir_.file(f).c_str());
  }
}

TEST_F(FileUtilsTest, RemoveDirRemovesTreesButNeverThroughLinks) {
  const std::string outside = makeDir("outside");
  const std::string precious = makeFile("outside/precious", "keep");
  const std::string tree = makeDir("tree");
  makeDir("tree/sub");
  makeFile("tree/sub/f", "");
  makeFile("tree/.hidden", "");
  ASSERT_EQ(0, ::symlink(outside.c_str(), (tree + "/sub/to-outside").c_str()));
  ASSERT_EQ(0, ::symlink(precious.c_str(), (tree + "/to-file").c_str()));
  ASSERT_EQ(0, ::symlink(tree.c_str(), (tree + "/sub/loop").c_str()));
  ASSERT_EQ(0, ::symlink("/nowhere", (tree + "/dangling").c_str()));

  EXPECT_FALSE(FileUtils::removeDir(tree, false, false));  // not empty
  const std::string link = dir_.file("link-to-outside");
  ASSERT_EQ(0, ::symlink(outside.c_str(), link.c_str()));
  EXPECT_FALSE(FileUtils::removeDir(link, true, true));
  EXPECT_FALSE(FileUtils::removeDir(link + "/", true, true));
  EXPECT_EQ("keep", readFile(precious));

  EXPECT_TRUE(FileUtils::removeDir(tree, true, true));
  EXPECT_FALSE(pathExists(tree));
  EXPECT_EQ("keep", readFile(precious));
  EXPECT_TRUE(pathExists(outside));
  EXPECT_FALSE(FileUtils::removeDir(precious, true, true));  // not a directory
}

TEST_F(FileUtilsTest, FindPlainFilesSearchesTheTreeButNotThroughLinks) {
  makeDir("a");
  makeDir("a/b");
  makeFile("top.log", "");
  makeFile("a/one.log", "");
  makeFile("a/b/two.log", "");
  makeFile("a/b/other.txt", "");
  const std::string outside = makeDir("outside");
  makeFile("outside/far.log", "");
  ASSERT_EQ(0, ::symlink(dir_.file("a").c_str(), dir_.file("a/b/loop").c_str()));

  std::list<std::string> found = FileUtils::findPlainFilesMatching(dir_.file("a"), "*.log");
  std::vector<std::string> sorted(found.begin(), found.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ((std::vector<std::string>{dir_.file("a/b/two.log"), dir_.file("a/one.log")}), sorted);
  EXPECT_TRUE(FileUtils::findPlainFilesMatching(dir_.file("top.log"), "*").empty());
}

TEST_F(FileUtilsTest, ReadDirSortedOrdersByNameAndTypeLetter) {
  makeFile("a", "");
  makeFile("a-b", "");
  makeDir("c");
  std::vector<std::string> names;
  for (const auto& entry : FileUtils::readDirSorted(dir_.path(), "*")) names.push_back(entry.name);
  EXPECT_EQ((std::vector<std::string>{"..", ".", "a-b", "a", "c"}), names);
}

TEST_F(FileUtilsTest, TempFileNameIsCreatedExclusivelyAndPrivately) {
  const std::string first = FileUtils::getTempFileName(dir_.path(), "run", ".tmp");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(dir_.file("run-"), first.substr(0, dir_.file("run-").size()));
  EXPECT_EQ("-0.tmp", first.substr(first.size() - 6));
  struct stat st;
  ASSERT_EQ(0, ::lstat(first.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(0, st.st_size);

  // The name just handed out is taken now: the next call gets another one.
  const std::string second = FileUtils::getTempFileName(dir_.path(), "run", ".tmp");
  EXPECT_NE(first, second);
  EXPECT_TRUE(pathExists(second));

  EXPECT_EQ("", FileUtils::getTempFileName(dir_.file("missing"), "", ""));

  const std::string defaults = FileUtils::getTempFileName("", "", "");
  ASSERT_FALSE(defaults.empty());
  EXPECT_EQ("/tmp/data-", defaults.substr(0, 10));
  EXPECT_EQ(".temp", defaults.substr(defaults.size() - 5));
  ::unlink(defaults.c_str());
}

TEST_F(FileUtilsTest, WholeFileHelpersRoundTrip) {
  const std::string path = dir_.file("whole");
  const std::string content = std::string("line\r\n\0binary", 13) + std::string(20000, 'z');
  ASSERT_TRUE(FileUtils::saveFile(path, content));
  std::string loaded;
  ASSERT_TRUE(FileUtils::loadFile(path, loaded));
  EXPECT_EQ(content, loaded);
  EXPECT_EQ(static_cast<std::int64_t>(content.size()), FileUtils::getFileSize(path));
  EXPECT_FALSE(FileUtils::loadFile(dir_.file("missing"), loaded));
  EXPECT_EQ(0, FileUtils::getFileSize(dir_.file("missing")));

  const std::string log = dir_.file("appended");
  ASSERT_TRUE(FileUtils::appendFile(log, "a"));
  ASSERT_TRUE(FileUtils::appendFile(log, "b"));
  EXPECT_EQ("ab", readFile(log));
  EXPECT_FALSE(FileUtils::saveFile(dir_.file("missing/x"), "x"));
  EXPECT_FALSE(FileUtils::appendFile(dir_.file("missing/x"), "x"));

  EXPECT_EQ(1970, FileUtils::getLastWrite(dir_.file("missing")).date.year);
  EXPECT_EQ(1, FileUtils::getCreateTime(dir_.file("missing")).date.month);
  EXPECT_GE(FileUtils::getLastWrite(path).date.year, 2020);
}

TEST_F(FileUtilsTest, WritesThatFailOnlyWhenFlushedAreReported) {
  // A file-size limit makes the write of the buffered bytes fail the way a full disk does.
  const std::string big = makeFile("big", std::string(2000, 'b'));
  const std::string saved = dir_.file("saved");
  const std::string appended = makeFile("appended", "old");
  const std::string copied = dir_.file("copied");
  const int failures = ZorvatTest::exitCodeWithFileSizeLimit(1000, [&] {
    int reported = 0;
    if (FileUtils::saveFile(saved, std::string(2000, 's'))) reported |= 1;
    if (FileUtils::appendFile(appended, std::string(2000, 'a'))) reported |= 2;
    if (Zorvat::FileOps::copy(big, copied, true)) reported |= 4;
    return reported;
  });
  EXPECT_EQ(0, failures) << "bit 1 saveFile, 2 appendFile, 4 copy reported success";
  EXPECT_FALSE(pathExists(saved));
  EXPECT_TRUE(pathExists(appended));
  EXPECT_FALSE(pathExists(copied));
}

TEST_F(FileUtilsTest, AreEqualFilesComparesEveryBlock) {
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

TEST_F(FileUtilsTest, RemoveNeedsAnExistingPath) {
  const std::string file = makeFile("f", "");
  EXPECT_FALSE(FileUtils::remove(dir_.file("missing"), true));
  ASSERT_EQ(0, ::chmod(file.c_str(), 0444));
  EXPECT_TRUE(FileUtils::remove(file, true));
  EXPECT_FALSE(pathExists(file));
}

}  // namespace
