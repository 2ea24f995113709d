#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/DateTimeT.h"
#include "common/TimeBase.h"
#include "common/TimeSpan.h"
#include "common/TzDef.h"

namespace Zorvat {

// A point in time: seconds since 1970-01-01 00:00:00 GMT, optionally with a zone of its own.
// Local time is the local time of one zone, found in this order: the instance's own zone
// when set, else the process's default zone (from ZORVAT_TZ, read once when the first
// DateTime is built), else the system zone (the C library's local time, with a description
// in zone form derived from it and cached for an hour). Field conversions clamp to
// 1970-01-01 .. 2038-01-19 03:14:07. A plain value. The clock (Clock.h), the GMT caches and the
// zone state are process-wide and unlocked: use the class from one thread at a time.
class DateTime : public TimeBase {
 public:
  // The largest instant the clock readings and conversions accept (2038-01-19 03:14:07).
  static constexpr int64_t Max = 2147483647;
  static constexpr int64_t Min = 0;

  // The environment has been consulted for the default zone.
  static bool TZSet;
  // The default zone, or null while there is none. Lives until the process ends.
  static TzDef* DefaultTZ;

  // The current time; a failed clock reading is taken as it is (-1 or Max).
  DateTime();
  // That instant; a negative value becomes 0.
  explicit DateTime(int64_t seconds);
  DateTime(const DateTime& other);
  // Midnight GMT of the date; no own zone.
  explicit DateTime(const DateT& date);
  // As setGmt with the time.
  explicit DateTime(const TimeT& time);
  // As set with the record.
  explicit DateTime(const DateTimeT& fields);
  // As set with the text.
  explicit DateTime(const std::string& text);
  ~DateTime() override;

  DateTime& operator=(const DateTime&) = default;

  DateTime& set(const DateTime& other);
  // A negative value becomes 0.
  DateTime& set(int64_t seconds);
  // Reads the clock. A reading of -1 or Max is retried once after 5 ms; when that fails as
  // well, keepLast keeps the last good reading (or the value when there was none), and
  // without keepLast the failed reading is taken.
  DateTime& now(bool keepLast);
  // Calendar fields in a zone to an instant, the conversion behind every field setter:
  // fields are clamped to their ranges and to 1970..2038-01-19 03:14:07; a set zone
  // subtracts its offset, and with dstCheck its DST shift for wall times in DST (a skipped
  // wall time counts as DST, a repeated one as its daylight occurrence). The zone becomes
  // the own zone.
  DateTime& set(int year, int month, int day, int hour, int minute, int second, const TzDef& zone,
                bool dstCheck);
  DateTime& set(int year, int month, int day, int hour, int minute, int second, const TzDef& zone);
  // The fields as GMT, or as local time of the default (else system) zone; no own zone.
  DateTime& set(int year, int month, int day, int hour, int minute, int second, bool gmt);
  DateTime& setGmt(const DateT& date);
  // Local midnight in the default (else system) zone, which becomes the own zone.
  DateTime& setLocal(const DateT& date);
  // Today's GMT date at that GMT time; no own zone.
  DateTime& setGmt(const TimeT& time);
  // Today's local date at that local time in the default (else system) zone, which becomes
  // the own zone.
  DateTime& setLocal(const TimeT& time);
  // The record's fields in its zone with DST check; the zone becomes the own zone.
  DateTime& set(const DateTimeT& fields);
  // Date-time text (DateTimeT::fromString), read in the default (else system) zone when it
  // carries none. Empty text gives 0 and keeps the own zone. Throws TimeException TM_INPUT
  // for text that is not a date-time.
  DateTime& set(const std::string& text);

  // Own zone: the default (else system) zone with this standard offset.
  void setTimeZone(int seconds);
  void setTimeZone(const TzDef& zone);
  // Own zone from zone text, an ISO offset or minutes in force at this instant.
  void setTimeZone(const std::string& text);
  void resetTimeZone() { timeZone_.isSet = false; }
  bool hasTimeZone() const { return timeZone_.isSet; }
  // Moves the instant by the DST shift of getTimeZone(): later when the zone lies west of
  // GMT, earlier otherwise, without asking whether DST is in force.
  void compensateForDSTEndTime();
  // Own zone when set, else the default zone, else the system zone.
  TzDef getTimeZone() const;

  DateTime& operator+=(const TimeSpan& span);
  // Throws TimeException TM_ANCIENT, the value unchanged, when the result would lie before
  // 1970.
  DateTime& operator-=(const TimeSpan& span);

  bool operator<(const DateTime& other) const { return internalTime_ < other.internalTime_; }
  bool operator<=(const DateTime& other) const { return internalTime_ <= other.internalTime_; }
  bool operator>(const DateTime& other) const { return internalTime_ > other.internalTime_; }
  bool operator>=(const DateTime& other) const { return internalTime_ >= other.internalTime_; }
  bool operator==(const DateTime& other) const { return internalTime_ == other.internalTime_; }
  bool operator!=(const DateTime& other) const { return internalTime_ != other.internalTime_; }

  // Calendar arithmetic on the GMT fields: days first, then months, then years; a day the
  // target month lacks becomes its last day. The zone of getTimeZone() becomes the own zone.
  DateTime& add(int years, int months, int days);
  // Rounds down to a multiple of the span in GMT; seven days round to Monday 00:00 GMT.
  // Spans below 2 seconds change nothing.
  DateTime& align(const TimeSpan& span);
  // Rounds down to a multiple of the span in local time of the zone, the result being the
  // boundary in the local time in force at it; seven days round to the Monday.
  DateTime& alignLocal(const TimeSpan& span, const TzDef& zone);
  // The same in the default (else system) zone.
  DateTime& alignLocal(const TimeSpan& span);

  // Length of a month (1-12); February has 29 days in years divisible by 4.
  static int getDays(int month, int year);
  static int getDaysOfMonth(int month, int year) { return getDays(month, year); }
  // 1 Monday .. 7 Sunday of the GMT date.
  static int getDayOfWeek(const DateTime& at);
  // The instant of broken-down fields read as GMT; -1 for a year outside 1970..2038 or a
  // month outside the year.
  static int64_t toTime(const std::tm& fields);
  // GMT broken-down time, cached per GMT day.
  static std::tm getGM(int64_t instant);
  // The C library's local broken-down time.
  static std::tm getLocal(int64_t instant);
  // Returns once the clock has reached its reading at the call plus the given seconds,
  // sleeping between readings.
  static void wait(unsigned int seconds);
  static void wait(const TimeSpan& span);

  // GMT date (with weekday) and time of the instant; from *fields when given.
  DateT getDateGmt(const std::tm* fields = nullptr) const;
  TimeT getTimeGmt(const std::tm* fields = nullptr) const;

  // Environment set-up: on the first call (or with force) reads ZORVAT_TZ into the default
  // zone, or prepares the C library's zone when it is unset or empty.
  static void setTZ(bool force);
  // Adopts a valid zone as default zone; an invalid one is ignored.
  static void setDefaultTZ(const TzDef& zone);
  // The default zone; the system zone when there is none or system is true (then derived
  // afresh).
  static TzDef getCurrentTz(bool system);
  // The system zone, derived afresh when forced or older than an hour.
  static TzDef calcCurrentTz(bool force);
  // A system zone derived for the instant, the cache untouched. It follows the system's
  // conversion; its fields describe the year after the instant's.
  static TzDef calcTz(int64_t instant);
  // Fills dstShift, dstStart and dstEnd by scanning local time hour by hour for changes of
  // the offset.
  static void findDST(TzDef& zone, std::tm from, std::tm to);
  // Fills gmtOffset with the standard offset at the instant.
  static void findTZ(TzDef& zone, int64_t instant);
  static void setTzTm(std::tm& fields, int month, int day, int hour, int minute, int second);
  // January 1 00:00:00 of the following year.
  static void setTzTmBeg(std::tm& fields);
  // December 31 23:00:00 of the same year.
  static void setTzTmEnd(std::tm& fields);
  // Forgets the environment set-up, the default zone and the system zone cache, as at
  // process start. For tests that change TZ or ZORVAT_TZ.
  static void resetZoneState();

  DateTimeT getDateTimeGmt() const;
  DateTimeT getDateTimeLocal() const;
  DateTimeT getDateTimeLocal(const TzDef& zone) const;
  // "2024-01-15T12:34:56Z", compact "20240115T123456Z". withZone changes nothing: GMT text
  // always ends in "Z".
  std::string toStringGmt(bool compact = false, bool withZone = false) const;
  // "2024-01-15T13:34:56", compact "20240115T133456", withZone adding the ISO offset in force
  // ("+01:00", compact "+0100").
  std::string toStringLocal(bool compact = false, bool withZone = false) const;

 private:
  TzDef timeZone_;
};

DateTime operator+(const DateTime& at, const TimeSpan& span);
DateTime operator+(const TimeSpan& span, const DateTime& at);
// Unchecked: the result may lie before 1970.
DateTime operator-(const DateTime& at, const TimeSpan& span);
TimeSpan operator-(const DateTime& a, const DateTime& b);

}  // namespace Zorvat
