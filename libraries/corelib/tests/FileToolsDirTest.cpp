#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileTools;
using ZorvatTest::writeFile;
using Names = std::set<std::string>;

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A folder of handle files and neighbours:
//   a.conf  b.conf  .conf  A.CONF  notes.txt  x.conf/  l.conf -> x.conf/  .hidden/
class FileToolsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = FileTools::getCurrentDir();
    for (const char* name : {"a.conf", "b.conf", ".conf", "A.CONF", "notes.txt"}) {
      ASSERT_TRUE(writeFile(dir_.file(name), name));
    }
    ASSERT_EQ(0, ::mkdir(dir_.file("x.conf").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(dir_.file(".hidden").c_str(), 0755));
    ASSERT_EQ(0, ::symlink(dir_.file("x.conf").c_str(), dir_.file("l.conf").c_str()));
  }
  void TearDown() override { ASSERT_TRUE(FileTools::setCurrentDir(saved_)); }

  std::string saved_;
  ZorvatTest::TempDir dir_;
};

TEST_F(FileToolsDir, ConfPatternGivesSortedFilesAndLinksButNoDirectories) {
  Names files;
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "*.conf", &files, nullptr));
  EXPECT_EQ((Names{".conf", "a.conf", "b.conf", "l.conf"}), files);
}

TEST_F(FileToolsDir, StarListsHiddenEntriesAndSortsByKind) {
  Names files;
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(dir_.path() + "/", "*", &files, &dirs));
  EXPECT_EQ((Names{".conf", "A.CONF", "a.conf", "b.conf", "l.conf", "notes.txt"}), files);
  EXPECT_EQ((Names{".hidden", "x.conf"}), dirs);
  EXPECT_EQ((Names{".hidden", "x.conf"}), FileTools::getSubDirs(dir_.path(), "*"));
  EXPECT_EQ((Names{"notes.txt"}), FileTools::getFiles(dir_.path(), "n?tes.*"));
  EXPECT_EQ(Names{}, FileTools::getFiles(dir_.path(), ""));
}

TEST_F(FileToolsDir, ListingAddsToWhatTheSetsHold) {
  Names files{"z-earlier"};
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "a.*", &files, nullptr));
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "b.*", &files, nullptr));
  EXPECT_EQ((Names{"a.conf", "b.conf", "z-earlier"}), files);
}

TEST_F(FileToolsDir, WhatIsNotAReadableDirectoryGivesFalseAndLeavesSetsAlone) {
  for (const std::string& path :
       {std::string(), dir_.file("a.conf"), dir_.file("missing"), dir_.file("l.conf")}) {
    SCOPED_TRACE(path);
    Names files{"kept"};
    EXPECT_FALSE(FileTools::readDir(path, "*", &files, nullptr));
    EXPECT_EQ(Names{"kept"}, files);
  }
  const std::string empty = dir_.file("x.conf");
  Names files;
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(empty, "*", &files, &dirs));
  EXPECT_TRUE(files.empty() && dirs.empty());
}

TEST_F(FileToolsDir, RelativePathsListFromTheWorkingDirectory) {
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.path()));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles(".", "a.*"));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles("./", "a.*"));
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.file("x.conf")));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles("..", "a.*"));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles("..//", "a.*"));
}

// Trimming the trailing separators left nothing of "/", so the root could not be listed.
TEST_F(FileToolsDir, RootCanBeListed) {
  Names dirs;
  EXPECT_TRUE(FileTools::readDir("/", "*", nullptr, &dirs));
  EXPECT_EQ(1u, dirs.count("tmp"));
  EXPECT_EQ(0u, dirs.count(""));
  EXPECT_EQ(1u, FileTools::getSubDirs(std::wstring(L"/"), L"*").count(L"tmp"));
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.path()));
  // Not the working directory instead of the root.
  EXPECT_EQ(0u, FileTools::getFiles("/", "*").count("a.conf"));
}

TEST_F(FileToolsDir, WideListingConvertsNames) {
  std::set<std::wstring> files;
  EXPECT_TRUE(FileTools::readDir(wide(dir_.path()), L"*.conf", &files, nullptr));
  EXPECT_EQ((std::set<std::wstring>{L".conf", L"a.conf", L"b.conf", L"l.conf"}), files);
  ASSERT_TRUE(writeFile(dir_.file("caf\xC3\xA9"), "x"));
  EXPECT_ANY_THROW(FileTools::getFiles(wide(dir_.path()), L"*"));
}

TEST_F(FileToolsDir, CountEntersOnlyMatchingDirectories) {
  const std::string tree = dir_.file("tree");
  ASSERT_EQ(0, ::mkdir(tree.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((tree + "/s").c_str(), 0755));
  for (const char* name : {"/f1", "/f2", "/s/f3"}) ASSERT_TRUE(writeFile(tree + name, "x"));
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

TEST_F(FileToolsDir, OneFileSystem) {
  const auto systems = FileTools::getFileSystems(0);
  ASSERT_EQ(1u, systems.size());
  EXPECT_EQ("/", systems.begin()->root);
  EXPECT_EQ(8, systems.begin()->type);
}

// ------------------------------------------------------------------------------- search

std::vector<std::string> gVisited;
void recordVisit(const std::string& path, int, unsigned long long, unsigned long long) {
  gVisited.push_back(path);
}

// d/b.txt d/a.txt d/sub/deep.txt d/sub/x.dat, with contents naming themselves.
class FileToolsSearch : public FileToolsDir {
 protected:
  void SetUp() override {
    FileToolsDir::SetUp();
    d_ = dir_.file("d");
    ASSERT_EQ(0, ::mkdir(d_.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((d_ + "/sub").c_str(), 0755));
    ASSERT_TRUE(writeFile(d_ + "/b.txt", "bravo common"));
    ASSERT_TRUE(writeFile(d_ + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(d_ + "/sub/deep.txt", "deep common"));
    ASSERT_TRUE(writeFile(d_ + "/sub/x.dat", "xray"));
    gVisited.clear();
  }

  std::string d_;
};

TEST_F(FileToolsSearch, FindNameGivesThePatternOrTheFirstMatch) {
  std::string result;
  EXPECT_TRUE(FileTools::findName(d_ + "/.", "*.txt", result, false, nullptr));
  EXPECT_EQ(d_ + "/*.txt", result);
  EXPECT_TRUE(FileTools::findNameGlob(d_, "*.txt", result, false, recordVisit));
  EXPECT_EQ(d_ + "/a.txt", result);
  EXPECT_EQ(std::vector<std::string>{d_}, gVisited);

  result = "unchanged";
  EXPECT_FALSE(FileTools::findNameGlob(d_, "*.dat", result, false, nullptr));
  EXPECT_EQ("unchanged", result);
  EXPECT_TRUE(FileTools::findNameGlob(d_, "*.dat", result, true, nullptr));
  EXPECT_EQ(d_ + "/sub/x.dat", result);
  EXPECT_FALSE(FileTools::findName(d_, "", result, true, nullptr));
  EXPECT_FALSE(FileTools::findName(d_ + "/a.txt", "*", result, true, nullptr));

  std::wstring wideResult;
  EXPECT_TRUE(FileTools::findNameGlob(wide(d_), L"*.dat", wideResult, true, nullptr));
  EXPECT_EQ(wide(d_ + "/sub/x.dat"), wideResult);
}

TEST_F(FileToolsSearch, FindContentsVisitsFilesBeforeSubdirectories) {
  std::string result;
  EXPECT_TRUE(FileTools::findContents(d_, "common", result, true, recordVisit));
  EXPECT_EQ(d_ + "/b.txt", result);
  EXPECT_EQ((std::vector<std::string>{d_ + "/a.txt", d_ + "/b.txt"}), gVisited);
  EXPECT_TRUE(FileTools::findContents(d_, "deep", result, true, nullptr));
  EXPECT_EQ(d_ + "/sub/deep.txt", result);
  EXPECT_FALSE(FileTools::findContents(d_, "deep", result, false, nullptr));
  EXPECT_FALSE(FileTools::findContents(d_, "", result, true, nullptr));
}

TEST_F(FileToolsSearch, FindContentsGlobMatchesSomeTailOfTheText) {
  std::string result;
  EXPECT_TRUE(FileTools::findContentsGlob(d_, "*ph*", result, true, nullptr));
  EXPECT_EQ(d_ + "/a.txt", result);
  EXPECT_TRUE(FileTools::findContentsGlob(d_, "com?on", result, true, nullptr));
  EXPECT_EQ(d_ + "/b.txt", result);
  // A tail must match to the end of the text.
  EXPECT_FALSE(FileTools::findContentsGlob(d_, "bravo", result, true, nullptr));
  EXPECT_TRUE(FileTools::findContentsGlob(d_, "ray", result, true, nullptr));
  EXPECT_EQ(d_ + "/sub/x.dat", result);
}

// A search path layout: dir_/bin (the working directory), dir_/pathdir on PATH.
class FileToolsFindPath : public FileToolsDir {
 protected:
  void SetUp() override {
    FileToolsDir::SetUp();
    for (const char* name : {"/work", "/work/bin", "/pathdir", "/extra"}) {
      ASSERT_EQ(0, ::mkdir((dir_.path() + name).c_str(), 0755));
    }
    ASSERT_TRUE(FileTools::setCurrentDir(dir_.file("work/bin")));
  }

  void makeProgram(const std::string& path, mode_t mode = 0755) {
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n"));
    ASSERT_EQ(0, ::chmod(path.c_str(), mode));
  }

  ZorvatTest::ScopedEnv path_{"PATH", dir_.file("pathdir")};
};

TEST_F(FileToolsFindPath, FindPathClimbsFromTheWorkingDirectoryBeforePath) {
  ASSERT_TRUE(writeFile(dir_.file("work/tool.cfg"), "x"));
  ASSERT_TRUE(writeFile(dir_.file("pathdir/tool.cfg"), "x"));
  std::string result;
  EXPECT_TRUE(FileTools::findPath("tool.cfg", result, "PATH", "", true, false));
  EXPECT_EQ(dir_.file("work/tool.cfg"), result);
  // The extra lines come first.
  ASSERT_TRUE(writeFile(dir_.file("extra/tool.cfg"), "x"));
  EXPECT_TRUE(FileTools::findPath("tool.cfg", result, "PATH", "\n" + dir_.file("extra") + "\n",
                                  true, false));
  EXPECT_EQ(dir_.file("extra/tool.cfg"), result);
}

TEST_F(FileToolsFindPath, FindPathTellsFilesDirectoriesAndPrograms) {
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
  EXPECT_TRUE(FileTools::findPath("run", result, "NO_SUCH_VARIABLE_X", "", true, true));
  EXPECT_EQ(dir_.file("pathdir/run"), result);

  std::wstring wideResult;
  EXPECT_TRUE(FileTools::findPath(L"run", wideResult, L"PATH", L"", false, true));
  EXPECT_EQ(wide(dir_.file("pathdir/run")), wideResult);
}

TEST_F(FileToolsFindPath, FindExePrefersTheSystemPrefix) {
  makeProgram(dir_.file("pathdir/tool"));
  std::string result;
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", ""));
  EXPECT_EQ(dir_.file("pathdir/tool"), result);
  makeProgram(dir_.file("pathdir/zorvat_tool"));
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", ""));
  EXPECT_EQ(dir_.file("pathdir/zorvat_tool"), result);
  EXPECT_TRUE(FileTools::findExe("zorvat_tool", result, "PATH", ""));
  EXPECT_EQ(dir_.file("pathdir/zorvat_tool"), result);
  makeProgram(dir_.file("extra/zorvat_tool"));
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", dir_.file("extra")));
  EXPECT_EQ(dir_.file("extra/zorvat_tool"), result);
  std::wstring wideResult;
  EXPECT_TRUE(FileTools::findExe(L"tool", wideResult, L"PATH", L""));
  EXPECT_EQ(wide(dir_.file("pathdir/zorvat_tool")), wideResult);
}

// A program planted in the working directory, or in a parent of it or of a PATH entry, was
// found before the real one on PATH.
TEST_F(FileToolsFindPath, FindExeIgnoresProgramsOutsideTheListedDirectories) {
  makeProgram(dir_.file("work/bin/zorvat_tool"));
  makeProgram(dir_.file("work/zorvat_tool"));
  makeProgram(dir_.file("zorvat_tool"));
  std::string result;
  EXPECT_FALSE(FileTools::findExe("tool", result, "PATH", ""));
  makeProgram(dir_.file("pathdir/tool"));
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", ""));
  EXPECT_EQ(dir_.file("pathdir/tool"), result);
}

}  // namespace
