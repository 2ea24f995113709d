/*
 * Tests TickTimer's conversions between ticks, signed millisecond spans and time values, and
 * Ticker, which keeps one tick reading until update is called. kMs is the number of ticks in a
 * millisecond on each platform, so the same expectations hold on both. FakeCoreClock counts the
 * sleeps requested, which lets the sleep loops be checked without waiting.
 */
#include <gtest/gtest.h>

#include "corelib/tests/FakeCoreClock.h"
#include "corelib/time/TickTimer.h"
#include "corelib/time/Ticker.h"

namespace ZorvatCorelib {
namespace {

using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::gmtValue;

// Ticks of a millisecond: Linux counts nanoseconds, Windows milliseconds.
#ifdef _WIN32
constexpr uint64_t kMs = 1;
#else
constexpr uint64_t kMs = 1000000;
#endif

TEST(TickTimer, SpansAreSignedMillisecondsRoundedTowardZero) {
  const TickTimer timer;
  const uint64_t a = 7000000000000000000u;
  // Two milliseconds less one tick truncates to 1, and swapping the arguments gives -1.
  EXPECT_EQ(1, timer.getSpanMS(a, a + 2 * kMs - 1));
  EXPECT_EQ(-1, timer.getSpanMS(a + 2 * kMs - 1, a));
  EXPECT_EQ(0, timer.getSpanMS(a, a + kMs - 1));
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  // With one argument the span runs from the given tick to now, so a tick 2500 ms ahead gives
  // -2500.
  EXPECT_EQ(-2500, timer.getSpanMS(timer.getTickFromNow(2500)));
  EXPECT_EQ(2500, timer.getSpanMS(timer.getTickFromNow(-2500)));
  EXPECT_EQ(1000 * kMs, timer.getTicksPerSecond());
  EXPECT_EQ(1500 * kMs, timer.toTicks(1500));
  // One tick short of 1501 ms truncates to 1500.
  EXPECT_EQ(1500u, timer.toMilliseconds(1500 * kMs + kMs - 1));
}

TEST(TickTimer, TicksCarryTheOffsetAndConvertToTimeValues) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 10));
  const TickTimer timer;
  const uint64_t now = timer.getTick();
  EXPECT_EQ((TickTimer::kTickOffsetMs + 5000) * kMs, now);
  // Tick 0 and time value 0 map to each other in both directions.
  EXPECT_EQ(0u, timer.toTimeType(0));
  EXPECT_EQ(gmtValue(2024, 5, 1, 10), timer.toTimeType(now));
  EXPECT_EQ(gmtValue(2024, 5, 1, 10, 0, 2), timer.toTimeType(now + 2000 * kMs));
  EXPECT_EQ(now + 2000 * kMs, timer.fromTimeType(gmtValue(2024, 5, 1, 10, 0, 2)));
  EXPECT_EQ(0u, timer.fromTimeType(0));
}

TEST(Ticker, KeepsOneReadingUntilUpdated) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  Ticker ticker;
  const uint64_t kept = ticker.getTick();
  clock.advance(5000);
  EXPECT_EQ(kept, ticker.getTick());
  // Ticker measures from its kept reading, so the span stays 0 even after the clock has moved 5 s.
  EXPECT_EQ(0, ticker.getSpanMS(kept));
  EXPECT_EQ(kept + 5000 * kMs, ticker.update());
  EXPECT_EQ(kept + 5000 * kMs, ticker.getTick());
}

TEST(Ticker, SleepOnAFrozenTickEndsWithTheRealClock) {
  FakeCoreClock clock(gmtValue(2024, 5, 1));
  const Ticker ticker;
  // A wait of 1000 ms costs 100 sleeps, or 10 ms each.
  ticker.sleep(ticker.getTick() + 1000 * kMs);  // used to wait for ever
  EXPECT_EQ(100, clock.sleeps());
  const TickTimer timer;
  const int before = clock.sleeps();
  // A wait of 25 ms costs three sleeps, consistent with steps of at most 10 ms.
  timer.sleep(timer.getTick() + 25 * kMs);
  EXPECT_EQ(3, clock.sleeps() - before);
  timer.sleep(timer.getTick() + 5 * kMs);  // under 10 ms: one sleep
  EXPECT_EQ(4, clock.sleeps() - before);
  timer.sleep(timer.getTick());  // reached: no sleep
  EXPECT_EQ(4, clock.sleeps() - before);
}

}  // namespace
}  // namespace ZorvatCorelib
