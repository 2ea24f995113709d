/*
 * Checks how FileTools builds its ordered list of search directories and how findPath, findExePath
 * and findFile walk that list for a base name. getSearchDirs combines several sources: directories
 * from named environment variables, the current directory, newline-separated extra directories and
 * PATH. Each test first makes two the current directory through ScopedCurrentDir, and ScopedEnv
 * sets variables only for the test's scope, so the expected orders depend on both. Executable
 * searches differ from plain ones: they skip the current directory and parents, need the owner's
 * execute bit and drop a .exe suffix. addSearchDir and addSearchDirs share a seen set, so a
 * directory keeps only its first position.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <list>
#include <string>

#include "FileLibTestSupport.h"
#include "filelib/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::ScopedCurrentDir;
using FileLibTest::thrown;
using ZorvatFilelib::FileTools;
using ZorvatTest::ScopedEnv;
using ZorvatTest::writeFile;

// Directories one, two and three below the test folder; the current directory is two.
class FileToolsSearchTest : public ::testing::Test {
 protected:
  // Creates the three sibling folders before each test; a failed mkdir stops the test, since every
  // expected path below assumes they exist.
  void SetUp() override {
    for (const char* name : {"one", "two", "three"}) {
      ASSERT_EQ(0, ::mkdir(dir_.file(name).c_str(), 0755));
    }
  }

  ZorvatTest::TempDir dir_;
  // Members are initialised in declaration order, so dir_ must stay declared before these paths
  // that are built from it.
  const std::string one_ = dir_.file("one");
  const std::string two_ = dir_.file("two");
  const std::string three_ = dir_.file("three");
};

TEST_F(FileToolsSearchTest, VariablesComeFirstThenTheCurrentDirectoryThenExtrasThenPath) {
  ScopedCurrentDir current(two_);
  ScopedEnv first("ZORVAT_SEARCH_A", one_ + ":" + three_);
  ScopedEnv path("PATH", one_ + ":/usr/bin");
  // With options 1 the expected list reads as follows: first one and three from ZORVAT_SEARCH_A,
  // and nothing for the unset name. Then comes two as the current directory. Of the extras, three
  // is already listed and is skipped, so only the test folder is added. Finally PATH adds
  // /usr/bin, while its one is a duplicate and is dropped.
  const std::list<std::string> dirs = FileTools::getSearchDirs(
      1, "ZORVAT_SEARCH_A,ZORVAT_UNSET_NAME", three_ + "\n" + dir_.path(), "");
  EXPECT_EQ((std::list<std::string>{one_, three_, two_, dir_.path(), "/usr/bin"}), dirs);
}

TEST_F(FileToolsSearchTest, WithParentsEachDirectoryBringsItsAncestors) {
  ScopedCurrentDir current(two_);
  // With options 2 each directory brings its ancestors, so the list runs two, the test folder, and
  // on upward until it ends at /.
  const std::list<std::string> dirs = FileTools::getSearchDirs(2, "", "", "");
  ASSERT_FALSE(dirs.empty());
  EXPECT_EQ(two_, dirs.front());
  EXPECT_EQ(dir_.path(), *std::next(dirs.begin()));
  EXPECT_EQ("/", dirs.back());
}

TEST_F(FileToolsSearchTest, ExcludedDirectoriesAreNotSearchedEvenTheCurrentOne) {
  ScopedCurrentDir current(two_);
  ASSERT_TRUE(writeFile(two_ + "/tool", "x"));
  ASSERT_TRUE(writeFile(three_ + "/tool", "x"));
  // Without exclusions the current directory two is searched before the extra directory three, so
  // its copy wins.
  EXPECT_EQ(two_ + "/tool", FileTools::findPath("tool", 0, "", three_, ""));
  // The exclusion is spelled with a trailing /./ and still matches two, so the search falls
  // through to three.
  EXPECT_EQ(three_ + "/tool", FileTools::findPath("tool", 0, "", three_, two_ + "/./"));
}

TEST_F(FileToolsSearchTest, ExecutableSearchWantsTheOwnersExecuteBitAndDropsExe) {
  ScopedCurrentDir current(two_);
  ASSERT_TRUE(writeFile(one_ + "/tool", "#!/bin/sh\n"));
  ASSERT_EQ(0, ::chmod((one_ + "/tool").c_str(), 0644));
  ASSERT_TRUE(writeFile(three_ + "/tool", "#!/bin/sh\n"));
  ASSERT_EQ(0, ::chmod((three_ + "/tool").c_str(), 0744));
  const std::string extra = one_ + "\n" + three_;
  // one/tool has mode 0644, with no owner execute bit, so the executable search passes over it and
  // takes three/tool, with the .exe dropped from the asked name. The plain search ignores modes
  // and takes one/tool.
  EXPECT_EQ(three_ + "/tool", FileTools::findExePath("tool.exe", 0, "", extra, ""));
  EXPECT_EQ(one_ + "/tool", FileTools::findPath("tool", 0, "", extra, ""));
  // A miss throws FileNotFound, and the text quotes the name as asked, with .exe still on it.
  const auto none = thrown([&] { FileTools::findExePath("other.exe", 0, "", extra, ""); });
  EXPECT_EQ("FileNotFound", none.name);
  EXPECT_EQ("Could not find file \"other.exe\" in any of the searched directories", none.text);
}

// A program planted in the directory a tool runs from, or in a parent of a listed directory,
// must never be taken for the real one; only the listed directories and PATH are searched.
TEST_F(FileToolsSearchTest, ExecutableSearchNeverLooksInTheCurrentDirectoryOrParents) {
  ScopedCurrentDir current(two_);
  // The same executable is planted in the current directory, in the test folder (the parent of one
  // and three) and in three.
  for (const std::string& dir : {two_, dir_.path(), three_}) {
    ASSERT_TRUE(writeFile(dir + "/tool", "#!/bin/sh\n"));
    ASSERT_EQ(0, ::chmod((dir + "/tool").c_str(), 0755));
  }
  EXPECT_EQ(three_ + "/tool", FileTools::findExePath("tool", 0, "", three_, ""));
  // With no listed directories and no kSearchPath, nothing is searched, even though two/tool is
  // executable.
  EXPECT_EQ("FileNotFound", thrown([] { FileTools::findExePath("tool", 0, "", "", ""); }).name);
  // kWithParents does not add the test folder, which is one's parent, to an executable search.
  EXPECT_EQ("FileNotFound", thrown([&] {
                              FileTools::findExePath("tool", FileTools::kWithParents, "", one_, "");
                            }).name);
  // PATH is read only when kSearchPath is given.
  ScopedEnv path("PATH", three_);
  EXPECT_EQ(three_ + "/tool", FileTools::findExePath("tool", FileTools::kSearchPath, "", "", ""));
  // A plain file search still starts in the current directory.
  EXPECT_EQ(two_ + "/tool", FileTools::findPath("tool", 0, "", three_, ""));
}

TEST_F(FileToolsSearchTest, DirectoriesOfTheSearchedNameAreNotFiles) {
  ScopedCurrentDir current(two_);
  // A directory carrying the searched name does not count as a match, so the search fails.
  ASSERT_EQ(0, ::mkdir((two_ + "/name").c_str(), 0755));
  EXPECT_EQ("FileNotFound", thrown([] { FileTools::findPath("name", 0, "", "", ""); }).name);
  ASSERT_TRUE(writeFile(two_ + "/file", "x"));
  EXPECT_EQ(two_ + "/file", FileTools::findFile("file", 0, "", "", ""));
  // The message names findPath even when the call goes through findExePath.
  EXPECT_EQ("Parameter \"base_name\" must not be empty (findPath)",
            thrown([] { FileTools::findExePath("", 0, "", "", ""); }).text);
}

TEST_F(FileToolsSearchTest, SearchDirHelpersKeepTheFirstPositionOfADirectory) {
  std::list<std::string> dirs;
  std::set<std::string> seen;
  // true asks for parents, so /a/b also brings /a and /. In the next call, /c// and /c/./d/.. both
  // reduce to /c, which is kept once. /a/b is already in seen, and the empty string adds nothing.
  FileTools::addSearchDir(dirs, seen, "/a/b", true);
  FileTools::addSearchDirs(dirs, seen, {"/c//", "/a/b", "", "/c/./d/.."}, false);
  EXPECT_EQ((std::list<std::string>{"/a/b", "/a", "/", "/c"}), dirs);
}

}  // namespace
