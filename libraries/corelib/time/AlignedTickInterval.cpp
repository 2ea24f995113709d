/*
 * Schedules periods whose bases lie on wall-clock multiples of the interval; each period falls due
 * at its base plus a capped alignment offset plus a random draw. The constructor and setInterval
 * round the interval down to whole 100 ms, setOffset caps the offset, and each of them then calls
 * alignNextStart, which maps the next grid point of DateTime's clock onto the monotonic tick as
 * base_. isTime moves base_ on by whole intervals, so the grid holds without the wall clock being
 * read again.
 */
#include "corelib/time/AlignedTickInterval.h"

#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

AlignedTickInterval::AlignedTickInterval(uint64_t intervalMs, int64_t alignmentMs,
                                         uint64_t randomOffsetMs)
    : TickInterval(roundInterval(intervalMs), randomOffsetMs), alignment_(0), lastStart_(0) {
  capOffset(alignmentMs);
  alignNextStart();
}

AlignedTickInterval::~AlignedTickInterval() = default;

uint64_t AlignedTickInterval::roundInterval(uint64_t intervalMs) {
  // 1250 becomes 1200, and anything below 100 becomes 0.
  return intervalMs - intervalMs % 100;
}

void AlignedTickInterval::capOffset(int64_t alignmentMs) {
  const uint64_t half = interval_ / 2;
  // Compared in milliseconds first, so that no large alignment overflows in ticks.
  const uint64_t halfMs = (half + TICKS_PER_MS - 1) / TICKS_PER_MS;
  if (alignmentMs >= 0 && static_cast<uint64_t>(alignmentMs) >= halfMs) {
    alignment_ = static_cast<int64_t>(half) - 1;
  } else if (alignmentMs < 0 && 0 - static_cast<uint64_t>(alignmentMs) >= halfMs) {
    alignment_ = 1 - static_cast<int64_t>(half);
  } else {
    alignment_ = alignmentMs * static_cast<int64_t>(TICKS_PER_MS);
  }
}

void AlignedTickInterval::setInterval(uint64_t intervalMs) {
  TickInterval::setInterval(roundInterval(intervalMs));
  alignNextStart();
}

void AlignedTickInterval::setOffset(int64_t alignmentMs) {
  capOffset(alignmentMs);
  alignNextStart();
}

void AlignedTickInterval::alignNextStart() {
  const uint64_t now = getTick();
  const uint64_t wallClock = DateTime::getCurrentTime();
  const uint64_t period = interval_ / TICKS_PER_MS;
  // This is the grid point at or after now: with a 60000 ms period and 125000 ms on the clock it
  // is 180000, so base_ lies 55000 ms' worth of ticks ahead.
  uint64_t gridPoint = wallClock - wallClock % period;
  if (gridPoint != wallClock) gridPoint += period;
  base_ = now + (gridPoint - wallClock) * TICKS_PER_MS;
  setNextRealStart();
}

void AlignedTickInterval::setNextRealStart() {
  nextDue_ = base_ + static_cast<uint64_t>(alignment_) + drawRandom(randomLimit_);
}

bool AlignedTickInterval::isTime() {
  const uint64_t now = getTick();
  if (now < nextDue_) return false;
  lastStart_ = base_;
  // Signed: with a negative alignment the period is due before its base, and then the next
  // base is the grid point after this one, not this one again.
  const int64_t behind = static_cast<int64_t>(now - base_);
  // Division truncates toward zero: with an interval of 1000, base 5000, alignment -200 and now
  // 4850, behind is -150 and base_ becomes 6000; with now 7300, steps is 2 and base_ becomes 8000,
  // skipping the missed periods.
  const int64_t steps = behind / static_cast<int64_t>(interval_);
  base_ += static_cast<uint64_t>(steps + 1) * interval_;
  setNextRealStart();
  return true;
}

}  // namespace ZorvatCorelib
