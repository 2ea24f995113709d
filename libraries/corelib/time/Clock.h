#pragma once

#include <cstdint>

namespace ZorvatCorelib {

// Where the core time types read the calendar clock and the monotonic clock, and where they
// sleep. The process uses the C library's clocks until a test installs another one, so that
// tests can set "now" and the tick, advance them and let sleeps pass without waiting.
// Installation is process-wide and unlocked, like the other time statics; install from one
// thread only.
class Clock {
 public:
  virtual ~Clock() = default;

  // Microseconds since 1970-01-01 00:00:00 GMT (gettimeofday, else time() with 0 us; on Windows
  // the system time, to the millisecond).
  virtual int64_t unixMicroseconds() = 0;
  // Nanoseconds of the monotonic clock from an arbitrary origin (the real-time clock when the
  // monotonic one cannot be read; on Windows the milliseconds since the system started).
  virtual uint64_t monotonicNanoseconds() = 0;
  // One sleep of the given length; a signal may end it early, and the rest is not slept.
  virtual void sleep(uint64_t milliseconds) = 0;

  // The clock in use.
  static Clock& current();
  // The operating system's clocks, in use while no other clock is installed.
  static Clock& system();
  // Makes *clock the clock in use (nullptr: the C library's clock again) and returns the one
  // it replaces (nullptr for the C library's).
  // REQUIRES: *clock stays alive while it is installed.
  static Clock* install(Clock* clock);
};

}  // namespace ZorvatCorelib
