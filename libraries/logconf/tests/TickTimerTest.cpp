/*
 * Tests TickTimer's tick and millisecond arithmetic and the two interval timers built on it.
 * Driven replaces getTick() with a value the test sets, so isTime(), getNextStart() and
 * getDueTick() can be stepped through exact tick counts. The constructors still read the real
 * clock, so each driven test calls recalc() or alignNextStart() before stepping.
 */
#include <gtest/gtest.h>

#include "common/tests/TimeTestSupport.h"
#include "logconf/TickTimer.h"

namespace {

using Zorvat::AlignedTickInterval;
using Zorvat::TickInterval;
using Zorvat::TickTimer;

// Ticks of a second and of a millisecond: nanoseconds on Linux, the milliseconds of the
// system's tick count on Windows.
#ifdef _WIN32
constexpr std::uint64_t kSecond = 1000;
#else
constexpr std::uint64_t kSecond = 1000000000;
#endif
constexpr std::uint64_t kMs = kSecond / 1000;

// Timers read the ticks the test sets. The constructors read the real clock; recalc() and
// alignNextStart() restart them on the test's ticks.
template <typename Base>
class Driven : public Base {
 public:
  using Base::Base;
  std::uint64_t getTick() const override { return now; }
  std::uint64_t now = 1000 * kSecond;
};

TEST(TickTimer, TicksCountThePlatformUnitAndNeverGoBackwards) {
  TickTimer timer;
  EXPECT_EQ(kSecond, TickTimer::getTicksPerSecond());
  const std::uint64_t first = timer.getTick();
  const std::uint64_t second = timer.getTick();
  EXPECT_LE(first, second);
  EXPECT_GE(timer.getSpanMS(first), 0);
  EXPECT_LT(timer.getSpanMS(first), 60000);
}

TEST(TickTimer, ConvertsBetweenTicksAndMilliseconds) {
  TickTimer timer;
  EXPECT_EQ(1500 * kMs, TickTimer::toTicks(1500));
  // Conversion to milliseconds truncates: one tick short of 1501 ms still gives 1500.
  EXPECT_EQ(1500u, TickTimer::toMilliseconds(1500 * kMs + kMs - 1));
  // getSpanMS(from, to) is signed: a second tick 250 ms before the first gives -250.
  EXPECT_EQ(-250, timer.getSpanMS(2 * kSecond, 2 * kSecond - 250 * kMs));
  EXPECT_EQ(250, timer.getSpanMS(2 * kSecond, 2 * kSecond + 250 * kMs));
  // Far beyond what ms * ticks per second holds in 64 bits.
  EXPECT_EQ(100000000000ULL * kMs, TickTimer::toTicks(100000000000ULL));
  EXPECT_EQ(~0ULL, timer.getMaxTick());
  // A negative argument gives a tick in the past. The span from it to now is at least 1000 ms, and
  // the upper bound leaves room for a slow run.
  const std::uint64_t ahead = timer.getTickFromNow(-1000);
  EXPECT_LE(timer.getSpanMS(ahead), 61000);
  EXPECT_GE(timer.getSpanMS(ahead), 1000);
}

TEST(TickInterval, FiresOnceEveryIntervalAndSkipsMissedOnes) {
  // An interval of 0 becomes 1000 ms. A span of 0 adds no offset, so the due tick is exactly one
  // second after the start.
  Driven<TickInterval> interval(0, 0);
  interval.recalc();
  EXPECT_EQ(1000u, interval.getInterval());
  const std::uint64_t start = interval.now;
  interval.now = start + kSecond - 1;
  EXPECT_FALSE(interval.isTime());
  interval.now = start + kSecond;
  EXPECT_TRUE(interval.isTime());
  EXPECT_FALSE(interval.isTime());
  // A long pause: true once, then the next start lies ahead again.
  interval.now = start + 10 * kSecond + 5;
  EXPECT_TRUE(interval.isTime());
  EXPECT_GE(interval.getNextStart(), interval.now);
  EXPECT_FALSE(interval.isTime());
}

TEST(TickInterval, RandomOffsetStaysBelowTheSpan) {
  // Over 200 draws, the offset between due tick and next start stays under one interval. reset()
  // then puts the next start at the current tick.
  Driven<TickInterval> interval(1000, 5000);  // span cut below one interval
  for (int i = 0; i < 200; ++i) {
    interval.recalc();
    EXPECT_LT(interval.getDueTick() - interval.getNextStart(), kSecond);
  }
  interval.reset();
  EXPECT_EQ(interval.now, interval.getNextStart());
}

TEST(AlignedTickInterval, StartsOnTheNextWholeIntervalSince1970) {
  ZorvatTest::FakeClock clock(ZorvatTest::gmt(2024, 6, 15, 12, 0, 10));
  Driven<AlignedTickInterval> minute(60500, 0, 0);
  EXPECT_EQ(60000u, minute.getInterval());
  minute.alignNextStart();
  // The fake clock reads 12:00:10 GMT and whole minutes since 1970 fall on :00, so the first start
  // is 50 s ahead, with no offset.
  EXPECT_EQ(minute.now + 50 * kSecond, minute.getNextStart());
  EXPECT_EQ(minute.getNextStart(), minute.getDueTick());
  minute.now += 49 * kSecond;
  EXPECT_FALSE(minute.isTime());
  minute.now += kSecond;
  EXPECT_TRUE(minute.isTime());
  EXPECT_EQ(minute.now, minute.getPreviousStart());
  EXPECT_EQ(minute.now + 60 * kSecond, minute.getNextStart());
}

TEST(AlignedTickInterval, OffsetStaysBelowHalfAnInterval) {
  struct Case {
    std::int64_t offsetMs;
    std::int64_t ticks;
  };
  // Offsets against a 10 s interval: 1500 ms passes through as ticks, and 5000 ms drops to one
  // tick below 5 s. Both -5000 and -99000 clamp to one tick above -5 s.
  const Case kCases[] = {{0, 0},
                         {1500, 1500 * static_cast<std::int64_t>(kMs)},
                         {5000, 5 * static_cast<std::int64_t>(kSecond) - 1},
                         {-5000, 1 - 5 * static_cast<std::int64_t>(kSecond)},
                         {-99000, 1 - 5 * static_cast<std::int64_t>(kSecond)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offsetMs);
    AlignedTickInterval interval(10000, c.offsetMs, 0);
    EXPECT_EQ(c.ticks, interval.getOffset());
  }
}

}  // namespace
