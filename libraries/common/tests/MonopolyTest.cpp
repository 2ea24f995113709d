#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "common/Monopoly.h"
#include "common/tests/LockHolder.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::Monopoly;
using ZorvatTest::LockHolder;

class NamedMonopolyTest : public testing::Test {
 protected:
  std::string lockPath() const { return dir_.file("store.lock"); }
  ZorvatTest::TempDir dir_;
};

TEST_F(NamedMonopolyTest, SecondProcessIsRefusedAtOnceWhileFirstHolds) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  Monopoly mine(lockPath());
  EXPECT_FALSE(mine.enforce());
  ASSERT_TRUE(other.relax());
  EXPECT_TRUE(mine.enforce());
  EXPECT_TRUE(mine.relax());
}

// Read-modify-write of a counter file by several processes at once: without exclusion,
// increments get lost.
TEST_F(NamedMonopolyTest, SerialisesCriticalSectionsOfSeveralProcesses) {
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

TEST_F(NamedMonopolyTest, LockOfEndedProcessIsFree) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  other.kill();
  Monopoly mine(lockPath());
  EXPECT_TRUE(mine.enforce());
}

TEST_F(NamedMonopolyTest, HeldLevelsKeepOtherProcessOutUntilLastRelax) {
  {
    Monopoly mine(lockPath());
    ASSERT_TRUE(mine.enforce());
    ASSERT_TRUE(mine.enforce());
    ASSERT_TRUE(mine.relax());
    LockHolder stillOut(lockPath());
    EXPECT_FALSE(stillOut.took());
    ASSERT_TRUE(mine.relax());
  }
  LockHolder nowIn(lockPath());
  EXPECT_TRUE(nowIn.took());
}

// A holder may remove the lock file at its end. A process that opened the file before and
// takes the lock afterwards must not hold a lock on the removed file, which excludes nobody:
// it takes the lock on the file now under the name, and others stay out.
TEST_F(NamedMonopolyTest, LockOnAFileItsHolderRemovedMovesToTheFileUnderTheName) {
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

// Counts the sleeps between attempts instead of sleeping.
class SleepCountingClock : public Zorvat::Clock {
 public:
  SleepCountingClock() : previous_(Zorvat::Clock::install(this)) {}
  ~SleepCountingClock() override { Zorvat::Clock::install(previous_); }
  std::int64_t time() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void sleep(std::uint64_t milliseconds) override {
    ++sleeps;
    slept += milliseconds;
  }
  int sleeps = 0;
  std::uint64_t slept = 0;

 private:
  Zorvat::Clock* previous_;
};

TEST_F(NamedMonopolyTest, TimedEnforceGivesUpAfterItsTimeout) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  Monopoly mine(lockPath());
  SleepCountingClock clock;
  EXPECT_FALSE(mine.enforce(100));
  // 11 attempts with a 10 ms sleep after each, the last one included.
  EXPECT_EQ(11, clock.sleeps);
  EXPECT_EQ(110u, clock.slept);
}

TEST_F(NamedMonopolyTest, TimedEnforceSucceedsWhenHolderRelaxesMeanwhile) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  Monopoly mine(lockPath());
  other.relaxLater();
  EXPECT_TRUE(mine.enforce(10000));
}

TEST_F(NamedMonopolyTest, TryEnforceRefusesNamedFormEvenWhenFree) {
  Monopoly mine(lockPath());
  bool busy = false;
  EXPECT_FALSE(mine.tryEnforce(busy));
  EXPECT_TRUE(mine.enforce());
}

TEST_F(NamedMonopolyTest, LockFileInMissingFolderFailsEveryEnforce) {
  Monopoly mine(dir_.file("missing/store.lock"));
  EXPECT_FALSE(mine.enforce());
  EXPECT_FALSE(mine.enforce(20));
}

TEST_F(NamedMonopolyTest, RelativeNameLivesUnderTmpPrefix) {
  const std::string name = "fs-test-" + std::to_string(::getpid());
  const std::string path = "/tmp/Zorvat-Lock-" + name;
  {
    Monopoly mine(name);
    EXPECT_TRUE(mine.enforce());
    EXPECT_TRUE(ZorvatTest::pathExists(path)) << path;
  }
  ::unlink(path.c_str());
}

TEST_F(NamedMonopolyTest, PlantedSymlinkIsNotFollowed) {
  const std::string target = dir_.file("victim");
  ASSERT_EQ(0, ::symlink(target.c_str(), lockPath().c_str()));
  Monopoly mine(lockPath());
  EXPECT_FALSE(mine.enforce());
  EXPECT_FALSE(ZorvatTest::pathExists(target)) << "the link's target was created";
}

TEST_F(NamedMonopolyTest, PlantedFifoDoesNotBlockTheOpen) {
  ASSERT_EQ(0, ::mkfifo(lockPath().c_str(), 0666));
  Monopoly mine(lockPath());  // would wait for a reader forever if opened blocking
  EXPECT_FALSE(mine.enforce());
}

TEST_F(NamedMonopolyTest, ModeOfExistingFileIsLeftAlone) {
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

TEST_F(NamedMonopolyTest, NewLockFileIsNotWritableForOthers) {
  { Monopoly mine(lockPath()); }
  struct stat info;
  ASSERT_EQ(0, ::stat(lockPath().c_str(), &info));
  EXPECT_EQ(0u, info.st_mode & 0133) << std::oct << (info.st_mode & 07777);
}

TEST_F(NamedMonopolyTest, SetNameIsRefusedWhileHeldOrOpen) {
  Monopoly unnamed;
  ASSERT_TRUE(unnamed.enforce());
  EXPECT_FALSE(unnamed.setName(lockPath()));
  ASSERT_TRUE(unnamed.relax());

  ASSERT_TRUE(unnamed.setName(lockPath()));
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  EXPECT_FALSE(unnamed.enforce()) << "setName did not make the object named";
  EXPECT_FALSE(unnamed.setName(dir_.file("other.lock"))) << "refused while the file is open";
}

TEST_F(NamedMonopolyTest, SetNameMayRetryAfterFailedOpen) {
  Monopoly lock(dir_.file("missing/store.lock"));
  EXPECT_TRUE(lock.setName(lockPath()));
  EXPECT_TRUE(lock.enforce());
}

TEST(UnnamedMonopoly, NestedLevelsNeedAsManyRelaxes) {
  Monopoly lock;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lock.enforce());
  auto otherThreadGetsIt = [&lock] {
    bool got = false;
    std::thread other([&] {
      bool busy = false;
      got = lock.tryEnforce(busy);
      if (got) lock.relax();
    });
    other.join();
    return got;
  };
  for (int level = 3; level > 0; --level) {
    SCOPED_TRACE(level);
    EXPECT_FALSE(otherThreadGetsIt());
    ASSERT_TRUE(lock.relax());
  }
  EXPECT_TRUE(otherThreadGetsIt());
}

TEST(UnnamedMonopoly, RelaxByOtherThreadFailsAndKeepsTheLock) {
  Monopoly lock;
  ASSERT_TRUE(lock.enforce());
  bool relaxed = true;
  bool took = true;
  std::thread other([&] {
    relaxed = lock.relax();
    took = lock.enforce(30);
  });
  other.join();
  EXPECT_FALSE(relaxed);
  EXPECT_FALSE(took);
  EXPECT_TRUE(lock.relax());
}

TEST(UnnamedMonopoly, RelaxOnFreeMonopolyAnswersTrue) {
  Monopoly lock;
  EXPECT_TRUE(lock.relax());
  EXPECT_TRUE(lock.enforce());
  EXPECT_TRUE(lock.relax());
}

TEST(UnnamedMonopoly, BlockingEnforceWaitsForOwner) {
  Monopoly lock;
  ASSERT_TRUE(lock.enforce());
  std::atomic<bool> entered{false};
  std::thread other([&] {
    if (lock.enforce()) {
      entered = true;
      lock.relax();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  ASSERT_TRUE(lock.relax());
  other.join();
  EXPECT_TRUE(entered);
}

}  // namespace
