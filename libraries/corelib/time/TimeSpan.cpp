/*
 * Parses and prints ISO 8601 durations, works on the three fields one by one, and applies a span
 * to calendar fields. Parsing gathers number characters until a unit letter takes them, and
 * printing splits the milliseconds back into days, hours, minutes and seconds. compare and the
 * count methods turn years and months into milliseconds with the average lengths. The DateTime
 * operators go through the GMT details and back, and the details operators split the milliseconds
 * with SpanParts so that one normalisation handles any overflow.
 */
#include "corelib/time/TimeSpan.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"

namespace ZorvatCorelib {

namespace {

constexpr int64_t kHourMs = 3600000;
constexpr int64_t kMinuteMs = 60000;

// Text may hold any number of parts, so sums wrap instead of overflowing.
int64_t wrapAdd(int64_t a, int64_t b) {
  // Unsigned addition wraps modulo 2^64 where signed overflow is undefined, and the cast back
  // gives the two's-complement result.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// A number of a duration text: base 10, conversion ends at the first other character, and
// only the low 32 bits count.
int64_t readNumber(const std::string& text) {
  // Conversion stops at the first character that cannot continue a number, so «1.5» reads 1, and
  // «» or «-» reads 0.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // The low 32 bits are taken as signed: 4294967297 reads 1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

// «6.5» is 6500 ms, «-6.5» -6500 ms, «0.0005» 5 ms (more than three digits are read as
// they stand).
int64_t readSeconds(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return readNumber(text) * 1000;
  std::string fraction = text.substr(dot + 1);
  // Padding makes the fraction count milliseconds: «6.5» gives «500».
  if (fraction.size() < 3) fraction.append(3 - fraction.size(), '0');
  const int64_t part = readNumber(fraction);
  const int64_t whole = readNumber(text.substr(0, dot)) * 1000;
  // The sign comes from the text because «-0» reads 0: «-0.5» is 0 - 500 = -500 ms.
  return text[0] == '-' ? whole - part : whole + part;
}

int64_t truncate(double value) {
  // As a double the literal is 2^63, so anything at or past ±2^63 saturates, and the rest
  // truncates toward zero.
  constexpr double kLimit = 9223372036854775807.0;
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Total length with average years and months; false when it does not fit 64 bits.
bool exactTotal(const TimeSpan& span, int64_t& total) {
  int64_t y = 0;
  int64_t m = 0;
  // Each step checks for overflow, so a span of huge years gives false instead of a wrapped total.
  return !__builtin_mul_overflow(span.years, TimeSpan::kYearMs, &y) &&
         !__builtin_mul_overflow(span.months, TimeSpan::kMonthMs, &m) &&
         !__builtin_add_overflow(y, m, &total) &&
         !__builtin_add_overflow(total, span.milliseconds, &total);
}

// Long double keeps the order of spans beyond the int64 range, with less precision.
long double approximateTotal(const TimeSpan& span) {
  return static_cast<long double>(span.years) * TimeSpan::kYearMs +
         static_cast<long double>(span.months) * TimeSpan::kMonthMs +
         static_cast<long double>(span.milliseconds);
}

struct SpanParts {
  // Division and remainder truncate toward zero, so every part takes the sign of ms: -90061001
  // gives -1 day, -1 h, -1 min, -1 s and -1 ms.
  explicit SpanParts(int64_t ms)
      : days(ms / TimeSpan::kDayMs),
        hours(ms % TimeSpan::kDayMs / kHourMs),
        minutes(ms % kHourMs / kMinuteMs),
        seconds(ms % kMinuteMs / 1000),
        milliseconds(ms % 1000) {}
  int64_t days;
  int64_t hours;
  int64_t minutes;
  int64_t seconds;
  int64_t milliseconds;
};

}  // namespace

TimeSpan::TimeSpan() = default;

TimeSpan::TimeSpan(int64_t ms) : milliseconds(ms) {}

TimeSpan::TimeSpan(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s, int64_t ms) {
  set(y, mo, d, h, mi, s, ms);
}

TimeSpan::TimeSpan(const std::string& text) { *this = text; }

TimeSpan::~TimeSpan() = default;

TimeSpan& TimeSpan::operator=(int64_t ms) {
  years = 0;
  months = 0;
  milliseconds = ms;
  return *this;
}

TimeSpan& TimeSpan::operator=(const std::string& text) {
  // Starts from zero. Text before «P» is skipped, and text without «P» gives the zero span.
  reset();
  const size_t p = text.find('P');
  if (p == std::string::npos) return *this;
  std::string number;
  bool timePart = false;
  for (size_t i = p + 1; i < text.size(); ++i) {
    const char c = text[i];
    // Digits, minus signs and dots collect until a letter uses them.
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
      number += c;
      continue;
    }
    // Years, months and days count only before «T», and hours, minutes and seconds only after it;
    // a letter in the wrong part still clears its number. Years and months replace, the rest add:
    // «P1Y2M3DT4H5M6.007S» gives 1 year, 2 months and 273906007 ms. Each number fits 32 bits, so
    // the products fit and only the sums wrap.
    switch (c) {
      case 'T':
        timePart = true;
        break;
      case 'Y':
      case 'y':
        if (!timePart) years = readNumber(number);
        break;
      case 'M':
      case 'm':
        if (timePart) {
          milliseconds = wrapAdd(milliseconds, readNumber(number) * kMinuteMs);
        } else {
          months = readNumber(number);
        }
        break;
      case 'D':
      case 'd':
        if (!timePart) milliseconds = wrapAdd(milliseconds, readNumber(number) * kDayMs);
        break;
      case 'H':
      case 'h':
        if (timePart) milliseconds = wrapAdd(milliseconds, readNumber(number) * kHourMs);
        break;
      case 'S':
      case 's':
        if (timePart) milliseconds = wrapAdd(milliseconds, readSeconds(number));
        break;
      default:
        // Skipping the clear lets a stray character join two numbers: «P1,5D» is 15 days.
        continue;  // ignored; the number text stays
    }
    number.clear();
  }
  return *this;
}

TimeSpan::operator std::string() const {
  std::string out = "P";
  if (years != 0) out += toString(years) + "Y";
  if (months != 0) out += toString(months) + "M";
  // Truncating division gives each part the sign of milliseconds, and seconds keeps the
  // milliseconds within the minute.
  const int64_t days = milliseconds / kDayMs;
  const int64_t hours = milliseconds % kDayMs / kHourMs;
  const int64_t minutes = milliseconds % kHourMs / kMinuteMs;
  const int64_t seconds = milliseconds % kMinuteMs;
  if (days != 0) out += toString(days) + "D";
  bool timeMarked = false;
  // Adds «T» once, before the first time part. A zero span prints «P».
  auto markTime = [&]() {
    if (!timeMarked) out += "T";
    timeMarked = true;
  };
  if (hours != 0) {
    markTime();
    out += toString(hours) + "H";
  }
  if (minutes != 0) {
    markTime();
    out += toString(minutes) + "M";
  }
  if (seconds != 0) {
    markTime();
    // The sign is printed apart because size / 1000 is 0 for -500 ms and would lose it; that span
    // prints «-0.500S».
    const int64_t size = seconds < 0 ? -seconds : seconds;
    if (seconds < 0) out += "-";
    out += toString(size / 1000);
    if (size % 1000 != 0) out += "." + DateTimeDetails::format(size % 1000, 3);
    out += "S";
  }
  return out;
}

void TimeSpan::set(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s, int64_t ms) {
  years = y;
  months = mo;
  // Plain signed arithmetic folds days and shorter units into one field: 1 day and 1 h is 90000000
  // ms.
  milliseconds = d * kDayMs + h * kHourMs + mi * kMinuteMs + s * 1000 + ms;
}

void TimeSpan::reset() {
  years = 0;
  months = 0;
  milliseconds = 0;
}

TimeSpan& TimeSpan::operator+=(const TimeSpan& other) {
  years += other.years;
  months += other.months;
  milliseconds += other.milliseconds;
  return *this;
}

TimeSpan& TimeSpan::operator-=(const TimeSpan& other) {
  years -= other.years;
  months -= other.months;
  milliseconds -= other.milliseconds;
  return *this;
}

TimeSpan& TimeSpan::operator*=(int factor) {
  years *= factor;
  months *= factor;
  milliseconds *= factor;
  return *this;
}

TimeSpan& TimeSpan::operator*=(double factor) {
  // Each product goes through truncate, so an out-of-range result saturates.
  years = truncate(static_cast<double>(years) * factor);
  months = truncate(static_cast<double>(months) * factor);
  milliseconds = truncate(static_cast<double>(milliseconds) * factor);
  return *this;
}

void TimeSpan::invert() {
  years = -years;
  months = -months;
  milliseconds = -milliseconds;
}

bool TimeSpan::isZero() const { return years == 0 && months == 0 && milliseconds == 0; }

// True when any field is negative, even if the total is positive: 1 year and -1 ms counts.
bool TimeSpan::isNegative() const { return years < 0 || months < 0 || milliseconds < 0; }

int TimeSpan::compare(const TimeSpan& other) const {
  int64_t mine = 0;
  int64_t theirs = 0;
  // kYearMs is 12 × kMonthMs, so «P1Y» equals «P12M», and «P1M» (2629746000) is more than «P30D»
  // (2592000000).
  if (exactTotal(*this, mine) && exactTotal(other, theirs)) return test(mine, theirs);
  const long double a = approximateTotal(*this);
  const long double b = approximateTotal(other);
  return a < b ? -1 : (a > b ? 1 : 0);
}

double TimeSpan::countYears() const {
  return static_cast<double>(milliseconds) / kYearMs + static_cast<double>(months) / 12 +
         static_cast<double>(years);
}

double TimeSpan::countMonths() const {
  return static_cast<double>(milliseconds) / kMonthMs +
         (static_cast<double>(months) + static_cast<double>(years) * 12);
}

double TimeSpan::countDays() const {
  // The constants in the count methods are kMonthMs and kYearMs in the method's unit: a month is
  // 30.436875 days, 730.485 hours, 43829.1 minutes or 2629746 seconds.
  return static_cast<double>(milliseconds) / kDayMs + static_cast<double>(months) * 30.436875 +
         static_cast<double>(years) * 365.2425;
}

double TimeSpan::countHours() const {
  return static_cast<double>(milliseconds) / kHourMs + static_cast<double>(months) * 730.485 +
         static_cast<double>(years) * 8765.82;
}

double TimeSpan::countMinutes() const {
  return static_cast<double>(milliseconds) / kMinuteMs + static_cast<double>(months) * 43829.1 +
         static_cast<double>(years) * 525949.2;
}

double TimeSpan::countSeconds() const {
  return static_cast<double>(milliseconds) / 1000 + static_cast<double>(months) * 2629746 +
         static_cast<double>(years) * 31556952;
}

int64_t TimeSpan::countMilliseconds(bool withYearsAndMonths) const {
  if (!withYearsAndMonths) return milliseconds;
  // With years and months, the sum wraps on overflow.
  return wrapAdd(milliseconds, wrapAdd(wrapMul(months, kMonthMs), wrapMul(years, kYearMs)));
}

std::string toString(int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  return buffer;
}

DateTimeDetails operator+(const DateTimeDetails& details, const TimeSpan& span) {
  // Each part goes to its own field, and set normalises once, so a negative span lowers the fields
  // and borrows across them.
  const SpanParts parts(span.milliseconds);
  DateTimeDetails result;
  result.set(details.year + span.years, details.month + span.months, details.day + parts.days,
             details.hour + parts.hours, details.minute + parts.minutes,
             details.second + parts.seconds, details.millisecond + parts.milliseconds, false);
  return result;
}

DateTimeDetails operator+(const TimeSpan& span, const DateTimeDetails& details) {
  return details + span;
}

DateTimeDetails operator-(const DateTimeDetails& details, const TimeSpan& span) {
  const SpanParts parts(span.milliseconds);
  DateTimeDetails result;
  result.set(details.year - span.years, details.month - span.months, details.day - parts.days,
             details.hour - parts.hours, details.minute - parts.minutes,
             details.second - parts.seconds, details.millisecond - parts.milliseconds, false);
  return result;
}

DateTime operator+(const DateTime& time, const TimeSpan& span) {
  // Works on the GMT details, then converts back.
  return (time.getGmt() + span).getDateTime();
}

DateTime operator+(const TimeSpan& span, const DateTime& time) { return time + span; }

DateTime operator-(const DateTime& time, const TimeSpan& span) {
  return (time.getGmt() - span).getDateTime();
}

}  // namespace ZorvatCorelib
