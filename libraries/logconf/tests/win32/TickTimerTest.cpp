// The Windows tick source of the poller's timers: milliseconds of the system's tick count.

#include <gtest/gtest.h>
#include <windows.h>

#include "logconf/TickTimer.h"

namespace {

using Zorvat::Ticker;
using Zorvat::TickTimer;

TEST(TickTimerWindows, TickIsTheSystemTickCountInMilliseconds) {
  const TickTimer timer;
  EXPECT_EQ(1000u, TickTimer::getTicksPerSecond());
  const ULONGLONG before = GetTickCount64();
  const std::uint64_t tick = timer.getTick();
  const ULONGLONG after = GetTickCount64();
  EXPECT_LE(before, tick);
  EXPECT_LE(tick, after);
  EXPECT_EQ(tick, TickTimer::toMilliseconds(tick));
}

TEST(TickerWindows, KeepsItsTickUntilUpdated) {
  Ticker ticker;
  const std::uint64_t kept = ticker.getTick();
  Sleep(200);
  EXPECT_EQ(kept, ticker.getTick());
  ticker.update();
  // Grown by the pause in milliseconds: a unit of seconds or nanoseconds would be far off.
  EXPECT_GE(ticker.getTick() - kept, 150u);
  EXPECT_LT(ticker.getTick() - kept, 60000u);
}

}  // namespace
