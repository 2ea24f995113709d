/*
 * Tests DirTools reading, scanning, copying and moving on a small tree that SetUp rebuilds for
 * each test under a private folder. Copies and moves are checked by expectCopied, which compares
 * file contents at a target. Progress is checked through the RecordingReporter lines, each an
 * event, an operation with the leaf name, and a count, and their exact order is asserted. Failures
 * are caught with thrown, and their names, texts and contained names are compared as exact
 * strings, so changing DirTools message wording breaks these tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FileLibTestSupport.h"
#include "filelib/DirTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::RecordingReporter;
using FileLibTest::thrown;
using ZorvatFilelib::CopyParams;
using ZorvatFilelib::DirTools;
using ZorvatFilelib::FileTreeNode;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// a/x holds the files f1 and f2 and the directory sub with the file g; b is empty.
class DirToolsTreeTest : public FileLibTest::PrivateFolderTest {
 protected:
  // Parents come before children in the list because mkdir fails when the parent is missing, and
  // each call must return 0.
  void SetUp() override {
    for (const char* name : {"a", "a/x", "a/x/sub", "b"}) {
      ASSERT_EQ(0, ::mkdir(dir_.file(name).c_str(), 0755));
    }
    ASSERT_TRUE(writeFile(dir_.file("a/x/f1"), "one"));
    ASSERT_TRUE(writeFile(dir_.file("a/x/f2"), "two"));
    ASSERT_TRUE(writeFile(dir_.file("a/x/sub/g"), "gee"));
  }

  // Checks all three files by content, so both the file layout and the data must match.
  void expectCopied(const std::string& target) {
    EXPECT_EQ("one", readFile(target + "/f1"));
    EXPECT_EQ("two", readFile(target + "/f2"));
    EXPECT_EQ("gee", readFile(target + "/sub/g"));
  }

  // dir_ belongs to the base class and is constructed before these members, so dir_.file can be
  // used here. target_ lies in the empty b and does not exist until a test makes it.
  const std::string source_ = dir_.file("a/x");
  const std::string target_ = dir_.file("b/x");
};

// Depth counts the root as level one: 1 gives only x (size 1), 2 gives x with f1, f2 and an empty
// sub (size 4), and 0 gives the whole tree with one tab per level. A plain file path fails as
// NoSuchDir.
TEST_F(DirToolsTreeTest, DepthCountsLevelsWithTheRoot) {
  FileTreeNode::Pointer lone = DirTools::getFileTree(source_, 1);
  EXPECT_EQ("x", lone->getName());
  EXPECT_EQ(1U, lone->getTreeSize());
  FileTreeNode::Pointer first = DirTools::getFileTree(source_, 2);
  EXPECT_EQ(4U, first->getTreeSize());
  EXPECT_EQ(FileTreeNode::DirNode, first->getChild("sub")->getType());
  EXPECT_TRUE(first->getChild("sub")->getChildren().empty());
  FileTreeNode::Pointer whole = DirTools::getFileTree(source_, 0);
  EXPECT_EQ("x\n\tf1\n\tf2\n\tsub\n\t\tg", whole->getAsString(0));
  const auto notDir = thrown([&] { DirTools::getFileTree(dir_.file("a/x/f1"), 0); });
  EXPECT_EQ("NoSuchDir", notDir.name);
  EXPECT_EQ("Trying to access \"" + dir_.file("a/x/f1") + "\", but no such dir (readDir)",
            notDir.text);
}

// The link sub/up points back at x. The tree holds the five fixture nodes plus up (6), and up has
// no children, so the loop is entered only once.
TEST_F(DirToolsTreeTest, TreeEntersALinkBackUpOnlyOnce) {
  ASSERT_EQ(0, ::symlink("..", dir_.file("a/x/sub/up").c_str()));
  FileTreeNode::Pointer tree = DirTools::getFileTree(source_, 0);
  EXPECT_TRUE(tree->have("sub/up"));
  EXPECT_TRUE(tree->get("sub/up")->getChildren().empty());
  EXPECT_EQ(6U, tree->getTreeSize());
}

// The scan covers all five nodes, with start count 1, one update and end 0. A missing folder is
// wrapped as Scan_Failed containing NoSuchDir, and the last line marks the end with "exception".
TEST_F(DirToolsTreeTest, ScanReportsStartUpdateAndEnd) {
  RecordingReporter reporter;
  CopyParams params(reporter);
  FileTreeNode::Pointer tree = DirTools::scanDir(source_, params);
  EXPECT_EQ(5U, tree->getTreeSize());
  EXPECT_EQ(
      (std::vector<std::string>{"start scandir(x) 1", "update scandir(x) 1", "end scandir(x) 0"}),
      reporter.lines);
  RecordingReporter failing;
  CopyParams failingParams(failing);
  const auto failure = thrown([&] { DirTools::scanDir(dir_.file("none"), failingParams); });
  EXPECT_EQ("Scan_Failed", failure.name);
  EXPECT_EQ(std::vector<std::string>{"NoSuchDir"}, failure.contained);
  EXPECT_EQ("end scandir(none) 1 exception", failing.lines.back());
}

// copydir announces 2 steps, the nested scan and copytree, and copytree announces 5, the tree
// size. Its updates climb 1 to 5, one after each node in the order x, f1, f2, sub, g. Each file
// copy brings its own start, update and end lines.
TEST_F(DirToolsTreeTest, CopyReportsEveryNestedOperationAndCountsTheWholeTree) {
  RecordingReporter reporter;
  DirTools::copy(source_, target_, CopyParams(reporter));
  expectCopied(target_);
  EXPECT_EQ((std::vector<std::string>{
                "start copydir(x) 2",   "start scandir(x) 1",    "update scandir(x) 1",
                "end scandir(x) 0",     "start copytree(x) 5",   "update copytree(x) 1",
                "start copyfile(f1) 1", "update copyfile(f1) 1", "end copyfile(f1) 0",
                "update copytree(x) 2", "start copyfile(f2) 1",  "update copyfile(f2) 1",
                "end copyfile(f2) 0",   "update copytree(x) 3",  "update copytree(x) 4",
                "start copyfile(g) 1",  "update copyfile(g) 1",  "end copyfile(g) 0",
                "update copytree(x) 5", "update copytree(x) 1",  "end copytree(x) 0",
                "end copydir(x) 0"}),
            reporter.lines);
}

// Each step runs on the target that the step before it left, so their order matters. kSkip alone
// leaves the target untouched, and kMerge alone fails while f1 keeps its old text. kMerge with
// kSkip adds f2 but keeps f1 and mine. kOverwrite replaces the whole target, drops mine and leaves
// no .cpytmp folder. Default params refuse an existing target.
TEST_F(DirToolsTreeTest, ExistingTargetIsMergedReplacedOrSkippedByTheFlags) {
  ASSERT_EQ(0, ::mkdir(target_.c_str(), 0755));
  ASSERT_TRUE(writeFile(target_ + "/f1", "old one"));
  ASSERT_TRUE(writeFile(target_ + "/mine", "mine"));

  DirTools::copy(source_, target_, CopyParams(CopyParams::kSkip));
  EXPECT_EQ("old one", readFile(target_ + "/f1"));
  EXPECT_FALSE(pathExists(target_ + "/f2"));

  const auto merged =
      thrown([&] { DirTools::copy(source_, target_, CopyParams(CopyParams::kMerge)); });
  EXPECT_EQ("Copy_Failed", merged.name);
  EXPECT_EQ("Failed to copy \"" + source_ + "\" to \"" + target_ + "\" (copy failed)", merged.text);
  EXPECT_EQ("old one", readFile(target_ + "/f1"));

  DirTools::copy(source_, target_, CopyParams(CopyParams::kMerge | CopyParams::kSkip));
  EXPECT_EQ("old one", readFile(target_ + "/f1"));
  EXPECT_EQ("two", readFile(target_ + "/f2"));
  EXPECT_EQ("mine", readFile(target_ + "/mine"));

  DirTools::copy(source_, target_, CopyParams(CopyParams::kOverwrite));
  expectCopied(target_);
  EXPECT_FALSE(pathExists(target_ + "/mine"));
  EXPECT_FALSE(pathExists(target_ + ".cpytmp"));

  const auto refused = thrown([&] { DirTools::copy(source_, target_, CopyParams()); });
  EXPECT_EQ("\"" + target_ + "\" must not exists prior to operation (copy)", refused.text);
}

TEST_F(DirToolsTreeTest, CopyWithRemoveSourceTakesTheSourceAway) {
  DirTools::copy(source_, target_, CopyParams(CopyParams::kRemoveSource));
  expectCopied(target_);
  EXPECT_FALSE(pathExists(source_));
}

// A source without a slash is looked up from the current directory, here a. Error texts end with
// the operation name in brackets.
TEST_F(DirToolsTreeTest, SourceNamedWithoutSlashIsTakenFromTheCurrentDirectory) {
  FileLibTest::ScopedCurrentDir current(dir_.file("a"));
  DirTools::copy("x", target_, CopyParams());
  expectCopied(target_);
  EXPECT_EQ("Trying to access \"nothing\", but no such dir (copy)",
            thrown([&] { DirTools::copy("nothing", target_, CopyParams()); }).text);
  EXPECT_EQ("Parameter \"target_path\" must not be empty (copy)",
            thrown([&] { DirTools::copy("x", "", CopyParams()); }).text);
}

// The reporter shows only the movedir start and end lines, with no copy or scan lines, which is
// what a rename on one file system gives.
TEST_F(DirToolsTreeTest, MoveIsARenameWithinOneFileSystem) {
  RecordingReporter reporter;
  DirTools::move(source_, target_, CopyParams(reporter));
  expectCopied(target_);
  EXPECT_FALSE(pathExists(source_));
  EXPECT_EQ((std::vector<std::string>{"start movedir(x) 1", "end movedir(x) 0"}), reporter.lines);
}

// A refused move reports the copy's message. With kSkip the source stays in place, and with
// kOverwrite the empty target is replaced and the source removed.
TEST_F(DirToolsTreeTest, RefusedMoveNamesTheCopyAndSkippedMoveKeepsTheSource) {
  ASSERT_EQ(0, ::mkdir(target_.c_str(), 0755));
  const auto refused = thrown([&] { DirTools::move(source_, target_, CopyParams()); });
  EXPECT_EQ("\"" + target_ + "\" must not exists prior to operation (copy)", refused.text);
  DirTools::move(source_, target_, CopyParams(CopyParams::kSkip));
  expectCopied(source_);
  DirTools::move(source_, target_, CopyParams(CopyParams::kOverwrite));
  expectCopied(target_);
  EXPECT_FALSE(pathExists(source_));
}

// A target inside the source fails as Copy_Failed, noted "when moving", and leaves every source
// file in place.
TEST_F(DirToolsTreeTest, MoveIntoItselfFailsWithTheSourceIntact) {
  const auto failure =
      thrown([&] { DirTools::move(source_, source_ + "/sub/deeper", CopyParams()); });
  EXPECT_EQ("Copy_Failed", failure.name);
  EXPECT_EQ("Failed to copy \"" + source_ + "\" to \"" + source_ + "/sub/deeper\" (when moving)",
            failure.text);
  expectCopied(source_);
}

// Runs only when /dev/shm is a writable, different device. The process id in the name keeps
// parallel runs apart, and the move back restores the source and removes far.
TEST_F(DirToolsTreeTest, MoveAcrossFileSystemsCopiesAndRemovesTheSource) {
  struct stat here;
  struct stat there;
  if (::stat(dir_.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system";
  }
  const std::string far = "/dev/shm/zorvat-filelib-tree-" + std::to_string(::getpid());
  DirTools::move(source_, far, CopyParams());
  expectCopied(far);
  EXPECT_FALSE(pathExists(source_));
  DirTools::move(far, source_, CopyParams());
  expectCopied(source_);
  EXPECT_FALSE(pathExists(far));
}

}  // namespace
