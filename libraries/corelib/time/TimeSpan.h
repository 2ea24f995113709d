#pragma once

#include <cstdint>
#include <string>

namespace ZorvatCorelib {

class DateTime;
class DateTimeDetails;

// A duration of calendar years, calendar months and milliseconds (days and shorter units
// folded together, a day being 86400000 ms), kept apart because years and months have no
// fixed length; the three may have different signs. Text form is ISO 8601:
// «P1Y2M3DT4H5M6.007S», «PT-0.500S». Comparing and counting use a year of 365.2425 days and
// a month of a twelfth of that.
class TimeSpan {
 public:
  static constexpr int64_t kYearMs = 31556952000;
  static constexpr int64_t kMonthMs = 2629746000;
  static constexpr int64_t kDayMs = 86400000;

  TimeSpan();
  explicit TimeSpan(int64_t milliseconds);
  TimeSpan(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
           int64_t seconds, int64_t milliseconds);
  TimeSpan(const TimeSpan& other) = default;
  explicit TimeSpan(const std::string& text);
  virtual ~TimeSpan();

  TimeSpan& operator=(int64_t milliseconds);
  TimeSpan& operator=(const TimeSpan& other) = default;
  // Unreadable characters are ignored and unreadable numbers read as 0.
  TimeSpan& operator=(const std::string& text);
  operator std::string() const;

  void set(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
           int64_t seconds, int64_t milliseconds);
  void reset();

  TimeSpan& operator+=(const TimeSpan& other);
  TimeSpan& operator-=(const TimeSpan& other);
  TimeSpan& operator*=(int factor);
  // Each field truncated toward zero.
  TimeSpan& operator*=(double factor);
  void invert();

  bool isZero() const;
  bool isNegative() const;
  int compare(const TimeSpan& other) const;

  double countYears() const;
  double countMonths() const;
  double countDays() const;
  double countHours() const;
  double countMinutes() const;
  double countSeconds() const;
  int64_t countMilliseconds(bool withYearsAndMonths) const;

  int64_t years = 0;
  int64_t months = 0;
  int64_t milliseconds = 0;
};

// Decimal text of the value.
std::string toString(int64_t value);

// Calendar arithmetic in one step: every part of the span is applied to the GMT fields and
// the result normalised once (31 January plus «P1M1D» is 32 February, that is 3 March). The
// results are in GMT mode with a zone that is not set.
DateTimeDetails operator+(const DateTimeDetails& details, const TimeSpan& span);
DateTimeDetails operator+(const TimeSpan& span, const DateTimeDetails& details);
DateTimeDetails operator-(const DateTimeDetails& details, const TimeSpan& span);
DateTime operator+(const DateTime& time, const TimeSpan& span);
DateTime operator+(const TimeSpan& span, const DateTime& time);
DateTime operator-(const DateTime& time, const TimeSpan& span);

}  // namespace ZorvatCorelib
