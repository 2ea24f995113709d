#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Zorvat {

class DateTime;

// One rule of a daylight-saving change: the week-th weekDay (0 Monday .. 6 Sunday; week 5 is
// the last) of month, at hour local time (standard time for a start, daylight time for an
// end). Text form: "3M5W6D2H" (last Sunday of March, 02:00). A plain record.
struct DstDef {
  int64_t month = 0;
  int64_t week = 0;
  int64_t weekDay = 0;
  int64_t hour = 0;

  std::string toString() const;
  // Reads rule text; a field whose letter does not occur keeps its value. Validates nothing.
  void fromString(const std::string& text);
  // Every field within its range (month 1-12, week 1-5, weekDay 0-6, hour 0-23).
  bool isValid() const;
};

// A time zone of the common library: the standard offset from GMT (positive east), the shift
// added while daylight-saving time (DST) is in force (0: no DST) and the rules of its start
// and end. Text form, the one ZORVAT_TZ holds: "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", or
// "+01:00" without DST. isSet tells a holder whether the zone counts: a DateTime uses its own
// zone only when it is set, and in a DateTimeT a set zone marks the fields as local time.
//
// The system zone (followsSystem) takes its offsets from the C library's conversion instead
// of its rules: one rule pair with whole-hour changes and offsets within 12 hours cannot hold
// every zone of the system's zone database (Lord Howe's 30-minute shift, Kiritimati's +14:00,
// Casablanca's changes around Ramadan), and local time must never become another zone's. Its
// fields then only describe the zone, for its text and for zones made from it.
//
// A plain value; the operations taking an instant read the process-wide time caches and must
// be called from one thread at a time. No operation throws.
class TzDef {
 public:
  TzDef() = default;
  TzDef(const TzDef&) = default;
  // A copy whose isSet is taken from the flag.
  TzDef(const TzDef& other, bool set);
  TzDef& operator=(const TzDef&) = default;

  // Offset text such as "+01:00" or "-05:30"; seconds below a minute are dropped.
  static std::string toString(int64_t seconds);
  // Zone text, as above.
  std::string toString() const;
  // Seconds of "+hh:mm" or "+hhmm" (or with '-'); 0 for any other text.
  static int64_t fromIsoToSeconds(const std::string& text);

  // Sets the zone from zone text; rules that fail DstDef::isValid leave a zone without DST.
  void fromDstString(std::string text);
  // Sets the zone from zone text, an ISO offset or a number of minutes, the latter two being
  // the offset in force at the instant.
  void fromString(const std::string& text, const DateTime& at);
  // The default zone (else the system zone) with its standard offset chosen so that the
  // offset in force at the instant is the given ISO offset.
  void fromIsoString(const std::string& text, const DateTime& at);
  // The same with a leading number of minutes ("60", "-300").
  void fromMinutesString(const std::string& text, const DateTime& at);

  // Offset within +-12 hours; with DST, rules of sensible range whose months lie 3 to 9
  // apart. The system zone is always valid.
  bool isValid() const;
  // By gmtOffset, then dstShift: -1, 0 or 1.
  int compare(const TzDef& other) const;

  // Instants of the DST start and end in a year; 0 when there is none, also for a change
  // past 2038-01-19 03:14, which has no instant.
  int64_t getDstStart(uint64_t year) const;
  int64_t getDstEnd(uint64_t year) const;
  bool isDst(const DateTime& at) const;
  // Offset in force at the instant.
  int64_t getTzSeconds(const DateTime& at) const;
  // Classifies a wall-clock time given as wall time read as GMT minus gmtOffset: 1 DST,
  // 2 standard time, 3 undecided nearer the start, 4 undecided nearer the end. Callers take
  // 1 and 4 as DST.
  int dstQuickTest(const DateTime& wall) const;
  // ISO offset in force at the instant, "+02:00" or compact "+0200".
  std::string toIsoString(const DateTime& at, bool compact) const;
  // The instant of a wall-clock time of this zone, given as wall time read as GMT. With
  // dstCheck the offset in force then counts: a skipped wall time counts as DST, a repeated
  // one as its first (daylight) occurrence; without it the standard offset.
  int64_t wallToInstantAt(int64_t wall, bool dstCheck) const;
  // Fills tm with day 1 of month (1-12) of year at hour, minute and second 0, DST to be
  // decided by the C library, and returns the C library's mktime of it.
  int64_t prepareTM(std::tm& tm, int year, int month, int hour) const;

  // The operations above on plain instants (seconds since 1970 GMT), for callers holding
  // instants before 1970, which a DateTime built from seconds would raise to 0.
  bool isDstAt(int64_t instant) const;
  int64_t getTzSecondsAt(int64_t instant) const;
  int dstQuickTestAt(int64_t wall) const;
  std::string toIsoStringAt(int64_t instant, bool compact) const;

  // The offset of the system's local time at the instant and whether the C library counts it
  // as DST; false, and nothing changed, when the C library cannot convert the instant.
  static bool systemOffsetAt(int64_t instant, int64_t& offset, bool& dst);

  bool isSet = false;
  int64_t gmtOffset = 0;
  int64_t dstShift = 0;
  DstDef dstStart;
  DstDef dstEnd;
  bool followsSystem = false;

 private:
  int64_t changeInstant(const DstDef& rule, uint64_t year) const;
  // isDst from the change instants on, without the zone validity test.
  bool dstBetweenChanges(int64_t instant) const;
};

}  // namespace Zorvat
