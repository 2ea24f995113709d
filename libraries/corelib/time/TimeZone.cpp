/*
 * Keeps a zone as a standard GMT offset plus an optional daylight shift with start and end rules,
 * reads and writes its text forms, and finds the GMT–local difference at an instant. Each rule
 * names a month, week, weekday and local hour. getDstStart and getDstEnd turn the rules into GMT
 * instants of a year, and isDST picks the last change before the instant. setCurrent gives the
 * current zone: a default from ZORVAT_TZ or setDefault comes first, otherwise SystemTZ, which
 * calcCurrent rebuilds by stepping localtime through the year and which is kept for an hour. Every
 * constructor calls setTZ, so the first zone built reads the environment.
 */
#include "corelib/time/TimeZone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "corelib/base/EnvTools.h"
#include "corelib/base/GlobMatcher.h"
#include "corelib/base/StringTools.h"
#include "corelib/time/Clock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"
#include "corelib/time/TickTimer.h"

namespace ZorvatCorelib {

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kMaxOffset = 12 * kHourMs;
constexpr int64_t kSystemZoneLifetimeMs = 3600000;

int8_t lowByte(long value) {
  // Keeps the low 8 bits as signed: 300 becomes 44.
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<unsigned long>(value)));
}

uint64_t distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

// value - offset, or 0 when that would lie before the epoch.
uint64_t minusOffset(uint64_t value, int64_t offset) {
  if (offset >= 0) {
    const uint64_t size = static_cast<uint64_t>(offset);
    return value < size ? 0 : value - size;
  }
  // A negative offset adds its magnitude; 0 minus the unsigned cast covers the lowest int64 too.
  return value + (0 - static_cast<uint64_t>(offset));
}

// The GMT year of an instant.
int64_t gmtYear(uint64_t value) {
  const int64_t dayNumber = static_cast<int64_t>(value / kDayMs);
  // Day number 0 lies before the calendar's first year and counts as 1899.
  if (dayNumber == 0) return 1899;
  // The estimate from 400-year cycles of 146097 days is moved until 1 January of the year lies at
  // or before the day number and 1 January of the next year lies after it.
  int64_t year = 1900 + (dayNumber - 1) * 400 / 146097;
  while (year > 1900 && DateTimeDetails::countDays(year, 1, 1) > dayNumber) --year;
  while (DateTimeDetails::countDays(year + 1, 1, 1) <= dayNumber) ++year;
  return year;
}

// Day of the month on which the `week`-th `weekDay` is reached, never counting further than
// there are Sundays in the month; it may lie past the month's end.
int64_t changeDay(int64_t year, int64_t month, int64_t week, int64_t weekDay) {
  const int64_t first = DateTimeDetails::getWeekDay(year, month, 1);
  const int64_t length = DateTimeDetails::getDaysInMonth(year, month);
  // The week is capped at (length + first) / 7. A 31-day month with first 2 gives 4, so week 5
  // with weekDay 6 means day 5 + 21 = 26.
  const int64_t sundays = (length + first) / 7;
  const int64_t k = week < sundays ? week : sundays;
  const int64_t firstMatch = 1 + ((weekDay - first) % 7 + 7) % 7;
  return firstMatch + (k - 1) * 7;
}

// GMT value of the change day's wall-clock hour.
uint64_t changeValue(int64_t year, int64_t month, int64_t week, int64_t weekDay, int64_t hour) {
  // The wall hour is built as if it were GMT, and callers subtract the offset.
  const DateTimeDetails details(year, month, changeDay(year, month, week, weekDay), hour, 0, 0, 0,
                                false);
  return details.getTimeType();
}

int64_t unixSecondsNow() {
  int64_t micros = Clock::current().unixMicroseconds();
  int64_t seconds = micros / 1000000;
  // Rounds down for times before 1970: -1 µs is second -1, not 0.
  if (micros % 1000000 < 0) --seconds;
  return seconds;
}

}  // namespace

// The process-wide zones are constant-initialised, so that they exist before any constructor
// of another translation unit can ask for the current zone.
constinit TimeZone TimeZone::CustomDefaultTZ{TimeZone::NoSetup{}};
constinit TimeZone TimeZone::SystemTZ{TimeZone::NoSetup{}};
// Set by the first setTZ, so the environment is read once unless forced.
bool TimeZone::HaveEnvTZ = false;
// Tick of the last SystemTZ computation; 0 means none yet.
uint64_t TimeZone::last_check = 0;

DSTTimeDef::DSTTimeDef(int8_t m, int8_t w, int8_t wd, int8_t h)
    : month(m), week(w), weekDay(wd), hour(h) {}

// Writes the form fromString reads: month 3, week 5, weekDay 6 and hour 2 give «3M5W6D2H».
std::string DSTTimeDef::toString() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%dM%dW%dD%dH", month, week, weekDay, hour);
  return buffer;
}

void DSTTimeDef::fromString(const std::string& text) {
  std::string number;
  // Characters other than the four letters gather as the number, and each letter stores that
  // number in its field. «3M5W6D2H» sets all four, a field without its letter keeps its value, and
  // strtol reads an empty number as 0.
  for (const char c : text) {
    int8_t* field = nullptr;
    switch (c) {
      case 'M':
        field = &month;
        break;
      case 'W':
        field = &week;
        break;
      case 'D':
        field = &weekDay;
        break;
      case 'H':
        field = &hour;
        break;
      default:
        number += c;
        continue;
    }
    *field = lowByte(std::strtol(number.c_str(), nullptr, 10));
    number.clear();
  }
}

void DSTTimeDef::reset() {
  month = 0;
  week = 0;
  weekDay = 0;
  hour = 0;
}

bool DSTTimeDef::isValid() const {
  // The all-zero rule that reset leaves fails this, and isValid of the zone relies on that for «no
  // rule».
  return month >= 1 && month <= 12 && week >= 1 && week <= 5 && weekDay >= 0 && weekDay <= 6 &&
         hour >= 0 && hour <= 23;
}

// Each constructor runs setTZ(false), so the first zone built in a process reads ZORVAT_TZ or
// calls tzset.
TimeZone::TimeZone() { setTZ(false); }

// The text is read at the current time, which matters only for the plain-number form.
TimeZone::TimeZone(const std::string& text) {
  setTZ(false);
  set(text, DateTime(DateTime::getCurrentTime()));
}

TimeZone::TimeZone(const TimeZone& other)
    : isSet(other.isSet),
      gmtOffset(other.gmtOffset),
      dstShift(other.dstShift),
      dstStart(other.dstStart),
      dstEnd(other.dstEnd) {
  setTZ(false);
}

TimeZone::~TimeZone() = default;

std::string TimeZone::toString(int64_t milliseconds) {
  // Prints the sign and then the magnitude as hours and minutes, dropping seconds: -19800000 gives
  // «-05:30».
  const uint64_t size = milliseconds < 0 ? 0 - static_cast<uint64_t>(milliseconds)
                                         : static_cast<uint64_t>(milliseconds);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%c%02llu:%02llu", milliseconds < 0 ? '-' : '+',
                static_cast<unsigned long long>(size / kHourMs),
                static_cast<unsigned long long>(size % kHourMs / kMinuteMs));
  return buffer;
}

int64_t TimeZone::parsePlain(const std::string& text) {
  std::string hours;
  std::string minutes;
  // Both «+05:30» and «+0530» give 19800000; any other shape gives 0.
  if (GlobMatcher::match(text, "+??:??") || GlobMatcher::match(text, "-??:??")) {
    hours = text.substr(1, 2);
    minutes = text.substr(4, 2);
  } else if (GlobMatcher::match(text, "+????") || GlobMatcher::match(text, "-????")) {
    hours = text.substr(1, 2);
    minutes = text.substr(3, 2);
  } else {
    return 0;
  }
  const int64_t value = static_cast<int64_t>(StringTools::toUInt64(hours)) * kHourMs +
                        static_cast<int64_t>(StringTools::toUInt64(minutes)) * kMinuteMs;
  return text[0] == '-' ? -value : value;
}

void TimeZone::set(const TimeZone& other) {
  isSet = other.isSet;
  gmtOffset = other.gmtOffset;
  dstShift = other.dstShift;
  dstStart = other.dstStart;
  dstEnd = other.dstEnd;
}

void TimeZone::reset() {
  isSet = false;
  gmtOffset = 0;
  dstShift = 0;
  dstStart.reset();
  dstEnd.reset();
}

void TimeZone::set(const std::string& text, const DateTime& at) {
  reset();
  if (GlobMatcher::match(text, "???:?? (???:?? *M*W*D*H-*M*W*D*H)")) {
    setFull(text);
    return;
  }
  if (GlobMatcher::match(text, "+????*") || GlobMatcher::match(text, "-????*")) {
    gmtOffset = parsePlain(text);
  } else {
    setNumber(StringTools::toInt64(text), at);
  }
  isSet = true;
}

void TimeZone::setFull(const std::string& text) {
  std::string rest = text;
  // The parts are split off in order: the offset before a space, text up to «(», the shift before
  // a space, the start rule before «-», and the end rule before «)», as in «+01:00 (+01:00
  // 3M5W6D2H-10M5W6D3H)».
  gmtOffset = parsePlain(StringTools::split(rest, ' '));
  StringTools::split(rest, '(');
  dstShift = parsePlain(StringTools::split(rest, ' '));
  dstStart.fromString(StringTools::split(rest, '-'));
  dstEnd.fromString(StringTools::split(rest, ')'));
  // Bad rules drop daylight time but keep the offset.
  if (!dstStart.isValid() || !dstEnd.isValid()) {
    dstStart.reset();
    dstEnd.reset();
    dstShift = 0;
  }
  isSet = true;
}

void TimeZone::setISO(const std::string& text) {
  gmtOffset = parsePlain(text);
  dstShift = 0;
  dstStart.reset();
  dstEnd.reset();
  isSet = true;
}

void TimeZone::setISO(const std::string& text, const DateTime& at) {
  gmtOffset = parsePlain(text);
  // The text gives the whole difference at `at`. During daylight time the shift comes off, so
  // gmtOffset stays standard time: «+02:00» with a 1 h shift gives 3600000.
  if (isDST(at)) gmtOffset -= dstShift;
  isSet = true;
}

void TimeZone::setNumber(int64_t value, const DateTime& at) {
  const uint64_t size = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Up to 1000000 the number counts minutes, above it milliseconds.
  const int64_t offset = size > 1000000 ? value : value * kMinuteMs;
  setTZ(false);
  // The rules come from the zone of `at`, or from the current zone when that one is unset.
  TimeZone source(at.timeZone);
  if (!source.isSet) source.setCurrent(false);
  dstShift = source.dstShift;
  dstStart = source.dstStart;
  dstEnd = source.dstEnd;
  // 60 gives 3600000, and 3600000 stays 3600000 ms. The copied shift is subtracted in every case,
  // so with a 1 h shift both give a standard offset of 0.
  gmtOffset = static_cast<int64_t>(static_cast<uint64_t>(offset) - static_cast<uint64_t>(dstShift));
  isSet = true;
}

bool TimeZone::isValid() const {
  if (gmtOffset < -kMaxOffset || gmtOffset > kMaxOffset) return false;
  if (dstShift == 0) return true;
  if (!dstStart.isValid() || !dstEnd.isValid()) return false;
  // Starts and ends 2 to 10 months apart pass: March and October (7) do, March and April (1) do
  // not.
  const int months =
      dstStart.month > dstEnd.month ? dstStart.month - dstEnd.month : dstEnd.month - dstStart.month;
  return months >= 2 && months <= 10;
}

std::string TimeZone::getString() const {
  std::string out = toString(gmtOffset);
  if (dstShift != 0 && isValid()) {
    // The output is the full form that set reads back.
    out += " (" + toString(dstShift) + " " + dstStart.toString() + "-" + dstEnd.toString() + ")";
  }
  return out;
}

std::string TimeZone::getIsoString(const DateTime& at, bool compact) const {
  std::string out = toString(getGmtLocalDiff(at));
  // The compact form drops the colon: «+05:30» becomes «+0530».
  if (compact) out.erase(out.find(':'), 1);
  return out;
}

// Only standard offsets are compared; the rules play no part.
int TimeZone::compare(const TimeZone& other) const { return test(gmtOffset, other.gmtOffset); }

int64_t TimeZone::getGmtLocalDiff(const DateTime& at) const {
  // An unset zone answers with the current zone, and an invalid one gives 0.
  if (!isSet) {
    TimeZone current;
    current.setCurrent(false);
    return current.getGmtLocalDiff(at);
  }
  if (!isValid()) return 0;
  return isDST(at) ? gmtOffset + dstShift : gmtOffset;
}

bool TimeZone::isDST(const DateTime& at) const {
  // An all-zero rule, a zero shift or an invalid zone means no daylight time.
  if (dstStart.month == 0 || dstEnd.month == 0 || dstShift == 0 || !isValid()) return false;
  const int64_t year = gmtYear(at.value);
  const uint64_t start = getDstStart(year);
  const uint64_t end = getDstEnd(year);
  if (start == end) return false;
  // The rules name local days, so a change near the new year may lie in the GMT year before
  // or after its own: the last change before the instant, of the year or of either
  // neighbour, decides.
  bool found = false;
  bool dst = false;
  uint64_t latest = 0;
  // The calendar begins in 1900: an earlier year has no changes.
  for (int64_t near = std::max<int64_t>(1900, year - 1); near <= year + 1; ++near) {
    const uint64_t changes[] = {getDstStart(near), getDstEnd(near)};
    for (int i = 0; i < 2; ++i) {
      // Keeps the latest change at or before the instant, across the three years.
      if (changes[i] > at.value || (found && changes[i] <= latest)) continue;
      found = true;
      latest = changes[i];
      dst = i == 0;
    }
  }
  if (found) return dst;
  // With no change found, only a zone whose start comes after its end in the year, with daylight
  // time across the new year, can be in daylight time, and only before the end.
  return start > end && at.value < end;
}

uint64_t TimeZone::getDstStart(int64_t year) const {
  if (dstShift == 0 || !isValid()) return 0;
  // This is the rule's wall hour minus the offset: 02:00 local with an offset of +1 h is 01:00
  // GMT.
  return minusOffset(
      changeValue(year, dstStart.month, dstStart.week, dstStart.weekDay, dstStart.hour), gmtOffset);
}

uint64_t TimeZone::getDstEnd(int64_t year) const {
  // With an end hour of 3 and an offset and a shift of 1 h each, the end is 01:00 GMT.
  if (dstShift == 0 || !isValid()) return 0;
  // The end hour is daylight time.
  return minusOffset(
      minusOffset(changeValue(year, dstEnd.month, dstEnd.week, dstEnd.weekDay, dstEnd.hour),
                  gmtOffset),
      dstShift);
}

uint64_t TimeZone::getDstChangeTime(int64_t year, int64_t month, int64_t week, int64_t weekDay,
                                    int64_t hour) const {
  // Uses standard time alone; no shift is taken off.
  return minusOffset(changeValue(year, month, week, weekDay, hour), gmtOffset);
}

int TimeZone::dstQuickTest(const DateTime& candidate) const {
  // Returns 0 for an invalid zone, 2 when there is no daylight time or the candidate is clear of
  // it, and 1 when it is clearly inside. It returns 3 or 4 in the narrow windows around a change
  // that the branches test: 3 when the start is nearer, 4 when the end is.
  if (!isValid()) return 0;
  if (dstShift == 0 || dstStart.month == 0 || dstEnd.month == 0) return 2;
  const uint64_t t = candidate.value;
  const uint64_t shift = static_cast<uint64_t>(dstShift);
  // The rules of the wall-clock time's own year: the GMT year of the candidate may be the
  // one before or after it, and miss a change near the new year.
  const int64_t year = gmtYear(minusOffset(t, -gmtOffset));
  const uint64_t start = getDstStart(year);
  const uint64_t end = getDstEnd(year);
  if (start == end) return 2;
  // When the start comes before the end, daylight time lies inside the year.
  if (start < end) {
    if (t + shift < start) return 2;
    if (start <= t) return t - shift < end ? 1 : 2;
    if (t - shift >= end) return 2;
    return start - t < distance(t, end) ? 3 : 4;
  }
  // When the start comes after the end, daylight time spans the new year, so it holds after the
  // start or before the end.
  if (t >= start) return 1;
  if (t + shift < end) return 1;
  // From end + shift on the wall-clock time is standard time alone.
  if (t - shift < end || t + shift >= start) {
    return distance(t, start) < distance(t, end) ? 3 : 4;
  }
  return 2;
}

void TimeZone::prepareDTD(DateTimeDetails& details, int64_t year, int64_t month, int64_t hour) {
  // Points the details at the 1st of the month at that hour and normalises them.
  details.year = year;
  details.month = month;
  details.day = 1;
  details.hour = hour;
  details.minute = 0;
  details.second = 0;
  details.millisecond = 0;
  details.normalised = false;
  details.normalize();
}

void TimeZone::setCurrent(bool force) {
  // The default zone is kept apart from the system-zone cache, so that a zone from
  // ZORVAT_TZ or setDefault stays the current zone for the whole process.
  if (CustomDefaultTZ.isSet && !force) {
    set(CustomDefaultTZ);
    return;
  }
  // Constructing a TickTimer also sets the tick statics that getTick needs.
  const TickTimer timer;
  // The zone is recomputed when forced, when never computed, or when older than
  // kSystemZoneLifetimeMs.
  if (force || !SystemTZ.isSet || last_check == 0 ||
      timer.getSpanMS(last_check) > kSystemZoneLifetimeMs) {
    last_check = timer.getTick();
    SystemTZ.set(calcCurrent());
  }
  set(CustomDefaultTZ.isSet ? CustomDefaultTZ : SystemTZ);
}

void TimeZone::calcDst() {
  const time_t now = static_cast<time_t>(unixSecondsNow());
  struct tm today {};
  if (localtime_r(&now, &today) == nullptr) return;
  // Minutes and seconds are cleared, so the walk below falls on whole hours.
  today.tm_min = 0;
  today.tm_sec = 0;
  struct tm begin = today;
  begin.tm_mday = 1;
  begin.tm_mon = 0;
  begin.tm_hour = 0;
  // mktime reads local fields, so the walk runs from local 1 January 00:00 to 31 December 23:00 of
  // this year.
  const time_t first = mktime(&begin);
  struct tm finish = today;
  finish.tm_mday = 31;
  finish.tm_mon = 11;
  finish.tm_hour = 23;
  const time_t last = mktime(&finish);
  if (first == static_cast<time_t>(-1) || last == static_cast<time_t>(-1)) return;

  struct tm previous {};
  if (localtime_r(&first, &previous) == nullptr) return;
  // The walk goes hour by hour; a change shows as a local hour that does not move by exactly one.
  for (time_t cursor = first + 3600; cursor < last; cursor += 3600) {
    struct tm current {};
    if (localtime_r(&cursor, &current) == nullptr) return;
    const int p = previous.tm_hour;
    const int c = current.tm_hour;
    int shift = 0;
    DSTTimeDef* rule = nullptr;
    // When the clock goes back, the hour stays or falls by up to 4: 2 then 2 is a 1 h end. When it
    // goes forward, the hour jumps: 1 then 3 is a 1 h start.
    if (c <= p && p - c <= 4) {
      shift = p - c + 1;
      rule = &dstEnd;
    } else if (c - p > 19) {
      // The clock went back across midnight.
      shift = p - c + 25;
      rule = &dstEnd;
    } else if (c > p + 1 && c - p <= 19) {
      shift = c - p - 1;
      rule = &dstStart;
    }
    if (rule != nullptr) {
      dstShift = static_cast<int64_t>(shift) * kHourMs;
      // Week 4 becomes 5, which changeDay caps at the month's count. For example, a jump from 1 to
      // 3 on Sunday 31 March gives «3M5W6D2H», because Monday maps to 0 and Sunday to 6.
      int week = (previous.tm_mday - 1) / 7 + 1;
      if (week == 4) week = 5;
      *rule =
          DSTTimeDef(static_cast<int8_t>(previous.tm_mon + 1), static_cast<int8_t>(week),
                     static_cast<int8_t>((previous.tm_wday + 6) % 7), static_cast<int8_t>(p + 1));
      // A change in October or later ends the walk. Otherwise the cursor jumps 7776000 s ahead
      // before stepping on.
      if (previous.tm_mon >= 9) break;
      cursor += 7776000;  // the next change is months away
    }
    previous = current;
  }
}

void TimeZone::calcTz() {
  // Now, rounded down to the hour.
  const time_t now = static_cast<time_t>(unixSecondsNow() / 3600 * 3600);
  struct tm reference {};
  if (gmtime_r(&now, &reference) == nullptr) return;
  // A month before daylight time starts (December without a rule) lies in standard time.
  const int startMonth = dstStart.month;
  reference.tm_mon = startMonth >= 2 && startMonth <= 12 ? startMonth - 2 : 11;
  // toTime reads these fields as GMT. toTime of the local fields of that instant, minus this
  // value, is the offset in seconds: a zone one hour ahead gives 3600, stored as 3600000.
  const int64_t gmt = toTime(reference);
  const time_t gmtSeconds = static_cast<time_t>(gmt);
  struct tm wall {};
  if (localtime_r(&gmtSeconds, &wall) == nullptr) return;
  wall.tm_isdst = 0;
  gmtOffset = (toTime(wall) - gmt) * 1000;
}

void TimeZone::setTZ(bool force) {
  // The flag is set before the zone below is built, so that zone's own constructor returns here at
  // once.
  if (!force && HaveEnvTZ) return;
  HaveEnvTZ = true;
  std::string text;
  if (EnvTools::get("ZORVAT_TZ", text) && !text.empty()) {
    const DateTime now(DateTime::getCurrentTime());
    TimeZone zone;
    zone.set(text, now);
    CustomDefaultTZ.set(zone);
  } else {
    // Without ZORVAT_TZ, the C library's zone is loaded for localtime.
    tzset();
  }
}

void TimeZone::setDefault(const TimeZone& zone) { CustomDefaultTZ.set(zone); }

void TimeZone::resetDefault() {
  // The next setCurrent recomputes the system zone. HaveEnvTZ stays set, so ZORVAT_TZ is not read
  // again unless setTZ(true) is called.
  CustomDefaultTZ.isSet = false;
  SystemTZ.isSet = false;
  last_check = 0;
}

TimeZone TimeZone::calcCurrent() {
  TimeZone zone;
  // calcDst runs first because calcTz picks its month from dstStart.
  zone.calcDst();
  zone.calcTz();
  zone.isSet = true;
  return zone;
}

int64_t toTime(const struct tm& fields) {
  const int64_t year = static_cast<int64_t>(fields.tm_year) + 1900;
  if (year < 1970 || year > 2038) return -1;
  auto leapYearsUpTo = [](int64_t y) { return y / 4 - y / 100 + y / 400; };
  // Counts days since 1970: taking getYearDay of 1 January as 1, 2000-01-01 gives 30 × 365 + 7
  // leap days, that is 10957 days.
  const int64_t days = (year - 1970) * 365 + leapYearsUpTo(year - 1) - leapYearsUpTo(1969) +
                       DateTimeDetails::getYearDay(year, fields.tm_mon + 1, 1) - 1 +
                       fields.tm_mday - 1;
  return days * 86400 + (static_cast<int64_t>(fields.tm_hour) * 60 + fields.tm_min) * 60 +
         fields.tm_sec;
}

}  // namespace ZorvatCorelib
