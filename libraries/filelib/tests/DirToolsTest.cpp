/*
 * Tests DirTools in two parts: pattern parsing and matching on plain strings, then operations on a
 * fixture folder holding files, a subdirectory and links to both. The operations cover listing,
 * link handling, the current directory, creating, ensuring parents, removing, clearing, renaming,
 * sizes, free space and permissions. Each is checked by its effect on disk and by the names and
 * texts of the exceptions thrown. Tests that need a refused permission run their step as another
 * user through runAsOtherUser and check its return code; they are skipped when the temporary
 * folder is closed to others.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "FileLibTestSupport.h"
#include "filelib/DirTools.h"
#include "filelib/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::modeOf;
using FileLibTest::thrown;
using ZorvatFilelib::DirTools;
using ZorvatFilelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

using Groups = std::list<std::list<std::string>>;

struct PatternCase {
  const char* text;
  Groups groups;
};

TEST(DirToolsPatterns, SignsAttachToTheGroupBeforeThem) {
  // A pattern without a sign opens a new group, and signed ones join the group before them. A
  // leading "-" gets an implied "*" group, a leading "+" is dropped, quotes keep spaces, and signs
  // standing alone give nothing.
  const PatternCase cases[] = {
      {"*.conf", {{"*.conf"}}},
      {"*.c -a* +ab*", {{"*.c", "-a*", "+ab*"}}},
      {"-*.tmp", {{"*", "-*.tmp"}}},
      {"+x", {{"x"}}},
      {"*.c *.h", {{"*.c"}, {"*.h"}}},
      {"\"a b\" -\"c d\"", {{"a b", "-c d"}}},
      {"  - +  ", {}},
      {"", {}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.groups, DirTools::getPatterns(c.text));
  }
}

struct IncludeCase {
  const char* pattern;
  const char* name;
  bool included;
};

TEST(DirToolsPatterns, ANameIsListedWhenAnyGroupTakesIt) {
  // Within a group the first pattern must match, then each "-" excludes and each "+" readmits in
  // order; groups are alternatives. Example: abc.c matches *.c, is dropped by -a* and readmitted
  // by +ab*. In "*.c -a* *.h", a.c is dropped by its group and *.h does not take it, but in "*.c
  // -a* a*" the second group's a* does.
  const IncludeCase cases[] = {
      {"*.log -debug*", "app.log", true},
      {"*.log -debug*", "debug1.log", false},
      {"-*.tmp", "a.txt", true},
      {"-*.tmp", "a.tmp", false},
      {"+x", "x", true},
      {"+x", "y", false},
      {"*.c -a* +ab*", "abc.c", true},
      {"*.c -a* +ab*", "axe.c", false},
      {"*.c *.h", "a.c", true},
      {"*.c *.h", "a.h", true},
      {"*.c *.h", "a.o", false},
      {"*.c -a* *.h", "a.c", false},
      {"*.c -a* a*", "a.c", true},
      {"", "a", false},
  };
  for (const IncludeCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(c.included, DirTools::includedByPattern(c.name, DirTools::getPatterns(c.pattern)));
  }
}

// A folder with the files a.c, b.h and .hidden, the directory sub holding one file, a link to
// sub and a link to a.c.
class DirToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.c", "b.h", ".hidden"})
      ASSERT_TRUE(writeFile(dir_.file(name), "12345"));
    ASSERT_EQ(0, ::mkdir(dir_.file("sub").c_str(), 0755));
    ASSERT_TRUE(writeFile(dir_.file("sub/inner"), "123"));
    ASSERT_EQ(0, ::symlink("sub", dir_.file("to-sub").c_str()));
    ASSERT_EQ(0, ::symlink("a.c", dir_.file("to-a").c_str()));
  }

  // Listing order is not fixed, so results are compared as sets.
  std::set<std::string> sorted(const std::list<std::string>& names) {
    return std::set<std::string>(names.begin(), names.end());
  }

  // Fixing the umask makes the mode of new directories predictable for the 0755 check.
  FileLibTest::ScopedUmask umask_{022};
  ZorvatTest::TempDir dir_;
};

TEST_F(DirToolsTest, ListingFollowsThePatternAndTheLimit) {
  // "*" also lists hidden entries and links, while an empty pattern lists nothing. A limit of 1
  // and a limit of 0 both give one entry. A file, a missing path and an empty path all fail as
  // NoSuchDir.
  EXPECT_EQ((std::set<std::string>{".hidden", "a.c", "b.h", "sub", "to-a", "to-sub"}),
            sorted(DirTools::readDir(dir_.path(), "*", 4294967295U)));
  EXPECT_TRUE(DirTools::readDir(dir_.path(), "", 100).empty());
  EXPECT_EQ((std::set<std::string>{"a.c", "b.h"}),
            sorted(DirTools::readDir(dir_.path(), "*.c *.h", 100)));
  EXPECT_EQ(1U, DirTools::readDir(dir_.path(), "*", 1).size());
  EXPECT_EQ(1U, DirTools::readDir(dir_.path(), "*", 0).size());
  EXPECT_FALSE(DirTools::isEmpty(dir_.path()));
  for (const std::string& path : {dir_.file("a.c"), dir_.file("missing"), std::string()}) {
    const auto failure = thrown([&] { DirTools::readDir(path, "*", 1); });
    EXPECT_EQ("NoSuchDir", failure.name);
    EXPECT_EQ("Trying to access \"" + path + "\", but no such dir (readDir)", failure.text);
  }
}

TEST_F(DirToolsTest, ALinkToADirectoryIsBothAFileAndASubDirectory) {
  // A link to a directory appears both among files and among subdirectories. The four-argument
  // readDir adds to the sets it is given, keeping "kept". With "*.c -a* to-*", a.c is excluded by
  // -a*, and only the to- links are sorted, each by where it leads.
  EXPECT_EQ((std::set<std::string>{".hidden", "a.c", "b.h", "to-a", "to-sub"}),
            DirTools::getFiles(dir_.path(), "*"));
  EXPECT_EQ((std::set<std::string>{"sub", "to-sub"}), DirTools::getSubDirs(dir_.path(), "*"));
  std::set<std::string> dirs{"kept"};
  std::set<std::string> others;
  DirTools::readDir(dir_.path(), "*.c -a* to-*", dirs, others);
  EXPECT_EQ((std::set<std::string>{"kept", "to-sub"}), dirs);
  EXPECT_EQ((std::set<std::string>{"to-a"}), others);
}

TEST_F(DirToolsTest, DirectoryTestFollowsLinks) {
  ASSERT_EQ(0, ::symlink("gone", dir_.file("dangling").c_str()));
  // isDir follows links, so a dangling link is no directory, yet it exists and is a link.
  // getLinkTarget returns the full path of the relative target "sub".
  EXPECT_TRUE(DirTools::isDir(dir_.file("to-sub")));
  EXPECT_TRUE(DirTools::isDir(dir_.path()));
  EXPECT_FALSE(DirTools::isDir(""));
  EXPECT_FALSE(DirTools::isDir(dir_.file("dangling")));
  EXPECT_FALSE(DirTools::isDir(dir_.file("a.c")));
  EXPECT_TRUE(DirTools::exists(dir_.file("dangling")));
  EXPECT_TRUE(DirTools::isLink(dir_.file("dangling")));
  EXPECT_EQ(dir_.file("sub"), DirTools::getLinkTarget(dir_.file("to-sub")));
}

TEST_F(DirToolsTest, CurrentDirectoryIsNormalisedAndFollowsChanges) {
  FileLibTest::ScopedCurrentDir current(dir_.path());
  EXPECT_EQ(dir_.path(), DirTools::getCurrentDir());
  DirTools::setCurrentDir("sub");
  EXPECT_EQ(dir_.file("sub"), DirTools::getCurrentDir());
  const auto failure = thrown([] { DirTools::setCurrentDir("no-such-place"); });
  EXPECT_EQ("Trying to access \"no-such-place\", but no such dir (setCurrentDir)", failure.text);
}

TEST_F(DirToolsTest, CreatingLeavesExistingEntriesAloneUnlessToldOtherwise) {
  // With 0, an existing entry is left alone without error, even when it is a file. 8 refuses an
  // existing target, and 2 empties the existing directory.
  DirTools::createDir(dir_.file("sub"), 0);
  EXPECT_TRUE(pathExists(dir_.file("sub/inner")));
  DirTools::createDir(dir_.file("a.c"), 0);
  EXPECT_EQ("12345", readFile(dir_.file("a.c")));
  EXPECT_EQ("TargetExists", thrown([&] { DirTools::createDir(dir_.file("sub"), 8); }).name);
  DirTools::createDir(dir_.file("sub"), 2);
  EXPECT_TRUE(DirTools::isEmpty(dir_.file("sub")));
  DirTools::createDir(dir_.file("fresh"), 0);
  EXPECT_EQ(0755U, modeOf(dir_.file("fresh")));
  // An empty path reports its empty-parameter text under the TargetExists name. A missing parent
  // gives CreateDir_Failed with the errno in the text.
  const auto empty = thrown([] { DirTools::createDir("", 0); });
  EXPECT_EQ("TargetExists", empty.name);
  EXPECT_EQ("Parameter \"path\" must not be empty (createDir)", empty.text);
  EXPECT_EQ("Parameter \"path\" must not be empty (createDir)", empty.text);
  const auto nowhere = thrown([&] { DirTools::createDir(dir_.file("no/where"), 0); });
  EXPECT_EQ("CreateDir_Failed", nowhere.name);
  EXPECT_EQ("Failed to create directory \"" + dir_.file("no/where") + "\" (errno#2)", nowhere.text);
}

TEST_F(DirToolsTest, EnsuringParentsCreatesWhatIsMissing) {
  const std::string base = dir_.path();
  // Only the parents are made, not the last component, and the result tells whether anything was
  // created. A trailing slash makes the last part a directory to create.
  EXPECT_TRUE(DirTools::ensureParentExists(base + "/x/y/file"));
  EXPECT_TRUE(DirTools::isDir(base + "/x/y"));
  EXPECT_FALSE(pathExists(base + "/x/y/file"));
  EXPECT_FALSE(DirTools::ensureParentExists(base + "/x/y/file"));
  EXPECT_TRUE(DirTools::ensureParentExists(base + "/x/y/z/"));
  EXPECT_TRUE(DirTools::isDir(base + "/x/y/z"));
  // A file in the middle of the path is named in the error as the part that is not a directory.
  const auto notDir = thrown([&] { DirTools::ensureParentExists(base + "/a.c/q/r"); });
  EXPECT_EQ("EnsureParent_InvalidPath", notDir.name);
  EXPECT_EQ("Trying to ensure existence of directory \"" + base +
                "/a.c\", but the path is invalid (is not dir)",
            notDir.text);
  EXPECT_EQ("Parameter \"path\" must not be empty (ensureParentExists)",
            thrown([] { DirTools::ensureParentExists(""); }).text);
}

TEST_F(DirToolsTest, RemovingAFullDirectoryNeedsClearContents) {
  // Flags 1 alone refuses a directory with contents and leaves it intact. 17 removes the whole
  // nested tree, and a second removal then finds nothing.
  const auto failure = thrown([&] { DirTools::remove(dir_.file("sub"), 1); });
  EXPECT_EQ("Remove_DirNotEmpty", failure.name);
  EXPECT_EQ("Cannot remove directory \"" + dir_.file("sub") +
                "\" because it is not empty (Not clearing contents)",
            failure.text);
  EXPECT_TRUE(pathExists(dir_.file("sub/inner")));
  ASSERT_EQ(0, ::mkdir(dir_.file("sub/deeper").c_str(), 0755));
  ASSERT_TRUE(writeFile(dir_.file("sub/deeper/f"), "x"));
  DirTools::remove(dir_.file("sub"), 17);
  EXPECT_FALSE(pathExists(dir_.file("sub")));
  EXPECT_EQ("NoSuchDir", thrown([&] { DirTools::remove(dir_.file("sub"), 17); }).name);
}

TEST_F(DirToolsTest, RemovingADirectoryWithoutOwnerWriteNeedsForce) {
  // The test is of the mode bits, not of the process's rights, so it holds for root as well.
  ASSERT_EQ(0, ::mkdir(dir_.file("ro").c_str(), 0555));
  // Flags 0 refuses and leaves the mode as it was; 1 removes the directory despite its missing
  // owner write bit.
  const auto denied = thrown([&] { DirTools::remove(dir_.file("ro"), 0); });
  EXPECT_EQ("AccessDenied", denied.name);
  EXPECT_EQ("Trying to access \"" + dir_.file("ro") + "\", but was denied (remove)", denied.text);
  EXPECT_EQ(0555U, modeOf(dir_.file("ro")));
  DirTools::remove(dir_.file("ro"), 1);
  EXPECT_FALSE(pathExists(dir_.file("ro")));
}

TEST_F(DirToolsTest, ClearingEmptiesTheDirectoryButNeverThroughALink) {
  ZorvatTest::TempDir other;
  ASSERT_TRUE(writeFile(other.file("precious"), "keep"));
  ASSERT_EQ(0, ::symlink(other.path().c_str(), dir_.file("to-other").c_str()));
  // Clearing through a link to a directory leaves the linked directory's contents alone. Clearing
  // dir_ removes the links themselves but not what they point at.
  DirTools::clear(dir_.file("to-other"), 1);
  EXPECT_TRUE(pathExists(other.file("precious")));
  DirTools::clear(dir_.path(), 1);
  EXPECT_TRUE(DirTools::isEmpty(dir_.path()));
  EXPECT_EQ("keep", readFile(other.file("precious")));
  EXPECT_EQ("Trying to access \"" + dir_.file("gone") + "\", but no such dir (remove)",
            thrown([&] { DirTools::clear(dir_.file("gone"), 0); }).text);
}

TEST_F(DirToolsTest, ClearCountsEachSubDirectoryThatWouldNotGo) {
  if (!FileLibTest::openForOthers(dir_.path())) GTEST_SKIP() << "temporary folder closed to others";
  // The other user may empty its own tree except the directory it may not write to.
  const std::string top = dir_.file("top");
  ASSERT_EQ(0, ::mkdir(top.c_str(), 0755));
  for (const char* name : {"ok", "stuck"}) {
    ASSERT_EQ(0, ::mkdir((top + "/" + name).c_str(), 0755));
    ASSERT_TRUE(writeFile(top + "/" + name + "/f", "x"));
    FileLibTest::giveToOtherUser(top + "/" + name + "/f");
    FileLibTest::giveToOtherUser(top + "/" + name);
  }
  ASSERT_TRUE(writeFile(top + "/loose", "x"));
  FileLibTest::giveToOtherUser(top + "/loose");
  FileLibTest::giveToOtherUser(top);
  ASSERT_EQ(0, ::chmod((top + "/stuck").c_str(), 0555));
  const int result = FileLibTest::runAsOtherUser([&] {
    const auto failure = thrown([&] { DirTools::clear(top, 0); });
    if (failure.name != "Clear_Failed") return 1;
    return failure.text == "Failed to clear directory \"" + top + "\" (1 files/sub-dirs failed)"
               ? 0
               : 2;
  });
  EXPECT_EQ(0, result);
  EXPECT_FALSE(pathExists(top + "/ok"));
  EXPECT_FALSE(pathExists(top + "/loose"));
  EXPECT_TRUE(pathExists(top + "/stuck/f"));
  ::chmod((top + "/stuck").c_str(), 0755);
}

TEST_F(DirToolsTest, RenamingOntoAnExistingDirectoryNeedsReplace) {
  ASSERT_EQ(0, ::mkdir(dir_.file("target").c_str(), 0755));
  ASSERT_TRUE(writeFile(dir_.file("target/old"), "x"));
  // With 0, an existing target directory is refused. With 2 it is replaced: its old contents are
  // gone and the source's contents are in its place.
  const auto exists = thrown([&] { DirTools::rename(dir_.file("sub"), dir_.file("target"), 0); });
  EXPECT_EQ("\"" + dir_.file("target") + "\" must not exists prior to operation (rename)",
            exists.text);
  DirTools::rename(dir_.file("sub"), dir_.file("target"), 2);
  EXPECT_FALSE(pathExists(dir_.file("target/old")));
  EXPECT_EQ("123", readFile(dir_.file("target/inner")));
  EXPECT_FALSE(pathExists(dir_.file("sub")));
}

TEST_F(DirToolsTest, RenamingIntoAnotherParentPassesBesideTheTarget) {
  ASSERT_EQ(0, ::mkdir(dir_.file("elsewhere").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(dir_.file("elsewhere/sub").c_str(), 0755));
  // The rename goes into another parent where both the target and a sub._tmpmove_ entry already
  // exist. Afterwards the target holds the source's contents, sub._tmpmove_ is still there, and no
  // sub-1._tmpmove_ remains.
  ASSERT_EQ(0, ::mkdir(dir_.file("elsewhere/sub._tmpmove_").c_str(), 0755));
  FileLibTest::ScopedCurrentDir current(dir_.path());
  DirTools::rename("sub", "elsewhere/sub", 2);
  EXPECT_EQ("123", readFile(dir_.file("elsewhere/sub/inner")));
  EXPECT_FALSE(pathExists(dir_.file("elsewhere/sub-1._tmpmove_")));
  EXPECT_TRUE(pathExists(dir_.file("elsewhere/sub._tmpmove_")));
  EXPECT_EQ("Parameter \"target_path\" must not be empty (rename)",
            thrown([] { DirTools::rename("elsewhere", "", 0); }).text);
}

TEST_F(DirToolsTest, SizesAddDirectFilesOrTheWholeDepthAndSurviveLinkLoops) {
  // The link sub/up points back at dir_, so following to-sub or sub leads round a loop.
  ASSERT_EQ(0, ::symlink("..", dir_.file("sub/up").c_str()));
  // a.c, b.h, .hidden and the link to a.c hold 5 bytes each; sub/inner 3.
  EXPECT_EQ(20U, DirTools::getSize(dir_.path(), 0));
  // sub is reached directly and through to-sub; the loop back up adds nothing.
  EXPECT_EQ(26U, DirTools::getSize(dir_.path(), 4));
  EXPECT_EQ("NoSuchDir", thrown([&] { DirTools::getSize(dir_.file("none"), 4); }).name);
}

TEST_F(DirToolsTest, FreeSpaceNeedsAPathThatCanBeExamined) {
  EXPECT_GT(DirTools::getFreeByteSize(dir_.path()), 0U);
  // An empty path gets the empty-parameter text, while a path that cannot be examined, such as a
  // missing one, fails as AccessDenied.
  EXPECT_EQ("Parameter \"path\" must not be empty (getFreeByteSize)",
            thrown([] { DirTools::getFreeByteSize(""); }).text);
  EXPECT_EQ("AccessDenied", thrown([&] { DirTools::getFreeByteSize(dir_.file("none")); }).name);
}

TEST_F(DirToolsTest, UnreadableDirectoryIsAReadFailureWithTheSystemError) {
  if (!FileLibTest::openForOthers(dir_.path())) GTEST_SKIP() << "temporary folder closed to others";
  const std::string closed = dir_.file("closed");
  // Mode 0 keeps the other user from reading the directory. The failure must be ReadDir_Failed
  // with errno 13 in the text, and the return codes tell which check failed.
  ASSERT_EQ(0, ::mkdir(closed.c_str(), 0));
  const int result = FileLibTest::runAsOtherUser([&] {
    const auto failure = thrown([&] { DirTools::readDir(closed, "*", 10); });
    if (failure.name != "ReadDir_Failed") return 1;
    return failure.text == "Failed to read directory \"" + closed + "\" (errno#13)" ? 0 : 2;
  });
  EXPECT_EQ(0, result);
}

TEST_F(DirToolsTest, PermissionForwardersActOnTheEntry) {
  // Each forwarder's effect is read back from the mode: setting 3 for 4 gives 0700, and removing 2
  // leaves 0500, which getPermissions reports as 5 and havePermission finds without 2. The mode is
  // put back afterwards so that inner can be deleted with the folder.
  DirTools::setPermission(dir_.file("sub"), 3, 4);
  EXPECT_EQ(0700U, modeOf(dir_.file("sub")));
  DirTools::removePermission(dir_.file("sub"), 2, 4);
  EXPECT_EQ(0500U, modeOf(dir_.file("sub")));
  EXPECT_EQ(5, DirTools::getPermissions(dir_.file("sub"), 4));
  EXPECT_FALSE(DirTools::havePermission(dir_.file("sub"), 2, 4));
  EXPECT_EQ(dir_.file("new-link"), DirTools::createLink(dir_.file("new-link"), "sub"));
  ::chmod(dir_.file("sub").c_str(), 0755);
}

TEST(DirToolsErrors, GeneralErrorsCarryTheirTemplatesAndNames) {
  // emptyParameter builds a TargetExists whose stored message is the raw template, while
  // getFullMessage(true) gives the name, a colon and the filled-in text.
  const ZorvatFilelib::TargetExists empty = ZorvatFilelib::emptyParameter("path", "createDir");
  EXPECT_EQ("TargetExists", empty.getName());
  EXPECT_EQ(0U, empty.getMessage().rfind("@file.empty-parameter{Parameter ", 0));
  ZorvatFilelib::AccessDenied denied = ZorvatFilelib::accessDenied("/p", "op");
  EXPECT_EQ("AccessDenied: Trying to access \"/p\", but was denied (op)",
            denied.getFullMessage(true));
}

}  // namespace
