/*
 * Converts between the millisecond instants of DateTime and calendar fields, and does the
 * library's calendar arithmetic on those fields. Field setters, text parsing and span arithmetic
 * write raw fields, clear `normalised` and call normalize, which borrows negatives downwards,
 * carries overflow upwards and recomputes week, weekday and year day. getTimeType turns fields
 * back into an instant, taking off the zone offset and any DST shift for wall-clock details;
 * setFromValue goes the other way and always yields GMT fields. Both rely on countDays, where
 * 1900-01-01 is day 1 and years before 1900 collapse to the reset state.
 */
#include "corelib/time/DateTimeDetails.h"

#include <cstdio>
#include <ctime>

#include "corelib/base/StringTools.h"
#include "corelib/time/Clock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/TimeSpan.h"

namespace ZorvatCorelib {

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kMinuteMs = 60000;
// Any 400 consecutive Gregorian years (4800 months) have this many days; normalisation
// skips whole cycles so that huge day counts cost no time.
constexpr int64_t kCycleDays = 146097;
constexpr int64_t kCycleYears = 400;

// A remainder in 0..6 even for negative input: -1 gives 6, where plain % would give -1.
int64_t mod7(int64_t value) { return (value % 7 + 7) % 7; }

// Days of the months before `month` in its year. Months beyond December count 31 days each,
// as getDaysInMonth gives them, so that fields read from text as they stand never index out
// of the table.
int64_t daysBeforeMonth(int64_t year, int64_t month) {
  // Entry i is the days of a common year before month i+1; index 12 is the whole year.
  static const int64_t kCumulative[13] = {0,   31,  59,  90,  120, 151, 181,
                                          212, 243, 273, 304, 334, 365};
  if (month <= 1) return 0;
  const int64_t inYear = month > 13 ? 12 : month - 1;
  int64_t days = kCumulative[inYear];
  // The leap day only counts once February lies behind, that is from month 3 on.
  if (inYear >= 2 && DateTimeDetails::isLeapYear(year)) ++days;
  if (month > 13) days += (month - 13) * 31;
  return days;
}

// Takes a signed zone offset off an instant: positive offsets subtract and stop at 0, negative
// ones add their size. Negating in unsigned arithmetic keeps INT64_MIN from overflowing; -3600000
// adds 3600000.
uint64_t minusOffset(uint64_t value, int64_t offset) {
  if (offset >= 0) {
    const uint64_t size = static_cast<uint64_t>(offset);
    return value < size ? 0 : value - size;
  }
  return value + (0 - static_cast<uint64_t>(offset));
}

}  // namespace

DateTimeDetails::ModifySystemTime DateTimeDetails::modifySystemTime = nullptr;

int test(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

DateTimeDetails::DateTimeDetails() = default;

DateTimeDetails::DateTimeDetails(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s,
                                 int64_t ms, bool isLocal) {
  set(y, mo, d, h, mi, s, ms, isLocal);
}

DateTimeDetails::DateTimeDetails(const DateTime& time) { set(time); }

DateTimeDetails::DateTimeDetails(const std::string& text) { set(text); }

DateTimeDetails::DateTimeDetails(uint64_t value) { set(value); }

DateTimeDetails::DateTimeDetails(uint64_t value, const TimeZone& zone) { set(value, zone); }

DateTimeDetails::~DateTimeDetails() = default;

DateTimeDetails& DateTimeDetails::operator=(const DateTime& time) {
  set(time);
  return *this;
}

DateTimeDetails& DateTimeDetails::operator=(const std::string& text) {
  set(text);
  return *this;
}

void DateTimeDetails::set(const DateTimeDetails& other) { *this = other; }

// reset(true) clears the zone first, so an invalid zone on the instant leaves these details with
// no zone at all.
void DateTimeDetails::set(const DateTime& time) {
  reset(true);
  if (time.timeZone.isValid()) timeZone = time.timeZone;
  setFromValue(time.value);
}

void DateTimeDetails::set(uint64_t value) { set(DateTime(value)); }

// The fields come out as GMT fields of the value and are only then marked local, so the number is
// read as wall-clock time, not converted.
void DateTimeDetails::set(uint64_t value, const TimeZone& zone) {
  set(DateTime(value, zone));
  local = true;
}

void DateTimeDetails::setEnd() { set(DateTime::getMaxTime()); }

// `local` is stored after normalize because normalize may call reset(false), which sets GMT mode;
// the requested mode survives even when a year below 1900 resets the fields.
void DateTimeDetails::set(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s,
                          int64_t ms, bool isLocal) {
  year = y;
  month = mo;
  day = d;
  hour = h;
  minute = mi;
  second = s;
  millisecond = ms;
  normalised = false;
  normalize();
  local = isLocal;
}

void DateTimeDetails::setFromValue(uint64_t value) {
  const TimeZone zone = timeZone;
  reset(false);
  timeZone = zone;
  if (value == 0) return;
  // Whole days give the date, the remainder the time: 86400000 is day 1, 1900-01-01 00:00.
  const int64_t dayNumber = static_cast<int64_t>(value / kDayMs);
  int64_t rest = static_cast<int64_t>(value % kDayMs);
  hour = rest / kHourMs;
  rest %= kHourMs;
  minute = rest / kMinuteMs;
  rest %= kMinuteMs;
  second = rest / 1000;
  millisecond = rest % 1000;
  // Day 0 is the partial day before the epoch, 1899-12-31.
  if (dayNumber == 0) {
    year = 1899;
    month = 12;
    day = 31;
  } else {
    // The estimate is at most one year off; the day count settles it.
    int64_t y = 1900 + (dayNumber - 1) * kCycleYears / kCycleDays;
    while (y > 1900 && countDays(y, 1, 1) > dayNumber) --y;
    while (countDays(y + 1, 1, 1) <= dayNumber) ++y;
    // Day 366 traced: the estimate is 1900, countDays(1901, 1, 1) is 366, so the year becomes
    // 1901, the month stays 1 and the day is 366 - 366 + 1 = 1.
    int64_t m = 1;
    while (m < 12 && countDays(y, m + 1, 1) <= dayNumber) ++m;
    year = y;
    month = m;
    day = dayNumber - countDays(y, m, 1) + 1;
  }
  local = false;
  normalised = true;
  computeDerived();
}

void DateTimeDetails::reset(bool withZone) {
  year = 1900;
  month = 1;
  day = 1;
  hour = 0;
  minute = 0;
  second = 0;
  millisecond = 0;
  week = 1;
  weekDay = 0;
  yearDay = 1;
  normalised = true;
  local = false;
  if (withZone) timeZone.reset();
}

// The zone is not compared, so a reset object with a zone still counts as reset.
bool DateTimeDetails::isReset() const {
  return year == 1900 && month == 1 && day == 1 && hour == 0 && minute == 0 && second == 0 &&
         millisecond == 0 && week == 1 && weekDay == 0 && yearDay == 1 && normalised && !local;
}

void DateTimeDetails::computeDerived() {
  week = getWeek(year, month, day);
  weekDay = getWeekDay(year, month, day);
  yearDay = getYearDay(year, month, day);
}

// Negative fields are borrowed first, months above 12 are then folded into years, and only then
// can days be carried through real month lengths. Month 14 of 2023 becomes February 2024; day 0 of
// March 2024 becomes 29 February.
void DateTimeDetails::normalize() {
  if (normalised) return;
  borrowDownwards();
  if (month > 12) {
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
  }
  // Dates before 1900 cannot be represented and collapse to 1900-01-01 in GMT mode; the zone is
  // kept.
  if (year < 1900) {
    reset(false);
    return;
  }
  while (day < 1) {
    // Whole 400-year cycles are taken at once, so a huge negative day count does not loop month by
    // month.
    if (day < -kCycleDays) {
      const int64_t cycles = -day / kCycleDays;
      year -= cycles * kCycleYears;
      day += cycles * kCycleDays;
    } else {
      if (--month < 1) {
        month = 12;
        --year;
      }
      day += getDaysInMonth(year, month);
    }
    if (year < 1900) {
      reset(false);
      return;
    }
  }
  ensureValuesWithinLimits();
  normalised = true;
  computeDerived();
}

// Each lower field is lifted to at least 0 and the borrowed steps are taken from the next field:
// millisecond -1500 becomes 500 and second loses 2. Month 0 becomes December of the previous year,
// month -12 December two years back.
void DateTimeDetails::borrowDownwards() {
  second -= ensureGEMin(millisecond, 1000, 0);
  minute -= ensureGEMin(second, 60, 0);
  hour -= ensureGEMin(minute, 60, 0);
  day -= ensureGEMin(hour, 24, 0);
  if (month < 1) {
    const int64_t years = (12 - month) / 12;
    month += 12 * years;
    year -= years;
  }
}

// Like the day loop of normalize, but instead of resetting it stops with month set to 0 once the
// borrow would reach before January 1900, so callers can see the underflow.
void DateTimeDetails::ensureNoNegativeValues() {
  borrowDownwards();
  if (year < 1900) return;
  while (day < 1) {
    if (day < -kCycleDays) {
      const int64_t cycles = -day / kCycleDays;
      year -= cycles * kCycleYears;
      day += cycles * kCycleDays;
    }
    if (year < 1900 || (month <= 1 && year <= 1900)) {
      month = 0;
      return;
    }
    if (--month < 1) {
      month = 12;
      --year;
    }
    day += getDaysInMonth(year, month);
  }
}

// Carries upwards, for example minute 130 becomes hour + 2 and minute 10, then walks days through
// real month lengths, jumping whole 400-year cycles first. Using (day - 1) for the cycle count
// keeps day at 1 or more.
void DateTimeDetails::ensureValuesWithinLimits() {
  second += ensureLEMax(millisecond, 1000);
  minute += ensureLEMax(second, 60);
  hour += ensureLEMax(minute, 60);
  day += ensureLEMax(hour, 24);
  while (day > getDaysInMonth(year, month)) {
    if (day > kCycleDays) {
      const int64_t cycles = (day - 1) / kCycleDays;
      year += cycles * kCycleYears;
      day -= cycles * kCycleDays;
      continue;
    }
    day -= getDaysInMonth(year, month);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

// Returns how many steps were added to bring value into 0..step-1: for -1500 with step 1000, n is
// -((-2499) / 1000) = 2 and value becomes 500. The result assumes a minimum of 0.
int64_t DateTimeDetails::ensureGEMin(int64_t& value, int64_t step, int64_t minimum) {
  if (value >= minimum) return 0;
  const int64_t n = -((value - step + 1) / step);
  value += n * step;
  return n;
}

// Splits off the whole multiples of maximum: 130 with 60 returns 2 and leaves 10.
int64_t DateTimeDetails::ensureLEMax(int64_t& value, int64_t maximum) {
  if (value < maximum) return 0;
  const int64_t carry = value / maximum;
  value %= maximum;
  return carry;
}

// Marks the fields as needing normalisation only when a real change is added, so adding a zero
// span does not force normalize to run.
int64_t DateTimeDetails::getVal(int64_t delta) {
  if (delta != 0) normalised = false;
  return delta;
}

// Unnormalised fields are counted on a normalised copy, leaving this object as read.
uint64_t DateTimeDetails::getTimeType() const {
  if (!normalised) {
    DateTimeDetails copy(*this);
    copy.normalize();
    return copy.getTimeType();
  }
  // Unsigned arithmetic: fields read from text are counted as they stand, whatever they are.
  const uint64_t gmt = static_cast<uint64_t>(countDays(year, month, day)) * kDayMs +
                       static_cast<uint64_t>(hour) * kHourMs +
                       static_cast<uint64_t>(minute) * kMinuteMs +
                       static_cast<uint64_t>(second) * 1000 + static_cast<uint64_t>(millisecond);
  // Wall-clock fields are moved back to GMT: first the standard offset, then the DST shift when
  // the zone's quick test on the result gives kind 1 or 4. A zone that is not set means the
  // current local zone.
  if (!local) return gmt;
  TimeZone zone(timeZone);
  if (!zone.isSet) zone.setCurrent(false);
  uint64_t t = minusOffset(gmt, zone.gmtOffset);
  const int kind = zone.dstQuickTest(DateTime(t, zone));
  if (kind == 1 || kind == 4) t = minusOffset(t, zone.dstShift);
  return t;
}

DateTime DateTimeDetails::getDateTime() const {
  DateTime result(getTimeType());
  if (timeZone.isValid()) result.setTimeZone(timeZone);
  return result;
}

// The fields become the wall-clock fields of `zone` at the same instant. Details already local are
// left as they are, even when `zone` differs from their own.
void DateTimeDetails::makeLocal(const TimeZone& zone) {
  if (local) return;
  const DateTimeDetails wall = DateTime(getTimeType(), zone).getTZ(zone);
  year = wall.year;
  month = wall.month;
  day = wall.day;
  hour = wall.hour;
  minute = wall.minute;
  second = wall.second;
  millisecond = wall.millisecond;
  week = wall.week;
  weekDay = wall.weekDay;
  yearDay = wall.yearDay;
  normalised = true;
  if (zone.isValid()) timeZone = zone;
  local = true;
}

void DateTimeDetails::makeLocal() {
  TimeZone zone(timeZone);
  if (!zone.isSet) zone.setCurrent(false);
  makeLocal(zone);
}

// Recomputing from the instant gives GMT fields; setFromValue keeps the zone and sets GMT mode.
void DateTimeDetails::makeGmt() {
  if (!local) return;
  setFromValue(getTimeType());
}

// When the modes differ, the local side is converted to GMT first. In the same mode fields are
// compared in order from year down, so two local details in different zones compare by their
// wall-clock fields.
int DateTimeDetails::compare(const DateTimeDetails& other) const {
  if (local != other.local) {
    if (local) {
      DateTimeDetails gmt(*this);
      gmt.makeGmt();
      return gmt.compare(other);
    }
    DateTimeDetails gmt(other);
    gmt.makeGmt();
    return compare(gmt);
  }
  const int64_t mine[] = {year, month, day, hour, minute, second, millisecond};
  const int64_t theirs[] = {other.year,   other.month,  other.day,        other.hour,
                            other.minute, other.second, other.millisecond};
  for (size_t i = 0; i < 7; ++i) {
    const int result = test(mine[i], theirs[i]);
    if (result != 0) return result;
  }
  return 0;
}

// The millisecond part is split into days and smaller units; C++ division truncates, so a negative
// part gives negative pieces. Forward spans add time first, then months, then years; backward
// spans go in the opposite order, each step normalised, which is why month ends can shift the
// result.
DateTimeDetails& DateTimeDetails::operator+=(const TimeSpan& span) {
  const int64_t ms = span.milliseconds;
  const int64_t days = getVal(ms / kDayMs);
  const int64_t hours = getVal(ms % kDayMs / kHourMs);
  const int64_t minutes = getVal(ms % kHourMs / kMinuteMs);
  const int64_t seconds = getVal(ms % kMinuteMs / 1000);
  const int64_t millis = getVal(ms % 1000);
  auto addTimes = [&]() {
    day += days;
    hour += hours;
    minute += minutes;
    second += seconds;
    millisecond += millis;
    normalize();
  };
  if (!span.isNegative()) {
    addTimes();
    month += getVal(span.months);
    normalize();
    year += getVal(span.years);
    normalize();
  } else {
    year += getVal(span.years);
    month += getVal(span.months);
    normalize();
    // The first step normalised; the time parts must count again.
    if (days != 0 || hours != 0 || minutes != 0 || seconds != 0 || millis != 0) {
      normalised = false;
    }
    addTimes();
  }
  return *this;
}

// Mirror of operator+= with every part subtracted; the order is chosen by the sign of the span
// just as there.
DateTimeDetails& DateTimeDetails::operator-=(const TimeSpan& span) {
  const int64_t ms = span.milliseconds;
  const int64_t days = ms / kDayMs;
  const int64_t hours = ms % kDayMs / kHourMs;
  const int64_t minutes = ms % kHourMs / kMinuteMs;
  const int64_t seconds = ms % kMinuteMs / 1000;
  const int64_t millis = ms % 1000;
  auto subtractTimes = [&]() {
    day -= days;
    hour -= hours;
    minute -= minutes;
    second -= seconds;
    millisecond -= millis;
    normalised = false;
    normalize();
  };
  if (span.isNegative()) {
    subtractTimes();
    month -= span.months;
    normalised = false;
    normalize();
    year -= span.years;
    normalised = false;
    normalize();
  } else {
    year -= span.years;
    month -= span.months;
    normalised = false;
    normalize();
    subtractTimes();
  }
  return *this;
}

// Floor division of the microseconds: -1500000 gives seconds -2 and fraction 500000, so pre-1970
// clocks still yield a fraction in 0..999999.
DateTimeDetails& DateTimeDetails::setCurrent() {
  const int64_t micros = Clock::current().unixMicroseconds();
  int64_t seconds = micros / 1000000;
  int64_t fraction = micros % 1000000;
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  const time_t now = static_cast<time_t>(seconds);
  struct tm fields {};
  // If gmtime_r fails, the fields stay as they were. The mode and zone are never touched here.
  if (gmtime_r(&now, &fields) != nullptr) {
    year = fields.tm_year + 1900;
    month = fields.tm_mon + 1;
    day = fields.tm_mday;
    hour = fields.tm_hour;
    minute = fields.tm_min;
    second = fields.tm_sec;
    millisecond = fraction / 1000;
    normalised = true;
    computeDerived();
  }
  if (modifySystemTime != nullptr) return modifySystemTime(*this);
  return *this;
}

// Leap years from 1900 to y - 1; 460 is the count for y = 1900, so y = 2000 gives 484 - 460 = 24
// (1904 to 1996).
int64_t DateTimeDetails::countLeapYears(int64_t y) {
  return (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 - 460;
}

int64_t DateTimeDetails::countDays(int64_t y) {
  return static_cast<int64_t>(static_cast<uint64_t>(y - 1900) * 365u +
                              static_cast<uint64_t>(countLeapYears(y)));
}

// Day number with 1900-01-01 as day 1; for years up to 1900 it is only the day of that year.
int64_t DateTimeDetails::countDays(int64_t y, int64_t m, int64_t d) {
  int64_t days = getYearDay(y, m, d);
  if (y > 1900) days += countDays(y);
  return days;
}

bool DateTimeDetails::isLeapYear(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int64_t DateTimeDetails::getDaysInMonth(int64_t y, int64_t m) {
  switch (m) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return isLeapYear(y) ? 29 : 28;
    default:
      return 31;
  }
}

// For 1900 week 1 starts on 1 January, a Monday by getWeekDay. Days before the week 1 start of
// their year belong to the last week of the year before.
int64_t DateTimeDetails::getWeek(int64_t y, int64_t m, int64_t d) {
  const int64_t dayNumber = countDays(y, m, d);
  const int64_t first = countDays(y, 1, 1);
  int64_t start = first;
  if (y > 1900) {
    // Week 1 begins on the Monday on or before 4 January.
    const int64_t firstWeekDay = mod7(first + 6);
    // When 1 January falls on Monday to Thursday, week 1 starts on the Monday on or before it;
    // otherwise on the Monday after.
    start = firstWeekDay <= 3 ? first - firstWeekDay : first + 7 - firstWeekDay;
  }
  if (dayNumber < start) return getWeek(y - 1, 12, 31);
  return (dayNumber - start) / 7 + 1;
}

// Day 1 (1900-01-01) gives mod7(7) = 0, Monday.
int64_t DateTimeDetails::getWeekDay(int64_t y, int64_t m, int64_t d) {
  return mod7(countDays(y, m, d) + 6);
}

int64_t DateTimeDetails::getYearDay(int64_t y, int64_t m, int64_t d) {
  return d + daysBeforeMonth(y, m);
}

// 48 bytes hold any long long with its sign; negative values are padded after the minus sign.
std::string DateTimeDetails::format(int64_t value, int width) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

// Text before the first 'T' is the date. After it, the first space, '+', '-' or 'Z' ends the time,
// and a sign starts the zone part. Text without a 'T' stays one part. «2024-05-01T12:34:56+02:00»
// gives «2024-05-01», «12:34:56» and «+02:00».
std::vector<std::string> DateTimeDetails::splitString(const std::string& text) {
  local = true;
  std::vector<std::string> parts;
  std::string piece;
  for (const char c : text) {
    if (parts.empty()) {
      if (c == 'T') {
        parts.push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    } else if (parts.size() == 1 && (c == ' ' || c == '+' || c == '-' || c == 'Z')) {
      parts.push_back(piece);
      piece.clear();
      if (c == 'Z') local = false;
      if (c == '+' || c == '-') piece += c;
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) parts.push_back(piece);
  return parts;
}

// A field ends at the separator, at the end of the text, or once it holds as many characters as
// its width digit; at least one character is taken before the width is checked. So «20240501» with
// «422» reads 2024, 05, 01, and «2024-5-1» reads 2024, 5, 1.
std::vector<int64_t> DateTimeDetails::parseDetails(const std::string& text, char separator,
                                                   const std::string& widths) {
  std::vector<int64_t> numbers;
  numbers.reserve(widths.size());
  size_t pos = 0;
  for (const char w : widths) {
    const size_t width = static_cast<size_t>(w - '0');
    std::string field;
    if (pos < text.size()) {
      if (text[pos] == separator) {
        ++pos;
      } else {
        for (;;) {
          field += text[pos++];
          if (pos >= text.size()) break;
          if (text[pos] == separator) {
            ++pos;
            break;
          }
          if (field.size() == width) break;
        }
      }
    }
    numbers.push_back(StringTools::toInt64(field));
  }
  return numbers;
}

// Fields are stored as read and `normalised` stays set from reset, so 30 February is kept; only
// the derived numbers are computed. reset(false) keeps the current zone.
void DateTimeDetails::set(const std::string& text) {
  reset(false);
  const std::vector<std::string> parts = splitString(text);
  if (parts.empty()) return;
  const std::vector<int64_t> date = parseDetails(parts[0], '-', "422");
  year = date[0];
  month = date[1];
  day = date[2];
  computeDerived();
  if (parts.size() >= 2) {
    std::string timeText = parts[1];
    // With '.' turned into ':' the milliseconds are read as a fourth field of width 3.
    StringTools::substitute(timeText, '.', ':');
    const std::vector<int64_t> time = parseDetails(timeText, ':', "2223");
    hour = time[0];
    minute = time[1];
    second = time[2];
    millisecond = time[3];
  }
  // A time without zone text keeps the zone already set, or takes the current local zone; a zone
  // part replaces it. Date-only text leaves the zone untouched.
  if (parts.size() == 2) {
    if (!timeZone.isSet) timeZone.setCurrent(false);
  } else if (parts.size() == 3) {
    timeZone = TimeZone(parts[2]);
  }
}

std::string DateTimeDetails::getString(bool milliseconds, bool compact, bool zone) const {
  if (!normalised) {
    DateTimeDetails copy(*this);
    copy.normalize();
    return copy.getString(milliseconds, compact, zone);
  }
  const char* dateSeparator = compact ? "" : "-";
  const char* timeSeparator = compact ? "" : ":";
  std::string out = format(year, 4) + dateSeparator + format(month, 2) + dateSeparator +
                    format(day, 2) + "T" + format(hour, 2) + timeSeparator + format(minute, 2) +
                    timeSeparator + format(second, 2);
  if (milliseconds) out += "." + format(millisecond, 3);
  if (!local) out += "Z";
  // The offset is looked up for this instant in this object's own zone.
  if (zone) out += timeZone.getIsoString(DateTime(getTimeType(), timeZone), compact);
  return out;
}

TimeSpan operator-(const DateTimeDetails& a, const DateTimeDetails& b) {
  // The instants are compared as they are, unsigned: a difference of 2^63 ms or more would
  // take the wrong sign as a signed number, and then each order would defer to the other.
  const uint64_t timeA = a.getTimeType();
  const uint64_t timeB = b.getTimeType();
  if (timeA == timeB) return TimeSpan(0);
  // Within one month of one year the difference is a plain millisecond span.
  if (a.year == b.year && a.month == b.month) {
    return TimeSpan(static_cast<int64_t>(timeA - timeB));
  }
  if (timeA < timeB) {
    TimeSpan inverse = b - a;
    inverse.invert();
    return inverse;
  }
  // Field differences are borrowed from low to high. For a = 2024-03-01 and b = 2024-01-31, days
  // start at -30 and months at 2; borrowing January's 31 days gives 1 month and 1 day.
  int64_t millis = a.millisecond - b.millisecond;
  int64_t seconds = a.second - b.second;
  int64_t minutes = a.minute - b.minute;
  int64_t hours = a.hour - b.hour;
  int64_t days = a.day - b.day;
  int64_t months = a.month - b.month;
  int64_t years = a.year - b.year;
  seconds -= DateTimeDetails::ensureGEMin(millis, 1000, 0);
  minutes -= DateTimeDetails::ensureGEMin(seconds, 60, 0);
  hours -= DateTimeDetails::ensureGEMin(minutes, 60, 0);
  days -= DateTimeDetails::ensureGEMin(hours, 24, 0);
  // Missing days are borrowed from b's month on, one month per borrow.
  int64_t y = b.year;
  int64_t m = b.month;
  while (days < 0) {
    if (days < -kCycleDays) {
      const int64_t cycles = -days / kCycleDays;
      days += cycles * kCycleDays;
      months -= cycles * 12 * kCycleYears;
      y += cycles * kCycleYears;
      continue;
    }
    days += DateTimeDetails::getDaysInMonth(y, m);
    --months;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  // Negative months borrow whole years: -1 becomes 11 with one year taken off.
  if (months < 0) {
    const int64_t borrowed = (11 - months) / 12;
    months += 12 * borrowed;
    years -= borrowed;
  }
  return TimeSpan(years, months, days, hours, minutes, seconds, millis);
}

}  // namespace ZorvatCorelib
