#include "common/TzDef.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "common/DateTime.h"
#include "common/StringTools.h"
#include "common/TimeBase.h"

namespace Zorvat {

namespace {

constexpr int64_t kMaxOffset = 43200;
constexpr int64_t kDay = 86400;

// Leading-number reading: blanks skipped, an optional sign, the digits up to the first
// other byte; 0 without digits.
int64_t leadingNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

int clampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

std::string twoDigits(uint64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

// "+hh:mm" or compact "+hhmm"; seconds below a minute are dropped.
std::string offsetText(int64_t seconds, bool compact) {
  const uint64_t magnitude =
      seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  std::string text = seconds < 0 ? "-" : "+";
  text += twoDigits(magnitude / 3600);
  if (!compact) text += ':';
  text += twoDigits((magnitude % 3600) / 60);
  return text;
}

int64_t gmtYear(int64_t instant) { return int64_t{DateTime::getGM(instant).tm_year} + 1900; }

// The instant of calendar fields read as GMT, clamped as every field conversion is.
int64_t gmtInstant(int64_t year, int64_t month, int64_t day, int64_t hour) {
  DateTime at(int64_t{0});
  at.set(clampToInt(year), clampToInt(month), clampToInt(day), clampToInt(hour), 0, 0, TzDef(),
         false);
  return at.getInternalTime();
}

// Offsets of hand-made zones may be of any size: their arithmetic wraps instead of
// overflowing.
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

int64_t secondsOfDay(const std::tm& fields) {
  return int64_t{fields.tm_hour} * 3600 + int64_t{fields.tm_min} * 60 + fields.tm_sec;
}

bool ruleInZoneRange(const DstDef& rule) {
  return rule.month >= 1 && rule.month <= 12 && rule.week >= 0 && rule.week <= 5 &&
         rule.weekDay >= 0 && rule.weekDay <= 6;
}

}  // namespace

std::string DstDef::toString() const {
  return std::to_string(month) + "M" + std::to_string(week) + "W" + std::to_string(weekDay) + "D" +
         std::to_string(hour) + "H";
}

void DstDef::fromString(const std::string& text) {
  std::string number;
  for (char c : text) {
    int64_t* field = nullptr;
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
    *field = leadingNumber(number);
    number.clear();
  }
}

bool DstDef::isValid() const {
  return month >= 1 && month <= 12 && week >= 1 && week <= 5 && weekDay >= 0 && weekDay <= 6 &&
         hour >= 0 && hour <= 23;
}

TzDef::TzDef(const TzDef& other, bool set) : TzDef(other) { isSet = set; }

std::string TzDef::toString(int64_t seconds) { return offsetText(seconds, false); }

std::string TzDef::toString() const {
  std::string text = toString(gmtOffset);
  if (dstShift != 0) {
    text += " (" + toString(dstShift) + " " + dstStart.toString() + "-" + dstEnd.toString() + ")";
  }
  return text;
}

int64_t TzDef::fromIsoToSeconds(const std::string& text) {
  std::string hours;
  std::string minutes;
  if (StringTools::patternMatch("+??:??", text) || StringTools::patternMatch("-??:??", text)) {
    hours = text.substr(1, 2);
    minutes = text.substr(4, 2);
  } else if (StringTools::patternMatch("+????", text) || StringTools::patternMatch("-????", text)) {
    hours = text.substr(1, 2);
    minutes = text.substr(3, 2);
  } else {
    return 0;
  }
  // "+1:00" and "+01:0" fit the length of an offset but are none.
  if (!TimeBase::isNum(hours, -1) || !TimeBase::isNum(minutes, -1)) return 0;
  const int64_t seconds = leadingNumber(hours) * 3600 + leadingNumber(minutes) * 60;
  return text[0] == '-' ? -seconds : seconds;
}

void TzDef::fromDstString(std::string text) {
  followsSystem = false;
  gmtOffset = fromIsoToSeconds(StringTools::split(text, ' '));
  StringTools::split(text, '(');
  dstShift = fromIsoToSeconds(StringTools::split(text, ' '));
  // The '-' that ends the start rule is searched only now, behind the offsets' signs.
  dstStart.fromString(StringTools::split(text, '-'));
  dstEnd.fromString(StringTools::split(text, ')'));
  if (!dstStart.isValid() || !dstEnd.isValid()) {
    dstStart = DstDef();
    dstEnd = DstDef();
    dstShift = 0;
  }
  isSet = true;
}

void TzDef::fromString(const std::string& text, const DateTime& at) {
  if (StringTools::patternMatch("???:?? (???:?? *M*W*D*H-*M*W*D*H)", text)) {
    fromDstString(text);
  } else if (StringTools::patternMatch("+????*", text) ||
             StringTools::patternMatch("-????*", text)) {
    fromIsoString(text, at);
  } else {
    fromMinutesString(text, at);
  }
}

void TzDef::fromIsoString(const std::string& text, const DateTime& at) {
  // The zone keeps the DST rules of the process zone; the text is the offset in force at the
  // instant, so a DST offset gives a standard offset one shift smaller. The stated offset
  // replaces the system's conversion: the zone follows its rules.
  *this = DateTime::getCurrentTz(false);
  followsSystem = false;
  gmtOffset = fromIsoToSeconds(text);
  if (isDst(at)) gmtOffset -= dstShift;
  isSet = true;
}

void TzDef::fromMinutesString(const std::string& text, const DateTime& at) {
  // Held far inside the 64-bit range so that no later offset arithmetic can overflow.
  constexpr int64_t kMaxMinutes = int64_t{1} << 40;
  *this = DateTime::getCurrentTz(false);
  followsSystem = false;
  gmtOffset = std::clamp(leadingNumber(text), -kMaxMinutes, kMaxMinutes) * 60;
  if (isDst(at)) gmtOffset -= dstShift;
  isSet = true;
}

bool TzDef::isValid() const {
  if (followsSystem) return true;
  if (gmtOffset < -kMaxOffset || gmtOffset > kMaxOffset) return false;
  if (dstShift == 0) return true;
  if (!ruleInZoneRange(dstStart) || !ruleInZoneRange(dstEnd)) return false;
  const int64_t apart =
      dstEnd.month > dstStart.month ? dstEnd.month - dstStart.month : dstStart.month - dstEnd.month;
  return apart >= 3 && apart <= 9;
}

int TzDef::compare(const TzDef& other) const {
  if (gmtOffset != other.gmtOffset) return gmtOffset < other.gmtOffset ? -1 : 1;
  if (dstShift != other.dstShift) return dstShift < other.dstShift ? -1 : 1;
  return 0;
}

int64_t TzDef::changeInstant(const DstDef& rule, uint64_t year) const {
  if (gmtOffset == 0 && dstShift == 0) return 0;
  if (gmtOffset < -kMaxOffset || gmtOffset > kMaxOffset) return 0;
  if (dstShift != 0 && !isValid()) return 0;

  const int64_t calendarYear = year > static_cast<uint64_t>(INT_MAX) ? INT_MAX : int64_t(year);
  const int64_t firstDay = gmtInstant(calendarYear, rule.month, 1, 0) / 86400;
  const int64_t firstWeekDay = ((firstDay + 3) % 7 + 7) % 7;  // Monday 0
  const int64_t length = DateTime::getDays(clampToInt(rule.month), clampToInt(calendarYear));
  // Week 5 stands for the last occurrence, taken as the month's number of Sundays.
  const int64_t toMonday = firstWeekDay == 6 ? 1 : 7 - firstWeekDay;
  const int64_t sundays = (length - toMonday + 7) / 7;
  const int64_t occurrence = std::max<int64_t>(0, std::min(sundays, rule.week));

  int64_t day;
  if (occurrence == 0) {
    if (firstWeekDay == rule.weekDay) return 0;
    day = 1;
  } else {
    // A weekday outside the week never occurs: there is no change day.
    if (rule.weekDay < 0 || rule.weekDay > 6) return 0;
    // May run past the month's end; the field conversion clamps it to the last day.
    day = 1 + (rule.weekDay - firstWeekDay + 7) % 7 + 7 * (occurrence - 1);
  }
  // A change past 2038-01-19 03:14 has no instant: the field conversion would clamp it to
  // that limit and so make up a change there.
  if (calendarYear > 2038 ||
      (calendarYear == 2038 && (rule.month > 1 || day > 19 || (day == 19 && rule.hour > 3)))) {
    return 0;
  }
  DateTime at(int64_t{0});
  at.set(clampToInt(calendarYear), clampToInt(rule.month), clampToInt(day), clampToInt(rule.hour),
         0, 0, TzDef(*this, true), false);
  return at.getInternalTime();
}

int64_t TzDef::getDstStart(uint64_t year) const { return changeInstant(dstStart, year); }

int64_t TzDef::getDstEnd(uint64_t year) const {
  const int64_t end = changeInstant(dstEnd, year);
  // The end hour is daylight time.
  return end == 0 ? 0 : end - dstShift;
}

bool TzDef::dstBetweenChanges(int64_t instant) const {
  const int64_t year = std::max<int64_t>(0, gmtYear(instant));
  // The last year whose changes all have instants tells whether the rules give DST at all.
  const auto ruleYear = static_cast<uint64_t>(std::min<int64_t>(year, 2037));
  const int64_t start = getDstStart(ruleYear);
  const int64_t end = getDstEnd(ruleYear);
  if (start == 0 || end == 0 || start == end) return false;
  // The rules name local days, so a change near the new year may lie in the GMT year before
  // or after its own (a start at midnight of 1 January east of GMT falls on 31 December):
  // the last change before the instant, of the year or of either neighbour, decides.
  bool found = false;
  bool dst = false;
  int64_t latest = 0;
  for (int64_t near = std::max<int64_t>(0, year - 1); near <= year + 1; ++near) {
    const int64_t changes[] = {getDstStart(static_cast<uint64_t>(near)),
                               getDstEnd(static_cast<uint64_t>(near))};
    for (int i = 0; i < 2; ++i) {
      const int64_t change = changes[i];
      if (change == 0 || change > instant || (found && change <= latest)) continue;
      found = true;
      latest = change;
      dst = i == 0;
    }
  }
  if (found) return dst;
  // Before every change of these years (the first days of 1970): the year's own pattern.
  return start > end && instant < end;
}

bool TzDef::isDstAt(int64_t instant) const {
  if (followsSystem) {
    int64_t offset = 0;
    bool dst = false;
    return systemOffsetAt(instant, offset, dst) && dst;
  }
  return isValid() && dstBetweenChanges(instant);
}

bool TzDef::isDst(const DateTime& at) const { return isDstAt(at.getInternalTime()); }

int64_t TzDef::getTzSecondsAt(int64_t instant) const {
  if (followsSystem) {
    int64_t offset = gmtOffset;
    bool dst = false;
    systemOffsetAt(instant, offset, dst);
    return offset;
  }
  if (gmtOffset == 0 && dstShift == 0) return 0;
  if (gmtOffset < -kMaxOffset || gmtOffset > kMaxOffset) return gmtOffset;
  if (dstShift != 0 && !isValid()) return gmtOffset;
  return dstBetweenChanges(instant) ? gmtOffset + dstShift : gmtOffset;
}

int64_t TzDef::getTzSeconds(const DateTime& at) const {
  return getTzSecondsAt(at.getInternalTime());
}

int TzDef::dstQuickTestAt(int64_t wall) const {
  constexpr int kDst = 1;
  constexpr int kStandard = 2;
  if (!isValid()) return kStandard;
  // The rules of the wall time's own year: the GMT year of the value may be the one before
  // or after it, and miss a change near the new year.
  const auto year =
      static_cast<uint64_t>(std::clamp<int64_t>(gmtYear(wrapSub(wall, -gmtOffset)), 0, 2037));
  const int64_t start = getDstStart(year);
  const int64_t end = getDstEnd(year);
  if (start == end) return kStandard;
  const int64_t shift = dstShift;
  bool undecided = false;
  int result = kStandard;
  if (start < end) {
    if (wall < start - shift) {
      result = kStandard;
    } else if (wall < start) {
      undecided = true;
    } else if (wall < end + shift) {
      result = kDst;
    } else {
      result = kStandard;
    }
  } else {
    if (wall < end - shift) {
      result = kDst;
    } else if (wall < end + shift) {
      // The repeated hour and the one before it; from end + shift on, the wall time is
      // standard time alone.
      undecided = true;
    } else if (wall < start - shift) {
      result = kStandard;
    } else if (wall < start) {
      undecided = true;
    } else {
      result = kDst;
    }
  }
  if (!undecided) return result;
  // Distances as 32-bit values, as the wall times near a change always fit.
  const int64_t toStart = std::abs(int64_t{static_cast<int32_t>(wall - start)});
  const int64_t toEnd = std::abs(int64_t{static_cast<int32_t>(wall - end)});
  return toStart >= toEnd ? 4 : 3;
}

int TzDef::dstQuickTest(const DateTime& wall) const {
  return dstQuickTestAt(wall.getInternalTime());
}

std::string TzDef::toIsoStringAt(int64_t instant, bool compact) const {
  return offsetText(getTzSecondsAt(instant), compact);
}

std::string TzDef::toIsoString(const DateTime& at, bool compact) const {
  return toIsoStringAt(at.getInternalTime(), compact);
}

int64_t TzDef::wallToInstantAt(int64_t wall, bool dstCheck) const {
  if (!dstCheck) return wrapSub(wall, gmtOffset);
  // One reading for the system zone and for zones of rules alike, from the offsets in force:
  // every instant whose local time the wall time can be lies within a day of it, so the
  // offsets in force a day before and a day after are the ones around a change near it.
  const int64_t before = getTzSecondsAt(wrapSub(wall, kDay));
  const int64_t after = getTzSecondsAt(wrapSub(wall, -kDay));
  const bool beforeFits = getTzSecondsAt(wrapSub(wall, before)) == before;
  const bool afterFits = getTzSecondsAt(wrapSub(wall, after)) == after;
  if (beforeFits != afterFits) return wrapSub(wall, beforeFits ? before : after);
  // Both fit a repeated wall time, whose first occurrence is the one of the larger offset;
  // neither fits a skipped one, which counts in the larger offset as well: as DST.
  return wrapSub(wall, std::max(before, after));
}

bool TzDef::systemOffsetAt(int64_t instant, int64_t& offset, bool& dst) {
  const auto value = static_cast<std::time_t>(instant);
  std::tm local{};
  std::tm gmt{};
#ifdef _WIN32
  if (localtime_s(&local, &value) != 0 || gmtime_s(&gmt, &value) != 0) return false;
#else
  if (localtime_r(&value, &local) == nullptr || gmtime_r(&value, &gmt) == nullptr) return false;
#endif
  // Local and GMT fields lie less than a day apart: their days of the year, or their years
  // where they straddle the end of one, tell the days between them.
  int64_t days = local.tm_yday - gmt.tm_yday;
  if (local.tm_year != gmt.tm_year) days = local.tm_year > gmt.tm_year ? 1 : -1;
  offset = days * kDay + secondsOfDay(local) - secondsOfDay(gmt);
  dst = local.tm_isdst > 0;
  return true;
}

int64_t TzDef::prepareTM(std::tm& tm, int year, int month, int hour) const {
  tm = std::tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace Zorvat
