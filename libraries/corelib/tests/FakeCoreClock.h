#pragma once

#include <cstdint>

#include "corelib/time/Clock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"

namespace ZorvatCorelibTest {

// Replaces the calendar clock and the monotonic clock of the core time types while it
// lives. Both move together; a sleep passes at once by moving them on.
class FakeCoreClock : public ZorvatCorelib::Clock {
 public:
  // `value` is a DateTime value (milliseconds since 1899-12-31 00:00 GMT).
  explicit FakeCoreClock(uint64_t value)
      : micros_((static_cast<int64_t>(value) -
                 static_cast<int64_t>(ZorvatCorelib::DateTime::kUnixEpoch)) *
                1000),
        nanos_(5000000000) {
    previous_ = Clock::install(this);
  }
  ~FakeCoreClock() override { Clock::install(previous_); }
  FakeCoreClock(const FakeCoreClock&) = delete;
  FakeCoreClock& operator=(const FakeCoreClock&) = delete;

  int64_t unixMicroseconds() override { return micros_; }
  uint64_t monotonicNanoseconds() override { return nanos_; }
  void sleep(uint64_t milliseconds) override {
    ++sleeps_;
    advanceNanoseconds(milliseconds * 1000000);
  }

  void advance(uint64_t milliseconds) { advanceNanoseconds(milliseconds * 1000000); }
  void advanceNanoseconds(uint64_t nanoseconds) {
    nanos_ += nanoseconds;
    micros_ += static_cast<int64_t>(nanoseconds / 1000);
  }
  int sleeps() const { return sleeps_; }

 private:
  Clock* previous_ = nullptr;
  int64_t micros_;
  uint64_t nanos_;
  int sleeps_ = 0;
};

// DateTime value of GMT calendar fields.
inline uint64_t gmtValue(int64_t year, int64_t month, int64_t day, int64_t hour = 0,
                         int64_t minute = 0, int64_t second = 0, int64_t millisecond = 0) {
  return ZorvatCorelib::DateTimeDetails(year, month, day, hour, minute, second, millisecond, false)
      .getTimeType();
}

}  // namespace ZorvatCorelibTest
