/*
 * Checks the DateTime value type under a fixture that fixes now with a fake clock and fixes the
 * zones, so each expectation is a fixed instant. Most tests build an instant from GMT fields with
 * gmtFields, from raw seconds or from a GMT string. They then change it with arithmetic, set, add,
 * align, alignLocal, now or wait. The result is compared as GMT text from toStringGmt(false,
 * false) or as raw seconds from getInternalTime. Table-driven tests loop over case arrays under
 * SCOPED_TRACE so that a failing row names itself, and the clock tests script readings on clock_
 * and then count its sleeps and readings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ctime>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateT;
using Zorvat::DateTime;
using Zorvat::TimeSpan;
using Zorvat::TimeT;
using Zorvat::TzDef;
using ZorvatTest::FakeClock;
using ZorvatTest::kEurope;
using ZorvatTest::kNewYork;
using ZorvatTest::kNow;
using ZorvatTest::kSydney;
using ZorvatTest::ScopedZone;
using ZorvatTest::zone;

// Builds an instant from fields read as GMT: it starts from the epoch and passes an empty TzDef
// and false for the last flag, and the clamp test expects the result to have no own zone. Hour,
// minute and second default to 0, so gmtFields(2023, 11, 13) is that day's GMT midnight.
DateTime gmtFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateTime(int64_t{0}).set(year, month, day, hour, minute, second, TzDef(), false);
}

// Fake clock at kNow, the C library in GMT and the European rules as default zone.
class DateTimeTest : public testing::Test {
 protected:
  FakeClock clock_{kNow};
  ScopedZone zone_{"UTC", kEurope};
};

// Negative seconds become 0 both in the constructor and in set(int64_t); no pre-1970 value is
// kept.
TEST_F(DateTimeTest, NegativeSecondsBecomeZero) {
  EXPECT_EQ(0, DateTime(int64_t{-5}).getInternalTime());
  DateTime at(int64_t{100});
  EXPECT_EQ(0, at.set(int64_t{-5}).getInternalTime());
}

// Binary minus returns -10 without a check, while minus-assign throws TM_ANCIENT, whose trail
// names DateTime.(, and leaves the value at 10. Landing exactly on 0 is allowed.
TEST_F(DateTimeTest, SubtractingBelow1970ThrowsAncientAndKeepsValue) {
  DateTime at(int64_t{10});
  EXPECT_EQ(-10, (at - TimeSpan(int64_t{20})).getInternalTime());  // unchecked
  try {
    at -= TimeSpan(int64_t{20});
    ADD_FAILURE() << "no exception";
  } catch (const Zorvat::TimeException& e) {
    EXPECT_EQ(Zorvat::TM_ANCIENT, e.getCode());
    EXPECT_NE(std::string::npos, e.getDetailedMessage().find("DateTime.("));
  }
  EXPECT_EQ(10, at.getInternalTime());
  at -= TimeSpan(int64_t{10});
  EXPECT_EQ(0, at.getInternalTime());
}

// The sum keeps the zone of its DateTime operand, the span may stand on either side, and the
// difference of two DateTimes is a TimeSpan of 60 seconds. Equality and ordering compare seconds
// only, so a zoneless DateTime(1000) equals the New York one.
TEST_F(DateTimeTest, ArithmeticKeepsOwnZoneAndComparesInstantsOnly) {
  DateTime at(int64_t{1000});
  at.setTimeZone(zone(kNewYork));
  const DateTime later = at + TimeSpan(int64_t{60});
  EXPECT_EQ(1060, later.getInternalTime());
  EXPECT_TRUE(later.hasTimeZone());
  EXPECT_EQ(1060, (TimeSpan(int64_t{60}) + at).getInternalTime());
  EXPECT_EQ(60, (later - at).getSeconds());
  EXPECT_TRUE(DateTime(int64_t{1000}) == at);
  EXPECT_TRUE(at < later);
}

struct ClampCase {
  int year, month, day, hour, minute, second;
  const char* expected;
};

// Each row is read as GMT fields. Below 1970 only the year is raised. Above the limit
// 2038-01-19T03:14:07 the year drops to 2038, and each later field is cut to the limit's value
// only while every earlier field equals the limit; so 2040-06-30 12:00:00 gives 03:00:00, because
// minute 0 is not above 14. Inside the range, an invalid field goes to its nearest valid value: 30
// February 2024 becomes 29, hour 24 becomes 23, and 0 or negative fields become their minimum.
const ClampCase kClampCases[] = {
    {1969, 12, 31, 23, 0, 0, "1970-12-31T23:00:00Z"},   // only the year is clamped
    {2040, 6, 30, 12, 30, 30, "2038-01-19T03:14:07Z"},  // the whole cascade
    {2040, 6, 30, 12, 0, 0, "2038-01-19T03:00:00Z"},    // minute 0 ends the cascade
    {2039, 1, 10, 0, 0, 0, "2038-01-10T00:00:00Z"},     // January is not above the limit
    {2038, 6, 1, 0, 0, 0, "2038-06-01T00:00:00Z"},      // 2038 itself is not cut back
    {2024, 2, 30, 24, 60, 60, "2024-02-29T23:59:59Z"},
    {2023, 2, 29, -1, -1, -1, "2023-02-28T00:00:00Z"},
    {2024, 0, 0, 0, 0, 0, "2024-01-01T00:00:00Z"},
    {2024, 13, 32, 0, 0, 0, "2024-12-31T00:00:00Z"},
    {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, "1970-01-01T00:00:00Z"},
};

TEST_F(DateTimeTest, FieldsAreClampedTo1970And2038) {
  for (const auto& c : kClampCases) {
    SCOPED_TRACE(c.expected);
    const DateTime at = gmtFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(c.expected, at.toStringGmt(false, false));
    EXPECT_FALSE(at.hasTimeZone());
  }
  // DateTime::Max is the upper clamp instant itself, so field clamping never goes past Max.
  EXPECT_EQ(DateTime::Max, gmtFields(2038, 1, 19, 3, 14, 7).getInternalTime());
}

struct WallCase {
  const char* zone;
  int year, month, day, hour, minute;
  const char* expected;
};

// Rows are converted without the last flag. A skipped wall time takes the daylight offset, and a
// repeated one takes its first, daylight occurrence. In kEurope, 2:30 on 31 March at +02:00 lands
// on 00:30Z, the same instant as 1:30 at +01:00.
const WallCase kWallCases[] = {
    {kEurope, 2024, 3, 31, 1, 30, "2024-03-31T00:30:00Z"},  // before the jump
    {kEurope, 2024, 3, 31, 2, 30, "2024-03-31T00:30:00Z"},  // skipped: taken as DST
    {kEurope, 2024, 3, 31, 3, 30, "2024-03-31T01:30:00Z"},
    {kEurope, 2024, 10, 27, 2, 30, "2024-10-27T00:30:00Z"},  // repeated: daylight occurrence
    {kEurope, 2024, 10, 27, 3, 30, "2024-10-27T02:30:00Z"},
    {kEurope, 2024, 7, 1, 12, 0, "2024-07-01T10:00:00Z"},
    {kEurope, 2024, 1, 1, 12, 0, "2024-01-01T11:00:00Z"},
    {kNewYork, 2024, 3, 10, 2, 30, "2024-03-10T06:30:00Z"},  // skipped
    {kNewYork, 2024, 11, 3, 1, 30, "2024-11-03T05:30:00Z"},  // repeated
    {kNewYork, 2024, 11, 3, 2, 30, "2024-11-03T07:30:00Z"},
    {kSydney, 2024, 4, 7, 2, 30, "2024-04-06T15:30:00Z"},   // repeated
    {kSydney, 2024, 10, 6, 2, 30, "2024-10-05T15:30:00Z"},  // skipped
    {kSydney, 2024, 1, 10, 12, 0, "2024-01-10T01:00:00Z"},
    {kSydney, 2024, 7, 10, 12, 0, "2024-07-10T02:00:00Z"},
};

TEST_F(DateTimeTest, WallTimesNearDstChangesConvertAsDocumented) {
  for (const auto& c : kWallCases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.year << "-" << c.month << "-" << c.day
                                    << " " << c.hour << ":" << c.minute);
    DateTime at(int64_t{0});
    at.set(c.year, c.month, c.day, c.hour, c.minute, 0, zone(c.zone));
    EXPECT_EQ(c.expected, at.toStringGmt(false, false));
    // Setting fields with an explicit zone attaches that zone to the instance.
    EXPECT_TRUE(at.hasTimeZone());
  }
}

// With false as the last flag, the July noon in kEurope uses only the standard +01:00 and lands on
// 11:00Z, an hour after the DST-aware 10:00Z.
TEST_F(DateTimeTest, WithoutDstCheckOnlyTheStandardOffsetCounts) {
  DateTime at(int64_t{0});
  at.set(2024, 7, 1, 12, 0, 0, zone(kEurope), false);
  EXPECT_EQ("2024-07-01T11:00:00Z", at.toStringGmt(false, false));
  // Local midnight of 1970-01-01 east of GMT lies before 1970 and is not clamped.
  at.set(1970, 1, 1, 0, 30, 0, zone(kEurope), true);
  EXPECT_EQ(-1800, at.getInternalTime());
}

// The zoneless overload reads fields in the default zone when the flag is false (12:00 CEST is
// 10:00Z) and as GMT when it is true, and it attaches no zone. Unlike the explicit-zone overload,
// 1970-01-01 00:30 at +01:00 is clamped to 0 instead of giving -1800.
TEST_F(DateTimeTest, FieldsAsLocalTimeUseDefaultZoneAndStopAtZero) {
  DateTime at(int64_t{0});
  at.set(2024, 7, 1, 12, 0, 0, false);
  EXPECT_EQ("2024-07-01T10:00:00Z", at.toStringGmt(false, false));
  EXPECT_FALSE(at.hasTimeZone());
  at.set(2024, 7, 1, 12, 0, 0, true);
  EXPECT_EQ("2024-07-01T12:00:00Z", at.toStringGmt(false, false));
  at.set(1970, 1, 1, 0, 30, 0, false);
  EXPECT_EQ(0, at.getInternalTime());
}

// A DateT or TimeT given to the constructor is read as GMT, while setLocal reads it in the default
// zone and attaches that zone, so 2024-07-01 local midnight is 22:00Z the day before. A TimeT
// alone takes its date from the fake clock, which the expectations place on 2024-06-15.
TEST_F(DateTimeTest, DateAndTimeSettersPickGmtOrLocal) {
  const DateT date{2024, 7, 1, 0};
  EXPECT_EQ("2024-07-01T00:00:00Z", DateTime(date).toStringGmt(false, false));
  DateTime local(int64_t{0});
  local.setLocal(date);
  EXPECT_EQ("2024-06-30T22:00:00Z", local.toStringGmt(false, false));
  EXPECT_EQ(kEurope, local.getTimeZone().toString());

  const TimeT time{8, 15, 0};
  EXPECT_EQ("2024-06-15T08:15:00Z", DateTime(time).toStringGmt(false, false));
  DateTime localTime(int64_t{0});
  localTime.setLocal(time);
  EXPECT_EQ("2024-06-15T06:15:00Z", localTime.toStringGmt(false, false));
  EXPECT_TRUE(localTime.hasTimeZone());
}

struct AddCase {
  DateT from;
  int years, months, days;
  const char* expected;
};

// Rows start at noon GMT. A day of month that the target month lacks becomes its last day: 31
// January plus one month is 29 February 2024, plus thirteen months is 28 February 2025. 29
// February plus one year gives 28 February, and plus four years stays on the 29th. The last row
// shows the order: 31 January plus one day is 1 February, and one month later is 1 March.
const AddCase kAddCases[] = {
    {{2024, 1, 31, 0}, 0, 1, 0, "2024-02-29T12:00:00Z"},
    {{2024, 1, 31, 0}, 0, 13, 0, "2025-02-28T12:00:00Z"},
    {{2024, 3, 31, 0}, 0, -1, 0, "2024-02-29T12:00:00Z"},
    {{2024, 1, 15, 0}, 0, -1, 0, "2023-12-15T12:00:00Z"},
    {{2024, 1, 15, 0}, 0, -25, 0, "2021-12-15T12:00:00Z"},
    {{2024, 3, 1, 0}, 0, 0, -1, "2024-02-29T12:00:00Z"},
    {{2024, 1, 1, 0}, 0, 0, 366, "2025-01-01T12:00:00Z"},
    {{2024, 2, 29, 0}, 1, 0, 0, "2025-02-28T12:00:00Z"},
    {{2024, 2, 29, 0}, 4, 0, 0, "2028-02-29T12:00:00Z"},
    {{2024, 1, 1, 0}, 0, 0, 3653, "2034-01-01T12:00:00Z"},
    {{2024, 1, 1, 0}, 0, 0, -10000, "1996-08-15T12:00:00Z"},
    {{2024, 1, 31, 0}, 0, 1, 1, "2024-03-01T12:00:00Z"},  // days first, then months
};

TEST_F(DateTimeTest, AddKeepsDayOfMonthOrTakesLastDay) {
  for (const auto& c : kAddCases) {
    SCOPED_TRACE(c.expected);
    DateTime at = gmtFields(c.from.year, c.from.month, c.from.day, 12);
    at.add(c.years, c.months, c.days);
    EXPECT_EQ(c.expected, at.toStringGmt(false, false));
    // Unlike the bare gmtFields result, the instance has a zone after add.
    EXPECT_TRUE(at.hasTimeZone());
  }
}

// Amounts of INT_MIN and INT_MAX must clamp into the 1970 and 2038 years without overflow. Only
// the year prefix is checked, by rfind at position 0.
TEST_F(DateTimeTest, ExtremeAddsClampWithoutOverflow) {
  DateTime early = gmtFields(2024, 1, 1, 12);
  early.add(0, 0, INT_MIN);
  EXPECT_EQ(0u, early.toStringGmt(false, false).rfind("1970-", 0));
  DateTime late = gmtFields(2024, 1, 1, 12);
  late.add(INT_MAX, INT_MAX, INT_MAX);
  EXPECT_EQ(0u, late.toStringGmt(false, false).rfind("2038-", 0));
  DateTime back = gmtFields(2024, 1, 1, 12);
  back.add(INT_MIN, INT_MIN, 0);
  EXPECT_EQ(0u, back.toStringGmt(false, false).rfind("1970-", 0));
}

struct AlignCase {
  int64_t instant;
  int64_t span;
  int64_t expected;
};

TEST_F(DateTimeTest, AlignRoundsDownOnGmtGrid) {
  const int64_t wednesdayNoon = gmtFields(2023, 11, 15, 12).getInternalTime();
  // 1700000123 is 923 seconds past an hour boundary, so the hourly grid gives 1699999200, and the
  // 900-second grid, with remainder 23, gives 1700000100. Spans of 0, 1 or below 0 leave the
  // instant unchanged. The weekly grid lands on Monday 2023-11-13, not on a Thursday as whole
  // weeks from the epoch would, and the daily grid lands on GMT midnight.
  const AlignCase cases[] = {
      {1700000123, 3600, 1699999200},
      {1700000123, 0, 1700000123},
      {1700000123, 1, 1700000123},
      {1700000123, -3600, 1700000123},
      {1700000123, 900, 1700000100},
      {wednesdayNoon, 604800, gmtFields(2023, 11, 13).getInternalTime()},
      {wednesdayNoon, 86400, gmtFields(2023, 11, 15).getInternalTime()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.instant << " by " << c.span);
    DateTime at(c.instant);
    at.align(TimeSpan(c.span));
    EXPECT_EQ(c.expected, at.getInternalTime());
  }
}

struct LocalAlignCase {
  const char* zone;
  const char* from;  // GMT
  int64_t span;
  const char* expected;  // GMT
};

const LocalAlignCase kLocalAlignCases[] = {
    {"+05:30", "2024-07-01T04:37:00Z", 900, "2024-07-01T04:30:00Z"},    // 10:07 -> 10:00
    {"+05:30", "2024-07-01T04:37:00Z", 86400, "2024-06-30T18:30:00Z"},  // local midnight
    {"+01:00", "2024-01-15T09:37:12Z", 3600, "2024-01-15T09:00:00Z"},
    // The day DST begins: 03:30 CEST goes to 00:00 CET.
    {kEurope, "2024-03-31T01:30:00Z", 86400, "2024-03-30T23:00:00Z"},
    // Hourly and quarter-hourly grids on both sides of the jump.
    {kEurope, "2024-03-31T00:59:59Z", 3600, "2024-03-31T00:00:00Z"},  // 01:59:59 CET
    {kEurope, "2024-03-31T01:00:00Z", 3600, "2024-03-31T01:00:00Z"},  // 03:00 CEST
    {kEurope, "2024-03-31T01:07:00Z", 900, "2024-03-31T01:00:00Z"},   // 03:07 CEST
    // A six-hour grid whose boundary lies before the jump: 00:00 CET.
    {kEurope, "2024-03-31T03:00:00Z", 21600, "2024-03-30T23:00:00Z"},
    // The repeated hour in autumn: each pass aligns within itself.
    {kEurope, "2024-10-27T00:30:00Z", 3600, "2024-10-27T00:00:00Z"},   // 02:30 CEST
    {kEurope, "2024-10-27T01:30:00Z", 3600, "2024-10-27T01:00:00Z"},   // 02:30 CET
    {kEurope, "2024-10-27T05:00:00Z", 86400, "2024-10-26T22:00:00Z"},  // 00:00 CEST
    {kNewYork, "2024-11-03T12:00:00Z", 86400, "2024-11-03T04:00:00Z"},
};

// Each row parses a GMT string, rounds it down on a grid of local time in the given zone, and
// compares GMT text. The daily +05:30 row goes from 10:07 local to local midnight, which is 18:30Z
// the day before.
TEST_F(DateTimeTest, AlignLocalRoundsDownInLocalTimeAcrossDstChanges) {
  for (const auto& c : kLocalAlignCases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.from << " by " << c.span);
    DateTime at{std::string(c.from)};
    at.alignLocal(TimeSpan(c.span), zone(c.zone));
    EXPECT_EQ(c.expected, at.toStringGmt(false, false));
  }
}

TEST_F(DateTimeTest, AlignLocalWeeklyGoesToLocalMondayMidnight) {
  // Sunday of the spring change, noon CEST: back to Monday 00:00 CET.
  DateTime sunday{std::string("2024-03-31T10:00:00Z")};
  sunday.alignLocal(TimeSpan(int64_t{604800}), zone(kEurope));
  EXPECT_EQ("2024-03-24T23:00:00Z", sunday.toStringGmt(false, false));
  // Without a zone argument the default zone counts.
  DateTime wednesday{std::string("2024-04-03T12:00:00Z")};
  wednesday.alignLocal(TimeSpan(int64_t{604800}));
  EXPECT_EQ("2024-03-31T22:00:00Z", wednesday.toStringGmt(false, false));
  // Zones that change at midnight: the week's Monday may lie on the other side of the
  // change, or the day's midnight may be the one the change skips.
  const struct {
    const char* zone;
    const char* from;
    const char* expected;
  } cases[] = {
      {"+02:00 (+01:00 4M5W4D0H-10M5W4D0H)", "2024-04-27T09:00:00Z", "2024-04-21T22:00:00Z"},
      {"+02:00 (+01:00 4M5W4D0H-10M5W4D0H)", "2024-10-26T10:00:00Z", "2024-10-20T21:00:00Z"},
      {"-05:00 (+01:00 3M2W6D0H-11M1W6D1H)", "2024-03-10T16:00:00Z", "2024-03-04T05:00:00Z"},
  };
  // Each expected value is local Monday 00:00 at that date's offset. The first row goes from
  // Saturday 27 April back to Monday 22 April 00:00 at +02:00, which is 21 April 22:00Z, and the
  // last row's Monday 4 March is at -05:00, which is 05:00Z.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.from);
    DateTime at{std::string(c.from)};
    at.setTimeZone(zone(c.zone));
    at.alignLocal(TimeSpan(int64_t{604800}), zone(c.zone));
    EXPECT_EQ(c.expected, at.toStringGmt(false, false));
  }
}

TEST_F(DateTimeTest, WeekdaysOfEpochAndOfRecords) {
  EXPECT_EQ(4, DateTime::getDayOfWeek(DateTime(int64_t{0})));  // Thursday, Monday 1
  EXPECT_EQ(3, DateTime(int64_t{0}).getDateGmt().weekDay);     // Thursday, Monday 0
  // 2023-11-13 is a Monday and 2023-11-19 a Sunday; that Sunday's last second still counts as 7,
  // and the same Sunday is 6 in the zero-based weekDay.
  EXPECT_EQ(1, DateTime::getDayOfWeek(gmtFields(2023, 11, 13)));
  EXPECT_EQ(7, DateTime::getDayOfWeek(gmtFields(2023, 11, 19, 23, 59, 59)));
  EXPECT_EQ(6, gmtFields(2023, 11, 19).getDateGmt().weekDay);
}

TEST_F(DateTimeTest, GmtCacheFollowsInstantsAcrossDays) {
  // Instants of one day come from the day cache, others from a fresh conversion: each must
  // give the C library's fields.
  const int64_t day = gmtFields(2024, 5, 17).getInternalTime();
  // The order matters: after the first probes fill the cache with one day, day + 86400 and day - 1
  // must leave that day, and 0 and 1 jump far back.
  const int64_t probes[] = {day + 1, day + 86399, day + 3600, day + 86400, day - 1, day + 7, 0, 1};
  for (int64_t t : probes) {
    SCOPED_TRACE(t);
    const std::tm fields = DateTime::getGM(t);
    const auto value = static_cast<std::time_t>(t);
    std::tm expected{};
    gmtime_r(&value, &expected);
    EXPECT_EQ(expected.tm_year, fields.tm_year);
    EXPECT_EQ(expected.tm_mon, fields.tm_mon);
    EXPECT_EQ(expected.tm_mday, fields.tm_mday);
    EXPECT_EQ(expected.tm_wday, fields.tm_wday);
    EXPECT_EQ(expected.tm_hour, fields.tm_hour);
    EXPECT_EQ(expected.tm_min, fields.tm_min);
    EXPECT_EQ(expected.tm_sec, fields.tm_sec);
    EXPECT_EQ(expected.tm_mday, DateTime(t).getDateGmt().day);
  }
}

// toTime returns -1 for tm_year 69 or 139, that is 1969 or 2039, and for tm_mon 12, while
// 1970-01-01 00:00 gives 0. getDays and getDaysOfMonth take a one-based month before the year.
TEST_F(DateTimeTest, ToTimeRefusesYearsOutsideRange) {
  std::tm fields{};
  fields.tm_year = 69;
  fields.tm_mday = 1;
  EXPECT_EQ(-1, DateTime::toTime(fields));
  fields.tm_year = 139;
  EXPECT_EQ(-1, DateTime::toTime(fields));
  fields.tm_year = 70;
  fields.tm_mon = 12;
  EXPECT_EQ(-1, DateTime::toTime(fields));
  fields.tm_mon = 0;
  EXPECT_EQ(0, DateTime::toTime(fields));
  EXPECT_EQ(29, DateTime::getDays(2, 2024));
  EXPECT_EQ(28, DateTime::getDaysOfMonth(2, 2023));
  EXPECT_EQ(30, DateTime::getDays(11, 2023));
}

// The first reading succeeds here, so neither the default constructor nor now(true) sleeps for a
// retry.
TEST_F(DateTimeTest, ClockReadingIsTakenAsNow) {
  EXPECT_EQ(kNow, DateTime().getInternalTime());
  EXPECT_EQ(kNow, DateTime(int64_t{0}).now(true).getInternalTime());
  EXPECT_EQ(0, clock_.sleeps());
}

TEST_F(DateTimeTest, FailedReadingIsRetriedOnceAfterShortSleep) {
  // The scripted -1 fails the first reading, and the value comes from the retry after one 5 ms
  // sleep.
  clock_.script({-1});
  EXPECT_EQ(kNow, DateTime().getInternalTime());
  EXPECT_EQ(1, clock_.sleeps());
  EXPECT_EQ(5u, clock_.sleptMs());
}

// A reading of DateTime::Max counts as failed, like -1. After two failures, now(true) falls back
// to the last good reading, kNow from the first line, while now(false) and the default constructor
// keep the failed value.
TEST_F(DateTimeTest, TwoFailedReadingsKeepLastGoodValueOnlyWhenAsked) {
  DateTime().now(false);  // a good reading: kNow
  DateTime at(int64_t{77});
  clock_.script({-1, -1});
  at.now(true);
  EXPECT_EQ(kNow, at.getInternalTime());
  clock_.script({DateTime::Max, DateTime::Max});
  at.now(true);
  EXPECT_EQ(kNow, at.getInternalTime());
  clock_.script({-1, -1});
  EXPECT_EQ(-1, at.now(false).getInternalTime());
  clock_.script({DateTime::Max, DateTime::Max});
  EXPECT_EQ(DateTime::Max, DateTime().getInternalTime());
}

// A zero count and a negative span both return without a single sleep.
TEST_F(DateTimeTest, WaitOfZeroReturnsAtOnce) {
  DateTime::wait(0u);
  DateTime::wait(TimeSpan(int64_t{-5}));
  EXPECT_EQ(0, clock_.sleeps());
}

TEST_F(DateTimeTest, WaitSleepsBetweenClockReadings) {
  // The fake clock moves only while someone sleeps on it: a wait that spins on the clock
  // would never return here.
  DateTime::wait(3u);
  // The waits add up: 3 and then 2 seconds leave the clock at least 5 past kNow. The bound of two
  // readings per sleep plus four holds only if wait sleeps between its readings.
  EXPECT_GE(DateTime().getInternalTime(), kNow + 3);
  EXPECT_GE(clock_.sleptMs(), 3000u);
  EXPECT_LE(clock_.sleptMs(), 4000u);
  EXPECT_LE(clock_.readings(), 2 * clock_.sleeps() + 4);
  DateTime::wait(TimeSpan(int64_t{2}));
  EXPECT_GE(DateTime().getInternalTime(), kNow + 5);
}

TEST_F(DateTimeTest, WaitEndsWhenTheClockKeepsFailing) {
  // With every reading failing, wait still ends after sleeping about the requested 2 seconds.
  clock_.setFailing(true);
  DateTime::wait(2u);
  EXPECT_GE(clock_.sleptMs(), 2000u);
  EXPECT_LT(clock_.sleptMs(), 3000u) << "about the span, with the retry pauses of failed reads";
  clock_.setFailing(false);
}

// getTimeZone returns the own zone if one is set and otherwise the default, and resetTimeZone
// drops the own zone. setTimeZone with seconds keeps the default zone's DST rules and replaces the
// offset (-18000 is -05:00), and the text +0530 is parsed to 19800 seconds.
TEST_F(DateTimeTest, OwnZoneThenDefaultThenSystem) {
  DateTime at(int64_t{0});
  EXPECT_FALSE(at.hasTimeZone());
  EXPECT_EQ(kEurope, at.getTimeZone().toString());  // default
  at.setTimeZone(zone(kNewYork));
  EXPECT_EQ(kNewYork, at.getTimeZone().toString());
  at.resetTimeZone();
  EXPECT_EQ(kEurope, at.getTimeZone().toString());
  at.setTimeZone(-18000);  // default zone's rules with another offset
  EXPECT_EQ("-05:00 (+01:00 3M5W6D2H-10M5W6D3H)", at.getTimeZone().toString());
  at.setTimeZone(std::string("+0530"));
  EXPECT_EQ(19800, at.getTimeZone().gmtOffset);
}

// From 100000, in January 1970, the New York instance moves forward by the one-hour shift to
// 103600, and the zoneless one, in the default zone east of GMT, moves back to 96400.
TEST_F(DateTimeTest, CompensationMovesByShiftTowardGmt) {
  DateTime west(int64_t{100000});
  west.setTimeZone(zone(kNewYork));
  west.compensateForDSTEndTime();
  EXPECT_EQ(103600, west.getInternalTime());
  DateTime east(int64_t{100000});
  east.compensateForDSTEndTime();  // default zone, east of GMT
  EXPECT_EQ(96400, east.getInternalTime());
}

}  // namespace
