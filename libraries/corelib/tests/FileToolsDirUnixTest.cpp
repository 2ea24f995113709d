// Listings with symbolic links and names that differ only in case, the one file system of
// Linux, and programs told by their mode bits: all of them POSIX by nature.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::writeFile;
using Names = std::set<std::string>;

// The folder of ConfFolderTest with a name that differs only in case and a link:
//   a.conf  b.conf  .conf  A.CONF  notes.txt  x.conf/  l.conf -> x.conf/  .hidden/
class FileToolsDirLinks : public FileToolsTest::ConfFolderTest {
 protected:
  // If the base SetUp stopped on a failed assertion, the folder is incomplete and nothing more is
  // added. The link l.conf points at the directory x.conf.
  void SetUp() override {
    ConfFolderTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(writeFile(dir_.file("A.CONF"), "A.CONF"));
    ASSERT_EQ(0, ::symlink(dir_.file("x.conf").c_str(), dir_.file("l.conf").c_str()));
  }
};

// The link l.conf counts as a file even though it points to a directory. A.CONF is left out, so
// the matching is case sensitive.
TEST_F(FileToolsDirLinks, ConfPatternGivesSortedFilesAndLinksButNoDirectories) {
  Names files;
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "*.conf", &files, nullptr));
  EXPECT_EQ((Names{".conf", "a.conf", "b.conf", "l.conf"}), files);
}

TEST_F(FileToolsDirLinks, StarListsHiddenEntriesAndSortsByKind) {
  Names files;
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(dir_.path() + "/", "*", &files, &dirs));
  // std::set orders by byte value, so "A.CONF" ('A' is 0x41) sorts before "a.conf" ('a' is 0x61).
  EXPECT_EQ((Names{".conf", "A.CONF", "a.conf", "b.conf", "l.conf", "notes.txt"}), files);
  EXPECT_EQ((Names{".hidden", "x.conf"}), dirs);
  EXPECT_EQ((Names{".hidden", "x.conf"}), FileTools::getSubDirs(dir_.path(), "*"));
  EXPECT_EQ((Names{"notes.txt"}), FileTools::getFiles(dir_.path(), "n?tes.*"));
  EXPECT_EQ(Names{}, FileTools::getFiles(dir_.path(), ""));
}

// Listing through a link to a directory fails and leaves the set as it was.
TEST_F(FileToolsDirLinks, LinkToADirectoryIsNotListed) {
  Names files{"kept"};
  EXPECT_FALSE(FileTools::readDir(dir_.file("l.conf"), "*", &files, nullptr));
  EXPECT_EQ(Names{"kept"}, files);
}

TEST_F(FileToolsDirLinks, CountEntersOnlyMatchingDirectories) {
  const std::string tree = dir_.file("tree");
  ASSERT_EQ(0, ::mkdir(tree.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((tree + "/s").c_str(), 0755));
  for (const char* name : {"/f1", "/f2", "/s/f3"}) ASSERT_TRUE(writeFile(tree + name, "x"));
  // The link ls to s counts as a file and is never entered. So "f*" leaves it out of the files and
  // "*" finds no second directory.
  ASSERT_EQ(0, ::symlink((tree + "/s").c_str(), (tree + "/ls").c_str()));

  unsigned long long dirs = 99;
  unsigned long long files = 99;
  EXPECT_TRUE(FileTools::count(tree, "*", "*", dirs, files, false));
  EXPECT_EQ(1u, dirs);
  EXPECT_EQ(4u, files);  // f1, f2, the link ls and s/f3
  EXPECT_TRUE(FileTools::count(tree, "x*", "f*", dirs, files, true));
  EXPECT_EQ(0u, dirs);
  EXPECT_EQ(2u, files);
  EXPECT_TRUE(FileTools::count(wide(tree), L"*", L"f*", dirs, files, true));
  EXPECT_EQ(1u, dirs);
  EXPECT_EQ(3u, files);

  dirs = files = 7;
  EXPECT_FALSE(FileTools::count(tree + "/f1", "*", "*", dirs, files, true));
  EXPECT_EQ(7u, dirs);
  EXPECT_EQ(7u, files);
}

// getFileSystems(0) gives exactly one entry, rooted at "/".
TEST_F(FileToolsDirLinks, OneFileSystem) {
  const auto systems = FileTools::getFileSystems(0);
  ASSERT_EQ(1u, systems.size());
  EXPECT_EQ("/", systems.begin()->root);
  EXPECT_EQ(8, systems.begin()->type);
}

// A search path layout: dir_/bin (the working directory), dir_/pathdir on PATH.
class FileToolsFindPathModes : public FileToolsDirLinks {
 protected:
  void SetUp() override {
    FileToolsDirLinks::SetUp();
    for (const char* name : {"/work", "/work/bin", "/pathdir", "/extra"}) {
      ASSERT_EQ(0, ::mkdir((dir_.path() + name).c_str(), 0755));
    }
    ASSERT_TRUE(FileTools::setCurrentDir(dir_.file("work/bin")));
  }

  // The mode is applied after writing. 0644 leaves the file without any execute bit.
  void makeProgram(const std::string& path, mode_t mode = 0755) {
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n"));
    ASSERT_EQ(0, ::chmod(path.c_str(), mode));
  }

  ZorvatTest::ScopedEnv path_{"PATH", dir_.file("pathdir")};
};

// The fifth argument set to true refuses the directory pathdir/thing. The sixth set to true also
// asks for execute bits, which extra/thing at 0644 lacks.
TEST_F(FileToolsFindPathModes, FindPathTellsFilesDirectoriesAndPrograms) {
  ASSERT_EQ(0, ::mkdir(dir_.file("pathdir/thing").c_str(), 0755));
  makeProgram(dir_.file("extra/thing"), 0644);
  std::string result;
  EXPECT_TRUE(FileTools::findPath("thing", result, "PATH", "", false, false));
  EXPECT_EQ(dir_.file("pathdir/thing"), result);
  EXPECT_FALSE(FileTools::findPath("thing", result, "PATH", "", true, false));
  EXPECT_TRUE(FileTools::findPath("thing", result, "PATH", dir_.file("extra"), true, false));
  EXPECT_EQ(dir_.file("extra/thing"), result);
  // Not executable by its mode, so the search goes on and finds nothing else.
  result = "unchanged";
  EXPECT_FALSE(FileTools::findPath("thing", result, "PATH", dir_.file("extra"), true, true));
  EXPECT_EQ("unchanged", result);
  makeProgram(dir_.file("pathdir/run"));
  // Even with a variable name that is not set, pathdir/run is still found.
  EXPECT_TRUE(FileTools::findPath("run", result, "NO_SUCH_VARIABLE_X", "", true, true));
  EXPECT_EQ(dir_.file("pathdir/run"), result);

  std::wstring wideResult;
  EXPECT_TRUE(FileTools::findPath(L"run", wideResult, L"PATH", L"", false, true));
  EXPECT_EQ(wide(dir_.file("pathdir/run")), wideResult);
}

}  // namespace
