#pragma once

#include <cstdint>

#include "corelib/time/TickInterval.h"

namespace ZorvatCorelib {

// A TickInterval whose periods end on a wall-clock grid counted from the DateTime epoch
// (so intervals that divide a day fall on the same times every day), shifted by an
// alignment offset strictly within half an interval either way. Intervals are whole
// multiples of 100 ms.
class AlignedTickInterval : public TickInterval {
 public:
  // An interval below 100 ms means 1000 ms.
  AlignedTickInterval(uint64_t intervalMs, int64_t alignmentMs, uint64_t randomOffsetMs);
  ~AlignedTickInterval() override;

  void setInterval(uint64_t intervalMs) override;
  bool isTime() override;

  void setOffset(int64_t alignmentMs);
  void alignNextStart();
  void setNextRealStart();

 private:
  static uint64_t roundInterval(uint64_t intervalMs);
  void capOffset(int64_t alignmentMs);

  int64_t alignment_;   // ticks
  uint64_t lastStart_;  // base of the period that ended last
};

}  // namespace ZorvatCorelib
