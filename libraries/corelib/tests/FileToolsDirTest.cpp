/*
 * Exercises directory listing, counting, searching by name and contents, and lookup of files and
 * programs along a search path, all on the ConfFolderTest folder. FileToolsSearch adds a small
 * tree under "d" and clears gVisited, which recordVisit fills from the progress callback, so each
 * test sees only its own visits. FileToolsFindPath sets PATH to pathdir alone through its path_
 * member and, in SetUp, makes work/bin the working directory. Lookups that climb parents or read
 * relative paths therefore depend on SetUp having run first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::below;
using FileToolsTest::makeDir;
using FileToolsTest::native;
using FileToolsTest::onThisSystem;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::writeFile;
using Names = std::set<std::string>;

// The folder of ConfFolderTest. (Links and names that differ only in case:
// FileToolsDirUnixTest.cpp.)
using FileToolsDir = FileToolsTest::ConfFolderTest;

// With a null dirs pointer, readDir puts only the matching files in the set. Given a dirs set, the
// directory x.conf lands there instead. ".conf" matches "*.conf", so the star also matches an
// empty name and a leading dot gets no special treatment.
TEST_F(FileToolsDir, ConfPatternSplitsSortedFilesFromDirectories) {
  Names files;
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "*.conf", &files, nullptr));
  EXPECT_EQ((Names{".conf", "a.conf", "b.conf"}), files);
  files.clear();
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "*.conf", &files, &dirs));
  EXPECT_EQ((Names{".conf", "a.conf", "b.conf"}), files);
  EXPECT_EQ((Names{"x.conf"}), dirs);
}

// A trailing separator on the path is accepted. "*" also lists hidden entries. "?" stands for
// exactly one character, and an empty pattern matches nothing.
TEST_F(FileToolsDir, StarListsHiddenEntriesAndSortsByKind) {
  Names files;
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(dir_.path() + native("/"), "*", &files, &dirs));
  EXPECT_EQ((Names{".conf", "a.conf", "b.conf", "notes.txt"}), files);
  EXPECT_EQ((Names{".hidden", "x.conf"}), dirs);
  EXPECT_EQ((Names{".hidden", "x.conf"}), FileTools::getSubDirs(dir_.path(), "*"));
  EXPECT_EQ((Names{"notes.txt"}), FileTools::getFiles(dir_.path(), "n?tes.*"));
  EXPECT_EQ(Names{}, FileTools::getFiles(dir_.path(), ""));
}

// readDir adds to the sets instead of clearing them: "z-earlier" from before the calls survives
// both listings.
TEST_F(FileToolsDir, ListingAddsToWhatTheSetsHold) {
  Names files{"z-earlier"};
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "a.*", &files, nullptr));
  EXPECT_TRUE(FileTools::readDir(dir_.path(), "b.*", &files, nullptr));
  EXPECT_EQ((Names{"a.conf", "b.conf", "z-earlier"}), files);
}

// An empty path, a plain file and a missing path all fail and leave the set untouched. An empty
// directory succeeds and yields two empty sets.
TEST_F(FileToolsDir, WhatIsNotAReadableDirectoryGivesFalseAndLeavesSetsAlone) {
  for (const std::string& path :
       {std::string(), below(dir_.path(), "a.conf"), below(dir_.path(), "missing")}) {
    SCOPED_TRACE(path);
    Names files{"kept"};
    EXPECT_FALSE(FileTools::readDir(path, "*", &files, nullptr));
    EXPECT_EQ(Names{"kept"}, files);
  }
  const std::string empty = below(dir_.path(), "x.conf");
  Names files;
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(empty, "*", &files, &dirs));
  EXPECT_TRUE(files.empty() && dirs.empty());
}

// Relative paths, including "./" and "..//" with doubled separators, are read against the
// directory set by setCurrentDir.
TEST_F(FileToolsDir, RelativePathsListFromTheWorkingDirectory) {
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.path()));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles(".", "a.*"));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles(native("./"), "a.*"));
  ASSERT_TRUE(FileTools::setCurrentDir(below(dir_.path(), "x.conf")));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles("..", "a.*"));
  EXPECT_EQ((Names{"a.conf"}), FileTools::getFiles(native("..//"), "a.*"));
}

// Trimming the trailing separators left nothing of "/" (and of "C:\\" the drive's working
// directory "C:"), so the root could not be listed.
TEST_F(FileToolsDir, RootCanBeListed) {
  // The root of the temporary folder, and the folder below it that leads there.
  const std::string root = onThisSystem<std::string>("/", dir_.path().substr(0, 3));
  // Finds the first name below the root. For a folder "/tmp/abc" with root "/" (size 1), the
  // search for the separator starts at index 1 and finds 4, so top is substr(1, 3), "tmp".
  const std::size_t topEnd = dir_.path().find(FileTools::DirSep, root.size());
  const std::string top = dir_.path().substr(root.size(), topEnd - root.size());
  ASSERT_FALSE(top.empty());
  Names dirs;
  EXPECT_TRUE(FileTools::readDir(root, "*", nullptr, &dirs));
  EXPECT_EQ(1u, dirs.count(top));
  // No empty name may appear, as would happen if trimming the trailing separator emptied the root
  // path.
  EXPECT_EQ(0u, dirs.count(""));
  EXPECT_EQ(1u, FileTools::getSubDirs(wide(root), L"*").count(wide(top)));
  // The working directory now holds a.conf, so a.conf showing up in the root listing would mean
  // the working directory had been listed instead.
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.path()));
  // Not the working directory instead of the root.
  EXPECT_EQ(0u, FileTools::getFiles(root, "*").count("a.conf"));
}

// The wide overloads return names as wide strings. Once a file whose name has non-ASCII bytes
// exists, a wide listing of the folder throws.
TEST_F(FileToolsDir, WideListingConvertsNames) {
  std::set<std::wstring> files;
  EXPECT_TRUE(FileTools::readDir(wide(dir_.path()), L"*.conf", &files, nullptr));
  EXPECT_EQ((std::set<std::wstring>{L".conf", L"a.conf", L"b.conf"}), files);
  ASSERT_TRUE(writeFile(below(dir_.path(), "caf\xC3\xA9"), "x"));
  EXPECT_ANY_THROW(FileTools::getFiles(wide(dir_.path()), L"*"));
}

// The counters are overwritten, not added to, which is why they start at 99. A directory whose
// name fails the directory pattern is neither counted nor entered: "x*" skips s, so s/f3 is
// missing from the second count.
TEST_F(FileToolsDir, CountEntersOnlyMatchingDirectories) {
  const std::string tree = below(dir_.path(), "tree");
  ASSERT_TRUE(makeDir(tree));
  ASSERT_TRUE(makeDir(below(tree, "s")));
  for (const char* name : {"f1", "f2", "s/f3"}) ASSERT_TRUE(writeFile(below(tree, name), "x"));

  unsigned long long dirs = 99;
  unsigned long long files = 99;
  EXPECT_TRUE(FileTools::count(tree, "*", "*", dirs, files, false));
  EXPECT_EQ(1u, dirs);
  EXPECT_EQ(3u, files);
  EXPECT_TRUE(FileTools::count(tree, "x*", "f*", dirs, files, true));
  EXPECT_EQ(0u, dirs);
  EXPECT_EQ(2u, files);
  EXPECT_TRUE(FileTools::count(wide(tree), L"*", L"f*", dirs, files, true));
  EXPECT_EQ(1u, dirs);
  EXPECT_EQ(3u, files);

  // Counting from a plain file fails and leaves both counters at 7.
  dirs = files = 7;
  EXPECT_FALSE(FileTools::count(below(tree, "f1"), "*", "*", dirs, files, true));
  EXPECT_EQ(7u, dirs);
  EXPECT_EQ(7u, files);
}

// ------------------------------------------------------------------------------- search

std::vector<std::string> gVisited;
// Only the path is logged; the kind code and the two counters are ignored.
void recordVisit(const std::string& path, int, unsigned long long, unsigned long long) {
  gVisited.push_back(path);
}

// d/b.txt d/a.txt d/sub/deep.txt d/sub/x.dat, with contents naming themselves.
class FileToolsSearch : public FileToolsDir {
 protected:
  // The contents are chosen so "common" is in b.txt and sub/deep.txt, "deep" only below sub, and
  // the text "xray" ends in "ray".
  void SetUp() override {
    FileToolsDir::SetUp();
    d_ = below(dir_.path(), "d");
    ASSERT_TRUE(makeDir(d_));
    ASSERT_TRUE(makeDir(below(d_, "sub")));
    ASSERT_TRUE(writeFile(below(d_, "b.txt"), "bravo common"));
    ASSERT_TRUE(writeFile(below(d_, "a.txt"), "alpha"));
    ASSERT_TRUE(writeFile(below(d_, "sub/deep.txt"), "deep common"));
    ASSERT_TRUE(writeFile(below(d_, "sub/x.dat"), "xray"));
    gVisited.clear();
  }

  std::string d_;
};

// findName hands back the pattern joined to the directory, with no match made. findNameGlob
// returns the first sorted match, a.txt before b.txt, and calls back once with the directory it
// reads.
TEST_F(FileToolsSearch, FindNameGivesThePatternOrTheFirstMatch) {
  std::string result;
  EXPECT_TRUE(FileTools::findName(below(d_, "."), "*.txt", result, false, nullptr));
  EXPECT_EQ(below(d_, "*.txt"), result);
  EXPECT_TRUE(FileTools::findNameGlob(d_, "*.txt", result, false, recordVisit));
  EXPECT_EQ(below(d_, "a.txt"), result);
  EXPECT_EQ(std::vector<std::string>{d_}, gVisited);

  result = "unchanged";
  // Without the recursive flag, sub/x.dat is not reached and result keeps its old value.
  EXPECT_FALSE(FileTools::findNameGlob(d_, "*.dat", result, false, nullptr));
  EXPECT_EQ("unchanged", result);
  EXPECT_TRUE(FileTools::findNameGlob(d_, "*.dat", result, true, nullptr));
  EXPECT_EQ(below(d_, "sub/x.dat"), result);
  // An empty pattern fails, and so does a plain file given as the place to search.
  EXPECT_FALSE(FileTools::findName(d_, "", result, true, nullptr));
  EXPECT_FALSE(FileTools::findName(below(d_, "a.txt"), "*", result, true, nullptr));

  std::wstring wideResult;
  EXPECT_TRUE(FileTools::findNameGlob(wide(d_), L"*.dat", wideResult, true, nullptr));
  EXPECT_EQ(wide(below(d_, "sub/x.dat")), wideResult);
}

TEST_F(FileToolsSearch, FindContentsVisitsFilesBeforeSubdirectories) {
  std::string result;
  EXPECT_TRUE(FileTools::findContents(d_, "common", result, true, recordVisit));
  EXPECT_EQ(below(d_, "b.txt"), result);
  EXPECT_EQ((std::vector<std::string>{below(d_, "a.txt"), below(d_, "b.txt")}), gVisited);
  EXPECT_TRUE(FileTools::findContents(d_, "deep", result, true, nullptr));
  EXPECT_EQ(below(d_, "sub/deep.txt"), result);
  // "deep" is only in sub, so with the recursive flag false the search fails.
  EXPECT_FALSE(FileTools::findContents(d_, "deep", result, false, nullptr));
  EXPECT_FALSE(FileTools::findContents(d_, "", result, true, nullptr));
}

// The pattern needs to match only some tail of the text, running to its end. "com?on" matches the
// tail "common" of "bravo common", while "bravo" fails because text follows it.
TEST_F(FileToolsSearch, FindContentsGlobMatchesSomeTailOfTheText) {
  std::string result;
  EXPECT_TRUE(FileTools::findContentsGlob(d_, "*ph*", result, true, nullptr));
  EXPECT_EQ(below(d_, "a.txt"), result);
  EXPECT_TRUE(FileTools::findContentsGlob(d_, "com?on", result, true, nullptr));
  EXPECT_EQ(below(d_, "b.txt"), result);
  // A tail must match to the end of the text.
  EXPECT_FALSE(FileTools::findContentsGlob(d_, "bravo", result, true, nullptr));
  EXPECT_TRUE(FileTools::findContentsGlob(d_, "ray", result, true, nullptr));
  EXPECT_EQ(below(d_, "sub/x.dat"), result);
}

// A search path layout: dir_/bin (the working directory), dir_/pathdir on PATH.
class FileToolsFindPath : public FileToolsDir {
 protected:
  // path_, a member, is built before SetUp runs, so PATH already names pathdir when the
  // directories are created.
  void SetUp() override {
    FileToolsDir::SetUp();
    for (const char* name : {"work", "work/bin", "pathdir", "extra"}) {
      ASSERT_TRUE(makeDir(below(dir_.path(), name)));
    }
    ASSERT_TRUE(FileTools::setCurrentDir(below(dir_.path(), "work/bin")));
  }

  // Which programs POSIX may run by their mode bits: FileToolsDirUnixTest.cpp.
  void makeProgram(const std::string& path) {
    using std::filesystem::perms;
    // The permissions come to 0755: owner 0700, plus group and others read and execute, 050 and
    // 005. The error_code overload reports failure instead of throwing.
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n"));
    std::error_code error;
    std::filesystem::permissions(path,
                                 perms::owner_all | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec,
                                 error);
    ASSERT_FALSE(error);
  }

  ZorvatTest::ScopedEnv path_{"PATH", below(dir_.path(), "pathdir")};
};

// The search climbs from work/bin to its parent work, which holds tool.cfg, before it reads PATH.
// The argument true asks for a file, not a directory.
TEST_F(FileToolsFindPath, FindPathClimbsFromTheWorkingDirectoryBeforePath) {
  ASSERT_TRUE(writeFile(below(dir_.path(), "work/tool.cfg"), "x"));
  ASSERT_TRUE(writeFile(below(dir_.path(), "pathdir/tool.cfg"), "x"));
  std::string result;
  EXPECT_TRUE(FileTools::findPath("tool.cfg", result, "PATH", "", true, false));
  EXPECT_EQ(below(dir_.path(), "work/tool.cfg"), result);
  // The extra lines come first.
  ASSERT_TRUE(writeFile(below(dir_.path(), "extra/tool.cfg"), "x"));
  // The extra lines are newline separated and searched first, so extra/tool.cfg wins over
  // work/tool.cfg.
  EXPECT_TRUE(FileTools::findPath("tool.cfg", result, "PATH",
                                  "\n" + below(dir_.path(), "extra") + "\n", true, false));
  EXPECT_EQ(below(dir_.path(), "extra/tool.cfg"), result);
}

// Within one directory, the prefixed program name is taken before the plain one. A directory
// passed as the extra argument is searched before PATH.
TEST_F(FileToolsFindPath, FindExePrefersTheSystemPrefix) {
  makeProgram(below(dir_.path(), "pathdir/tool"));
  std::string result;
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", ""));
  EXPECT_EQ(below(dir_.path(), "pathdir/tool"), result);
  makeProgram(below(dir_.path(), "pathdir/zorvat_tool"));
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", ""));
  EXPECT_EQ(below(dir_.path(), "pathdir/zorvat_tool"), result);
  EXPECT_TRUE(FileTools::findExe("zorvat_tool", result, "PATH", ""));
  EXPECT_EQ(below(dir_.path(), "pathdir/zorvat_tool"), result);
  makeProgram(below(dir_.path(), "extra/zorvat_tool"));
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", below(dir_.path(), "extra")));
  EXPECT_EQ(below(dir_.path(), "extra/zorvat_tool"), result);
  std::wstring wideResult;
  EXPECT_TRUE(FileTools::findExe(L"tool", wideResult, L"PATH", L""));
  EXPECT_EQ(wide(below(dir_.path(), "pathdir/zorvat_tool")), wideResult);
}

// A program planted in the working directory, or in a parent of it or of a PATH entry, was
// found before the real one on PATH.
TEST_F(FileToolsFindPath, FindExeIgnoresProgramsOutsideTheListedDirectories) {
  // findExe does not climb. Programs in the working directory, in its parent and in dir_, the
  // parent of pathdir, are all ignored, so the lookup fails until pathdir/tool exists.
  makeProgram(below(dir_.path(), "work/bin/zorvat_tool"));
  makeProgram(below(dir_.path(), "work/zorvat_tool"));
  makeProgram(below(dir_.path(), "zorvat_tool"));
  std::string result;
  EXPECT_FALSE(FileTools::findExe("tool", result, "PATH", ""));
  makeProgram(below(dir_.path(), "pathdir/tool"));
  EXPECT_TRUE(FileTools::findExe("tool", result, "PATH", ""));
  EXPECT_EQ(below(dir_.path(), "pathdir/tool"), result);
}

}  // namespace
