#pragma once

#include <cstdint>
#include <string>

namespace Zorvat {

// Common base of the library's instant (DateTime) and duration (TimeSpan): one signed count
// of seconds, an instant since 1970-01-01 00:00:00 GMT for a DateTime, a length for a
// TimeSpan. A plain value.
class TimeBase {
 public:
  TimeBase() = default;
  TimeBase(const TimeBase&) = default;
  TimeBase& operator=(const TimeBase&) = default;
  virtual ~TimeBase();

  void setInternalTime(int64_t value) { internalTime_ = value; }
  int64_t getInternalTime() const { return internalTime_; }
  void setNull() { internalTime_ = 0; }
  bool isNull() const { return internalTime_ == 0; }

  // With a position of 0 or more: whether the byte there is a decimal digit (false when the
  // position lies outside the text). With a negative position: whether every byte of the
  // text is a decimal digit (true for the empty text).
  static bool isNum(const std::string& text, int position);

 protected:
  int64_t internalTime_ = 0;
};

}  // namespace Zorvat
