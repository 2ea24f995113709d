#pragma once

#include <cstdint>

namespace Zorvat {

// Where the time classes read the calendar clock and where they sleep. The process uses the
// C library's clock until a test installs another one, so that tests can set "now", advance
// it, and make a reading fail without touching the machine's clock. Installation is
// process-wide and unlocked, like the other time statics; install from one thread only.
class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since 1970-01-01 00:00:00 GMT as the C library's time() gives them; -1 when the
  // clock cannot be read.
  virtual int64_t time() = 0;
  // One sleep of the given length; a signal may end it early, and the rest is not slept.
  virtual void sleep(uint64_t milliseconds) = 0;

  // The clock in use.
  static Clock& current();
  // Makes *clock the clock in use (nullptr: the C library's clock again) and returns the one
  // it replaces (nullptr for the C library's).
  // REQUIRES: *clock stays alive while it is installed.
  static Clock* install(Clock* clock);
};

}  // namespace Zorvat
