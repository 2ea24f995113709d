// The named monopoly where only POSIX systems have the case: a lock file with its path, links,
// FIFOs and permission bits, and holders that are processes started with fork or killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "common/Monopoly.h"
#include "common/tests/LockHolder.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::Monopoly;
using ZorvatTest::LockHolder;

class NamedMonopolyUnixTest : public testing::Test {
 protected:
  std::string lockPath() const { return dir_.file("store.lock"); }
  ZorvatTest::TempDir dir_;
};

// Read-modify-write of a counter file by several processes at once: without exclusion,
// increments get lost.
TEST_F(NamedMonopolyUnixTest, SerialisesCriticalSectionsOfSeveralProcesses) {
  const std::string counter = dir_.file("counter");
  constexpr int kProcesses = 3;
  constexpr int kRounds = 40;
  { std::ofstream(counter) << 0; }
  pid_t children[kProcesses];
  for (pid_t& child : children) {
    child = ::fork();
    if (child != 0) continue;
    Monopoly lock(lockPath());
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
      if (!lock.enforce(20000)) {
        ++failures;
        continue;
      }
      int value = 0;
      { std::ifstream(counter) >> value; }
      std::this_thread::yield();
      { std::ofstream(counter) << value + 1; }
      lock.relax();
    }
    ::_exit(failures == 0 ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child timed out";
  }
  int total = 0;
  std::ifstream(counter) >> total;
  EXPECT_EQ(kProcesses * kRounds, total);
}

TEST_F(NamedMonopolyUnixTest, LockOfEndedProcessIsFree) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  other.kill();
  Monopoly mine(lockPath());
  EXPECT_TRUE(mine.enforce());
}

// A holder may remove the lock file at its end. A process that opened the file before and
// takes the lock afterwards must not hold a lock on the removed file, which excludes nobody:
// it takes the lock on the file now under the name, and others stay out.
TEST_F(NamedMonopolyUnixTest, LockOnAFileItsHolderRemovedMovesToTheFileUnderTheName) {
  Monopoly first(lockPath());
  Monopoly waiting(lockPath());
  ASSERT_TRUE(first.enforce());
  EXPECT_FALSE(waiting.removeLockFile()) << "removed without holding";
  EXPECT_TRUE(first.removeLockFile());
  EXPECT_FALSE(ZorvatTest::pathExists(lockPath()));
  ASSERT_TRUE(first.relax());
  ASSERT_TRUE(waiting.enforce());
  EXPECT_TRUE(ZorvatTest::pathExists(lockPath()));
  LockHolder other(lockPath());
  EXPECT_FALSE(other.took());
  ASSERT_TRUE(waiting.relax());
}

TEST_F(NamedMonopolyUnixTest, LockFileInMissingFolderFailsEveryEnforce) {
  Monopoly mine(dir_.file("missing/store.lock"));
  EXPECT_FALSE(mine.enforce());
  EXPECT_FALSE(mine.enforce(20));
}

TEST_F(NamedMonopolyUnixTest, RelativeNameLivesUnderTmpPrefix) {
  const std::string name = "fs-test-" + std::to_string(::getpid());
  const std::string path = "/tmp/Zorvat-Lock-" + name;
  {
    Monopoly mine(name);
    EXPECT_TRUE(mine.enforce());
    EXPECT_TRUE(ZorvatTest::pathExists(path)) << path;
  }
  ::unlink(path.c_str());
}

TEST_F(NamedMonopolyUnixTest, PlantedSymlinkIsNotFollowed) {
  const std::string target = dir_.file("victim");
  ASSERT_EQ(0, ::symlink(target.c_str(), lockPath().c_str()));
  Monopoly mine(lockPath());
  EXPECT_FALSE(mine.enforce());
  EXPECT_FALSE(ZorvatTest::pathExists(target)) << "the link's target was created";
}

TEST_F(NamedMonopolyUnixTest, PlantedFifoDoesNotBlockTheOpen) {
  ASSERT_EQ(0, ::mkfifo(lockPath().c_str(), 0666));
  Monopoly mine(lockPath());  // would wait for a reader forever if opened blocking
  EXPECT_FALSE(mine.enforce());
}

TEST_F(NamedMonopolyUnixTest, ModeOfExistingFileIsLeftAlone) {
  const int fd = ::open(lockPath().c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(0, ::chmod(lockPath().c_str(), 0600));
  {
    Monopoly mine(lockPath());
    EXPECT_TRUE(mine.enforce());
  }
  struct stat info;
  ASSERT_EQ(0, ::stat(lockPath().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

TEST_F(NamedMonopolyUnixTest, NewLockFileIsNotWritableForOthers) {
  { Monopoly mine(lockPath()); }
  struct stat info;
  ASSERT_EQ(0, ::stat(lockPath().c_str(), &info));
  EXPECT_EQ(0u, info.st_mode & 0133) << std::oct << (info.st_mode & 07777);
}

}  // namespace
