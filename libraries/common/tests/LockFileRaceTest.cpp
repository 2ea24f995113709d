// Lock files raced for by separate processes, started with fork: POSIX only.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/LockFile.h"
#include "common/TimeSpan.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::LockFile;
using Zorvat::TimeSpan;
using ZorvatTest::pathExists;

class LockFileRaceTest : public testing::Test {
 protected:
  void SetUp() override { guarded_ = dir_.file("guarded"); }
  std::string lockPath() const { return guarded_ + ".lock"; }

  ZorvatTest::TempDir dir_;
  std::string guarded_;
};

TEST_F(LockFileRaceTest, OnlyOneOfManyRacingProcessesGetsTheLock) {
  // Each child waits at the start pipe, tries once, reports, and keeps a lock it got until the
  // parent closes the finish pipe; so every attempt happens while a winner still holds.
  constexpr int kChildren = 8;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    int start[2];
    int result[2];
    int finish[2];
    ASSERT_EQ(0, ::pipe(start));
    ASSERT_EQ(0, ::pipe(result));
    ASSERT_EQ(0, ::pipe(finish));
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(start[1]);
        ::close(result[0]);
        ::close(finish[1]);
        char go;
        if (::read(start[0], &go, 1) < 0) ::_exit(3);
        bool won = false;
        try {
          LockFile lock(guarded_);
          if (!lock.isLocked() || lock.unLock()) {
            won = lock.lock(TimeSpan(static_cast<std::int64_t>(60)), false);
          }
          const char report = won ? 'W' : 'L';
          if (::write(result[1], &report, 1) != 1) ::_exit(3);
          char done;
          while (::read(finish[0], &done, 1) > 0) {
          }
          if (won) lock.unLock();
        } catch (...) {
          ::_exit(4);
        }
        ::_exit(0);
      }
      children.push_back(pid);
    }
    ::close(start[0]);
    ::close(result[1]);
    ::close(finish[0]);
    ::close(start[1]);  // releases every child at once
    int winners = 0;
    for (int i = 0; i < kChildren; ++i) {
      char report = 0;
      ASSERT_EQ(1, ::read(result[0], &report, 1));
      if (report == 'W') ++winners;
    }
    ::close(finish[1]);
    ::close(result[0]);
    for (const pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(1, winners);
    EXPECT_FALSE(pathExists(lockPath()));
  }
}

}  // namespace
