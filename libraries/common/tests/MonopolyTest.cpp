// The common library's exclusion object as both platforms have it. The other holder of a named
// lock is another process on POSIX systems and a thread of its own on Windows (LockHolder.h).
// Lock files and processes are tested in MonopolyUnixTest.cpp, what only named mutexes do in
// win32/MonopolyTest.cpp.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "common/Monopoly.h"
#include "common/tests/LockHolder.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::Monopoly;
using ZorvatTest::LockHolder;

#ifdef _WIN32
// Selects the expected result in the one case where setName behaves differently by platform.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class NamedMonopolyTest : public testing::Test {
 protected:
  std::string lockPath() const { return dir_.file("store.lock"); }
  ZorvatTest::TempDir dir_;
};

// mine is refused at once; relax waits for the holder's confirmation, so the following enforce
// finds the name free.
TEST_F(NamedMonopolyTest, SecondProcessIsRefusedAtOnceWhileFirstHolds) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  Monopoly mine(lockPath());
  EXPECT_FALSE(mine.enforce());
  ASSERT_TRUE(other.relax());
  EXPECT_TRUE(mine.enforce());
  EXPECT_TRUE(mine.relax());
}

// Two enforce calls make two levels; after one relax the lock is still held and a new holder is
// refused, and only the second relax frees it.
TEST_F(NamedMonopolyTest, HeldLevelsKeepOtherProcessOutUntilLastRelax) {
  {
    Monopoly mine(lockPath());
    ASSERT_TRUE(mine.enforce());
    ASSERT_TRUE(mine.enforce());
    ASSERT_TRUE(mine.relax());
    LockHolder stillOut(lockPath());
    EXPECT_FALSE(stillOut.took());
    ASSERT_TRUE(mine.relax());
    // A free lock relaxes with success and stays free.
    EXPECT_TRUE(mine.relax());
  }
  LockHolder nowIn(lockPath());
  EXPECT_TRUE(nowIn.took());
}

// Counts the sleeps between attempts instead of sleeping.
class SleepCountingClock : public Zorvat::Clock {
 public:
  // install returns the clock it replaces, and the destructor puts it back, so the counting clock
  // is active only within the test's scope.
  SleepCountingClock() : previous_(Zorvat::Clock::install(this)) {}
  ~SleepCountingClock() override { Zorvat::Clock::install(previous_); }
  // Only sleep is counted instead of waited; time still reads the real clock.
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
  // With 10 ms steps and a 100 ms limit there are attempts at 0, 10, …, 100 ms, 11 in all, each
  // followed by a 10 ms sleep: 110 ms.
  EXPECT_FALSE(mine.enforce(100));
  // 11 attempts with a 10 ms sleep after each, the last one included.
  EXPECT_EQ(11, clock.sleeps);
  EXPECT_EQ(110u, clock.slept);
}

TEST_F(NamedMonopolyTest, TimedEnforceSucceedsWhenHolderRelaxesMeanwhile) {
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  Monopoly mine(lockPath());
  // The child sleeps 50 ms before relaxing, so enforce(10000) succeeds long before its limit.
  other.relaxLater();
  EXPECT_TRUE(mine.enforce(10000));
}

// busy starts true and must still be true after a refused tryEnforce on a named object.
TEST_F(NamedMonopolyTest, TryEnforceRefusesNamedFormEvenWhenFree) {
  Monopoly mine(lockPath());
  bool busy = true;
  EXPECT_FALSE(mine.tryEnforce(busy));
  EXPECT_TRUE(busy) << "written";
  EXPECT_TRUE(mine.enforce());
  EXPECT_FALSE(mine.tryEnforce(busy)) << "held";
}

TEST_F(NamedMonopolyTest, SetNameIsRefusedWhileHeldOrOpen) {
  // An unnamed object can be enforced, but it cannot be renamed while it is held.
  Monopoly unnamed;
  ASSERT_TRUE(unnamed.enforce());
  EXPECT_FALSE(unnamed.setName(lockPath()));
  ASSERT_TRUE(unnamed.relax());

  ASSERT_TRUE(unnamed.setName(lockPath()));
  LockHolder other(lockPath());
  ASSERT_TRUE(other.took());
  // This is refused only if the name given by setName is in use, because other holds that name.
  EXPECT_FALSE(unnamed.enforce()) << "setName did not make the object named";
  // POSIX: refused while the lock file is open; a named mutex exists only while held.
  EXPECT_EQ(kWindows, unnamed.setName(dir_.file("other.lock")));
}

TEST_F(NamedMonopolyTest, SetNameMayRetryAfterFailedOpen) {
  // The folder does not exist, so opening fails; setName is still accepted afterwards and enforce
  // then works.
  Monopoly lock(dir_.file("missing/store.lock"));
  EXPECT_TRUE(lock.setName(lockPath()));
  EXPECT_TRUE(lock.enforce());
}

TEST(UnnamedMonopoly, NestedLevelsNeedAsManyRelaxes) {
  Monopoly lock;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lock.enforce());
  // Tries tryEnforce from a new thread, releases at once if it got the lock, and reports whether
  // it did.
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
  // At levels 3, 2 and 1 another thread is refused before each relax; after the third relax it
  // gets the lock.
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
  // A thread that does not own the lock cannot relax it, and enforce(30) gives up; the owner still
  // holds and can relax afterwards.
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
  // The 20 ms pause gives the other thread time to reach its blocking enforce; entered must stay
  // false until the owner relaxes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  ASSERT_TRUE(lock.relax());
  other.join();
  EXPECT_TRUE(entered);
}

}  // namespace
