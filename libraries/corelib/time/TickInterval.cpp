#include "corelib/time/TickInterval.h"

namespace ZorvatCorelib {

TickInterval::TickInterval(uint64_t intervalMs, uint64_t randomOffsetMs) {
  if (intervalMs == 0) intervalMs = 1000;
  interval_ = toTicks(intervalMs);
  randomLimit_ = randomOffsetMs >= intervalMs ? interval_ - 1 : toTicks(randomOffsetMs);
  base_ = getTick() + interval_;
  nextDue_ = base_ + drawRandom(randomLimit_);
}

TickInterval::~TickInterval() = default;

void TickInterval::setInterval(uint64_t intervalMs) {
  interval_ = toTicks(intervalMs == 0 ? 1000 : intervalMs);
}

void TickInterval::setRandomOffset(uint64_t randomOffsetMs) {
  randomLimit_ = randomOffsetMs * TICKS_PER_SEC / 1000;
  nextDue_ = base_ + drawRandom(randomLimit_);
}

bool TickInterval::isTime() {
  const uint64_t now = getTick();
  if (now < nextDue_) return false;
  base_ += interval_;
  // Periods missed by a late caller are skipped: base ends on the first grid point at or
  // after now.
  if (now > base_) base_ += (now - base_ + interval_ - 1) / interval_ * interval_;
  nextDue_ = base_ + drawRandom(randomLimit_);
  return true;
}

uint64_t TickInterval::getInterval() const { return toMilliseconds(interval_); }

uint64_t TickInterval::getRandomOffset() const { return drawRandom(randomLimit_); }

void TickInterval::recalc() {
  base_ = getTick() + interval_;
  nextDue_ = base_ + drawRandom(randomLimit_);
}

void TickInterval::reset() {
  base_ -= interval_;
  // A small number, before every real tick (they carry the tick offset).
  nextDue_ -= base_;
}

}  // namespace ZorvatCorelib
