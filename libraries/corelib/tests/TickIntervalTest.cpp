/*
 * Tests TickInterval and AlignedTickInterval against FakeCoreClock, which starts at a given GMT
 * value and is moved forward explicitly. The tests cover the defaults for zero intervals, the
 * limits of the random offset, isTime answering true once per due point and then moving on to the
 * next grid point, and AlignedTickInterval's wall-clock grid with its rounding, alignment and
 * offset. Each test creates its clock before the interval because the interval's grid starts at
 * construction.
 */
#include <gtest/gtest.h>

#include "corelib/tests/FakeCoreClock.h"
#include "corelib/time/AlignedTickInterval.h"
#include "corelib/time/TickInterval.h"

namespace ZorvatCorelib {
namespace {

using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::gmtValue;

TEST(TickInterval, ZeroIntervalMeansOneSecond) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  TickInterval interval(0, 0);
  EXPECT_EQ(1000u, interval.getInterval());
  interval.setInterval(0);
  EXPECT_EQ(1000u, interval.getInterval());
  interval.setInterval(250);
  EXPECT_EQ(250u, interval.getInterval());
}

TEST(TickInterval, RandomPartIsWholeSecondsBelowTheCappedLimit) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  // The random limit of 90000 is capped to the interval less one tick, and draws are whole seconds
  // checked up to 58 s.
  const TickInterval interval(60000, 90000);  // limit: the interval less one tick
  bool sawLarge = false;
  for (int i = 0; i < 2000; ++i) {
    const uint64_t drawn = interval.getRandomOffset();
    const uint64_t second = interval.getTicksPerSecond();
    ASSERT_EQ(0u, drawn % second);
    ASSERT_LE(drawn, 58 * second);
    // Across 2000 draws at least one must reach 30 s, which catches draws stuck in a small range.
    sawLarge = sawLarge || drawn >= 30 * second;
  }
  EXPECT_TRUE(sawLarge);
}

TEST(TickInterval, LimitBelowOneSecondDrawsZeroInsteadOfDividingByZero) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  // A limit of 500 ms holds no whole second, so the only possible draw is zero.
  TickInterval small(1000, 500);
  EXPECT_EQ(0u, small.getRandomOffset());
  TickInterval tiny(300, 5000);  // capped to 299.999999 ms
  EXPECT_EQ(0u, tiny.getRandomOffset());
  // Setting the offset directly still yields zero while the limit is under a second.
  small.setRandomOffset(999);
  EXPECT_EQ(0u, small.getRandomOffset());
  // After recalc with a zero offset the interval is not due at once.
  small.recalc();
  EXPECT_FALSE(small.isTime());
}

TEST(TickInterval, LateCallerGetsOneTrueAndTheNextGridPoint) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  TickInterval interval(1000, 0);
  EXPECT_FALSE(interval.isTime());
  clock.advance(999);
  EXPECT_FALSE(interval.isTime());
  // The grid stays anchored at construction, so after firing at 3500 the next due point is 4000,
  // not 4500.
  clock.advance(2501);  // 3500 ms after construction
  EXPECT_TRUE(interval.isTime());
  EXPECT_FALSE(interval.isTime());
  clock.advance(499);
  EXPECT_FALSE(interval.isTime());
  clock.advance(1);  // 4000 ms
  EXPECT_TRUE(interval.isTime());
  clock.advance(1000);  // exactly on the next grid point
  EXPECT_TRUE(interval.isTime());
  EXPECT_FALSE(interval.isTime());
}

TEST(TickInterval, ResetMakesTheNextAnswerTrue) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  TickInterval interval(60000, 0);
  EXPECT_FALSE(interval.isTime());
  interval.reset();
  EXPECT_TRUE(interval.isTime());
  EXPECT_FALSE(interval.isTime());
}

TEST(AlignedTickInterval, IntervalsAreWholeHundredsOfMilliseconds) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  const struct {
    uint64_t given;
    uint64_t used;
  } cases[] = {{150, 100}, {50, 1000}, {0, 1000}, {250, 200}, {900000, 900000}, {100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    AlignedTickInterval interval(c.given, 0, 0);
    EXPECT_EQ(c.used, interval.getInterval());
    interval.setInterval(c.given);
    EXPECT_EQ(c.used, interval.getInterval());
  }
}

TEST(AlignedTickInterval, PeriodsEndOnTheWallClockGrid) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 10, 7, 30));
  AlignedTickInterval quarter(900000, 0, 0);
  // 10:07:30 plus 7 min 29.999 s is 10:14:59.999, one millisecond before the quarter hour.
  clock.advance(7 * 60000 + 29999);
  EXPECT_FALSE(quarter.isTime());
  clock.advance(1);  // 10:15:00
  EXPECT_TRUE(quarter.isTime());
  EXPECT_FALSE(quarter.isTime());
  clock.advance(900000);  // 10:30:00
  EXPECT_TRUE(quarter.isTime());
}

TEST(AlignedTickInterval, HundredMillisecondGrid) {
  // The clock starts at 10:00:00.050, and 120 is rounded to 100, so the interval is due at each
  // tenth of a second.
  FakeCoreClock clock(gmtValue(2024, 5, 1, 10, 0, 0, 50));
  AlignedTickInterval fine(120, 0, 0);
  clock.advance(49);
  EXPECT_FALSE(fine.isTime());
  clock.advance(1);  // .100
  EXPECT_TRUE(fine.isTime());
  for (int step = 0; step < 5; ++step) {
    clock.advance(99);
    EXPECT_FALSE(fine.isTime());
    clock.advance(1);
    EXPECT_TRUE(fine.isTime());
  }
}

TEST(AlignedTickInterval, AlignmentIsCutBelowHalfAnInterval) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 10, 7, 30));
  AlignedTickInterval late(900000, 600000, 0);  // cut to half an interval less one tick
  // A tick is a nanosecond on Linux, a millisecond on Windows.
  const uint64_t tickNs = 1000000000 / late.getTicksPerSecond();
  // This brings the clock to 10:15:00. The next advance stops one nanosecond before the due point,
  // which is 450000 ms less one tick after that.
  clock.advance(7 * 60000 + 30000);
  clock.advanceNanoseconds(450000ull * 1000000 - tickNs - 1);
  EXPECT_FALSE(late.isTime());
  clock.advanceNanoseconds(1);
  EXPECT_TRUE(late.isTime());
}

TEST(AlignedTickInterval, NegativeAlignmentFiresOncePerPeriod) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 10, 0, 0, 100));
  // Starting at .100, the first due point is .700, which is 600 ms later.
  AlignedTickInterval early(1000, -300, 0);  // due 300 ms before each full second
  EXPECT_FALSE(early.isTime());
  clock.advance(599);
  EXPECT_FALSE(early.isTime());
  clock.advance(1);  // 10:00:00.700
  EXPECT_TRUE(early.isTime());
  clock.advance(1);
  EXPECT_FALSE(early.isTime());
  clock.advance(998);  // 10:00:01.699
  EXPECT_FALSE(early.isTime());
  clock.advance(1);
  EXPECT_TRUE(early.isTime());  // used to wrap and never come back
  clock.advance(1000);
  EXPECT_TRUE(early.isTime());
}

TEST(AlignedTickInterval, OffsetCanBeChangedLater) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 10, 0, 0, 500));
  AlignedTickInterval interval(1000, 0, 0);
  // Starting at .500, the next due point moves from 10:00:01.000 to 10:00:01.200, which is 700 ms
  // away.
  interval.setOffset(200);  // next start 10:00:01.200
  clock.advance(699);
  EXPECT_FALSE(interval.isTime());
  clock.advance(1);
  EXPECT_TRUE(interval.isTime());
}

}  // namespace
}  // namespace ZorvatCorelib
