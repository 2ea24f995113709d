/*
 * Tests ThreadLock's re-entrant locking, its refusal to unlock for a thread that holds no level,
 * blocking and timed acquisition, and the trace lines it sends. Probes from other threads go
 * through onOtherThread, which blocks until the probe returns, so each probe runs in step with the
 * test body. The timed tests install FakeSleepClock as the global Clock in SetUp and restore the
 * previous clock in TearDown, so the lock's waits are recorded instead of slept. The trace test
 * hooks bus messages while the logger levels are raised, then lowers them again before checking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "corelib/base/ThreadLock.h"
#include "corelib/ims/Ims.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/Logger.h"
#include "corelib/time/Clock.h"

namespace {

using ZorvatCorelib::ThreadLock;

// Bounds the wait for a blocked thread, so a deadlock fails the test instead of hanging it.
constexpr auto kNoHang = std::chrono::seconds(20);

// Runs fn on another thread and returns its result.
template <typename Fn>
auto onOtherThread(Fn fn) {
  // get() blocks until the other thread has finished, so its result is known before the next
  // statement runs.
  return std::async(std::launch::async, fn).get();
}

TEST(ThreadLock, SameThreadReentersAndOthersWaitForTheLastUnlock) {
  ThreadLock lock;
  ASSERT_TRUE(lock.lock(true));
  ASSERT_TRUE(lock.lock(false));
  ASSERT_TRUE(lock.lock(true));

  // Each probe takes the lock without blocking and gives back any level it got, so the probe never
  // changes the count.
  auto otherCanLock = [&lock] {
    return onOtherThread([&lock] {
      const bool got = lock.lock(false);
      if (got) lock.unlock();
      return got;
    });
  };
  // Three levels are held here.
  EXPECT_FALSE(otherCanLock());
  EXPECT_TRUE(lock.unlock());
  EXPECT_TRUE(lock.unlock());
  // One of the three levels is still held.
  EXPECT_FALSE(otherCanLock()) << "freed before the last level was given back";
  EXPECT_TRUE(lock.unlock());
  EXPECT_TRUE(otherCanLock());
}

TEST(ThreadLock, UnlockOfLockNotHeldFails) {
  ThreadLock fresh;
  EXPECT_FALSE(fresh.unlock());

  ThreadLock lock;
  ASSERT_TRUE(lock.lock(true));
  // The other thread is not the holder, so its unlock returns false and takes no level from the
  // holder.
  EXPECT_FALSE(onOtherThread([&lock] { return lock.unlock(); }));
  // The holder still holds exactly one level.
  EXPECT_TRUE(lock.unlock());
  EXPECT_FALSE(lock.unlock());
}

TEST(ThreadLock, BlockingLockWaitsForHolder) {
  ThreadLock lock;
  ASSERT_TRUE(lock.lock(true));
  ASSERT_TRUE(lock.lock(true));
  // The waiter blocks in lock(true) until the main thread has given back both of its levels.
  auto waiter = std::async(std::launch::async, [&lock] {
    const bool got = lock.lock(true);
    if (got) lock.unlock();
    return got;
  });
  EXPECT_TRUE(lock.unlock());
  // Still ours: a re-entrant try succeeds only for the owner.
  EXPECT_TRUE(lock.lock(false));
  EXPECT_TRUE(lock.unlock());
  EXPECT_TRUE(lock.unlock());
  // Fails after kNoHang instead of blocking if the waiter never got the lock.
  ASSERT_EQ(std::future_status::ready, waiter.wait_for(kNoHang));
  EXPECT_TRUE(waiter.get());
}

// Counts sleeps instead of sleeping; can run an action on a given sleep.
class FakeSleepClock : public ZorvatCorelib::Clock {
 public:
  int64_t unixMicroseconds() override { return 1700000000000000; }
  uint64_t monotonicNanoseconds() override { return 0; }
  // The 1-based count is passed after the push, so onSleep(2) runs during the second recorded
  // sleep.
  void sleep(uint64_t milliseconds) override {
    sleeps.push_back(milliseconds);
    if (onSleep) onSleep(sleeps.size());
  }

  std::vector<uint64_t> sleeps;
  std::function<void(size_t)> onSleep;
};

class ThreadLockTimed : public ::testing::Test {
 protected:
  // install returns the clock it replaces, and TearDown puts that clock back.
  void SetUp() override { previous_ = ZorvatCorelib::Clock::install(&clock_); }
  void TearDown() override { ZorvatCorelib::Clock::install(previous_); }

  FakeSleepClock clock_;
  ZorvatCorelib::Clock* previous_ = nullptr;
};

TEST_F(ThreadLockTimed, TimedLockTriesTimeoutOverTenPlusOneTimes) {
  struct Case {
    uint32_t timeoutMs;
    size_t attempts;
  };
  // Each case gives a timeout and the number of 10 ms sleeps it should cost, for example 25 ms
  // gives 25 / 10 + 1 = 3. A timeout with the top bit set causes no sleep at all.
  const Case kCases[] = {{25u, 3}, {0u, 1}, {9u, 1}, {10u, 2}, {0x80000000u, 0}};
  ThreadLock lock;
  ASSERT_TRUE(lock.lock(true));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.timeoutMs);
    clock_.sleeps.clear();
    // The probe runs on another thread because the owner's own lock would re-enter and succeed.
    EXPECT_FALSE(onOtherThread([&] { return lock.lock(c.timeoutMs); }));
    EXPECT_EQ(std::vector<uint64_t>(c.attempts, 10), clock_.sleeps);
  }
  lock.unlock();
}

TEST_F(ThreadLockTimed, TimedLockSucceedsOnceHolderLetsGo) {
  ThreadLock lock;
  std::promise<void> release;
  std::promise<void> released;
  std::thread holder([&] {
    lock.lock(true);
    release.get_future().wait();
    lock.unlock();
    released.set_value();
  });
  // Wait until the holder has the lock.
  while (onOtherThread([&] {
    const bool got = lock.lock(false);
    if (got) lock.unlock();
    return got;
  })) {
    std::this_thread::yield();
  }
  // The hook runs inside lock(1000u) on the main thread. At the second sleep it frees the holder
  // and waits for its unlock, so the next attempt succeeds after exactly two sleeps.
  clock_.onSleep = [&](size_t count) {
    if (count == 2) {
      release.set_value();
      released.get_future().wait();
    }
  };
  EXPECT_TRUE(lock.lock(1000u));
  EXPECT_EQ(2u, clock_.sleeps.size());
  EXPECT_TRUE(lock.unlock());
  holder.join();
}

// Collects the thread lock's trace records.
class TraceCollector : public ZorvatCorelib::ImsAgent {
 public:
  TraceCollector() : ImsAgent("logger") {
    // The hook id is kept so the destructor can remove the hook before the collector is destroyed.
    hook_ = setMessageHook(false, "debug", "debug", "8", ZorvatCorelib::HookNormal);
  }
  ~TraceCollector() override { removeMessageHook(hook_); }
  ZorvatCorelib::MessageHandleCode hookMessage(uint64_t,
                                               const ZorvatCorelib::ImsMessage& m) override {
    // Only messages carrying a Logger::LogMessageParameter are recorded; others are still reported
    // as Handled.
    const auto* record =
        dynamic_cast<const ZorvatCorelib::Logger::LogMessageParameter*>(m.getParameter());
    if (record != nullptr) texts.push_back(record->text);
    return ZorvatCorelib::Handled;
  }
  std::vector<std::string> texts;

 private:
  uint64_t hook_;
};

void setAllLoggerLevels(const char* level) {
  ZorvatCorelib::ImsMessage message("debug", "level", level, nullptr);
  ZorvatCorelib::Ims::sendDefault(message);
}

// Trace lines travel over the bus, whose locks trace again: at flood level this recursed
// without end.
TEST(ThreadLockTrace, FloodTracesAreSentWithoutRecursing) {
  TraceCollector collector;
  // MainLevel is saved and restored so later tests run at their usual level.
  const int savedMain = ZorvatCorelib::Logger::MainLevel;
  ZorvatCorelib::Logger::MainLevel = 8;
  setAllLoggerLevels("8");

  ThreadLock lock;
  // The results are stored and checked only after the levels are lowered, so a failing check
  // cannot leave the flood level on.
  const bool locked = lock.lock(true);
  const bool unlocked = lock.unlock();

  setAllLoggerLevels("7");
  ZorvatCorelib::Logger::MainLevel = savedMain;

  EXPECT_TRUE(locked);
  EXPECT_TRUE(unlocked);
  auto count = [&](const std::string& text) {
    return std::count(collector.texts.begin(), collector.texts.end(), text);
  };
  // The texts are matched as unformatted patterns, and at least one of each is required because
  // the bus's own locks may add more.
  EXPECT_GE(count("ThreadLock::lock: Going to lock % (%)"), 1);
  EXPECT_GE(count("ThreadLock::lock: Locked"), 1);
  EXPECT_GE(count("ThreadLock::unlock: Unlocked"), 1);
}

}  // namespace
