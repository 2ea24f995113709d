// The Windows clocks of the core library: the system time in UTC and the system's tick count.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <ctime>

#include "corelib/time/Clock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/TickTimer.h"

namespace {

using ZorvatCorelib::Clock;
using ZorvatCorelib::DateTime;
using ZorvatCorelib::TickTimer;

// A wrong origin or unit of the conversion is off by years or by factors, far beyond this.
constexpr int64_t kSlackSeconds = 5;

TEST(ClockWindows, CalendarTimeCountsFrom1970LikeTheCLibrary) {
  const int64_t cSeconds = static_cast<int64_t>(std::time(nullptr));
  const int64_t seconds = Clock::system().unixMicroseconds() / 1000000;
  EXPECT_LE(cSeconds - kSlackSeconds, seconds);
  EXPECT_GE(cSeconds + kSlackSeconds, seconds);
  const int64_t millis = static_cast<int64_t>(DateTime::getCurrentTime() - DateTime::kUnixEpoch);
  EXPECT_LE((cSeconds - kSlackSeconds) * 1000, millis);
  EXPECT_GE((cSeconds + kSlackSeconds) * 1000, millis);
}

TEST(TickTimerWindows, TickIsTheTickCountInMillisecondsPlusTheOffset) {
  const TickTimer timer;
  EXPECT_EQ(1000u, TickTimer::TICKS_PER_SEC);
  EXPECT_EQ(1u, TickTimer::TICKS_PER_MS);
  const uint64_t before = GetTickCount64();
  const uint64_t tick = timer.getTick();
  const uint64_t after = GetTickCount64();
  EXPECT_LE(TickTimer::kTickOffsetMs + before, tick);
  EXPECT_GE(TickTimer::kTickOffsetMs + after, tick);
  EXPECT_EQ(tick, timer.toMilliseconds(tick));
}

}  // namespace
