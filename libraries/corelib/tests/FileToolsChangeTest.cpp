/*
 * Tests FileTools removal, directory creation and setStatus on paths inside the fixture's folder.
 * FolderTest's make and makeDir helpers build the trees, and record collects progress calls into
 * the shared reports() list. Each report is compared as a name or path, a code, an index counted
 * from 1 and a total. Cases that depend on links, mode bits or read-only folders are in the
 * Unix-only file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::below;
using FileToolsTest::native;
using FileToolsTest::record;
using FileToolsTest::Report;
using FileToolsTest::reports;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::writeFile;

// Links, mode bits and read-only folders: FileToolsChangeUnixTest.cpp.
class FileToolsChange : public FileToolsTest::FolderTest {
 protected:
  // reports() outlives each test, so earlier entries would spoil the expected lists.
  void SetUp() override { reports().clear(); }
};

TEST_F(FileToolsChange, RemoveTakesFilesAndEmptyDirectories) {
  const std::string file = make("file");
  const std::string empty = makeDir("empty");
  const std::string full = makeDir("full");
  make("full/x");
  // An empty or missing path fails and nothing exists afterwards; the empty directory and the file
  // are removed; the non-empty directory is refused and stays.
  struct Case {
    std::string path;
    bool removed;
    bool stays;
  } const cases[] = {
      {"", false, false},   {below(dir_.path(), "missing"), false, false},
      {empty, true, false}, {full, false, true},
      {file, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.removed, FileTools::remove(c.path, false));
    EXPECT_EQ(c.stays, pathExists(c.path));
  }
  // A true second argument does not make remove take a non-empty directory either.
  EXPECT_FALSE(FileTools::remove(full, true));
  EXPECT_TRUE(pathExists(below(full, "x")));
}

TEST_F(FileToolsChange, PatternRemoveReportsEachMatch) {
  makeDir("d");
  make("d/a.tmp");
  make("d/b.tmp");
  make("d/keep.txt");
  EXPECT_TRUE(FileTools::remove(below(dir_.path(), "d"), "*.tmp", false, record));
  // Each match is reported by its bare name with code 1, its index and the total of two; keep.txt
  // does not match and stays.
  const std::vector<Report> expected{{"a.tmp", 1, 1, 2}, {"b.tmp", 1, 2, 2}};
  EXPECT_EQ(expected, reports());
  EXPECT_TRUE(pathExists(below(dir_.path(), "d/keep.txt")));

  reports().clear();
  EXPECT_TRUE(FileTools::remove(below(dir_.path(), "d"), "*.tmp", false, record));
  // A run that finds no match answers true and reports nothing.
  EXPECT_TRUE(reports().empty());
  // A file given as the folder answers false, and so does an empty path.
  EXPECT_FALSE(FileTools::remove(below(dir_.path(), "d/keep.txt"), "*", false, record));
  EXPECT_FALSE(FileTools::remove(std::string(), "*", false, record));
}

TEST_F(FileToolsChange, ClearDirReportsFilesThenSubdirectories) {
  makeDir("c");
  make("c/f");
  makeDir("c/empty");
  makeDir("c/full");
  make("c/full/x");
  // Without recursion, files are reported first and then subdirectories; "full" keeps its file and
  // is reported with code 0, yet the call still answers true.
  EXPECT_TRUE(FileTools::clearDir(below(dir_.path(), "c/"), false, false, record));
  const std::vector<Report> kept{{"f", 3, 1, 3}, {"empty", 2, 2, 3}, {"full", 0, 3, 3}};
  EXPECT_EQ(kept, reports());
  EXPECT_TRUE(pathExists(below(dir_.path(), "c/full/x")));

  reports().clear();
  // With recursion only "full" is left to go; the folder "c" itself stays.
  EXPECT_TRUE(FileTools::clearDir(below(dir_.path(), "c"), true, false, record));
  EXPECT_EQ((std::vector<Report>{{"full", 2, 1, 1}}), reports());
  EXPECT_TRUE(pathExists(below(dir_.path(), "c")));
  EXPECT_FALSE(pathExists(below(dir_.path(), "c/full")));
  EXPECT_FALSE(FileTools::clearDir(below(dir_.path(), "missing"), true, false, record));
}

TEST_F(FileToolsChange, RemoveDirWithoutRecursionLeavesAFullDirectory) {
  const std::string full = makeDir("full");
  make("full/x");
  // Without recursion the call fails even with the third argument set, and the file inside stays.
  EXPECT_FALSE(FileTools::removeDir(full, false, true, nullptr));
  EXPECT_TRUE(pathExists(below(full, "x")));
  EXPECT_TRUE(FileTools::removeDir(wide(full), true, false, nullptr));
  EXPECT_FALSE(pathExists(full));
}

TEST_F(FileToolsChange, MakeDirReplacesOnlyWhenAsked) {
  const std::string file = make("file", "keep");
  // Without replace, an existing file blocks makeDir and keeps its content.
  EXPECT_FALSE(FileTools::makeDir(file, false));
  EXPECT_EQ("keep", ZorvatTest::readFile(file));
  EXPECT_TRUE(FileTools::makeDir(file, true));
  EXPECT_TRUE(FileTools::isDir(file));

  const std::string tree = makeDir("tree");
  makeDir("tree/sub");
  make("tree/sub/x");
  // Replacing a tree leaves an empty directory in its place.
  EXPECT_TRUE(FileTools::makeDir(tree, true));
  EXPECT_TRUE(FileTools::getFiles(tree, "*").empty() && FileTools::getSubDirs(tree, "*").empty());

  // makeDir makes only the last level, so a/b/c fails while "a" alone works.
  EXPECT_FALSE(FileTools::makeDir(below(dir_.path(), "a/b/c"), false));
  EXPECT_TRUE(FileTools::makeDir(wide(below(dir_.path(), "a")), false));
  EXPECT_FALSE(FileTools::makeDir(std::string(), true));
}

TEST_F(FileToolsChange, EnsurePathMakesEveryMissingLevel) {
  // The part after the last separator counts as a file name and is not made; a trailing separator
  // makes every part a directory. "plain" is a file, so plain/x/ cannot be made below it.
  struct Case {
    const char* path;
    bool result;
    std::vector<const char*> made;
    std::vector<const char*> notMade;
  } const cases[] = {
      {"a/b/file.txt", true, {"a", "a/b"}, {"a/b/file.txt"}},
      {"c/d/", true, {"c/d"}, {}},
      {"file.txt", true, {}, {"file.txt"}},
      {"plain/x/", false, {}, {"plain/x"}},
  };
  make("plain");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.result, FileTools::ensurePath(below(dir_.path(), c.path)));
    for (const char* name : c.made) EXPECT_TRUE(FileTools::isDir(below(dir_.path(), name))) << name;
    for (const char* name : c.notMade) EXPECT_FALSE(pathExists(below(dir_.path(), name))) << name;
  }
  // The root already exists, so this answers true.
  EXPECT_TRUE(FileTools::ensurePath(native("/")));
  EXPECT_FALSE(FileTools::ensurePath(std::string()));
  // The wide form takes any entry as a level.
  EXPECT_TRUE(FileTools::ensurePath(wide(below(dir_.path(), "plain/"))));
  EXPECT_TRUE(FileTools::ensurePath(wide(below(dir_.path(), "e/f/"))));
  EXPECT_TRUE(FileTools::isDir(below(dir_.path(), "e/f")));
}

TEST_F(FileToolsChange, SetStatusChangesNothing) {
  const std::string tree = makeDir("tree");
  make("tree/a");
  makeDir("tree/sub");
  make("tree/sub/b");
  // With recursion the call still answers false and reports only "a", as a full path with code 0,
  // index 1 of a total of 2; nothing is reported for sub/b.
  EXPECT_FALSE(FileTools::setStatus(tree, 1, true, true, record));
  EXPECT_EQ((std::vector<Report>{{below(tree, "a"), 0, 1, 2}}), reports());
  EXPECT_FALSE(FileTools::setStatus(below(tree, "a"), 1, true, false, nullptr));
  EXPECT_FALSE(FileTools::setStatus(std::wstring(), 0, false, false, nullptr));
}

}  // namespace
