/*
 * Reads ticks in nanoseconds from the first clock that works, the monotonic one before the
 * realtime one, and keeps that choice in one shared atomic for every later read. With neither
 * clock it counts whole seconds of time() instead.
 */
#include "logconf/TickTimer.h"

#include <ctime>

namespace Zorvat {

namespace {

constexpr std::uint64_t kNanosecondTicks = 1000000000;
constexpr int kClockUnset = -2;
constexpr int kNoClock = -1;

std::atomic<int> chosenClock{kClockUnset};

bool readClock(clockid_t clock, std::uint64_t& tick) {
  timespec now{};
  if (::clock_gettime(clock, &now) != 0) return false;
  // A reading of 5 s and 250 ns gives 5000000250 ticks.
  tick = static_cast<std::uint64_t>(now.tv_sec) * kNanosecondTicks +
         static_cast<std::uint64_t>(now.tv_nsec);
  return true;
}

}  // namespace

TickTimer::TickTimer() {
  std::uint64_t unset = 0;
  // Sets the nanosecond rate only while the rate is still 0, so a rate fixed earlier is kept.
  ticksPerSecond_.compare_exchange_strong(unset, kNanosecondTicks);
}

std::uint64_t TickTimer::getTick() const {
  int clock = chosenClock;
  std::uint64_t tick = 0;
  // Only the first read tries the clocks; later reads go straight to the chosen one.
  if (clock == kClockUnset) {
    if (readClock(CLOCK_MONOTONIC, tick)) {
      chosenClock = CLOCK_MONOTONIC;
      return tick;
    }
    if (readClock(CLOCK_REALTIME, tick)) {
      chosenClock = CLOCK_REALTIME;
      return tick;
    }
    chosenClock = kNoClock;
    clock = kNoClock;
  }
  if (clock != kNoClock && readClock(clock, tick)) return tick;
  // Without a tick clock a tick is a second, unless a timer has fixed the rate already.
  std::uint64_t unset = 0;
  ticksPerSecond_.compare_exchange_strong(unset, 1);
  return static_cast<std::uint64_t>(std::time(nullptr));
}

}  // namespace Zorvat
