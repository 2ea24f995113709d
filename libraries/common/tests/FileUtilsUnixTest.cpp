// File helpers whose cases only POSIX systems have: symbolic links in trees, permission bits
// of new files, the default folder of temporary files, writes cut short by a file-size limit.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/FileUtils.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileUtils;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;

class FileUtilsUnixTest : public ZorvatTest::FolderTest {};

TEST_F(FileUtilsUnixTest, RemoveDirRemovesTreesButNeverThroughLinks) {
  const std::string outside = makeDir("outside");
  const std::string precious = makeFile("outside/precious", "keep");
  const std::string tree = makeDir("tree");
  makeDir("tree/sub");
  makeFile("tree/sub/f", "");
  makeFile("tree/.hidden", "");
  // Links to a folder outside, to a file outside, back to the tree itself and to nowhere.
  // Following the first two would reach "precious", and following the third would revisit the tree
  // without end.
  ASSERT_EQ(0, ::symlink(outside.c_str(), (tree + "/sub/to-outside").c_str()));
  ASSERT_EQ(0, ::symlink(precious.c_str(), (tree + "/to-file").c_str()));
  ASSERT_EQ(0, ::symlink(tree.c_str(), (tree + "/sub/loop").c_str()));
  ASSERT_EQ(0, ::symlink("/nowhere", (tree + "/dangling").c_str()));

  // With both flags false, a tree that is not empty is refused.
  EXPECT_FALSE(FileUtils::removeDir(tree, false, false));  // not empty
  const std::string link = dir_.file("link-to-outside");
  ASSERT_EQ(0, ::symlink(outside.c_str(), link.c_str()));
  // A link to a folder is refused with or without a trailing '/', which would otherwise name the
  // folder it points to, and the target's file survives.
  EXPECT_FALSE(FileUtils::removeDir(link, true, true));
  EXPECT_FALSE(FileUtils::removeDir(link + "/", true, true));
  EXPECT_EQ("keep", readFile(precious));

  // The tree goes with its links, while everything they point to stays.
  EXPECT_TRUE(FileUtils::removeDir(tree, true, true));
  EXPECT_FALSE(pathExists(tree));
  EXPECT_EQ("keep", readFile(precious));
  EXPECT_TRUE(pathExists(outside));
  EXPECT_FALSE(FileUtils::removeDir(precious, true, true));  // not a directory
}

TEST_F(FileUtilsUnixTest, FindPlainFilesSearchesTheTreeButNotThroughLinks) {
  makeDir("a");
  makeDir("a/b");
  makeFile("a/one.log", "");
  makeFile("a/b/two.log", "");
  const std::string outside = makeDir("outside");
  makeFile("outside/far.log", "");
  // A loop back to "a" and a link to a folder outside: neither is followed, so "far.log" is absent
  // and the walk ends.
  ASSERT_EQ(0, ::symlink(dir_.file("a").c_str(), dir_.file("a/b/loop").c_str()));
  ASSERT_EQ(0, ::symlink(outside.c_str(), dir_.file("a/to-outside").c_str()));

  std::list<std::string> found = FileUtils::findPlainFilesMatching(dir_.file("a"), "*.log");
  std::vector<std::string> sorted(found.begin(), found.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ((std::vector<std::string>{dir_.file("a/b/two.log"), dir_.file("a/one.log")}), sorted);
}

TEST_F(FileUtilsUnixTest, TempFileNameIsPrivateAndDefaultsToTmp) {
  const std::string first = FileUtils::getTempFileName(dir_.path(), "run", ".tmp");
  ASSERT_FALSE(first.empty());
  struct stat st;
  // lstat is used, so the name itself must be a regular file and not a link. Mode 0600 leaves the
  // file to its owner alone.
  ASSERT_EQ(0, ::lstat(first.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // An empty folder, prefix and suffix default to "/tmp", "data" and ".temp". The file lies
  // outside dir_, hence the unlink.
  const std::string defaults = FileUtils::getTempFileName("", "", "");
  ASSERT_FALSE(defaults.empty());
  EXPECT_EQ("/tmp/data-", defaults.substr(0, 10));
  EXPECT_EQ(".temp", defaults.substr(defaults.size() - 5));
  ::unlink(defaults.c_str());
}

TEST_F(FileUtilsUnixTest, WritesThatFailOnlyWhenFlushedAreReported) {
  // A file-size limit makes the write of the buffered bytes fail the way a full disk does.
  const std::string big = makeFile("big", std::string(2000, 'b'));
  const std::string saved = dir_.file("saved");
  const std::string appended = makeFile("appended", "old");
  const std::string copied = dir_.file("copied");
  // Each write is 2000 bytes against a limit of 1000. Every helper that reports success sets its
  // bit, so 0 means all three reported the failure.
  const int failures = ZorvatTest::exitCodeWithFileSizeLimit(1000, [&] {
    int reported = 0;
    if (FileUtils::saveFile(saved, std::string(2000, 's'))) reported |= 1;
    if (FileUtils::appendFile(appended, std::string(2000, 'a'))) reported |= 2;
    if (Zorvat::FileOps::copy(big, copied, true)) reported |= 4;
    return reported;
  });
  EXPECT_EQ(0, failures) << "bit 1 saveFile, 2 appendFile, 4 copy reported success";
  // No saved or copied file is left, and the appended file still exists.
  EXPECT_FALSE(pathExists(saved));
  EXPECT_TRUE(pathExists(appended));
  EXPECT_FALSE(pathExists(copied));
}

// The mode of a file is no obstacle to its removal: only the folder's is.
TEST_F(FileUtilsUnixTest, RemoveWithForceTakesAFileWithoutWriteBits) {
  const std::string file = makeFile("f", "");
  // 0444 removes every write bit.
  ASSERT_EQ(0, ::chmod(file.c_str(), 0444));
  EXPECT_TRUE(FileUtils::remove(file, true));
  EXPECT_FALSE(pathExists(file));
}

}  // namespace
