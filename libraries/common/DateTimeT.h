#pragma once

#include <string>

#include "common/TzDef.h"

namespace Zorvat {

// A calendar date: full year, month 1-12, day 1-31, weekDay 0 Monday .. 6 Sunday (filled by
// the conversions, ignored by text and comparison). Text: "2024-01-05" or compact
// "20240105". A plain record.
struct DateT {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekDay = 0;

  std::string toString(bool compact) const;
  // Reads "2024-1-5", "2024", "202401" or "20240105" into the fields it reaches; other text
  // changes nothing. No range test.
  void fromString(std::string text);
  // By year, then month, then day: -1, 0 or 1.
  int compare(const DateT& other) const;
};

// A time of day: hour 0-23, minute 0-59, second 0-59. Text: "07:05:09" or compact "070509".
// A plain record.
struct TimeT {
  int hour = 0;
  int minute = 0;
  int second = 0;

  std::string toString(bool compact) const;
  // Reads "12:34:56", "12:34", "123456" into the fields it reaches; other text changes
  // nothing. No range test.
  void fromString(std::string text);
};

// A date and a time of day with the zone they belong to: when zone.isSet is true the fields
// are local time of that zone, otherwise they are GMT and the zone only rides along for a
// later conversion. A plain record.
struct DateTimeT {
  DateT date;
  TimeT time;
  TzDef zone;

  // Reads date-time text: a date ("2024-01-15", "20240115"), optionally followed by 'T' or a
  // blank and a time, then optionally "Z" (GMT) or a zone (ISO offset "+01:00"/"+0100", a
  // number of minutes "-300", or zone text). A time without "Z" or zone is local time of the
  // default, else the system zone. Text with an ISO offset or minutes names exactly the
  // instant of its fields minus that offset; where local fields cannot name it (the repeated
  // hour at the end of DST) the record holds its GMT fields. Throws TimeException TM_INPUT
  // for text that is no date, for a time part that is no time, and for a zone part that is
  // no zone.
  void fromString(const std::string& text);
  // GMT fields become local fields of the record's zone; local fields stay.
  void makeLocal();
  // Local fields become GMT fields; GMT fields stay. The zone stays attached.
  void makeGmt();
  // Local fields in the given zone (when it is valid): a local record is first made GMT.
  void makeLocal(const TzDef& zone);
  // Attaches the zone (when it is valid) to GMT fields; the fields do not change.
  void makeGmt(const TzDef& zone);
};

}  // namespace Zorvat
