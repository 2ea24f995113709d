/*
 * Holds one expiry instant and compares it with a freshly made DateTime at each call, a default
 * DateTime being taken as now. Waiting and sleeping go through the process clock.
 */
#include "common/Timer.h"

#include "common/Clock.h"

namespace Zorvat {

Timer::Timer() = default;

Timer::Timer(const TimeSpan& fromNow) { setTime(fromNow); }

Timer::Timer(const DateTime& expiry) : expiry_(expiry) {}

// expiry_ starts as a default DateTime, now, and moves ahead by the seconds.
Timer::Timer(uint64_t secondsFromNow) { expiry_ += TimeSpan(static_cast<int64_t>(secondsFromNow)); }

Timer::~Timer() = default;

void Timer::setTime(const TimeSpan& fromNow) {
  expiry_ = DateTime();
  expiry_ += fromNow;
}

void Timer::setTime(const DateTime& expiry) { expiry_ = expiry; }

bool Timer::hasExpired() const { return expiry_ < DateTime(); }

TimeSpan Timer::timeLeft() const {
  const DateTime now;
  if (expiry_ > now) return expiry_ - now;
  return TimeSpan(int64_t{-1});
}

void Timer::wait() const {
  const TimeSpan left = timeLeft();
  // Sleeps whole seconds only, converted to milliseconds: 3 seconds left sleeps 3000.
  if (left.getSeconds() > 0) sleep(static_cast<uint64_t>(left.getSeconds()) * 1000);
}

void Timer::sleep(uint64_t milliseconds) { Clock::current().sleep(milliseconds); }

}  // namespace Zorvat
