#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corelib/time/TimeZone.h"

namespace ZorvatCorelib {

class DateTime;
class TimeSpan;

// A date and time as calendar fields (Gregorian, year 1900 on once normalised) with derived
// week, weekday (0 = Monday) and year-day numbers, a mode (GMT, or wall-clock time of
// `timeZone`) and the zone. This is where the core library does its calendar work; the
// instant of the fields is the millisecond count of DateTime (day 1 = 1900-01-01).
//
// Fields read from text are kept as read (30 February stays 30 February) while
// `normalised` stays set; the operations that change a field clear it and normalise.
// Details are values; use each object from one thread at a time.
class DateTimeDetails {
 public:
  // Lets an application alter the current time that setCurrent (and so
  // DateTime::getCurrentTime) reads. Null by default; nothing in the library sets it.
  using ModifySystemTime = DateTimeDetails& (*)(DateTimeDetails& current);
  static ModifySystemTime modifySystemTime;

  DateTimeDetails();
  DateTimeDetails(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                  int64_t second, int64_t millisecond, bool local);
  DateTimeDetails(const DateTimeDetails& other) = default;
  explicit DateTimeDetails(const DateTime& time);
  explicit DateTimeDetails(const std::string& text);
  explicit DateTimeDetails(uint64_t value);
  DateTimeDetails(uint64_t value, const TimeZone& zone);
  virtual ~DateTimeDetails();

  DateTimeDetails& operator=(const DateTimeDetails& other) = default;
  DateTimeDetails& operator=(const DateTime& time);
  DateTimeDetails& operator=(const std::string& text);

  void set(const DateTimeDetails& other);
  // GMT fields of the instant; the zone becomes the instant's zone when that is valid.
  void set(const DateTime& time);
  void set(uint64_t value);
  // The value is taken as wall-clock time of the zone already.
  void set(uint64_t value, const TimeZone& zone);
  void setEnd();
  void set(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
           int64_t millisecond, bool local);
  // Reads «2024-05-01T12:34:56.789Z», «20240501T123456 +0200», «2024-05-01» ...
  void set(const std::string& text);

  // 1900-01-01 00:00:00.000 in GMT mode; the zone is reset too when `withZone` is true.
  void reset(bool withZone);
  bool isReset() const;
  void normalize();

  uint64_t getTimeType() const;
  DateTime getDateTime() const;
  void makeLocal(const TimeZone& zone);
  void makeLocal();
  void makeGmt();
  int compare(const DateTimeDetails& other) const;

  // Calendar arithmetic, applied in steps: days and times, months and years each
  // normalised on their own (31 January plus one month is 2 or 3 March).
  DateTimeDetails& operator+=(const TimeSpan& span);
  DateTimeDetails& operator-=(const TimeSpan& span);

  // The current time in GMT, passed through modifySystemTime when that is set.
  DateTimeDetails& setCurrent();

  int64_t getVal(int64_t delta);
  void ensureNoNegativeValues();
  void ensureValuesWithinLimits();
  static int64_t ensureGEMin(int64_t& value, int64_t step, int64_t minimum);
  static int64_t ensureLEMax(int64_t& value, int64_t maximum);

  static int64_t countLeapYears(int64_t year);
  static int64_t countDays(int64_t year);
  static int64_t countDays(int64_t year, int64_t month, int64_t day);
  static bool isLeapYear(int64_t year);
  static int64_t getDaysInMonth(int64_t year, int64_t month);
  static int64_t getWeek(int64_t year, int64_t month, int64_t day);
  static int64_t getWeekDay(int64_t year, int64_t month, int64_t day);
  static int64_t getYearDay(int64_t year, int64_t month, int64_t day);
  // "%0*lld": zero-padded to the width, never cut.
  static std::string format(int64_t value, int width);

  // Date, time and zone parts of a date-time text; sets `local`.
  std::vector<std::string> splitString(const std::string& text);
  // One number per width digit; fields end at the separator or at their width.
  static std::vector<int64_t> parseDetails(const std::string& text, char separator,
                                           const std::string& widths);
  // «2024-05-01T12:34:56.789Z», compact «20240501T123456.789Z»; with `zone` the offset in
  // force at the instant follows («+02:00» or «+0200»).
  std::string getString(bool milliseconds, bool compact, bool zone) const;

  int64_t year = 1900;
  int64_t month = 1;
  int64_t day = 1;
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;
  int64_t millisecond = 0;
  int64_t week = 1;
  int64_t weekDay = 0;
  int64_t yearDay = 1;
  bool normalised = true;
  bool local = false;
  TimeZone timeZone;

 private:
  void computeDerived();
  void borrowDownwards();
  void setFromValue(uint64_t value);
};

// -1 when a < b, 0 when equal, 1 when a > b.
int test(int64_t a, int64_t b);
// Years, months and the rest between two details, borrowing field by field.
TimeSpan operator-(const DateTimeDetails& a, const DateTimeDetails& b);

}  // namespace ZorvatCorelib
