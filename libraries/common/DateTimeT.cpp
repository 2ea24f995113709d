#include "common/DateTimeT.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/TimeBase.h"

namespace Zorvat {

namespace {

// Leading-number reading: blanks skipped, an optional sign, the digits up to the first
// other byte; 0 without digits.
int leadingInt(const std::string& text) {
  return static_cast<int>(
      std::clamp<long long>(std::strtoll(text.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

std::string twoDigits(int value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

// Reads "a<sep>b<sep>c" or the all-digit form of widths 4/2/2 (dates) or 2/2/2 (times) into
// the fields it reaches.
void readFields(std::string text, char separator, std::size_t firstWidth, int& first, int& second,
                int& third) {
  if (text.empty()) return;
  if (text.find(separator) != std::string::npos) {
    first = leadingInt(StringTools::split(text, separator));
    if (text.empty()) return;
    second = leadingInt(StringTools::split(text, separator));
    if (text.empty()) return;
    third = leadingInt(text);
    return;
  }
  if (!TimeBase::isNum(text, -1)) return;
  first = leadingInt(text.substr(0, firstWidth));
  if (text.size() <= firstWidth) return;
  second = leadingInt(text.substr(firstWidth, 2));
  if (text.size() <= firstWidth + 2) return;
  third = leadingInt(text.substr(firstWidth + 2, 2));
}

// Whether text is a date or time the readers above take in full: it starts with a digit and
// holds nothing but digits and the separator. An empty time is allowed (a date alone).
bool isFieldText(const std::string& text, char separator) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  return std::all_of(text.begin(), text.end(),
                     [separator](char c) { return (c >= '0' && c <= '9') || c == separator; });
}

// "+hh:mm" or "+hhmm" (or with '-'), digits where the digits belong.
bool isIsoOffset(const std::string& text) {
  return TzDef::fromIsoToSeconds(text) != 0 || text == "+00:00" || text == "-00:00" ||
         text == "+0000" || text == "-0000";
}

bool isFullZoneText(const std::string& text) {
  return StringTools::patternMatch("???:?? (???:?? *M*W*D*H-*M*W*D*H)", text);
}

// Texts the zone parse takes as an ISO offset; the others that are no zone text it takes as
// a number of minutes.
bool isIsoForm(const std::string& text) {
  return StringTools::patternMatch("+????*", text) || StringTools::patternMatch("-????*", text);
}

// Whether text is a zone the zone parse reads as meant: zone text, an ISO offset, or a
// signed number of minutes.
bool isZoneText(const std::string& text) {
  if (isFullZoneText(text)) return isIsoOffset(text.substr(0, 6)) && isIsoOffset(text.substr(8, 6));
  if (isIsoForm(text)) return isIsoOffset(text);
  return text.size() >= 2 && (text[0] == '+' || text[0] == '-') &&
         TimeBase::isNum(text.substr(1), -1);
}

// The offset in force that an ISO offset or minute count states.
int64_t statedOffset(const std::string& text) {
  if (isIsoForm(text)) return TzDef::fromIsoToSeconds(text);
  constexpr long long kMaxMinutes = 1LL << 40;
  return std::clamp(std::strtoll(text.c_str(), nullptr, 10), -kMaxMinutes, kMaxMinutes) * 60;
}

void setGmtFields(DateTimeT& fields, int64_t instant) {
  const std::tm gmt = DateTime::getGM(instant);
  fields.date = DateT{gmt.tm_year + 1900, gmt.tm_mon + 1, gmt.tm_mday, (gmt.tm_wday + 6) % 7};
  fields.time = TimeT{gmt.tm_hour, gmt.tm_min, gmt.tm_sec};
}

// After reading fields with an ISO offset or minute count: makes the record name exactly the
// instant the text states, also where local fields in its zone cannot (the repeated hour).
void keepStatedInstant(DateTimeT& fields, const std::string& zoneText) {
  DateTime stated(int64_t{0});
  stated.set(fields.date.year, fields.date.month, fields.date.day, fields.time.hour,
             fields.time.minute, fields.time.second, TzDef(), false);
  const int64_t instant = stated.getInternalTime() - statedOffset(zoneText);
  DateTime read(int64_t{0});
  read.set(fields);
  if (read.getInternalTime() == instant) return;
  // Wall time and zone name another instant than the text: near a DST change (the repeated
  // hour, or a foreign offset's view of the change) the zone's rules decide the wall time
  // differently from the offset the text states. The stated instant wins; its GMT fields
  // carry it, with the zone attached.
  setGmtFields(fields, instant);
  fields.zone.isSet = false;
}

[[noreturn]] void throwInput(const std::string& text, int line) {
  throw TimeException(TM_INPUT, text, __FILE__, line);
}

}  // namespace

std::string DateT::toString(bool compact) const {
  const char* separator = compact ? "" : "-";
  return std::to_string(year) + separator + twoDigits(month) + separator + twoDigits(day);
}

void DateT::fromString(std::string text) { readFields(std::move(text), '-', 4, year, month, day); }

int DateT::compare(const DateT& other) const {
  if (year != other.year) return year < other.year ? -1 : 1;
  if (month != other.month) return month < other.month ? -1 : 1;
  if (day != other.day) return day < other.day ? -1 : 1;
  return 0;
}

std::string TimeT::toString(bool compact) const {
  const char* separator = compact ? "" : ":";
  return twoDigits(hour) + separator + twoDigits(minute) + separator + twoDigits(second);
}

void TimeT::fromString(std::string text) {
  readFields(std::move(text), ':', 2, hour, minute, second);
}

void DateTimeT::fromString(const std::string& text) {
  std::size_t split = text.find('T');
  if (split == std::string::npos) split = text.find(' ');
  if (split == 0) split = text.size();
  const std::string dateText = text.substr(0, split);
  // Everything is checked before any field changes, so a refused text leaves the record.
  if (!isFieldText(dateText, '-')) throwInput(text, __LINE__);
  if (split == std::string::npos || split >= text.size()) {
    date.fromString(dateText);
    return;
  }
  std::size_t zoneAt = text.find_first_of("+-", split);
  if (zoneAt == std::string::npos) zoneAt = text.size();
  std::string timeText = text.substr(split + 1, zoneAt - split - 1);
  const bool hasZone = zoneAt < text.size();
  const bool gmt = !hasZone && !timeText.empty() && timeText.back() == 'Z';
  if (gmt) timeText.pop_back();
  if (!timeText.empty() && !isFieldText(timeText, ':')) throwInput(text, __LINE__);
  const std::string zoneText = text.substr(zoneAt);
  if (hasZone && !isZoneText(zoneText)) throwInput(text, __LINE__);

  date.fromString(dateText);
  time.fromString(timeText);
  if (gmt) {
    zone.isSet = false;
  } else if (!hasZone) {
    zone = DateTime::getCurrentTz(false);
  } else {
    // An ISO offset or minute count is the offset in force at the moment the fields name.
    DateTime at(int64_t{0});
    at.set(*this);
    zone.fromString(zoneText, at);
    if (!isFullZoneText(zoneText)) keepStatedInstant(*this, zoneText);
  }
}

void DateTimeT::makeLocal() {
  if (zone.isSet) return;
  DateTime at(int64_t{0});
  at.set(date.year, date.month, date.day, time.hour, time.minute, time.second, TzDef(), false);
  int64_t instant = at.getInternalTime();
  const int64_t offset = zone.getTzSecondsAt(instant);
  if (offset > 0) {
    instant = instant > DateTime::Max - offset ? DateTime::Max : instant + offset;
  } else {
    instant = instant < -offset ? 0 : instant + offset;
  }
  setGmtFields(*this, instant);
  zone.isSet = true;
}

void DateTimeT::makeGmt() {
  if (!zone.isSet) return;
  DateTime at(int64_t{0});
  at.set(*this);
  setGmtFields(*this, at.getInternalTime());
  zone.isSet = false;
}

void DateTimeT::makeLocal(const TzDef& other) {
  if (!other.isValid()) {
    makeLocal();
    return;
  }
  // Local fields are first brought back to GMT, so that they are converted, not relabelled.
  makeGmt();
  zone = TzDef(other, false);
  makeLocal();
}

void DateTimeT::makeGmt(const TzDef& other) {
  if (other.isValid()) zone = other;
  zone.isSet = false;
}

}  // namespace Zorvat
