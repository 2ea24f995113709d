#pragma once

#include <cstdint>

#include "corelib/time/TickTimer.h"

namespace ZorvatCorelib {

// Answers whether a period has ended, optionally later by a random number of whole seconds
// below the random offset limit. The base is the tick at which the current period ends;
// the period is due at base plus the random part. A caller that asks late gets one true
// answer, not one per missed period.
class TickInterval : public TickTimer {
 public:
  // An interval of 0 means 1000 ms; a random offset of the interval or more is cut to the
  // interval minus one tick.
  TickInterval(uint64_t intervalMs, uint64_t randomOffsetMs);
  ~TickInterval() override;

  virtual void setInterval(uint64_t intervalMs);
  virtual void setRandomOffset(uint64_t randomOffsetMs);
  virtual bool isTime();

  uint64_t getInterval() const;
  uint64_t getRandomOffset() const;
  void recalc();
  // Makes the next isTime answer true.
  void reset();

 protected:
  uint64_t interval_;     // ticks
  uint64_t randomLimit_;  // ticks
  uint64_t base_;         // tick at which the current period ends
  uint64_t nextDue_;      // tick at which isTime turns true
};

}  // namespace ZorvatCorelib
