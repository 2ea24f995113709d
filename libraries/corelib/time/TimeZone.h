#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace ZorvatCorelib {

class DateTime;
class DateTimeDetails;

// One end of a daylight-saving rule: the change happens in `month` on the `week`-th
// `weekDay` (0 = Monday; week 5 with Sunday is the last Sunday) at local wall-clock `hour`.
// All four fields 0 means that there is no rule. Text form: «3M5W6D2H».
struct DSTTimeDef {
  DSTTimeDef() = default;
  DSTTimeDef(int8_t month, int8_t week, int8_t weekDay, int8_t hour);

  std::string toString() const;
  // Reads «<n>M<n>W<n>D<n>H» in any order; a field whose letter is missing keeps its value.
  void fromString(const std::string& text);
  void reset();
  bool isValid() const;

  int8_t month = 0;
  int8_t week = 0;
  int8_t weekDay = 0;
  int8_t hour = 0;
};

// A time zone: a standard offset from GMT plus an optional daylight-saving shift with its
// start and end rules. Offsets are milliseconds, positive east of Greenwich. A zone that is
// not set (`isSet` false) stands for the current local zone wherever an offset is needed.
//
// The process keeps two zones apart: the default zone (`CustomDefaultTZ`, from ZORVAT_TZ or
// setDefault) and the system zone computed from the C library's local-time rules
// (`SystemTZ`, recomputed at most once an hour). The current local zone is the default zone
// when one is set, else the system zone. This state is unlocked: use the time types from one
// thread at a time.
//
// Text forms: «+01:00», «+0100», «+01:00 (+01:00 3M5W6D2H-10M5W6D3H)», or a number of
// minutes (milliseconds when its size exceeds 1000000) in force at an instant.
class TimeZone {
 public:
  // Every constructor runs the environment set-up (setTZ with false) first.
  TimeZone();
  explicit TimeZone(const std::string& text);
  TimeZone(const TimeZone& other);
  TimeZone& operator=(const TimeZone& other) = default;
  virtual ~TimeZone();

  // «+01:00» for 3600000, «-04:30» for -16200000; seconds are dropped.
  static std::string toString(int64_t milliseconds);
  // Offset of «+hh:mm» or «+hhmm» (either sign); 0 for any other text.
  static int64_t parsePlain(const std::string& text);

  void set(const TimeZone& other);
  void reset();
  // Reads any zone text; a number is taken as the offset in force at `at`.
  void set(const std::string& text, const DateTime& at);
  void setFull(const std::string& text);
  void setISO(const std::string& text);
  void setISO(const std::string& text, const DateTime& at);
  void setNumber(int64_t value, const DateTime& at);

  bool isValid() const;
  std::string getString() const;
  std::string getIsoString(const DateTime& at, bool compact) const;
  int compare(const TimeZone& other) const;

  // Local time minus GMT at the instant.
  int64_t getGmtLocalDiff(const DateTime& at) const;
  bool isDST(const DateTime& at) const;
  uint64_t getDstStart(int64_t year) const;
  uint64_t getDstEnd(int64_t year) const;
  uint64_t getDstChangeTime(int64_t year, int64_t month, int64_t week, int64_t weekDay,
                            int64_t hour) const;
  // Classifies an instant made from wall-clock time minus `gmtOffset`: 0 invalid zone,
  // 1 daylight time, 2 standard time, 3 and 4 within one shift of a change (3 counts as
  // standard, 4 as daylight time).
  int dstQuickTest(const DateTime& candidate) const;
  static void prepareDTD(DateTimeDetails& details, int64_t year, int64_t month, int64_t hour);

  // Makes this zone the current local zone: the default zone when one is set, else the
  // system zone, recomputed when `force` is true or the cached one is over an hour old.
  void setCurrent(bool force);
  // Daylight shift and rules of the system's local time, found by scanning this year.
  void calcDst();
  // Standard offset of the system's local time; uses the start rule of calcDst.
  void calcTz();

  // Reads ZORVAT_TZ into the default zone once (again when `force` is true).
  static void setTZ(bool force);
  static void setDefault(const TimeZone& zone);
  // Forgets the default zone and the cached system zone.
  static void resetDefault();
  // The system zone, computed afresh without touching the cache.
  static TimeZone calcCurrent();

  bool isSet = false;
  int64_t gmtOffset = 0;
  int64_t dstShift = 0;
  DSTTimeDef dstStart;
  DSTTimeDef dstEnd;

  static TimeZone CustomDefaultTZ;  // the default zone; not set when there is none
  static TimeZone SystemTZ;         // the cached system zone; not set before the first one
  static bool HaveEnvTZ;            // ZORVAT_TZ has been consulted
  static uint64_t last_check;       // tick of the last system-zone computation, 0 for none

 private:
  struct NoSetup {};
  // For the process-wide zones, which must exist before any environment set-up.
  constexpr explicit TimeZone(NoSetup) {}
};

// Seconds since 1970-01-01 00:00 of the fields read as GMT (a portable timegm); -1 when the
// year is outside 1970 to 2038.
int64_t toTime(const struct tm& fields);

}  // namespace ZorvatCorelib
