// Removals, directories and rights where POSIX decides by nature: symbolic links, mode bits,
// and read-only folders that the superuser would ignore (the cases run as an unprivileged
// child).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::modeOf;
using FileToolsTest::record;
using FileToolsTest::Report;
using FileToolsTest::reports;
using FileToolsTest::runUnprivileged;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::writeFile;

// Gives its folder and directories explicit modes so that the unprivileged child can work in them
// and the mode checks start from known values.
class FileToolsChangeUnix : public FileToolsTest::FolderTest {
 protected:
  void SetUp() override {
    reports().clear();
    // Open to the unprivileged child of runUnprivileged().
    ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0777));
  }

  // Hides FolderTest::makeDir with a version that also sets the mode; chmod ignores the umask, so
  // the default 0755 is exact.
  std::string makeDir(const std::string& name, unsigned int mode = 0755) {
    const std::string path = FolderTest::makeDir(name);
    EXPECT_EQ(0, ::chmod(path.c_str(), mode));
    return path;
  }
};

TEST_F(FileToolsChangeUnix, RemoveTakesALinkNotItsTarget) {
  const std::string file = make("file");
  ASSERT_EQ(0, ::symlink(file.c_str(), dir_.file("link").c_str()));
  // Removing the link deletes only the link; the file it points to stays.
  EXPECT_TRUE(FileTools::remove(dir_.file("link"), false));
  EXPECT_FALSE(pathExists(dir_.file("link")));
  EXPECT_TRUE(pathExists(file));
}

// A forced removal gave the entry (and any tree below it) the rights 0222 or 0333, group and
// others write included, and still failed when the directory holding it was read-only.
TEST_F(FileToolsChangeUnix, ForcedRemoveOpensOnlyTheParentToItsOwnerAndRestoresIt) {
  const std::string base = dir_.path();
  // The child can do nothing if it cannot write in the folder, so the test is skipped instead of
  // failing.
  if (!FileToolsTest::unprivilegedCanWriteIn(base)) GTEST_SKIP() << "folder closed to others";
  // Each step returns its own code, so a nonzero result shows which step failed; 0 means every
  // check passed.
  const int code = runUnprivileged([&] {
    const std::string d = base + "/d";
    if (::mkdir(d.c_str(), 0755) != 0) return 10;
    if (!writeFile(d + "/f", "x") || !writeFile(d + "/g", "y")) return 11;
    if (::chmod((d + "/f").c_str(), 0444) != 0 || ::chmod((d + "/g").c_str(), 0444) != 0) return 12;
    // With d at 0555, unlinking its entries needs a write right that d no longer gives.
    if (::chmod(d.c_str(), 0555) != 0) return 13;
    if (FileTools::remove(d + "/f", false)) return 14;  // the parent refuses
    if (!FileTools::remove(d + "/f", true)) return 15;
    if (pathExists(d + "/f")) return 16;
    // After the forced removal, d has its 0555 again and the sibling g still has 0444.
    if (modeOf(d) != 0555) return 17;
    if (modeOf(d + "/g") != 0444) return 18;
    // The wide overload must also succeed and restore d to 0555.
    if (!FileTools::remove(wide(d + "/g"), true) || modeOf(d) != 0555) return 19;
    return 0;
  });
  EXPECT_EQ(0, code);
}

TEST_F(FileToolsChangeUnix, ForcedRemoveDirTakesReadOnlyTreesAndChangesNothingElse) {
  const std::string base = dir_.path();
  if (!FileToolsTest::unprivilegedCanWriteIn(base)) GTEST_SKIP() << "folder closed to others";
  const int code = runUnprivileged([&] {
    const std::string t = base + "/t";
    const std::string outside = base + "/outside";
    if (::mkdir(t.c_str(), 0755) != 0 || ::mkdir((t + "/ro").c_str(), 0755) != 0) return 10;
    if (!writeFile(t + "/ro/f", "x") || !writeFile(outside, "o")) return 11;
    if (::symlink(outside.c_str(), (t + "/ro/link").c_str()) != 0) return 12;
    // outside is set to 0640 so that any chmod made through the link would show; ro becomes
    // read-only.
    if (::chmod(outside.c_str(), 0640) != 0 || ::chmod((t + "/ro").c_str(), 0555) != 0) return 13;
    // Without force the read-only subdirectory blocks the removal.
    if (FileTools::removeDir(t, true, false, nullptr)) return 14;
    if (!FileTools::removeDir(t, true, true, nullptr)) return 15;
    if (pathExists(t)) return 16;
    // The link inside the tree goes with the tree, while its target keeps its mode.
    if (modeOf(outside) != 0640) return 17;
    return 0;
  });
  EXPECT_EQ(0, code);
}

TEST_F(FileToolsChangeUnix, PatternRemoveReportsEachMatch) {
  makeDir("d");
  make("d/a.tmp");
  make("d/b.tmp");
  make("d/keep.txt");
  // c.tmp is a link to d itself; it matches the pattern and is removed as one entry, third of
  // three, without the walk going into d again.
  ASSERT_EQ(0, ::symlink(dir_.file("d").c_str(), dir_.file("d/c.tmp").c_str()));
  EXPECT_TRUE(FileTools::remove(dir_.file("d"), "*.tmp", false, record));
  const std::vector<Report> expected{{"a.tmp", 1, 1, 3}, {"b.tmp", 1, 2, 3}, {"c.tmp", 1, 3, 3}};
  EXPECT_EQ(expected, reports());
  EXPECT_TRUE(pathExists(dir_.file("d/keep.txt")));

  reports().clear();
  EXPECT_TRUE(FileTools::remove(dir_.file("d"), "*.tmp", false, record));
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(FileTools::remove(dir_.file("d/keep.txt"), "*", false, record));
  EXPECT_FALSE(FileTools::remove(std::string(), "*", false, record));
}

TEST_F(FileToolsChangeUnix, ClearDirAnswersTrueWhenAFileStays) {
  const std::string base = dir_.path();
  if (!FileToolsTest::unprivilegedCanWriteIn(base)) GTEST_SKIP() << "folder closed to others";
  const int code = runUnprivileged([&] {
    const std::string d = base + "/locked";
    if (::mkdir(d.c_str(), 0755) != 0 || !writeFile(d + "/f", "x")) return 10;
    if (::chmod(d.c_str(), 0555) != 0) return 11;
    reports().clear();
    // d is read-only, so f cannot go; clearDir still answers true and reports f with code 1 as the
    // only entry.
    if (!FileTools::clearDir(d, true, false, record)) return 12;
    if (reports() != std::vector<Report>{{"f", 1, 1, 1}}) return 13;
    return pathExists(d + "/f") ? 0 : 14;
  });
  EXPECT_EQ(0, code);
}

TEST_F(FileToolsChangeUnix, RemoveDirRefusesALinkToADirectory) {
  ASSERT_EQ(0, ::symlink(dir_.path().c_str(), dir_.file("link").c_str()));
  // A link to a directory is refused even with recursion and force, and the link stays.
  EXPECT_FALSE(FileTools::removeDir(dir_.file("link"), true, true, nullptr));
  EXPECT_TRUE(pathExists(dir_.file("link")));
}

TEST_F(FileToolsChangeUnix, MakeDirThatReplacesATreeGivesTheDefaultMode) {
  const std::string tree = makeDir("tree", 0700);
  make("tree/x");
  EXPECT_TRUE(FileTools::makeDir(tree, true));
  // The new directory gets 0755 although the one it replaced had 0700.
  EXPECT_EQ(0755u, modeOf(tree));
}

TEST_F(FileToolsChangeUnix, EnsurePathMakesLevelsBelowALinkedOne) {
  makeDir("target");
  ASSERT_EQ(0, ::symlink(dir_.file("target").c_str(), dir_.file("link").c_str()));
  EXPECT_TRUE(FileTools::ensurePath(dir_.file("link/y/")));
  EXPECT_TRUE(FileTools::isDir(dir_.file("target/y")));
}

TEST_F(FileToolsChangeUnix, SetPermissionsBuildsTheModeFromNothing) {
  // The mode is built anew from the rights and the entity, so the setuid and setgid bits set
  // before (04755, 06755) disappear. Directories also get the search bit: write for all gives
  // 0333, and read for owner and group on a directory gives 0550, where read for the owner alone
  // on a file gives 0400.
  struct Case {
    const char* name;
    bool dir;
    int rights;
    FileTools::FileAccessEntity entity;
    unsigned int mode;
  } const cases[] = {
      {"read for owner", false, 1, FileTools::AccessOwner, 0400},
      {"write for all on a directory", true, 2, FileTools::AccessAll, 0333},
      {"all rights for group", false, 7, FileTools::AccessGroup, 0070},
      {"effective user is the owner", false, 3, FileTools::AccessEffectiveUser, 0600},
      {"owner and group", true, 1, FileTools::FileAccessEntity(3), 0550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    if (c.dir) {
      makeDir(c.name, 04755);
    } else {
      make(c.name);
      ASSERT_EQ(0, ::chmod(path.c_str(), 06755));
    }
    EXPECT_TRUE(FileTools::setPermissions(path, c.rights, c.entity, false, nullptr));
    EXPECT_EQ(c.mode, modeOf(path));
  }
  // A missing path answers false.
  EXPECT_FALSE(
      FileTools::setPermissions(dir_.file("missing"), 1, FileTools::AccessOwner, false, nullptr));
}

// The walk used to chmod through links, so a link inside the tree changed a file or a
// directory anywhere else.
TEST_F(FileToolsChangeUnix, RecursiveSetPermissionsLeavesLinksAndTheirTargetsAlone) {
  const std::string outsideFile = make("outside-file");
  const std::string outsideDir = makeDir("outside-dir");
  ASSERT_EQ(0, ::chmod(outsideFile.c_str(), 0640));
  const std::string tree = makeDir("tree");
  make("tree/a");
  makeDir("tree/sub");
  make("tree/sub/b");
  ASSERT_EQ(0, ::symlink(outsideFile.c_str(), dir_.file("tree/to-file").c_str()));
  ASSERT_EQ(0, ::symlink(outsideDir.c_str(), dir_.file("tree/sub/to-dir").c_str()));

  // Rights 3 for the owner give directories 0700 and files 0600. Only files are reported, by full
  // path, and the two links are neither reported nor changed.
  EXPECT_TRUE(FileTools::setPermissions(tree, 3, FileTools::AccessOwner, true, record));
  const std::vector<Report> expected{{tree + "/a", 1, 1, 2}, {tree + "/sub/b", 1, 2, 2}};
  EXPECT_EQ(expected, reports());
  EXPECT_EQ(0700u, modeOf(tree));
  EXPECT_EQ(0700u, modeOf(tree + "/sub"));
  EXPECT_EQ(0600u, modeOf(tree + "/a"));
  EXPECT_EQ(0600u, modeOf(tree + "/sub/b"));
  EXPECT_EQ(0640u, modeOf(outsideFile));
  EXPECT_EQ(0755u, modeOf(outsideDir));

  // Read for all then gives files 0444 and directories 0555, and the file outside still has 0640.
  EXPECT_TRUE(FileTools::setPermissions(wide(tree), 1, FileTools::AccessAll, true, nullptr));
  EXPECT_EQ(0444u, modeOf(tree + "/sub/b"));
  EXPECT_EQ(0555u, modeOf(tree + "/sub"));
  EXPECT_EQ(0640u, modeOf(outsideFile));
}

}  // namespace
