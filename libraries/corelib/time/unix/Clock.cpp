#include "corelib/time/Clock.h"

#include <sys/time.h>

#include <ctime>

namespace ZorvatCorelib {

namespace {

// The C library's clocks.
class SystemClock final : public Clock {
 public:
  int64_t unixMicroseconds() override {
    struct timeval tv {};
    if (gettimeofday(&tv, nullptr) != 0) return static_cast<int64_t>(::time(nullptr)) * 1000000;
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
  }

  uint64_t monotonicNanoseconds() override {
    // The clock is chosen at the first reading and kept, so that ticks never mix origins.
    if (clockId_ == kNone) {
      struct timespec ts {};
      if (clock_gettime(CLOCK_MONOTONIC, &ts) == 0) {
        clockId_ = kMonotonic;
      } else if (clock_gettime(CLOCK_REALTIME, &ts) == 0) {
        clockId_ = kRealTime;
      } else {
        clockId_ = kSeconds;
      }
    }
    struct timespec ts {};
    if (clockId_ != kSeconds &&
        clock_gettime(clockId_ == kMonotonic ? CLOCK_MONOTONIC : CLOCK_REALTIME, &ts) == 0) {
      return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    }
    // Neither clock can be read: whole seconds of the calendar clock, still in nanoseconds
    // so that every conversion of the tick timers stays right.
    return static_cast<uint64_t>(::time(nullptr)) * 1000000000u;
  }

  void sleep(uint64_t milliseconds) override {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
    ts.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    nanosleep(&ts, nullptr);
  }

 private:
  enum ClockId { kNone, kMonotonic, kRealTime, kSeconds };
  ClockId clockId_ = kNone;
};

constinit SystemClock systemClock;

}  // namespace

Clock& Clock::system() { return systemClock; }

}  // namespace ZorvatCorelib
