#pragma once

#include <cstdint>
#include <string>

#include "common/TimeBase.h"

namespace Zorvat {

// A span taken apart: the parts are non-negative when the library makes them, and negative
// tells the sign of the whole.
struct SpanT {
  int days = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  bool negative = false;
};

// A length of time in whole seconds; may be negative. Its text is the duration form of the
// configuration files, "P" then the non-zero parts with their letters, for example "P1D2H"
// (a day and two hours), "P15M" (fifteen minutes; there are no months), "P-1H". The field
// and text forms work within the 32-bit signed range of seconds. A plain value.
class TimeSpan : public TimeBase {
 public:
  TimeSpan() = default;
  // days * 86400 + hours * 3600 + minutes * 60 + seconds, without range test.
  TimeSpan(int days, int hours, int minutes, int seconds);
  TimeSpan(const TimeSpan&) = default;
  explicit TimeSpan(const SpanT& parts);
  explicit TimeSpan(int64_t seconds);
  ~TimeSpan() override;

  // Sets the span from parts in range: days -24855..24855, hours 0..23, minutes and seconds
  // 0..59; negative days make a negative span reduced by the other parts. Throws
  // TimeException TM_DAYS, TM_HOURS, TM_MINUTES or TM_SECONDS and keeps the value otherwise.
  TimeSpan& set(int days, int hours, int minutes, int seconds);

  TimeSpan& operator=(const TimeSpan&) = default;
  TimeSpan& operator+=(const TimeSpan& other);
  TimeSpan& operator-=(const TimeSpan& other);

  SpanT getTime() const;
  // Whole days, truncated toward 0.
  int getDays() const;
  // Whole hours in total, not reduced modulo 24.
  int getHours() const;
  int64_t getMinutes() const;
  int64_t getSeconds() const { return internalTime_; }

  bool operator<(const TimeSpan& other) const { return internalTime_ < other.internalTime_; }
  bool operator<=(const TimeSpan& other) const { return internalTime_ <= other.internalTime_; }
  bool operator>(const TimeSpan& other) const { return internalTime_ > other.internalTime_; }
  bool operator>=(const TimeSpan& other) const { return internalTime_ >= other.internalTime_; }
  bool operator==(const TimeSpan& other) const { return internalTime_ == other.internalTime_; }
  bool operator!=(const TimeSpan& other) const { return internalTime_ != other.internalTime_; }

  // Reads duration text ("P1D2H", "PT1H30M", "P-2D3H"): empty text gives zero; each of the
  // letters D, H, M, S takes the digits directly before its first occurrence; every other
  // byte is ignored. Throws TimeException TM_INPUT when the text does not begin with 'P'.
  static SpanT toTimeSpan(const std::string& text);
  // Whether text is a duration text in its strict form: 'P', an optional '-', then one or
  // more parts, each of digits and one of the letters D, H, M, S (each letter once, in any
  // order), with one optional 'T' before a part: "P5M", "P1H30M", "P-2M", "P1DT2H". toTimeSpan
  // reads each such text as written; it also reads looser text ("P5X" and "P" as zero, "P5m"
  // as zero), which this refuses.
  static bool isStrictText(const std::string& text);
  static std::string toString(const SpanT& parts);
  std::string toString() const;
  // The seconds a duration text stands for, read as toTimeSpan reads it but each part and
  // the sum in 64 bits: unlike the span made of the parts, which wraps within the 32-bit
  // range, or the parts themselves, which stop at the largest int, this tells "P24856D" or
  // "P2147483648S" from a span that fits. Throws as toTimeSpan does.
  static int64_t exactSeconds(const std::string& text);
  // The largest span the field and text forms hold, 2,147,483,647 seconds.
  static constexpr int64_t kLargestSeconds = 2147483647;
  // Index of the first digit of the run of digits that ends just before position: position
  // itself when no digit stands before it, 0 when the run reaches the start.
  static std::size_t getFirstNum(const std::string& text, std::size_t position);
};

TimeSpan operator+(const TimeSpan& a, const TimeSpan& b);
TimeSpan operator+(const TimeSpan& a, int64_t seconds);
TimeSpan operator+(int64_t seconds, const TimeSpan& b);
TimeSpan operator-(const TimeSpan& a, const TimeSpan& b);
TimeSpan operator-(const TimeSpan& a, int64_t seconds);
TimeSpan operator-(int64_t seconds, const TimeSpan& b);
TimeSpan operator*(const TimeSpan& a, const TimeSpan& b);
// Real-number results are truncated toward 0 and held within the 64-bit range.
TimeSpan operator*(const TimeSpan& a, double factor);
TimeSpan operator*(double factor, const TimeSpan& a);
// Division by a zero span gives a zero span.
TimeSpan operator/(const TimeSpan& a, const TimeSpan& b);
// Division by 0.0 gives a zero span.
TimeSpan operator/(const TimeSpan& a, double divisor);
// The number divided by the span's seconds, truncated; a zero span gives a zero span.
TimeSpan operator/(double number, const TimeSpan& b);

}  // namespace Zorvat
