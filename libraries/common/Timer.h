#pragma once

#include <cstdint>

#include "common/DateTime.h"
#include "common/TimeSpan.h"

namespace Zorvat {

// A deadline: an expiry instant on the clock of DateTime, with questions and a wait, plus
// the library's millisecond sleep. A plain value.
class Timer {
 public:
  // Expires now.
  Timer();
  explicit Timer(const TimeSpan& fromNow);
  explicit Timer(const DateTime& expiry);
  explicit Timer(uint64_t secondsFromNow);
  Timer(const Timer&) = default;
  Timer& operator=(const Timer&) = default;
  virtual ~Timer();

  void setTime(const TimeSpan& fromNow);
  void setTime(const DateTime& expiry);
  DateTime getTime() const { return expiry_; }
  // The expiry lies before now.
  bool hasExpired() const;
  // expiry - now when the expiry lies ahead, else -1 second.
  TimeSpan timeLeft() const;
  // Sleeps the whole remaining time when the expiry lies ahead.
  void wait() const;

  // One sleep on the clock in use; a signal may end it early.
  static void sleep(uint64_t milliseconds);
  // Tick counting exists on Windows only: nothing, and 0, here.
  static void resetTicker() {}
  static uint64_t getTickCount() { return 0; }

 private:
  DateTime expiry_;
};

}  // namespace Zorvat
