/*
 * Checks DateTime, an unsigned millisecond count where value 0 is the start of 31 December 1899
 * GMT, against values built by gmtValue. The tests cover rounding to intervals, months and years
 * in GMT or in a zone, TimeSpan arithmetic, wall-clock fields, text in and out, and month names.
 * Tests that change TZ call TimeZone::resetDefault before they end, so the cached current zone
 * does not reach later tests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corelib/tests/FakeCoreClock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"
#include "corelib/time/TimeSpan.h"
#include "corelib/time/TimeZone.h"
#include "testsupport/TestSupport.h"

namespace ZorvatCorelib {
namespace {

using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::gmtValue;

// Builds a zone from its text through set, passing an instant of value 0 with an unset zone as the
// second argument.
TimeZone zoneOf(const char* text) {
  TimeZone zone;
  zone.set(text, DateTime(0, TimeZone()));
  return zone;
}

// In these tests this zone acts as +01:00 in winter and +02:00 in summer; in 2024 the change falls
// at 01:00 GMT on 31 March.
const char* const kCet = "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)";

// 1 January 1900 reads 86400000, one day, so the Unix epoch is 25568 days on: 25568 × 86400000 =
// 2209075200000. The minimum and maximum span all of uint64_t.
TEST(DateTimeClock, CountsFromTheDayBefore1900) {
  {
    FakeCoreClock clock(DateTime::kUnixEpoch);
    EXPECT_EQ(2209075200000u, DateTime::getCurrentTime());
  }
  FakeCoreClock clock(gmtValue(1900, 1, 1));
  EXPECT_EQ(86400000u, DateTime::getCurrentTime());
  EXPECT_EQ(0u, DateTime::getMinTime());
  EXPECT_EQ(~uint64_t{0}, DateTime::getMaxTime());
}

// Weeks end at Monday 00:00, so Wednesday 1 May and Sunday 5 May both go back to Monday 29 April.
// An interval of 0 or 1 leaves the value unchanged.
TEST(DateTimeAlign, GmtRoundsDownToIntervalsAndWeeksToMonday) {
  const struct {
    const char* name;
    uint64_t interval;
    uint64_t from;
    uint64_t to;
  } cases[] = {
      {"hour", 3600000, gmtValue(2024, 5, 1, 10, 59, 59, 999), gmtValue(2024, 5, 1, 10)},
      {"week from a Wednesday", 604800000, gmtValue(2024, 5, 1, 13, 5), gmtValue(2024, 4, 29)},
      {"week from a Monday", 604800000, gmtValue(2024, 4, 29), gmtValue(2024, 4, 29)},
      {"week from a Sunday", 604800000, gmtValue(2024, 5, 5, 23), gmtValue(2024, 4, 29)},
      {"one ms", 1, gmtValue(2024, 5, 1, 10, 0, 0, 7), gmtValue(2024, 5, 1, 10, 0, 0, 7)},
      {"zero", 0, gmtValue(2024, 5, 1, 10, 0, 0, 7), gmtValue(2024, 5, 1, 10, 0, 0, 7)},
      {"fifteen minutes", 900000, gmtValue(2024, 5, 1, 10, 7, 30), gmtValue(2024, 5, 1, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DateTime t(c.from, TimeZone());
    t.alignGmt(c.interval);
    EXPECT_EQ(c.to, t.value);
  }
}

// Unlike alignGmt these round up: an instant exactly on a boundary stays, and one millisecond past
// it moves on. A quarter from 15 May gives 1 July, five months from 2 December 2024 give 1 April
// 2025, and five years from 1997 give 2000. A count of 0 changes nothing.
TEST(DateTimeAlign, MonthsAndYearsMoveToTheNextStartAtOrAfterTheInstant) {
  const struct {
    const char* name;
    bool years;
    uint8_t count;
    uint64_t from;
    uint64_t to;
  } cases[] = {
      {"month of 15 May", false, 1, gmtValue(2024, 5, 15, 8), gmtValue(2024, 6, 1)},
      {"exactly 1 May", false, 1, gmtValue(2024, 5, 1), gmtValue(2024, 5, 1)},
      {"one ms into May", false, 1, gmtValue(2024, 5, 1, 0, 0, 0, 1), gmtValue(2024, 6, 1)},
      {"quarter of 15 May", false, 3, gmtValue(2024, 5, 15), gmtValue(2024, 7, 1)},
      {"five months from December", false, 5, gmtValue(2024, 12, 2), gmtValue(2025, 4, 1)},
      {"twelve months", false, 12, gmtValue(2024, 12, 31), gmtValue(2025, 1, 1)},
      {"five years from June 2003", true, 5, gmtValue(2003, 6, 1), gmtValue(2005, 1, 1)},
      {"five years from 1997", true, 5, gmtValue(1997, 3, 1), gmtValue(2000, 1, 1)},
      {"exactly 2005", true, 5, gmtValue(2005, 1, 1), gmtValue(2005, 1, 1)},
      {"one year", true, 1, gmtValue(2024, 1, 1, 0, 0, 1), gmtValue(2025, 1, 1)},
      {"zero count leaves it", false, 0, gmtValue(2024, 5, 15), gmtValue(2024, 5, 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DateTime t(c.from, TimeZone());
    if (c.years) {
      t.alignGmtYears(c.count);
    } else {
      t.alignGmtMonths(c.count);
    }
    EXPECT_EQ(c.to, t.value);
  }
}

// Boundaries are taken in the object's own zone: 1 June 00:00 at +02:00 is 31 May 22:00 GMT, and 1
// January 00:00 at +01:00 is 31 December 23:00 GMT.
TEST(DateTimeAlign, LocalMonthStartIsWallClockMidnightOfTheZone) {
  DateTime t(gmtValue(2024, 5, 15), zoneOf(kCet));
  t.alignLocalMonths(1);
  EXPECT_EQ(gmtValue(2024, 5, 31, 22), t.value);  // 1 June 00:00 CEST
  DateTime y(gmtValue(2024, 5, 15), zoneOf(kCet));
  y.alignLocalYears(1);
  EXPECT_EQ(gmtValue(2024, 12, 31, 23), y.value);  // 1 January 00:00 CET
}

// The offset used is the one in force at the boundary, not at the instant: 31 March began under
// +01:00, so its midnight is 30 March 23:00 GMT. In +05:30, 20:00 GMT is 01:30 on 2 May, and that
// day began at 18:30 GMT on 1 May.
TEST(DateTimeAlign, ZoneAlignmentFollowsDaylightChanges) {
  const TimeZone cet = zoneOf(kCet);
  DateTime day(gmtValue(2024, 3, 31, 8), TimeZone());  // 10:00 CEST, DST began at 01:00 GMT
  day.alignTZ(86400000, cet);
  EXPECT_EQ(gmtValue(2024, 3, 30, 23), day.value);  // midnight CET
  DateTime hour(gmtValue(2024, 7, 1, 10, 30), TimeZone());
  hour.alignTZ(3600000, cet);
  EXPECT_EQ(gmtValue(2024, 7, 1, 10), hour.value);
  DateTime week(gmtValue(2024, 5, 1, 12), TimeZone());  // a Wednesday
  week.alignTZ(604800000, cet);
  EXPECT_EQ(gmtValue(2024, 4, 28, 22), week.value);      // Monday 00:00 CEST
  DateTime india(gmtValue(2024, 5, 1, 20), TimeZone());  // 1:30 on 2 May in +05:30
  india.alignTZ(86400000, zoneOf("+05:30"));
  EXPECT_EQ(gmtValue(2024, 5, 1, 18, 30), india.value);
}

// An unset zone falls back to the current zone read from TZ. The fake clock sits in May under
// +02:00; that offset would give 22:00 GMT, so the expected 23:00 GMT shows the rules are applied
// at the boundary itself.
TEST(DateTimeAlign, ZoneNotSetAlignsWithTheDaylightRulesOfTheCurrentZone) {
  {
    FakeCoreClock clock(gmtValue(2024, 5, 1, 12));
    ZorvatTest::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ZorvatTest::ScopedEnv custom("ZORVAT_TZ", std::nullopt);
    TimeZone::resetDefault();
    TimeZone::setTZ(true);
    DateTime day(gmtValue(2024, 3, 31, 8), TimeZone());  // 10:00 CEST
    ASSERT_FALSE(day.timeZone.isSet);
    day.alignTZ(86400000, day.timeZone);
    EXPECT_EQ(gmtValue(2024, 3, 30, 23), day.value);  // midnight CET, not 23:00 CET
  }
  // The ScopedEnv objects have restored the environment by this point, so the default zone is
  // rebuilt from it.
  TimeZone::resetDefault();
  TimeZone::setTZ(true);  // reads the restored environment
}

// Results clamp at 0: 3000 − 5000 and 3000 + (−5000) both give 0, while subtracting −5000 adds
// 5000. Subtracting INT64_MIN adds its full magnitude of 2^63.
TEST(DateTimeSpan, SubtractingBelowTheEpochGivesZero) {
  DateTime t(3000, TimeZone());
  t -= TimeSpan(5000);
  EXPECT_EQ(0u, t.value);
  DateTime u(3000, TimeZone());
  u -= TimeSpan(-5000);
  EXPECT_EQ(8000u, u.value);
  DateTime v(3000, TimeZone());
  v += TimeSpan(-5000);
  EXPECT_EQ(0u, v.value);
  DateTime w(3000, TimeZone());
  w -= TimeSpan(INT64_MIN);
  EXPECT_EQ(3000u + (uint64_t{1} << 63), w.value);
}

// Steps work on calendar fields: 31 January plus one month overflows February 2024 by two days to
// 2 March, and taking a year and a day from that gives 1 March 2023. The +05:30 offset stays
// through both steps.
TEST(DateTimeSpan, CalendarSpansKeepTheOwnZone) {
  const TimeZone india = zoneOf("+05:30");
  DateTime t(gmtValue(2024, 1, 31, 12), india);
  t += TimeSpan(std::string("P1M"));
  EXPECT_EQ(gmtValue(2024, 3, 2, 12), t.value);
  EXPECT_EQ(19800000, t.timeZone.gmtOffset);
  t -= TimeSpan(std::string("P1Y1D"));
  EXPECT_EQ(gmtValue(2023, 3, 1, 12), t.value);
  EXPECT_EQ(19800000, t.timeZone.gmtOffset);
}

// setTZ reads the fields as wall-clock time in the given zone and leaves timeZone unset. 1 January
// 1900 01:00 at +05:00 is 20 hours after value 0, which is 72000000 ms. Month 13 rolls over into
// January of the next year.
TEST(DateTimeFields, WallClockFieldsOfAZoneBecomeTheInstant) {
  const TimeZone cet = zoneOf(kCet);
  DateTime t;
  t.setTZ(cet, 2024, 7, 1, 12, 0, 0, 0);
  EXPECT_EQ(gmtValue(2024, 7, 1, 10), t.value);
  EXPECT_FALSE(t.timeZone.isSet);
  t.setTZ(cet, 2024, 1, 15, 12, 0, 0, 0);
  EXPECT_EQ(gmtValue(2024, 1, 15, 11), t.value);
  t.setTZ(zoneOf("+05:00"), 1900, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(72000000u, t.value);  // 1899-12-31 20:00 GMT
  t.setGmt(2024, 13, 1, 0, 0, 0, 0);
  EXPECT_EQ(gmtValue(2025, 1, 1), t.value);
  DateTime own(0, cet);
  own.setLocal(2024, 7, 1, 12, 0, 0, 0);
  EXPECT_EQ(gmtValue(2024, 7, 1, 10), own.value);
}

// In the string writers the first flag adds milliseconds and the second picks the compact form
// without separators, as these calls show.
TEST(DateTimeFields, LocalDetailsUseTheOwnZone) {
  const DateTime t(gmtValue(2024, 7, 1, 10), zoneOf(kCet));
  const DateTimeDetails local = t.getLocal();
  EXPECT_TRUE(local.local);
  EXPECT_EQ(12, local.hour);
  EXPECT_EQ(10, t.getGmt().hour);
  EXPECT_FALSE(t.getGmt().local);
  EXPECT_EQ(15, t.getTZ(zoneOf("+05:00")).hour);
  EXPECT_EQ("2024-07-01T12:00:00.000+02:00", t.getLocalString(true, false, true));
  EXPECT_EQ("20240701T100000Z", t.getGmtString(false, true, false));
  // Value 0 west of GMT stays at value 0.
  const DateTime zero(0, zoneOf("-05:00"));
  const DateTimeDetails fromZero = zero.getLocal();
  EXPECT_EQ(1900, fromZero.year);
  EXPECT_EQ(1, fromZero.month);
  EXPECT_EQ(1, fromZero.day);
  EXPECT_EQ(0, fromZero.hour);
}

// A numeric offset in the text becomes the object's own zone, while value stays in GMT. compare
// gives 0 for equal instants and −1 when the receiver is the earlier one.
TEST(DateTimeText, ReadsTextWithItsZoneAndWritesItBack) {
  const DateTime t(std::string("2024-05-01T12:34:56.789Z"));
  EXPECT_EQ(gmtValue(2024, 5, 1, 12, 34, 56, 789), t.value);
  EXPECT_EQ("2024-05-01T12:34:56.789Z", t.getGmtString(true, false, false));
  const DateTime east(std::string("2024-05-01T12:34:56+02:00"));
  EXPECT_EQ(gmtValue(2024, 5, 1, 10, 34, 56), east.value);
  EXPECT_EQ(7200000, east.timeZone.gmtOffset);
  EXPECT_EQ("2024-05-01T12:34:56+02:00", east.getLocalString(false, false, true));
  DateTime copy(0, TimeZone());
  copy.set(std::string("20240501T123456 +0200"));
  EXPECT_EQ(east.value, copy.value);
  EXPECT_EQ(0, copy.compare(east));
  EXPECT_EQ(-1, DateTime(5, TimeZone()).compare(east));
  // The millisecond count of a time element reads back through set().
  DateTime element(0, TimeZone());
  element.set(static_cast<uint64_t>(t));
  EXPECT_EQ(t.value, element.time());
}

// Only days that exist pass: 29 February in 2024 and 2000 but not in 1900 or 2023, and never 31
// April. Three-digit years, 0999, one-digit months, slashes, zero fields and trailing parts all
// fail.
TEST(DateTimeText, RecognisesPlainDates) {
  const struct {
    const char* text;
    bool date;
  } cases[] = {
      {"2024-02-29", true},     {"2000-02-29", true},     {"1900-02-29", false},
      {"2023-02-29", false},    {"999-01-01", false},     {"0999-01-01", false},
      {"2024-1-01", false},     {"2024-13-01", false},    {"2024-04-31", false},
      {"2024/01/01", false},    {"2024-00-10", false},    {"2024-01-00", false},
      {"2024-12-31", true},     {"-2024--12-31-", true},  {"", false},
      {"2024-01-01-01", false}, {"2024-01-01T00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.date, DateTime::isDate(c.text));
  }
}

// mapMonth returns 1 to 12 for case-insensitive abbreviations in English, French or Italian, and 0
// otherwise. Accented letters match only as single bytes; a two-byte spelling, a full name, digits
// or empty text give 0.
TEST(DateTimeText, MapsMonthNamesOfThreeLanguages) {
  const struct {
    const char* text;
    int month;
  } cases[] = {
      {"JAN", 1},
      {"jan", 1},
      {"janv", 1},
      {"gen", 1},
      {"f\xe9vr", 2},
      {"F\xe9vr", 2},
      {"mars", 3},
      {"avri", 4},
      {"mai", 5},
      {"mag", 5},
      {"giu", 6},
      {"juil", 7},
      {"lug", 7},
      {"Ao\xfbt", 8},
      {"ago", 8},
      {"sept", 9},
      {"set", 9},
      {"ott", 10},
      {"nov", 11},
      {"d\xe9"
       "c",
       12},
      {"dic", 12},
      {"Dec", 12},
      {"january", 0},
      {"ao\xc3\xbbt", 0},
      {"", 0},
      {"13", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.month, DateTime::mapMonth(c.text));
  }
}

// With TZ at +05:30, a default-constructed DateTime has value 0 and a set zone of 19800000 ms.
// Text without an offset is read in that zone, so 05:30 local is midnight GMT.
TEST(DateTimeZone, DefaultConstructionTakesTheCurrentZone) {
  ZorvatTest::ScopedEnv tz("TZ", "<+0530>-5:30");
  ZorvatTest::ScopedEnv custom("ZORVAT_TZ", std::nullopt);
  TimeZone::resetDefault();
  TimeZone::setTZ(true);
  const DateTime t;
  EXPECT_TRUE(t.timeZone.isSet);
  EXPECT_EQ(19800000, t.timeZone.gmtOffset);
  EXPECT_EQ(0u, t.value);
  const DateTime text(std::string("2024-05-01T05:30:00"));
  EXPECT_EQ(gmtValue(2024, 5, 1), text.value);
  TimeZone::resetDefault();
}

}  // namespace
}  // namespace ZorvatCorelib
