#pragma once

#include <cstdint>

namespace ZorvatCorelib {

// Reads the monotonic clock as a tick count (nanoseconds plus a fixed offset; on Windows
// milliseconds of the system's tick count plus the same offset) and converts between ticks,
// milliseconds and DateTime values. The statics are set by the first
// constructor of the family; the first reading and the first random draw are not guarded
// against two threads doing them at once. Instances are not shared between threads.
class TickTimer {
 public:
  // Added to every reading, in milliseconds (6993 days): ticks start far above zero.
  static constexpr uint64_t kTickOffsetMs = 604195200000;

  static uint64_t TICKS_PER_SEC;
  static uint64_t TICKS_PER_MS;

  TickTimer();
  virtual ~TickTimer();

  virtual uint64_t getTick() const;
  uint64_t getTickFromNow(int64_t milliseconds) const;
  uint64_t toTicks(uint64_t milliseconds) const;
  uint64_t toMilliseconds(uint64_t ticks) const;
  // The DateTime value of a tick; 0 for the tick 0.
  uint64_t toTimeType(uint64_t tick) const;
  // The tick of a DateTime value; 0 for a value before the clock's origin.
  uint64_t fromTimeType(uint64_t value) const;
  // Milliseconds from the tick to now; negative when the tick lies ahead.
  int64_t getSpanMS(uint64_t tick) const;
  // Milliseconds from a to b; negative when a lies after b.
  int64_t getSpanMS(uint64_t a, uint64_t b) const;
  uint64_t getTicksPerSecond() const;
  // Returns at or after the target tick, sleeping 10 ms at a time. The wait is bounded by
  // the real clock too, so a frozen tick (Ticker) cannot keep it waiting for ever.
  void sleep(uint64_t target) const;

 protected:
  // The clock's tick, whatever getTick of a derived class answers.
  static uint64_t readClock();
  // A whole number of seconds in ticks, from 0 below limit / TICKS_PER_SEC; 0 when that
  // count is 0.
  static uint64_t drawRandom(uint64_t limit);
};

}  // namespace ZorvatCorelib
