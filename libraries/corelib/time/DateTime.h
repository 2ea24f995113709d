#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "corelib/time/TimeZone.h"

namespace ZorvatCorelib {

class DateTimeDetails;
class TimeSpan;

// Suspends the calling thread once for the given time; a signal may end the sleep early.
void core_sleep(uint64_t milliseconds);

// The core library's point in time: milliseconds since 1899-12-31 00:00:00.000 GMT (Unix
// milliseconds plus 2209075200000; 1900-01-01 is 86400000) and the zone in which it is shown.
// A zone that is not set means the current local zone. Instants before the epoch do not
// exist: operations that would go below 0 give 0. DateTime is a value; zones play no part in
// comparisons. Use each object from one thread at a time.
class DateTime {
 public:
  static constexpr uint64_t kUnixEpoch = 2209075200000;  // 1970-01-01 00:00 GMT
  static constexpr uint64_t kDayMs = 86400000;
  static constexpr uint64_t kWeekMs = 604800000;

  // The current local zone and value 0.
  DateTime();
  explicit DateTime(uint64_t value);
  // The zone is kept only when it is valid; otherwise the zone is not set.
  DateTime(uint64_t value, const TimeZone& zone);
  DateTime(const DateTime& other) = default;
  explicit DateTime(const DateTimeDetails& details);
  explicit DateTime(const std::string& text);
  virtual ~DateTime();
  DateTime& operator=(const DateTime& other) = default;

  static uint64_t getMaxTime();
  static uint64_t getMinTime();
  static uint64_t getCurrentTime();

  void set(uint64_t value);
  void set(uint64_t value, const TimeZone& zone);
  void set(const DateTime& other);
  void set(const DateTimeDetails& details);
  // Text of DateTimeDetails::set; the zone becomes the one the text gives.
  void set(const std::string& text);
  void setTimeZone(const TimeZone& zone);
  void reset();
  void compensateForDSTEndTime();

  uint64_t& time() { return value; }
  uint64_t time() const { return value; }
  uint64_t& operator()() { return value; }
  uint64_t operator()() const { return value; }
  operator uint64_t() const { return value; }
  int compare(const DateTime& other) const;

  DateTimeDetails getGmt() const;
  DateTimeDetails getLocal() const;
  DateTimeDetails getTZ(const TimeZone& zone) const;
  // The fields are normalised; the zone becomes a zone that is not set.
  void setGmt(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
              int64_t second, int64_t millisecond);
  void setTZ(const TimeZone& zone, int64_t year, int64_t month, int64_t day, int64_t hour,
             int64_t minute, int64_t second, int64_t millisecond);
  void setLocal(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                int64_t second, int64_t millisecond);

  // Rounds down to a multiple of the interval (a week: to Monday 00:00); below 2 nothing.
  void alignGmt(uint64_t interval);
  void alignTZ(uint64_t interval, const TimeZone& zone);
  // Moves on to the first start of a month (year) at or after the instant whose number
  // is a multiple of the count (months counted from January, years from 2000).
  // REQUIRES: count >= 1 (0 leaves the instant unchanged).
  void alignGmtMonths(uint8_t count);
  void alignLocalMonths(uint8_t count);
  void alignGmtYears(uint8_t count);
  void alignLocalYears(uint8_t count);

  DateTime& operator+=(const TimeSpan& span);
  DateTime& operator-=(const TimeSpan& span);

  std::string getGmtString(bool milliseconds, bool compact, bool zone) const;
  std::string getLocalString(bool milliseconds, bool compact, bool zone) const;

  // A plain calendar date «yyyy-mm-dd» from year 1000 on.
  static bool isDate(const std::string& text);
  static void assignMapMonth();
  // 1 to 12 for an English, French (ISO 8859-1) or Italian month abbreviation in any case;
  // 0 for anything else.
  static int mapMonth(const std::string& text);

  uint64_t value = 0;
  TimeZone timeZone;

  static std::map<std::string, int> MonthMap;

 private:
  void alignMonths(DateTimeDetails details, uint8_t count, bool years);
};

}  // namespace ZorvatCorelib
