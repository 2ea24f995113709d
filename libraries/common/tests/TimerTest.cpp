/*
 * Tests Timer against a FakeClock installed for each test, so "now" starts at kNow and moves only
 * by setNow or by the sleeps a wait takes. A timer counts as expired only once the clock has
 * passed its expiry second, and a wait sleeps the whole remaining span through the installed
 * clock, which the fake records instead of blocking.
 */
#include <gtest/gtest.h>

#include "common/Timer.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::Timer;
using Zorvat::TimeSpan;
using ZorvatTest::FakeClock;
using ZorvatTest::kNow;

TEST(Timer, ExpiresOnlyAfterTheExpirySecond) {
  FakeClock clock(kNow);
  const Timer timer(TimeSpan(int64_t{10}));
  EXPECT_EQ(kNow + 10, timer.getTime().getInternalTime());
  EXPECT_FALSE(timer.hasExpired());
  EXPECT_EQ(10, timer.timeLeft().getSeconds());

  clock.setNow(kNow + 10);  // the very second of the expiry
  EXPECT_FALSE(timer.hasExpired());
  // From the expiry second on, timeLeft gives -1, while hasExpired turns true only one second
  // later.
  EXPECT_EQ(-1, timer.timeLeft().getSeconds());

  clock.setNow(kNow + 11);
  EXPECT_TRUE(timer.hasExpired());
  EXPECT_EQ(-1, timer.timeLeft().getSeconds());
}

TEST(Timer, ConstructorsSetTheExpiry) {
  FakeClock clock(kNow);
  EXPECT_EQ(kNow, Timer().getTime().getInternalTime());
  EXPECT_EQ(kNow + 5, Timer(uint64_t{5}).getTime().getInternalTime());
  EXPECT_EQ(1000, Timer(DateTime(int64_t{1000})).getTime().getInternalTime());
  Timer timer;
  timer.setTime(TimeSpan(int64_t{60}));
  EXPECT_EQ(kNow + 60, timer.getTime().getInternalTime());
}

TEST(Timer, WaitSleepsTheWholeRemainingTime) {
  FakeClock clock(kNow);
  const Timer timer(TimeSpan(0, 2, 0, 0));
  timer.wait();
  EXPECT_EQ(7200u * 1000, clock.sleptMs());
  // The wait moved the fake clock by 7200 seconds, so an expiry one second short of that has
  // already passed.
  EXPECT_TRUE(Timer(DateTime(int64_t{kNow + 7199})).hasExpired());
}

TEST(Timer, WaitOnExpiredTimerReturnsWithoutSleeping) {
  FakeClock clock(kNow);
  Timer(DateTime(int64_t{kNow - 5})).wait();
  Timer().wait();
  EXPECT_EQ(0, clock.sleeps());
}

TEST(Timer, SleepGoesThroughTheInstalledClock) {
  FakeClock clock(kNow);
  Timer::sleep(1234);
  EXPECT_EQ(1234u, clock.sleptMs());
  EXPECT_EQ(0u, Timer::getTickCount());
}

TEST(Timer, RealSleepReturns) {
  // The system clock's sleep: a short one must come back.
  Timer::sleep(1);
  SUCCEED();
}

}  // namespace
