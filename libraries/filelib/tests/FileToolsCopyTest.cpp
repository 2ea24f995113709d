/*
 * Checks FileTools remove, rename, copy and move on a private temporary folder whose teardown
 * fails if anything became writable by group or others. Permission cases run the call in a child
 * through runAsOtherUser; each lambda returns 0 for the expected outcome, so the exit status
 * carries the verdict back. Progress is checked through RecordingReporter lines and errors through
 * the name and text captured by thrown. Cross-device cases use /dev/shm when it lies on another
 * file system and are skipped otherwise.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FileLibTestSupport.h"
#include "filelib/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::modeOf;
using FileLibTest::RecordingReporter;
using FileLibTest::thrown;
using ZorvatFilelib::CopyParams;
using ZorvatFilelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class FileToolsCopyTest : public FileLibTest::PrivateFolderTest {};

// A directory on another file system than the test folders, or "" when there is none.
std::string otherDevice(const std::string& than) {
  // stat follows links, so both device numbers belong to the real directories; equal devices or an
  // unwritable /dev/shm give "".
  struct stat here;
  struct stat there;
  if (::stat(than.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0) return "";
  if (here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) return "";
  return "/dev/shm";
}

// ---------------------------------------------------------------------------------- remove

TEST_F(FileToolsCopyTest, RemoveOfAReadOnlyFileNeedsNoForceWhereItsDirectoryAllows) {
  const std::string path = make("read-only", "x");
  // Unlinking needs write access to the directory, not to the file, so mode 0444 must not stop an
  // unforced remove.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
  FileTools::remove(path, 0);
  EXPECT_FALSE(pathExists(path));
  // With force 1 on a missing path, the error names setPermission, so a forced remove reaches a
  // permission change before it finds the file gone.
  const auto missing = thrown([&] { FileTools::remove(path, 1); });
  EXPECT_EQ("NoSuchFile", missing.name);
  EXPECT_EQ("Trying to access \"" + path + "\", but no such file (setPermission)", missing.text);
}

// The other user owns a directory it may not write to, and a file in it.
class RefusingDirectory : public FileToolsCopyTest {
 protected:
  void SetUp() override {
    // Without search rights for others, the child could not reach file_, so the whole fixture is
    // skipped.
    if (!FileLibTest::openForOthers(dir_.path()))
      GTEST_SKIP() << "temporary folder closed to others";
    // The directory is filled and handed over while still writable; its write bits are removed
    // last, after the ownership change, so only its owner can lend itself write access back.
    ASSERT_EQ(0, ::mkdir(locked_.c_str(), 0755));
    ASSERT_TRUE(writeFile(file_, "x"));
    ASSERT_EQ(0, ::chmod(file_.c_str(), 0644));
    FileLibTest::giveToOtherUser(file_);
    FileLibTest::giveToOtherUser(locked_);
    ASSERT_EQ(0, ::chmod(locked_.c_str(), 0555));
  }
  void TearDown() override {
    ::chmod(locked_.c_str(), 0755);
    FileToolsCopyTest::TearDown();
  }

  // Declared in this order so that file_ can be built from locked_; both come after dir_, which
  // the base class already holds.
  const std::string locked_ = dir_.file("locked");
  const std::string file_ = locked_ + "/file";
};

TEST_F(RefusingDirectory, UnforcedRemoveIsDeniedAndTouchesNoMode) {
  const std::string file = file_;
  const int result = FileLibTest::runAsOtherUser(
      [&] { return thrown([&] { FileTools::remove(file, 0); }).name == "AccessDenied" ? 0 : 1; });
  EXPECT_EQ(0, result);
  EXPECT_TRUE(pathExists(file_));
  // Unchanged modes show that a refused, unforced remove does not try to grant itself rights.
  EXPECT_EQ(0644U, modeOf(file_));
  EXPECT_EQ(0555U, modeOf(locked_));
}

TEST_F(RefusingDirectory, ForcedRemoveLendsTheDirectoryOwnerWriteAndPutsItsModeBack) {
  const std::string file = file_;
  const int result = FileLibTest::runAsOtherUser([&] {
    const auto failure = thrown([&] { FileTools::remove(file, 1); });
    // An empty name means nothing was thrown.
    return failure.name.empty() ? 0 : 1;
  });
  EXPECT_EQ(0, result);
  EXPECT_FALSE(pathExists(file_));
  // The directory is back at 0555, so the write right it lent was withdrawn after the unlink.
  EXPECT_EQ(0555U, modeOf(locked_));
}

// Here force is the whole value, so a directory's flag word forces its files' removal (Windows
// looks at bit 1 alone).
TEST_F(RefusingDirectory, AnyNonZeroForceForces) {
  const std::string file = file_;
  const int result = FileLibTest::runAsOtherUser(
      [&] { return thrown([&] { FileTools::remove(file, 16); }).name.empty() ? 0 : 1; });
  EXPECT_EQ(0, result);
  EXPECT_FALSE(pathExists(file_));
}

TEST_F(FileToolsCopyTest, ForcedRemoveInSomeoneElsesDirectoryFailsWithoutGrantingAnything) {
  // Only root can create a directory that the other user does not own.
  if (!FileLibTest::runningAsRoot()) GTEST_SKIP() << "needs a directory of another user";
  if (!FileLibTest::openForOthers(dir_.path())) GTEST_SKIP() << "temporary folder closed to others";
  // The directory stays root's; the other user owns only the file.
  const std::string locked = dir_.file("roots");
  ASSERT_EQ(0, ::mkdir(locked.c_str(), 0755));
  const std::string file = locked + "/file";
  ASSERT_TRUE(writeFile(file, "x"));
  ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
  FileLibTest::giveToOtherUser(file);
  const int result = FileLibTest::runAsOtherUser(
      [&] { return thrown([&] { FileTools::remove(file, 1); }).name == "Remove_Failed" ? 0 : 1; });
  EXPECT_EQ(0, result);
  EXPECT_TRUE(pathExists(file));
  // Both modes stay as set, so the failed attempt left no right behind.
  EXPECT_EQ(0600U, modeOf(file));
  EXPECT_EQ(0755U, modeOf(locked));
}

// ---------------------------------------------------------------------------------- rename

TEST_F(FileToolsCopyTest, RenameOverATargetNeverLetsTheTargetGoMissing) {
  const std::string from = make("new", "new content");
  const std::string to = make("current", "old content");
  // Non-blocking, so the read loop ends once the queue is drained instead of waiting for more
  // events.
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // Only deletions and arrivals are watched, so the departure of "new" is not recorded.
  ASSERT_GE(::inotify_add_watch(watch, dir_.path().c_str(), IN_DELETE | IN_MOVED_TO), 0);
  FileTools::rename(from, to, FileTools::kReplace);
  // Aligned so that each record can be read through an inotify_event pointer.
  alignas(struct inotify_event) char buffer[4096];
  std::vector<std::string> events;
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(p);
      events.push_back(std::string((event->mask & IN_DELETE) != 0 ? "delete " : "moved-to ") +
                       event->name);
      // Each record is the fixed header followed by len bytes of name, padding included.
      p += sizeof(struct inotify_event) + event->len;
    }
  }
  ::close(watch);
  // A lone moved-to event with no delete means the old target was replaced in one step and its
  // name never vanished.
  EXPECT_EQ(std::vector<std::string>{"moved-to current"}, events);
  EXPECT_EQ("new content", readFile(to));
  EXPECT_FALSE(pathExists(from));
}

TEST_F(FileToolsCopyTest, RenameRefusesAnExistingTargetWithoutReplaceAndBadArguments) {
  const std::string from = make("from", "a");
  const std::string to = make("to", "b");
  // Flags 0 refuse an existing target.
  const auto exists = thrown([&] { FileTools::rename(from, to, 0); });
  EXPECT_EQ("TargetExists", exists.name);
  EXPECT_EQ("\"" + to + "\" must not exists prior to operation (rename)", exists.text);
  EXPECT_EQ("Parameter \"target_path\" must not be empty (rename)",
            thrown([&] { FileTools::rename(from, "", 0); }).text);
  // A directory as source is reported as NoSuchFile, as a missing one is, even with flag value 2.
  EXPECT_EQ("NoSuchFile", thrown([&] { FileTools::rename(dir_.path(), to, 2); }).name);
  EXPECT_EQ("NoSuchFile", thrown([&] { FileTools::rename(dir_.file("none"), to, 2); }).name);
  // Neither failed call touched either file.
  EXPECT_EQ("a", readFile(from));
  EXPECT_EQ("b", readFile(to));
}

TEST_F(FileToolsCopyTest, RenameIntoAnotherDirectoryLeavesNoTemporaryName) {
  ASSERT_EQ(0, ::mkdir(dir_.file("b").c_str(), 0755));
  const std::string from = make("x", "moved");
  const std::string to = make("b/y", "old");
  FileTools::rename(from, to, 2);
  EXPECT_EQ("moved", readFile(to));
  // A move across directories must not leave the intermediate name behind.
  EXPECT_FALSE(pathExists(to + "._tmpmove_"));
}

TEST_F(FileToolsCopyTest, RenameTakesRelativePathsFromTheCurrentDirectory) {
  make("here", "data");
  // The working directory goes back when current leaves scope, before TearDown runs.
  FileLibTest::ScopedCurrentDir current(dir_.path());
  FileTools::rename("here", "there", 0);
  EXPECT_EQ("data", readFile(dir_.file("there")));
}

TEST_F(FileToolsCopyTest, RenameAcrossDevicesFailsBeforeTheOldTargetIsTouched) {
  const std::string other = otherDevice(dir_.path());
  if (other.empty()) GTEST_SKIP() << "no second file system";
  // The pid keeps parallel runs from colliding; the file lies outside the TempDir, so it is
  // unlinked by hand.
  const std::string from = other + "/zorvat-filelib-" + std::to_string(::getpid());
  ASSERT_TRUE(writeFile(from, "far"));
  const std::string to = make("near", "old");
  const auto failure = thrown([&] { FileTools::rename(from, to, 2); });
  EXPECT_EQ("Rename_Failed", failure.name);
  // Both files keep their contents, so the failure came before the target was replaced.
  EXPECT_EQ("old", readFile(to));
  EXPECT_EQ("far", readFile(from));
  ::unlink(from.c_str());
}

// ------------------------------------------------------------------------------------ copy

TEST_F(FileToolsCopyTest, CopyOfAnEmptyFileReportsOneStepAndNoUpdate) {
  const std::string source = make("empty", "");
  RecordingReporter reporter;
  FileTools::copy(source, dir_.file("copy"), CopyParams(reporter));
  EXPECT_EQ("", readFile(dir_.file("copy")));
  EXPECT_TRUE(pathExists(dir_.file("copy")));
  // Status 0 ends the operation; an empty file counts as one step with no update line.
  EXPECT_EQ((std::vector<std::string>{"start copyfile(empty) 1", "end copyfile(empty) 0"}),
            reporter.lines);
}

TEST_F(FileToolsCopyTest, CopyReportsOneUpdatePerBlock) {
  const std::string content(2500, 'q');
  const std::string source = make("big", content);
  RecordingReporter reporter;
  // The second argument holds the flags and the third the block size; 2500 bytes in blocks of 1024
  // make 3 blocks (1024, 1024, 452), each reported with its running count.
  FileTools::copy(source, dir_.file("copy"), CopyParams(reporter, 0, 1024));
  EXPECT_EQ(content, readFile(dir_.file("copy")));
  EXPECT_EQ((std::vector<std::string>{"start copyfile(big) 3", "update copyfile(big) 1",
                                      "update copyfile(big) 2", "update copyfile(big) 3",
                                      "end copyfile(big) 0"}),
            reporter.lines);
}

TEST_F(FileToolsCopyTest, OverwritingCopyGoesThroughATemporaryNameThatThenDisappears) {
  const std::string source = make("src", "fresh");
  const std::string target = make("dst", "stale");
  FileTools::copy(source, target, CopyParams(CopyParams::kOverwrite));
  EXPECT_EQ("fresh", readFile(target));
  // The temporary copy name must be gone once the copy is done.
  EXPECT_FALSE(pathExists(target + ".cpytmp"));
  EXPECT_EQ("fresh", readFile(source));
}

TEST_F(FileToolsCopyTest, RefusedOrSkippedTargetsAreReportedAndLeftAlone) {
  const std::string source = make("src", "fresh");
  const std::string target = make("dst", "stale");
  RecordingReporter reporter;
  const auto refused = thrown([&] { FileTools::copy(source, target, CopyParams(reporter)); });
  EXPECT_EQ("TargetExists", refused.name);
  EXPECT_EQ("\"" + target + "\" must not exists prior to operation (copy)", refused.text);
  // Status 1, with the reason as message, closes the refused operation.
  EXPECT_EQ("end copyfile(src) 1 target exists", reporter.lines.back());

  // kSkip wins over kRemoveSource: a skipped target leaves the source in place.
  FileTools::copy(source, target, CopyParams(CopyParams::kSkip | CopyParams::kRemoveSource));
  EXPECT_EQ("stale", readFile(target));
  EXPECT_EQ("fresh", readFile(source));  // nothing was written for it, so it stays
}

TEST_F(FileToolsCopyTest, CopyWithRemoveSourceTakesTheSourceAwayAfterwards) {
  const std::string source = make("src", "data");
  FileTools::copy(source, dir_.file("dst"), CopyParams(CopyParams::kRemoveSource));
  EXPECT_EQ("data", readFile(dir_.file("dst")));
  EXPECT_FALSE(pathExists(source));
}

TEST_F(FileToolsCopyTest, FailedCopyStepIsReportedTwiceAndCarriesItsCause) {
  // A dangling link fails when opened, and copy wraps that as Copy_Failed with Open_Failure
  // contained.
  ASSERT_EQ(0, ::symlink("gone", dir_.file("dangling").c_str()));
  RecordingReporter reporter;
  const auto failure = thrown(
      [&] { FileTools::copy(dir_.file("dangling"), dir_.file("dst"), CopyParams(reporter)); });
  EXPECT_EQ("Copy_Failed", failure.name);
  EXPECT_EQ(std::vector<std::string>{"Open_Failure"}, failure.contained);
  EXPECT_EQ("end copyfile(dangling) 1 exception", reporter.lines.back());
}

TEST_F(FileToolsCopyTest, CopyNeedsAFileSourceAndATarget) {
  const std::string source = make("src", "x");
  // A directory as source gets the same no-such-file message as a missing one.
  EXPECT_EQ("Trying to access \"" + dir_.path() + "\", but no such file (copy)",
            thrown([&] { FileTools::copy(dir_.path(), dir_.file("d"), CopyParams()); }).text);
  EXPECT_EQ("Parameter \"target_path\" must not be empty (copy)",
            thrown([&] { FileTools::copy(source, "", CopyParams()); }).text);
}

TEST_F(FileToolsCopyTest, ZeroBlockSizeCopiesInDefaultBlocks) {
  const std::string source = make("src", std::string(3000, 'z'));
  RecordingReporter reporter;
  FileTools::copy(source, dir_.file("dst"), CopyParams(reporter, 0, 0));
  EXPECT_EQ(std::string(3000, 'z'), readFile(dir_.file("dst")));
  // 3000 bytes in 3 blocks means the default size lies between 1000 and 1499 bytes.
  EXPECT_EQ("start copyfile(src) 3", reporter.lines.front());
}

// ------------------------------------------------------------------------------------ move

TEST_F(FileToolsCopyTest, MoveOverAnExistingTargetIsOneRenameWithoutTemporaryCopy) {
  const std::string source = make("src", "moving");
  const std::string target = make("dst", "old");
  RecordingReporter reporter;
  FileTools::move(source, target, CopyParams(reporter, CopyParams::kOverwrite));
  EXPECT_EQ("moving", readFile(target));
  EXPECT_FALSE(pathExists(source));
  EXPECT_FALSE(pathExists(target + ".cpytmp"));
  // Only movefile lines appear, so no copyfile step ran: a same-device move with kOverwrite is a
  // plain rename.
  EXPECT_EQ((std::vector<std::string>{"start movefile(src) 1", "end movefile(src) 0"}),
            reporter.lines);
}

TEST_F(FileToolsCopyTest, MoveRefusedByTheFlagsNamesTheCopy) {
  const std::string source = make("src", "a");
  const std::string target = make("dst", "b");
  const auto refused = thrown([&] { FileTools::move(source, target, CopyParams()); });
  // A move refused by its flags reports the copy step's text, ending in "(copy)".
  EXPECT_EQ("\"" + target + "\" must not exists prior to operation (copy)", refused.text);
  FileTools::move(source, target, CopyParams(CopyParams::kSkip));
  EXPECT_EQ("a", readFile(source));
  EXPECT_EQ("b", readFile(target));
}

TEST_F(FileToolsCopyTest, MoveAcrossDevicesCopiesAndRemovesTheSource) {
  const std::string other = otherDevice(dir_.path());
  if (other.empty()) GTEST_SKIP() << "no second file system";
  const std::string source = other + "/zorvat-filelib-move-" + std::to_string(::getpid());
  ASSERT_TRUE(writeFile(source, "far away"));
  RecordingReporter reporter;
  FileTools::move(source, dir_.file("here"), CopyParams(reporter));
  EXPECT_EQ("far away", readFile(dir_.file("here")));
  EXPECT_FALSE(pathExists(source));
  // The reporter names operations by file name alone, so base is the text after the last slash.
  const std::string base = source.substr(source.rfind('/') + 1);
  // Across devices the move nests a whole copyfile operation inside its own start and end; this
  // small file takes one block.
  EXPECT_EQ(
      (std::vector<std::string>{"start movefile(" + base + ") 1", "start copyfile(" + base + ") 1",
                                "update copyfile(" + base + ") 1", "end copyfile(" + base + ") 0",
                                "end movefile(" + base + ") 0"}),
      reporter.lines);
}

}  // namespace
