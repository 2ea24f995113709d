/*
 * Converts between milliseconds and ticks at the class-wide rate and builds repeating schedules on
 * the tick clock. The conversions split values into whole seconds and remainders, so multiplying
 * by a nanosecond rate stays within 64 bits. TickInterval keeps nextStart_ and dueTick_, which is
 * that start plus a random offset. isTime() fires once the due tick is reached and moves both on,
 * skipping missed intervals. AlignedTickInterval puts its starts on wall-clock multiples of a
 * whole-second interval and adds a signed offset.
 */
#include "logconf/TickTimer.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "common/Clock.h"
#include "common/Timer.h"

namespace Zorvat {

namespace {

constexpr std::uint64_t kSleepStepMs = 10;

std::once_flag randomSeeded;

// Whole intervals of `interval` needed to bring `from` to at least `to`.
std::uint64_t intervalsToReach(std::uint64_t from, std::uint64_t to, std::uint64_t interval) {
  if (from >= to || interval == 0) return 0;
  // Ceiling division: from 100 to 350 with interval 100 gives (250 + 99) / 100 = 3, which reaches
  // 400.
  return (to - from + interval - 1) / interval;
}

}  // namespace

std::atomic<std::uint64_t> TickTimer::ticksPerSecond_{0};

std::uint64_t TickTimer::getTicksPerSecond() { return ticksPerSecond_; }

std::uint64_t TickTimer::toTicks(std::uint64_t ms) {
  const std::uint64_t rate = ticksPerSecond_;
  // At 10^9 ticks per second, 1500 ms gives 1 * 10^9 + 500 * 10^9 / 1000 = 1.5 * 10^9. An unset
  // rate of 0 gives 0.
  return ms / 1000 * rate + ms % 1000 * rate / 1000;
}

std::uint64_t TickTimer::toMilliseconds(std::uint64_t ticks) {
  const std::uint64_t rate = ticksPerSecond_;
  if (rate == 0) return 0;
  return ticks / rate * 1000 + ticks % rate * 1000 / rate;
}

std::uint64_t TickTimer::getTickFromNow(std::int64_t ms) const {
  const std::uint64_t now = getTick();
  if (ms >= 0) return now + toTicks(static_cast<std::uint64_t>(ms));
  // Negating ms + 1 and then adding 1 gives the magnitude even for the lowest int64 value, whose
  // direct negation overflows; ms = -5 gives 4 + 1 = 5.
  return now - toTicks(static_cast<std::uint64_t>(-(ms + 1)) + 1);
}

std::int64_t TickTimer::getSpanMS(std::uint64_t tick) const { return getSpanMS(tick, getTick()); }

std::int64_t TickTimer::getSpanMS(std::uint64_t a, std::uint64_t b) const {
  if (b >= a) return static_cast<std::int64_t>(toMilliseconds(b - a));
  return -static_cast<std::int64_t>(toMilliseconds(a - b));
}

void TickTimer::sleep(std::uint64_t untilTick) const {
  while (getTick() < untilTick) Timer::sleep(kSleepStepMs);
}

Ticker::Ticker() : tick_(TickTimer::getTick()) {}

void Ticker::update() { tick_ = TickTimer::getTick(); }

TickInterval::TickInterval(std::uint64_t intervalMs, std::uint64_t randomMs)
    : interval_(toTicks(intervalMs == 0 ? 1000 : intervalMs)), randomSpan_(toTicks(randomMs)) {
  if (randomSpan_ >= interval_) randomSpan_ = interval_ - 1;
  nextStart_ = getTick() + interval_;
  dueTick_ = nextStart_ + getRandomOffset();
}

void TickInterval::setInterval(std::uint64_t ms) { interval_ = toTicks(ms == 0 ? 1000 : ms); }

std::uint64_t TickInterval::getRandomOffset() const {
  // Drawn in whole milliseconds, so that the offset stays below the span however many ticks
  // an interval has.
  const std::uint64_t spanMs = toMilliseconds(randomSpan_);
  if (spanMs == 0) return 0;
  std::call_once(randomSeeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
  return toTicks(static_cast<std::uint64_t>(std::rand()) % spanMs);
}

bool TickInterval::isTime() {
  const std::uint64_t now = getTick();
  if (now < dueTick_) return false;
  nextStart_ += interval_;
  // Interval 100, nextStart 100, now 450 after a pause: the step gives 200, then three more
  // intervals give 500, so one call fires for all the missed intervals.
  nextStart_ += intervalsToReach(nextStart_, now, interval_) * interval_;
  dueTick_ = nextStart_ + getRandomOffset();
  return true;
}

void TickInterval::reset() {
  nextStart_ -= interval_;
  dueTick_ -= interval_;
}

void TickInterval::recalc() {
  nextStart_ = getTick() + interval_;
  dueTick_ = nextStart_ + getRandomOffset();
}

std::uint64_t TickInterval::getInterval() const { return toMilliseconds(interval_); }

AlignedTickInterval::AlignedTickInterval(std::uint64_t intervalMs, std::int64_t offsetMs,
                                         std::uint64_t randomMs)
    : TickInterval(intervalMs, randomMs) {
  AlignedTickInterval::setInterval(intervalMs);
  // The base constructor cut the span against the unrounded interval; rounding down to whole
  // seconds may shrink the interval, so the cut is repeated.
  if (randomSpan_ >= interval_) randomSpan_ = interval_ - 1;
  const std::int64_t half = static_cast<std::int64_t>(interval_ / 2);
  const std::uint64_t magnitude =
      toTicks(offsetMs < 0 ? static_cast<std::uint64_t>(-(offsetMs + 1)) + 1
                           : static_cast<std::uint64_t>(offsetMs));
  offset_ =
      offsetMs < 0 ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  // Keeps the offset strictly inside half an interval: at 60 s and a nanosecond rate, a 40 s
  // offset becomes 30 * 10^9 - 1 ticks.
  if (offset_ <= -half) offset_ = 1 - half;
  if (offset_ >= half) offset_ = half - 1;
  alignNextStart();
}

void AlignedTickInterval::setInterval(std::uint64_t ms) {
  const std::uint64_t seconds = ms / 1000;
  interval_ = toTicks((seconds == 0 ? 1 : seconds) * 1000);
}

void AlignedTickInterval::alignNextStart() {
  const std::uint64_t seconds = toMilliseconds(interval_) / 1000;
  const std::int64_t wall = Clock::current().time();
  const std::uint64_t since = wall < 0 ? 0 : static_cast<std::uint64_t>(wall) % seconds;
  // Interval 60 s and a wall time 45 s past a multiple of 60 give a start 15 s from now; on an
  // exact multiple the start is a whole interval away.
  nextStart_ = getTick() + toTicks((seconds - since) * 1000);
  setNextRealStart();
}

void AlignedTickInterval::setNextRealStart() {
  // A negative offset cast to unsigned wraps around, so the addition subtracts its magnitude
  // modulo 2^64.
  dueTick_ = nextStart_ + static_cast<std::uint64_t>(offset_) + getRandomOffset();
}

bool AlignedTickInterval::isTime() {
  const std::uint64_t now = getTick();
  if (now < nextStart_) return false;
  previousStart_ = nextStart_;
  nextStart_ += intervalsToReach(nextStart_, now, interval_) * interval_;
  // When now equals the start exactly, nothing was added above, so one more interval keeps the
  // next start strictly ahead of now.
  if (nextStart_ <= now) nextStart_ += interval_;
  setNextRealStart();
  return true;
}

}  // namespace Zorvat
