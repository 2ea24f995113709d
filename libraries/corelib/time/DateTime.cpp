/*
 * DateTime holds an instant as a millisecond count with a TimeZone attached, and it turns to
 * DateTimeDetails to read or set calendar fields. getGmt, getLocal and getTZ build details from
 * the value, and the set and setTZ forms take the value back out of details. Millisecond
 * arithmetic is clamped to the range of uint64_t instead of wrapping. The current time and sleeps
 * go through Clock::current(), except that getCurrentTime turns to DateTimeDetails while its
 * modifySystemTime hook is set. Month names are looked up in a static map filled on first use.
 */
#include "corelib/time/DateTime.h"

#include <limits>

#include "corelib/base/StringTools.h"
#include "corelib/time/Clock.h"
#include "corelib/time/DateTimeDetails.h"
#include "corelib/time/TimeSpan.h"

namespace ZorvatCorelib {

namespace {

// value + delta, kept within 0 and the largest value.
uint64_t addClamped(uint64_t value, int64_t delta) {
  // Magnitudes are handled as unsigned, so neither the most negative delta nor a sum past the top
  // overflows: 5 with -10 gives 0.
  if (delta >= 0) {
    const uint64_t size = static_cast<uint64_t>(delta);
    return value > std::numeric_limits<uint64_t>::max() - size
               ? std::numeric_limits<uint64_t>::max()
               : value + size;
  }
  const uint64_t size = 0 - static_cast<uint64_t>(delta);
  return value < size ? 0 : value - size;
}

}  // namespace

std::map<std::string, int> DateTime::MonthMap;

void core_sleep(uint64_t milliseconds) { Clock::current().sleep(milliseconds); }

DateTime::DateTime() { timeZone.setCurrent(false); }

DateTime::DateTime(uint64_t v) : value(v) { timeZone.setCurrent(false); }

// Unlike the other constructors, an invalid zone here leaves timeZone default-constructed rather
// than set to the current zone.
DateTime::DateTime(uint64_t v, const TimeZone& zone) : value(v) {
  if (zone.isValid()) timeZone = zone;
}

DateTime::DateTime(const DateTimeDetails& details)
    : value(details.getTimeType()), timeZone(details.timeZone) {}

DateTime::DateTime(const std::string& text) {
  // The current zone goes in first because set(text) reads the text in this zone and then keeps
  // whatever zone the details end up with.
  timeZone.setCurrent(false);
  set(text);
}

DateTime::~DateTime() = default;

uint64_t DateTime::getMaxTime() { return std::numeric_limits<uint64_t>::max(); }

uint64_t DateTime::getMinTime() { return 0; }

uint64_t DateTime::getCurrentTime() {
  // While the hook is set, the time comes from DateTimeDetails::setCurrent, and the Clock is not
  // asked here.
  if (DateTimeDetails::modifySystemTime != nullptr) {
    DateTimeDetails now;
    return now.setCurrent().getTimeType();
  }
  const int64_t micros = Clock::current().unixMicroseconds();
  int64_t millis = micros / 1000;
  // This floors toward minus infinity: -1500 us gives -1 and then -2 ms, so instants before 1970
  // round down just as later ones do.
  if (micros % 1000 < 0) --millis;
  // kUnixEpoch shifts the Unix milliseconds onto DateTime's scale, and instants before its zero
  // clamp to 0.
  return addClamped(kUnixEpoch, millis);
}

void DateTime::set(uint64_t v) { value = v; }

// With an invalid zone the previous zone stays, though the value still changes.
void DateTime::set(uint64_t v, const TimeZone& zone) {
  value = v;
  setTimeZone(zone);
}

void DateTime::set(const DateTime& other) { *this = other; }

void DateTime::set(const DateTimeDetails& details) {
  timeZone = details.timeZone;
  value = details.getTimeType();
}

void DateTime::set(const std::string& text) {
  DateTimeDetails details;
  details.timeZone = timeZone;
  details.set(text);
  timeZone = details.timeZone;
  value = details.getTimeType();
}

void DateTime::setTimeZone(const TimeZone& zone) {
  if (zone.isValid()) timeZone = zone;
}

void DateTime::reset() {
  value = 0;
  timeZone.reset();
}

void DateTime::compensateForDSTEndTime() { value += static_cast<uint64_t>(timeZone.dstShift); }

// Only the values count, so the same instant in two zones compares equal.
int DateTime::compare(const DateTime& other) const {
  return value < other.value ? -1 : (value > other.value ? 1 : 0);
}

DateTimeDetails DateTime::getGmt() const { return DateTimeDetails(*this); }

DateTimeDetails DateTime::getLocal() const { return getTZ(timeZone); }

DateTimeDetails DateTime::getTZ(const TimeZone& zone) const {
  // The zone's GMT-to-local difference at this instant shifts the value, clamped at the ends of
  // the range.
  return DateTimeDetails(addClamped(value, zone.getGmtLocalDiff(*this)), zone);
}

void DateTime::setGmt(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s,
                      int64_t ms) {
  value = DateTimeDetails(y, mo, d, h, mi, s, ms, false).getTimeType();
  // setGmt and setTZ both end with timeZone reset, so setTZ does not keep the zone it was given.
  timeZone.reset();
}

void DateTime::setTZ(const TimeZone& zone, int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi,
                     int64_t s, int64_t ms) {
  // Wall-clock fields of the zone, read as the details read them: whether daylight time is
  // in force is asked of the instants the fields can be, never of their GMT reading, which
  // lies hours away and across a change on the wrong side of it.
  DateTimeDetails wall(y, mo, d, h, mi, s, ms, true);
  wall.timeZone = zone;
  value = wall.getTimeType();
  timeZone.reset();
}

void DateTime::setLocal(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s,
                        int64_t ms) {
  // setTZ takes the zone by reference and resets timeZone, so it is handed a copy of the member.
  const TimeZone own(timeZone);
  setTZ(own, y, mo, d, h, mi, s, ms);
}

void DateTime::alignGmt(uint64_t interval) {
  if (interval < 2) return;
  // Weeks go to the start of the GMT day and then back weekDay whole days, to the day whose
  // weekDay is 0.
  if (interval == kWeekMs) {
    value -= value % kDayMs;
    const uint64_t weekDay = static_cast<uint64_t>(getGmt().weekDay);
    value = addClamped(value, -static_cast<int64_t>(weekDay * kDayMs));
    return;
  }
  // This floors to a multiple counted from value 0: with an hour of 3600000, 7250000 becomes
  // 7200000.
  value -= value % interval;
}

void DateTime::alignTZ(uint64_t interval, const TimeZone& given) {
  if (interval < 2) return;
  // A zone that is not set stands for the current local zone, daylight rules included: its
  // own fields have none, and the correction below would then leave the result an hour off
  // across a change.
  TimeZone zone(given);
  if (!zone.isSet) zone.setCurrent(false);
  if (interval == kWeekMs) {
    alignTZ(kDayMs, zone);
    const uint64_t weekDay = static_cast<uint64_t>(getTZ(zone).weekDay);
    value = addClamped(value, -static_cast<int64_t>(weekDay * kDayMs));
    return;
  }
  const bool before = zone.isDST(*this);
  const uint64_t diff = static_cast<uint64_t>(zone.getGmtLocalDiff(*this));
  const uint64_t wall = value + diff;
  // Unsigned wrap turns a negative diff into a subtraction; the floor is taken on the wall-clock
  // reading and the diff is then taken off again.
  value = wall - wall % interval - diff;
  const bool after = zone.isDST(*this);
  // The diff belongs to the first instant, and an aligned instant across a change has a diff that
  // differs by dstShift. Take a zone one hour ahead with an hour of daylight time: aligning 01:30
  // GMT (03:30 daylight time) to the day gives 22:00 GMT, when standard time is in force; before
  // is true, so dstShift is added, giving 23:00 GMT, which is local midnight.
  if (before != after) {
    value = addClamped(value, before ? zone.dstShift : -zone.dstShift);
  }
}

void DateTime::alignMonths(DateTimeDetails details, uint8_t count, bool years) {
  if (count == 0) return;
  // The rebuilt fields are read as local or GMT, as the given details were, and set() below also
  // takes over their zone.
  const bool wallClock = details.local;
  if (years) {
    // Year groups count from 2000 and month groups from January: with count 3, May goes back to
    // April; before 2000 the remainder is negative, which already moves the year up to the next
    // group start.
    details.set(details.year - (details.year - 2000) % count, 1, 1, 0, 0, 0, 0, wallClock);
  } else {
    details.set(details.year, details.month - (details.month - 1) % count, 1, 0, 0, 0, 0,
                wallClock);
  }
  // A group start that lies before the value moves on by count, so the result is the first group
  // start at or after the value: mid-May with count 3 gives the first of July.
  if (details.getTimeType() < value) {
    if (years) {
      details.set(details.year + count, 1, 1, 0, 0, 0, 0, wallClock);
    } else {
      details.set(details.year, details.month + count, 1, 0, 0, 0, 0, wallClock);
    }
  }
  set(details.getDateTime());
}

void DateTime::alignGmtMonths(uint8_t count) { alignMonths(getGmt(), count, false); }

void DateTime::alignLocalMonths(uint8_t count) { alignMonths(getLocal(), count, false); }

void DateTime::alignGmtYears(uint8_t count) { alignMonths(getGmt(), count, true); }

void DateTime::alignLocalYears(uint8_t count) { alignMonths(getLocal(), count, true); }

DateTime& DateTime::operator+=(const TimeSpan& span) {
  // Spans with no years or months are plain milliseconds; the others go through GMT calendar
  // fields and take on the details' zone.
  if (span.years == 0 && span.months == 0) {
    value = addClamped(value, span.milliseconds);
    return *this;
  }
  DateTimeDetails details = getGmt();
  details += span;
  timeZone = details.timeZone;
  value = details.getTimeType();
  return *this;
}

DateTime& DateTime::operator-=(const TimeSpan& span) {
  if (span.years == 0 && span.months == 0) {
    const int64_t ms = span.milliseconds;
    if (ms >= 0) {
      value = addClamped(value, -ms);
    } else {
      // Negating the most negative span would overflow, so it is taken off as -(ms + 1) and then 1
      // more.
      value = addClamped(addClamped(value, -(ms + 1)), 1);
    }
    return *this;
  }
  DateTimeDetails details = getGmt();
  details -= span;
  timeZone = details.timeZone;
  value = details.getTimeType();
  return *this;
}

std::string DateTime::getGmtString(bool milliseconds, bool compact, bool zone) const {
  return getGmt().getString(milliseconds, compact, zone);
}

std::string DateTime::getLocalString(bool milliseconds, bool compact, bool zone) const {
  return getLocal().getString(milliseconds, compact, zone);
}

bool DateTime::isDate(const std::string& text) {
  // Only digits and '-' in groups of four, two and two digits pass, with a year from 1000 on, a
  // month from 1 to 12 and a day within that month.
  if (text.find_first_not_of("0123456789-") != std::string::npos) return false;
  const std::vector<std::string> parts =
      StringTools::splitVector(text, '-', std::string::npos, true);
  if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() != 2 || parts[2].size() != 2) {
    return false;
  }
  const int year = StringTools::toInt16(parts[0]);
  const int month = StringTools::toInt8(parts[1]);
  const int day = StringTools::toInt8(parts[2]);
  return year >= 1000 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DateTimeDetails::getDaysInMonth(year, month);
}

void DateTime::assignMapMonth() {
  // Filled once; after that this function leaves the map as it is.
  if (!MonthMap.empty()) return;
  // The French names with accents are ISO 8859-1 bytes; names alike in two languages appear
  // once.
  static const struct {
    const char* name;
    int month;
  } kNames[] = {
      {"jan", 1},
      {"feb", 2},
      {"mar", 3},
      {"apr", 4},
      {"may", 5},
      {"jun", 6},
      {"jul", 7},
      {"aug", 8},
      {"sep", 9},
      {"oct", 10},
      {"nov", 11},
      {"dec", 12},
      {"janv", 1},
      {"f\xe9vr", 2},
      {"mars", 3},
      {"avri", 4},
      {"mai", 5},
      {"juin", 6},
      {"juil", 7},
      {"ao\xfbt", 8},
      {"sept", 9},
      {"d\xe9"
       "c",
       12},
      {"gen", 1},
      {"mag", 5},
      {"giu", 6},
      {"lug", 7},
      {"ago", 8},
      {"set", 9},
      {"ott", 10},
      {"dic", 12},
  };
  for (const auto& entry : kNames) MonthMap.emplace(entry.name, entry.month);
}

int DateTime::mapMonth(const std::string& text) {
  assignMapMonth();
  std::string key = text;
  StringTools::lower(key);
  const auto found = MonthMap.find(key);
  // The text is lower-cased first, and any text that is not one of the listed keys gives 0.
  return found == MonthMap.end() ? 0 : found->second;
}

}  // namespace ZorvatCorelib
