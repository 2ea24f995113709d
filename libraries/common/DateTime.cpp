#include "common/DateTime.h"

#include <algorithm>
#include <climits>

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "common/Timer.h"

namespace Zorvat {

bool DateTime::TZSet = false;
TzDef* DateTime::DefaultTZ = nullptr;

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;
// Lengths of the sleeps between clock readings: after a failed reading, and while waiting.
constexpr uint64_t kRetryMs = 5;
constexpr uint64_t kWaitStepMs = 100;

// The system zone cache: the zone derived last and the clock reading at its derivation.
TzDef lastTz;
int64_t lastCheck = 0;

int64_t wrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

int clampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

bool failedReading(int64_t reading) { return reading == -1 || reading == DateTime::Max; }

// Month length by the library's calendar: February has 29 days in every fourth year.
int monthLength(int64_t month, int64_t year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return year % 4 == 0 ? 29 : 28;
    default:
      return 31;
  }
}

// Broken-down fields of 1970-01-01 00:00:00 (a Thursday), for instants the C library cannot
// convert.
std::tm epochFields() {
  std::tm fields{};
  fields.tm_year = 70;
  fields.tm_mday = 1;
  fields.tm_wday = 4;
  return fields;
}

// Calendar fields read as GMT, clamped to their ranges and to 1970-01-01 .. 2038-01-19
// 03:14:07 (whose fields are the limits of the cascade below).
int64_t clampedGmtSeconds(int year, int month, int day, int hour, int minute, int second) {
  bool beyondLimit = false;
  if (year < 1970) {
    year = 1970;
  } else if (year > 2038) {
    year = 2038;
    beyondLimit = true;
  }
  month = std::clamp(month, 1, 12);
  day = std::clamp(day, 1, monthLength(month, year));
  hour = std::clamp(hour, 0, 23);
  minute = std::clamp(minute, 0, 59);
  second = std::clamp(second, 0, 59);
  // Past 2038 each field drops to the limit's field while the fields before it did.
  if (beyondLimit && month > 1) {
    month = 1;
    if (day > 19) {
      day = 19;
      if (hour > 3) {
        hour = 3;
        if (minute > 14) {
          minute = 14;
          if (second > 7) second = 7;
        }
      }
    }
  }
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return DateTime::toTime(fields);
}

// One clock reading as `now` takes it: a failed reading is retried once after a short sleep.
// Good readings become the last good value.
int64_t readClock(int64_t& lastGood, bool& failed) {
  Clock& clock = Clock::current();
  int64_t reading = clock.time();
  if (reading >= 0 && reading < DateTime::Max) lastGood = reading;
  failed = false;
  if (failedReading(reading)) {
    Timer::sleep(kRetryMs);
    reading = clock.time();
    if (reading >= 0 && reading < DateTime::Max) lastGood = reading;
    failed = failedReading(reading);
  }
  return reading;
}

int64_t lastGoodReading = 0;

int64_t clockNow() {
  bool failed = false;
  return readClock(lastGoodReading, failed);
}

void waitSeconds(int64_t seconds) {
  seconds = std::max<int64_t>(0, seconds);
  const int64_t target = wrapAdd(clockNow(), seconds);
  // Readings are whole seconds: sleep in short steps rather than spin on the clock. A clock
  // that keeps failing (-1) never reaches the target, so the steps alone also end the wait,
  // one step after the span has been slept.
  constexpr int64_t kStepsPerSecond = 1000 / kWaitStepMs;
  int64_t stepsLeft =
      std::min<int64_t>(seconds, INT64_MAX / kStepsPerSecond - 1) * kStepsPerSecond + 1;
  while (clockNow() < target && stepsLeft-- > 0) Clock::current().sleep(kWaitStepMs);
}

void localFields(int64_t instant, std::tm& out) {
  const auto value = static_cast<std::time_t>(instant);
#ifdef _WIN32
  if (localtime_s(&out, &value) != 0) out = epochFields();
#else
  if (localtime_r(&value, &out) == nullptr) out = epochFields();
#endif
}

// False (and the epoch's fields) when the C library cannot convert the instant.
bool gmtFields(int64_t instant, std::tm& out) {
  const auto value = static_cast<std::time_t>(instant);
#ifdef _WIN32
  const bool converted = gmtime_s(&out, &value) == 0;
#else
  const bool converted = gmtime_r(&value, &out) != nullptr;
#endif
  if (!converted) out = epochFields();
  return converted;
}

void prepareSystemZone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

}  // namespace

// ---- Construction and setting

DateTime::DateTime() {
  setTZ(false);
  now(false);
}

DateTime::DateTime(int64_t seconds) {
  setTZ(false);
  set(seconds);
}

DateTime::DateTime(const DateTime& other) : TimeBase(other), timeZone_(other.timeZone_) {
  setTZ(false);
}

DateTime::DateTime(const DateT& date) {
  setTZ(false);
  setGmt(date);
}

DateTime::DateTime(const TimeT& time) {
  setTZ(false);
  setGmt(time);
}

DateTime::DateTime(const DateTimeT& fields) {
  setTZ(false);
  set(fields);
}

DateTime::DateTime(const std::string& text) {
  setTZ(false);
  set(text);
}

DateTime::~DateTime() = default;

DateTime& DateTime::set(const DateTime& other) {
  internalTime_ = other.internalTime_;
  timeZone_ = other.timeZone_;
  return *this;
}

DateTime& DateTime::set(int64_t seconds) {
  internalTime_ = std::max<int64_t>(0, seconds);
  return *this;
}

DateTime& DateTime::now(bool keepLast) {
  bool failed = false;
  const int64_t reading = readClock(lastGoodReading, failed);
  if (failed && keepLast) {
    if (lastGoodReading > 0) internalTime_ = lastGoodReading;
    return *this;
  }
  internalTime_ = reading;
  return *this;
}

DateTime& DateTime::set(int year, int month, int day, int hour, int minute, int second,
                        const TzDef& zone, bool dstCheck) {
  int64_t instant = clampedGmtSeconds(year, month, day, hour, minute, second);
  if (zone.isSet) instant = zone.wallToInstantAt(instant, dstCheck);
  // Not clamped: local midnight of 1970-01-01 east of GMT lies before 1970.
  internalTime_ = instant;
  timeZone_ = zone;
  return *this;
}

DateTime& DateTime::set(int year, int month, int day, int hour, int minute, int second,
                        const TzDef& zone) {
  return set(year, month, day, hour, minute, second, zone, true);
}

DateTime& DateTime::set(int year, int month, int day, int hour, int minute, int second, bool gmt) {
  set(year, month, day, hour, minute, second, TzDef(), false);
  if (gmt) return *this;
  // Whether DST is in force is asked of the instants the wall time can be, never of the wall
  // time read as GMT: that is hours away from them, and across a change on the wrong side.
  internalTime_ = std::max<int64_t>(0, getCurrentTz(false).wallToInstantAt(internalTime_, true));
  return *this;
}

DateTime& DateTime::setGmt(const DateT& date) {
  return set(date.year, date.month, date.day, 0, 0, 0, TzDef(), false);
}

DateTime& DateTime::setLocal(const DateT& date) {
  return set(date.year, date.month, date.day, 0, 0, 0, getCurrentTz(false), true);
}

DateTime& DateTime::setGmt(const TimeT& time) {
  const DateT today = DateTime().getDateGmt();
  return set(today.year, today.month, today.day, time.hour, time.minute, time.second, TzDef(),
             false);
}

DateTime& DateTime::setLocal(const TimeT& time) {
  const TzDef zone = getCurrentTz(false);
  const DateT today = DateTime().getDateTimeLocal(zone).date;
  return set(today.year, today.month, today.day, time.hour, time.minute, time.second, zone, true);
}

DateTime& DateTime::set(const DateTimeT& fields) {
  return set(fields.date.year, fields.date.month, fields.date.day, fields.time.hour,
             fields.time.minute, fields.time.second, fields.zone, true);
}

DateTime& DateTime::set(const std::string& text) {
  if (text.empty()) {
    internalTime_ = 0;
    return *this;
  }
  DateTimeT fields;
  fields.date = DateT{1970, 1, 1, 0};
  fields.zone = getCurrentTz(false);
  fields.fromString(text);
  return set(fields);
}

// ---- Own zone

void DateTime::setTimeZone(int seconds) {
  TzDef zone = getCurrentTz(false);
  // A standard offset of its own makes the zone one of rules, even one made from the system's.
  zone.followsSystem = false;
  zone.gmtOffset = seconds;
  timeZone_ = zone;
}

void DateTime::setTimeZone(const TzDef& zone) { timeZone_ = zone; }

void DateTime::setTimeZone(const std::string& text) {
  TzDef zone = timeZone_;
  zone.fromString(text, *this);
  timeZone_ = zone;
}

void DateTime::compensateForDSTEndTime() {
  const TzDef zone = getTimeZone();
  if (zone.gmtOffset < 0) {
    internalTime_ += zone.dstShift;
  } else {
    internalTime_ -= zone.dstShift;
  }
}

TzDef DateTime::getTimeZone() const {
  if (timeZone_.isSet) return timeZone_;
  if (DefaultTZ != nullptr) return *DefaultTZ;
  return calcCurrentTz(false);
}

// ---- Arithmetic

DateTime& DateTime::operator+=(const TimeSpan& span) {
  internalTime_ = wrapAdd(internalTime_, span.getSeconds());
  return *this;
}

DateTime& DateTime::operator-=(const TimeSpan& span) {
  const int64_t result = wrapSub(internalTime_, span.getSeconds());
  if (result < 0) throw TimeException(TM_ANCIENT, "", __FILE__, __LINE__);
  internalTime_ = result;
  return *this;
}

DateTime operator+(const DateTime& at, const TimeSpan& span) {
  DateTime result(at);
  result += span;
  return result;
}

DateTime operator+(const TimeSpan& span, const DateTime& at) { return at + span; }

DateTime operator-(const DateTime& at, const TimeSpan& span) {
  DateTime result(at);
  result.setInternalTime(wrapSub(at.getInternalTime(), span.getSeconds()));
  return result;
}

TimeSpan operator-(const DateTime& a, const DateTime& b) {
  return TimeSpan(wrapSub(a.getInternalTime(), b.getInternalTime()));
}

DateTime& DateTime::add(int years, int months, int days) {
  const DateTimeT fields = getDateTimeGmt();
  int64_t year = fields.date.year;
  int64_t month = fields.date.month;
  int64_t day = fields.date.day;
  if (days != 0) {
    day += days;
    // 48 months always hold 1461 days, so whole four-year cycles are taken at once; the
    // month steps below then walk fewer than 49 months.
    if (day < 1) {
      const int64_t cycles = -day / 1461;
      day += cycles * 1461;
      year -= 4 * cycles;
    } else if (day > 1461) {
      const int64_t cycles = (day - 1) / 1461;
      day -= cycles * 1461;
      year += 4 * cycles;
    }
    while (day < 1) {
      if (--month < 1) {
        month = 12;
        --year;
      }
      day += monthLength(month, year);
    }
    while (day > monthLength(month, year)) {
      day -= monthLength(month, year);
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  if (months != 0) {
    month += months;
    year += floorDiv(month - 1, 12);
    month = floorMod(month - 1, 12) + 1;
  }
  year += years;
  day = std::min<int64_t>(day, monthLength(month, year));
  set(clampToInt(year), static_cast<int>(month), static_cast<int>(day), fields.time.hour,
      fields.time.minute, fields.time.second, TzDef(), false);
  timeZone_ = TzDef(fields.zone, true);
  return *this;
}

DateTime& DateTime::align(const TimeSpan& span) {
  const int64_t step = span.getSeconds();
  if (step < 2) return *this;
  if (step == kWeek) {
    const int64_t days = floorDiv(internalTime_, kDay);
    const int64_t weekDay = floorMod(days + 3, 7);  // Monday 0
    internalTime_ = (days - weekDay) * kDay;
    return *this;
  }
  internalTime_ -= internalTime_ % step;
  return *this;
}

DateTime& DateTime::alignLocal(const TimeSpan& span, const TzDef& zone) {
  const int64_t step = span.getSeconds();
  if (step < 2) return *this;
  if (step == kWeek) {
    alignLocal(TimeSpan(kDay), zone);
    const int weekDay = getDateTimeLocal().date.weekDay;
    internalTime_ -= weekDay * kDay;
    // A change between the Monday and that day (zones that change on a weekday) leaves this
    // an hour off the Monday's midnight: align the Monday's noon to its day once more.
    if (weekDay > 0) {
      internalTime_ += kDay / 2;
      alignLocal(TimeSpan(kDay), zone);
    }
    return *this;
  }
  const int64_t offset = zone.getTzSecondsAt(internalTime_);
  const int64_t boundary = internalTime_ + offset - (internalTime_ + offset) % step;
  internalTime_ = boundary - offset;
  // The boundary counts in the local time in force at it, not at the starting instant.
  const int64_t offsetThere = zone.getTzSecondsAt(internalTime_);
  if (offsetThere != offset) internalTime_ = boundary - offsetThere;
  return *this;
}

DateTime& DateTime::alignLocal(const TimeSpan& span) {
  return alignLocal(span, getCurrentTz(false));
}

// ---- Static utilities

int DateTime::getDays(int month, int year) { return monthLength(month, year); }

int DateTime::getDayOfWeek(const DateTime& at) {
  return static_cast<int>(floorMod(floorMod(floorDiv(at.internalTime_, kDay), 7) + 3, 7)) + 1;
}

int64_t DateTime::toTime(const std::tm& fields) {
  const int64_t year = int64_t{fields.tm_year} + 1900;
  if (year < 1970 || year > 2038) return -1;
  if (fields.tm_mon < 0 || fields.tm_mon > 11) return -1;
  // Leap days of 1972 up to the year before.
  int64_t days = (year - 1970) * 365 + (year - 1 - 1968) / 4;
  for (int month = 1; month <= fields.tm_mon; ++month) days += monthLength(month, year);
  days += fields.tm_mday - 1;
  return days * kDay + int64_t{fields.tm_hour} * 3600 + int64_t{fields.tm_min} * 60 + fields.tm_sec;
}

std::tm DateTime::getGM(int64_t instant) {
  // Instants of one GMT day differ only in the time of day: recompute just that.
  static int64_t dayStart = 0;
  static std::tm cached{};
  if (dayStart >= 1 && instant >= dayStart && instant <= dayStart + kDay - 1) {
    const int64_t within = instant - dayStart;
    cached.tm_hour = static_cast<int>(within / 3600);
    cached.tm_min = static_cast<int>(within / 60 % 60);
    cached.tm_sec = static_cast<int>(within % 60);
    return cached;
  }
  dayStart = gmtFields(instant, cached) ? floorDiv(instant, kDay) * kDay : 0;
  return cached;
}

std::tm DateTime::getLocal(int64_t instant) {
  std::tm fields{};
  localFields(instant, fields);
  return fields;
}

void DateTime::wait(unsigned int seconds) { waitSeconds(seconds); }

void DateTime::wait(const TimeSpan& span) { waitSeconds(span.getSeconds()); }

DateT DateTime::getDateGmt(const std::tm* fields) const {
  static bool cached = false;
  static int64_t previousTime = 0;
  static DateT previousDate;
  if (cached && previousTime == internalTime_) return previousDate;
  const std::tm gmt = fields != nullptr ? *fields : getGM(internalTime_);
  previousDate = DateT{gmt.tm_year + 1900, gmt.tm_mon + 1, gmt.tm_mday, (gmt.tm_wday + 6) % 7};
  previousTime = internalTime_;
  cached = true;
  return previousDate;
}

TimeT DateTime::getTimeGmt(const std::tm* fields) const {
  const std::tm gmt = fields != nullptr ? *fields : getGM(internalTime_);
  return TimeT{gmt.tm_hour, gmt.tm_min, gmt.tm_sec};
}

// ---- Default and system zone

void DateTime::setTZ(bool force) {
  if (TZSet && !force) return;
  // Marked first: nothing below may consult the environment again.
  TZSet = true;
  std::string value;
  if (SystemInfo::getEnv("ZORVAT_TZ", value) && !value.empty()) {
    TzDef zone;
    zone.fromDstString(value);
    setDefaultTZ(zone);
  } else {
    prepareSystemZone();
  }
}

void DateTime::setDefaultTZ(const TzDef& zone) {
  if (!zone.isValid()) return;
  if (DefaultTZ == nullptr) DefaultTZ = new TzDef();
  *DefaultTZ = zone;
}

TzDef DateTime::getCurrentTz(bool system) {
  if (DefaultTZ != nullptr && !system) return *DefaultTZ;
  return calcCurrentTz(system);
}

TzDef DateTime::calcCurrentTz(bool force) {
  const int64_t now = Clock::current().time();
  if (!force && lastTz.isSet && now - lastCheck < 3600) return lastTz;
  lastCheck = now;
  const TzDef derived = calcTz(now);
  if (derived.isValid()) lastTz = derived;
  return lastTz;
}

TzDef DateTime::calcTz(int64_t instant) {
  prepareSystemZone();
  std::tm from = getLocal(instant);
  setTzTmBeg(from);
  std::tm to = from;
  setTzTmEnd(to);
  TzDef zone;
  findDST(zone, from, to);
  findTZ(zone, instant);
  zone.isSet = true;
  zone.followsSystem = true;
  return zone;
}

void DateTime::findDST(TzDef& zone, std::tm from, std::tm to) {
  const int64_t first = static_cast<int64_t>(std::mktime(&from));
  const int64_t last = static_cast<int64_t>(std::mktime(&to));
  if (first == -1 || last == -1) return;
  // A change is told by the offset, not by the hour the clock shows: a shift of 30 minutes
  // may leave the hours counting on, and the hours alone give no shift but whole ones.
  auto offsetAt = [](int64_t instant, int64_t fallback) {
    int64_t offset = fallback;
    bool dst = false;
    TzDef::systemOffsetAt(instant, offset, dst);
    return offset;
  };
  std::tm previous = getLocal(first);
  int64_t previousOffset = offsetAt(first, 0);
  int64_t current = first + 3600;
  while (current < last) {
    const std::tm fields = getLocal(current);
    const int64_t offset = offsetAt(current, previousOffset);
    if (offset == previousOffset) {
      previous = fields;
      current += 3600;
      continue;
    }
    // A change lies between previous and fields; its rule is told by the hour before it.
    DstDef rule;
    rule.hour = int64_t{previous.tm_hour} + 1;
    int64_t year = int64_t{previous.tm_year} + 1900;
    int64_t month = previous.tm_mon + 1;
    int64_t day = previous.tm_mday;
    int64_t weekDay = (previous.tm_wday + 6) % 7;
    if (rule.hour == 24) {
      // A change at midnight ending the day is the next day's 00:00: an hour 24 would fall
      // to 23:00 in the conversion and fail the rule check when the zone text is read back.
      rule.hour = 0;
      weekDay = (weekDay + 1) % 7;
      if (++day > monthLength(month, year)) {
        day = 1;
        month = month % 12 + 1;
      }
    }
    rule.month = month;
    rule.week = (day - 1) / 7 + 1;
    if (rule.week == 4) rule.week = 5;
    rule.weekDay = weekDay;
    // Forward is a start, also across midnight (23:30 -> 01:30); back is an end.
    if (offset > previousOffset) {
      zone.dstShift = offset - previousOffset;
      zone.dstStart = rule;
    } else {
      zone.dstShift = previousOffset - offset;
      zone.dstEnd = rule;
    }
    if (previous.tm_mon >= 9) break;  // October to December: the year's changes are seen
    current += 7776000;               // no second change within 90 days
    previous = fields;
    previousOffset = offset;
    current += 3600;
  }
}

void DateTime::findTZ(TzDef& zone, int64_t instant) {
  std::tm gmt = getGM(instant);
  gmt.tm_min = 0;
  gmt.tm_sec = 0;
  // The month before the DST start is taken to be in standard time.
  const int month = zone.dstStart.month <= 1 ? 12 : static_cast<int>(zone.dstStart.month) - 1;
  gmt.tm_mon = month - 1;
  // The 31st of a shorter month would run into the next one, which may already be in DST.
  gmt.tm_mday = std::min(gmt.tm_mday, monthLength(month, int64_t{gmt.tm_year} + 1900));
  const int64_t standard = toTime(gmt);
  const std::tm local = getLocal(standard);
  zone.gmtOffset = toTime(local) - standard;
}

void DateTime::setTzTm(std::tm& fields, int month, int day, int hour, int minute, int second) {
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
}

void DateTime::setTzTmBeg(std::tm& fields) {
  fields.tm_year += 1;
  setTzTm(fields, 1, 1, 0, 0, 0);
}

void DateTime::setTzTmEnd(std::tm& fields) { setTzTm(fields, 12, 31, 23, 0, 0); }

void DateTime::resetZoneState() {
  delete DefaultTZ;
  DefaultTZ = nullptr;
  TZSet = false;
  lastTz = TzDef();
  lastCheck = 0;
}

// ---- Fields and text

DateTimeT DateTime::getDateTimeGmt() const {
  DateTimeT fields;
  const std::tm gmt = getGM(internalTime_);
  fields.date = getDateGmt(&gmt);
  fields.time = getTimeGmt(&gmt);
  const TzDef zone = getTimeZone();
  if (zone.isValid()) fields.zone = TzDef(zone, false);
  return fields;
}

DateTimeT DateTime::getDateTimeLocal() const {
  DateTimeT fields = getDateTimeGmt();
  fields.makeLocal();
  return fields;
}

DateTimeT DateTime::getDateTimeLocal(const TzDef& zone) const {
  DateTimeT fields = getDateTimeGmt();
  if (zone.isValid()) fields.zone = TzDef(zone, false);
  fields.makeLocal();
  return fields;
}

std::string DateTime::toStringGmt(bool compact, bool /*withZone*/) const {
  const std::tm gmt = getGM(internalTime_);
  return getDateGmt(&gmt).toString(compact) + "T" + getTimeGmt(&gmt).toString(compact) + "Z";
}

std::string DateTime::toStringLocal(bool compact, bool withZone) const {
  const DateTimeT fields = getDateTimeLocal();
  std::string text = fields.date.toString(compact) + "T" + fields.time.toString(compact);
  if (withZone) text += fields.zone.toIsoStringAt(internalTime_, compact);
  return text;
}

}  // namespace Zorvat
