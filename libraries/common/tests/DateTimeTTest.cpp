/*
 * Tests the date, time and date-time records and DateTime's text forms: writing fields, reading
 * partial text, the accepted and refused forms, stated offsets near summer-time changes, and
 * conversion between GMT and local records. Fixture tests run on a fake clock with the C library
 * in GMT and the European rules as the default zone, so local time is one hour ahead of GMT in
 * winter and two in summer.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateT;
using Zorvat::DateTime;
using Zorvat::DateTimeT;
using Zorvat::TimeT;
using Zorvat::TzDef;
using ZorvatTest::FakeClock;
using ZorvatTest::gmt;
using ZorvatTest::kEurope;
using ZorvatTest::kNow;
using ZorvatTest::ScopedZone;
using ZorvatTest::zone;

TEST(DateTText, WritesUnpaddedYearAndPaddedFields) {
  // Fields are year, month, day and weekday; the year is written as it is, month and day in two
  // digits, and the compact form drops the separators.
  const DateT date{5, 3, 7, 0};
  EXPECT_EQ("5-03-07", date.toString(false));
  EXPECT_EQ("50307", date.toString(true));
  const TimeT time{7, 5, 9};
  EXPECT_EQ("07:05:09", time.toString(false));
  EXPECT_EQ("070509", time.toString(true));
}

struct FieldCase {
  const char* text;
  int a, b, c;
};

TEST(DateTText, ReadsTheFieldsTheTextReaches) {
  // A field the text does not reach keeps its 9; a slash after the year leaves even the year
  // unset, a lone digit after a compact year is read as the month, and bytes after a full date are
  // ignored.
  const FieldCase cases[] = {
      {"2024-1-5", 2024, 1, 5}, {"2024", 2024, 9, 9},        {"202401", 2024, 1, 9},
      {"20240105", 2024, 1, 5}, {"2024/01/05", 9, 9, 9},     {"", 9, 9, 9},
      {"2024-", 2024, 9, 9},    {"20241", 2024, 1, 9},       {"2024011", 2024, 1, 1},
      {"2024-02", 2024, 2, 9},  {"2024-02-03x", 2024, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DateT date{9, 9, 9, 0};
    date.fromString(c.text);
    EXPECT_EQ(c.a, date.year);
    EXPECT_EQ(c.b, date.month);
    EXPECT_EQ(c.c, date.day);
  }
}

TEST(TimeTText, ReadsTheFieldsTheTextReaches) {
  // Colons or packed digits are read; a dot after the hour leaves all three fields unset, and a
  // seventh digit is ignored.
  const FieldCase cases[] = {
      {"12:34:56", 12, 34, 56}, {"123456", 12, 34, 56}, {"12:34", 12, 34, 9},
      {"1234567", 12, 34, 56},  {"12", 12, 9, 9},       {"12.34", 9, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TimeT time{9, 9, 9};
    time.fromString(c.text);
    EXPECT_EQ(c.a, time.hour);
    EXPECT_EQ(c.b, time.minute);
    EXPECT_EQ(c.c, time.second);
  }
}

TEST(DateTText, CompareIgnoresWeekday) {
  // compare returns -1, 0 or 1 and ignores the fourth field, the weekday.
  EXPECT_EQ(0, (DateT{2024, 1, 5, 0}.compare(DateT{2024, 1, 5, 4})));
  EXPECT_EQ(-1, (DateT{2024, 1, 5, 0}.compare(DateT{2024, 2, 1, 0})));
  EXPECT_EQ(1, (DateT{2025, 1, 1, 0}.compare(DateT{2024, 12, 31, 0})));
}

// Fake clock, the C library in GMT and the European rules as default zone.
class DateTimeText : public testing::Test {
 protected:
  FakeClock clock_{kNow};
  ScopedZone zone_{"UTC", kEurope};
};

struct TextCase {
  const char* text;
  const char* gmt;
};

// A stated offset is subtracted, "-300" being minutes; text without offset is local time of the
// default zone, and missing fields count as 0, so "2024" is local midnight on January 1. With a
// bracketed rule the leading offset is the standard one and the rule's summer shift applies:
// 12:34:56 + 5 h - 1 h gives 16:34:56Z.
const TextCase kTextCases[] = {
    {"2024-01-15T12:34:56+01:00", "2024-01-15T11:34:56Z"},
    {"2024-07-15T12:00:00+02:00", "2024-07-15T10:00:00Z"},
    {"20240115T123456+0100", "2024-01-15T11:34:56Z"},
    {"2024-01-15T12:34:56-05:00", "2024-01-15T17:34:56Z"},
    {"2024-01-15T12:34:56-300", "2024-01-15T17:34:56Z"},
    {"2024-01-15T12:34:56+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", "2024-01-15T11:34:56Z"},
    {"2024-07-15T12:34:56-05:00 (+01:00 3M2W6D2H-11M1W6D2H)", "2024-07-15T16:34:56Z"},
    {"2024-01-15T12:34:56Z", "2024-01-15T12:34:56Z"},
    {"20240115T123456Z", "2024-01-15T12:34:56Z"},
    {"20240517T083000Z", "2024-05-17T08:30:00Z"},
    {"2024-01-15 12:34:56", "2024-01-15T11:34:56Z"},  // local time of the default zone
    {"2024-07-15 12:34:56", "2024-07-15T10:34:56Z"},
    {"20240115T123456", "2024-01-15T11:34:56Z"},
    {"2024-01-15", "2024-01-14T23:00:00Z"},  // local midnight
    {"20240115", "2024-01-14T23:00:00Z"},
    {"2024", "2023-12-31T23:00:00Z"},
    {"2024-01-15T", "2024-01-14T23:00:00Z"},
    {"2024-01-15T12:34", "2024-01-15T11:34:00Z"},
};

TEST_F(DateTimeText, ReadsEveryDocumentedForm) {
  for (const auto& c : kTextCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.gmt, DateTime(std::string(c.text)).toStringGmt(false, false));
  }
}

TEST_F(DateTimeText, IsoOffsetInSummerGivesStandardOffsetOfZone) {
  const DateTime at(std::string("2024-07-15T12:00:00+02:00"));
  // A stated summer offset of +02:00 is stored as a standard offset of 3600 plus a shift of 3600;
  // a text ending in Z gives no zone of its own.
  EXPECT_EQ(3600, at.getTimeZone().gmtOffset);
  EXPECT_EQ(3600, at.getTimeZone().dstShift);
  EXPECT_TRUE(at.hasTimeZone());
  const DateTime utc(std::string("2024-07-15T12:00:00Z"));
  EXPECT_FALSE(utc.hasTimeZone());
}

TEST_F(DateTimeText, EmptyTextGivesInstantZero) {
  DateTime at(int64_t{500});
  at.setTimeZone(zone("+05:00"));
  // Empty text sets instant 0 but keeps the zone set before.
  at.set(std::string());
  EXPECT_EQ(0, at.getInternalTime());
  EXPECT_TRUE(at.hasTimeZone());
  EXPECT_EQ(0, DateTime(std::string()).getInternalTime());
}

TEST_F(DateTimeText, TextThatIsNoDateTimeThrowsInputError) {
  // Each text must throw TimeException with TM_INPUT and the text as description: wrong
  // separators, a missing date, a leading blank, fractions, a trailing carriage return, a bad
  // bracketed rule, a one-digit or empty offset, an offset followed by Z, and zone names.
  const char* refused[] = {
      "garbage",
      "2024/01/05",
      "T12:00:00",
      " 2024-01-15",
      "Z",
      "2024-01-15Tnoon",
      "2024-01-15T12:34:56.5Z",
      "20240517T083000Z\r",
      "2024-01-15T12:00:00+01:00 (garbage)",
      "2024-01-15T12:00:00+1:00",
      "2024-01-15T12:00:00+",
      "2024-01-15T12:00:00+01:00Z",
      "2024-01-15 12:00:00 CET",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    try {
      DateTime at{std::string(text)};
      ADD_FAILURE() << "read as " << at.toStringGmt(false, false);
    } catch (const Zorvat::TimeException& e) {
      EXPECT_EQ(Zorvat::TM_INPUT, e.getCode());
      EXPECT_EQ(text, e.getDescription());
    }
  }
}

TEST_F(DateTimeText, RefusedTextLeavesRecordUnchanged) {
  DateTimeT fields;
  fields.date = DateT{2024, 2, 3, 0};
  fields.time = TimeT{4, 5, 6};
  // A refused text changes no field of the record.
  EXPECT_THROW(fields.fromString("2024-01-15Tnoon"), Zorvat::TimeException);
  EXPECT_EQ(2024, fields.date.year);
  EXPECT_EQ(2, fields.date.month);
  EXPECT_EQ(4, fields.time.hour);
}

TEST_F(DateTimeText, GmtTextAlwaysEndsInZ) {
  const DateTime epoch(int64_t{0});
  EXPECT_EQ("1970-01-01T00:00:00Z", epoch.toStringGmt(false, false));
  EXPECT_EQ("19700101T000000Z", epoch.toStringGmt(true, false));
  // The second argument does not change GMT text, which always ends in Z.
  EXPECT_EQ("1970-01-01T00:00:00Z", epoch.toStringGmt(false, true));
  EXPECT_EQ("19700101T000000Z", epoch.toStringGmt(true, true));
}

TEST_F(DateTimeText, LocalTextCarriesOffsetInForce) {
  const DateTime july(gmt(2024, 7, 15, 10, 0, 0));
  EXPECT_EQ("2024-07-15T12:00:00", july.toStringLocal(false, false));
  EXPECT_EQ("20240715T120000", july.toStringLocal(true, false));
  EXPECT_EQ("2024-07-15T12:00:00+02:00", july.toStringLocal(false, true));
  EXPECT_EQ("20240715T120000+0200", july.toStringLocal(true, true));
  DateTime india(july);
  india.setTimeZone(zone("-05:30"));
  // 10:00Z in a zone of -05:30 is 04:30 local, written with that offset.
  EXPECT_EQ("2024-07-15T04:30:00-05:30", india.toStringLocal(false, true));
  const DateTime january(gmt(2024, 1, 15, 10, 0, 0));
  EXPECT_EQ("2024-01-15T11:00:00+01:00", january.toStringLocal(false, true));
}

TEST_F(DateTimeText, EveryWrittenFormReadsBackToTheSameInstant) {
  // Instants next to both summer-time changes of 2024 and near the end of the range; each must
  // read back from GMT text and from local text with and without offset.
  const int64_t instants[] = {
      gmt(2024, 1, 15, 12, 34, 56), gmt(2024, 7, 15, 10, 0, 0), gmt(1970, 1, 2, 0, 0, 1),
      gmt(2024, 3, 31, 0, 59, 59),  gmt(2024, 3, 31, 1, 0, 0),  gmt(2024, 10, 26, 23, 59, 59),
      gmt(2024, 10, 27, 2, 0, 0),   gmt(2038, 1, 19, 2, 14, 7),
  };
  for (int64_t instant : instants) {
    const DateTime at(instant);
    for (bool compact : {false, true}) {
      const std::string gmtText = at.toStringGmt(compact, false);
      SCOPED_TRACE(gmtText);
      EXPECT_EQ(instant, DateTime(gmtText).getInternalTime());
      EXPECT_EQ(instant, DateTime(at.toStringLocal(compact, true)).getInternalTime());
      EXPECT_EQ(instant, DateTime(at.toStringLocal(compact, false)).getInternalTime());
    }
  }
}

TEST_F(DateTimeText, StatedOffsetNamesItsInstantNearDstChanges) {
  // 02:30 on 27 October occurs twice and on 31 March not at all; the stated offset picks the
  // instant in every case, and "+120" is 120 minutes.
  const TextCase cases[] = {
      {"2024-10-27T02:30:00+02:00", "2024-10-27T00:30:00Z"},  // repeated hour, first pass
      {"2024-10-27T02:30:00+01:00", "2024-10-27T01:30:00Z"},  // repeated hour, second pass
      {"20241027T023000+0200", "2024-10-27T00:30:00Z"},
      {"2024-10-27T02:30:00+120", "2024-10-27T00:30:00Z"},    // minutes
      {"2024-03-31T02:30:00+01:00", "2024-03-31T01:30:00Z"},  // wall time the change skips
      {"2024-03-31T04:30:00+05:00", "2024-03-30T23:30:00Z"},  // foreign offset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.gmt, DateTime(std::string(c.text)).toStringGmt(false, false));
  }
  for (int64_t instant : {gmt(2024, 10, 27, 0, 30), gmt(2024, 10, 27, 1, 30)}) {
    const DateTime at(instant);
    for (bool compact : {false, true}) {
      SCOPED_TRACE(at.toStringLocal(compact, true));
      EXPECT_EQ(instant, DateTime(at.toStringLocal(compact, true)).getInternalTime());
    }
  }
}

TEST_F(DateTimeText, LocalAndGmtRecordsConvertBothWays) {
  // A GMT record carries the default zone's rules but is not marked set; makeLocal moves 10:00 to
  // 12:00 summer time and marks it, makeGmt undoes that, and each leaves a record already in its
  // form unchanged.
  DateTimeT fields = DateTime(gmt(2024, 7, 15, 10, 0, 0)).getDateTimeGmt();
  EXPECT_FALSE(fields.zone.isSet);
  EXPECT_EQ(kEurope, fields.zone.toString());
  EXPECT_EQ(0, fields.date.weekDay);  // Monday
  fields.makeLocal();
  EXPECT_TRUE(fields.zone.isSet);
  EXPECT_EQ(12, fields.time.hour);
  fields.makeLocal();  // already local: unchanged
  EXPECT_EQ(12, fields.time.hour);
  fields.makeGmt();
  EXPECT_FALSE(fields.zone.isSet);
  EXPECT_EQ(10, fields.time.hour);
  fields.makeGmt();  // already GMT: unchanged
  EXPECT_EQ(10, fields.time.hour);
}

TEST_F(DateTimeText, RoundTripLosesOnlyTheSecondPassOfTheRepeatedHour) {
  const struct {
    int64_t instant;
    int64_t back;
  } cases[] = {
      {gmt(2024, 10, 27, 0, 30), gmt(2024, 10, 27, 0, 30)},  // 02:30 CEST
      {gmt(2024, 10, 27, 1, 30), gmt(2024, 10, 27, 0, 30)},  // 02:30 CET: one shift earlier
      {gmt(2024, 3, 31, 1, 30), gmt(2024, 3, 31, 1, 30)},
      {gmt(2024, 12, 31, 23, 30), gmt(2024, 12, 31, 23, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DateTime(c.instant).toStringGmt(false, false));
    // makeGmt reads local 02:30 on 27 October as the summer-time pass, so 01:30Z, which is 02:30
    // winter time, comes back as 00:30Z; the other instants are unambiguous.
    DateTimeT fields = DateTime(c.instant).getDateTimeGmt();
    fields.makeLocal();
    fields.makeGmt();
    EXPECT_EQ(c.back,
              DateTime(int64_t{0})
                  .set(fields.date.year, fields.date.month, fields.date.day, fields.time.hour,
                       fields.time.minute, fields.time.second, TzDef(), false)
                  .getInternalTime());
  }
}

TEST_F(DateTimeText, LocalFieldsStayWithin1970And2038) {
  // East of GMT the last instant has no later local time; west of GMT the first none earlier.
  EXPECT_EQ("2038-01-19T03:14:07", DateTime(DateTime::Max).toStringLocal(false, false));
  DateTime epoch(int64_t{0});
  epoch.setTimeZone(zone("-05:00"));
  // Five hours west of GMT the epoch would fall in 1969; local fields stop at 1970-01-01T00:00:00.
  EXPECT_EQ("1970-01-01T00:00:00", epoch.toStringLocal(false, false));
}

TEST_F(DateTimeText, LocalRecordInGivenZone) {
  const DateTime july(gmt(2024, 7, 15, 10, 0, 0));
  // -05:00 with its summer shift in July is four hours behind, so 10:00Z is 06:00.
  const DateTimeT newYork = july.getDateTimeLocal(zone("-05:00 (+01:00 3M2W6D2H-11M1W6D2H)"));
  EXPECT_EQ(6, newYork.time.hour);
  DateTimeT converted = july.getDateTimeLocal();
  converted.makeLocal(zone("+09:00"));  // a local record is converted, not relabelled
  EXPECT_EQ(19, converted.time.hour);
  DateTimeT attached = july.getDateTimeGmt();
  // makeGmt with a zone keeps the GMT fields and only records the zone's offset of 9 × 3600 =
  // 32400, without marking it set.
  attached.makeGmt(zone("+09:00"));
  EXPECT_EQ(10, attached.time.hour);
  EXPECT_EQ(32400, attached.zone.gmtOffset);
  EXPECT_FALSE(attached.zone.isSet);
}

TEST_F(DateTimeText, RecordSetsInstantAndOwnZone) {
  DateTimeT fields;
  fields.date = DateT{2024, 7, 15, 0};
  fields.time = TimeT{12, 0, 0};
  fields.zone = TzDef(zone(kEurope), true);
  // A record marked with a zone is read as local time there, 12:00 summer time being 10:00Z;
  // unmarked, the same fields are read as GMT.
  const DateTime local(fields);
  EXPECT_EQ(gmt(2024, 7, 15, 10), local.getInternalTime());
  EXPECT_TRUE(local.hasTimeZone());
  fields.zone.isSet = false;
  const DateTime utc(fields);
  EXPECT_EQ(gmt(2024, 7, 15, 12), utc.getInternalTime());
  EXPECT_FALSE(utc.hasTimeZone());
}

}  // namespace
