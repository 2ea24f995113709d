/*
 * Tests DateTimeDetails, the broken-down date and time fields, against the calendar, text and
 * arithmetic rules its callers rely on. The calendar helpers count days with 1900-01-01 as day 1,
 * and gmtValue turns fields into milliseconds of that count. Constructors given out-of-range
 * fields normalise them and clamp anything before 1900-01-01 to that day. The tests cover TimeSpan
 * addition and difference, conversion between millisecond values and fields, comparison of local
 * and GMT fields, parsing and writing of ISO-style text, and the current-time hook. FixedZone and
 * FakeCoreClock pin the zone and the clock so that results do not depend on the machine.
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

using ZorvatCorelibTest::gmtValue;

// Pins the system zone to a fixed zone without ZORVAT_TZ, and forgets the cached zones
// before and after, so that other tests see their own environment.
class FixedZone {
 public:
  // The ScopedEnv members are built before the body runs, so resetDefault already sees TZ set and
  // ZORVAT_TZ removed. In the destructor, the body runs before those members restore the
  // variables, which drops zones cached under the pinned setting.
  explicit FixedZone(const char* tz) : tz_("TZ", tz), custom_("ZORVAT_TZ", std::nullopt) {
    TimeZone::resetDefault();
    TimeZone::setTZ(true);
  }
  ~FixedZone() { TimeZone::resetDefault(); }

 private:
  ZorvatTest::ScopedEnv tz_;
  ZorvatTest::ScopedEnv custom_;
};

// The time fields default to zero, so date-only checks name only the date.
void expectFields(const DateTimeDetails& d, int64_t year, int64_t month, int64_t day,
                  int64_t hour = 0, int64_t minute = 0, int64_t second = 0,
                  int64_t millisecond = 0) {
  EXPECT_EQ(year, d.year);
  EXPECT_EQ(month, d.month);
  EXPECT_EQ(day, d.day);
  EXPECT_EQ(hour, d.hour);
  EXPECT_EQ(minute, d.minute);
  EXPECT_EQ(second, d.second);
  EXPECT_EQ(millisecond, d.millisecond);
}

TEST(DateTimeDetailsCalendar, CountsDaysFrom1900) {
  // Day counts start at 1 for 1900-01-01, so 1970-01-01 is day 25568. gmtValue is that count times
  // 86,400,000, and 25568 × 86,400,000 = 2,209,075,200,000. countLeapYears counts leap years from
  // 1900 up to but not including the given year: 1904 to 1968 gives 17. Weekdays run from 0 for
  // Monday (1900-01-01) to 6 for Sunday. Year days start at 1, so 29 February is day 60.
  EXPECT_EQ(25568, DateTimeDetails::countDays(1970, 1, 1));
  EXPECT_EQ(1, DateTimeDetails::countDays(1900, 1, 1));
  EXPECT_EQ(366, DateTimeDetails::countDays(1901, 1, 1));
  EXPECT_EQ(0, DateTimeDetails::countLeapYears(1900));
  EXPECT_EQ(17, DateTimeDetails::countLeapYears(1970));
  EXPECT_EQ(2209075200000u, gmtValue(1970, 1, 1));
  EXPECT_EQ(86400000u, gmtValue(1900, 1, 1));
  EXPECT_EQ(0, DateTimeDetails::getWeekDay(1900, 1, 1));
  EXPECT_EQ(3, DateTimeDetails::getWeekDay(1970, 1, 1));   // a Thursday
  EXPECT_EQ(6, DateTimeDetails::getWeekDay(2024, 3, 31));  // a Sunday
  EXPECT_EQ(60, DateTimeDetails::getYearDay(2024, 2, 29));
}

TEST(DateTimeDetailsCalendar, LeapYearsFollowTheGregorianRule) {
  // 1900 and 2100 are centuries not divisible by 400, so they are not leap years; 2000 is.
  const struct {
    int64_t year;
    bool leap;
  } cases[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false}, {2100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(c.leap, DateTimeDetails::isLeapYear(c.year));
    EXPECT_EQ(c.leap ? 29 : 28, DateTimeDetails::getDaysInMonth(c.year, 2));
  }
}

// Weeks start on Monday, and week 1 begins where ISO 8601 puts it. Early-January days before it
// (2016-01-03, 2021-01-01) are week 53. Late-December days that ISO places in next year's week 1
// (2014-12-29, 2019-12-30, 2024-12-31) stay week 53 here.
TEST(DateTimeDetailsCalendar, WeekNumbersAtYearEnds) {
  const struct {
    int64_t year, month, day, week;
  } cases[] = {
      {2024, 1, 1, 1},  {2015, 1, 5, 2},    {2016, 1, 10, 1},   {2014, 12, 29, 53},
      {2021, 1, 1, 53}, {2020, 12, 31, 53}, {2016, 1, 3, 53},   {2019, 12, 30, 53},
      {1900, 1, 7, 1},  {1900, 1, 8, 2},    {2024, 12, 31, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(c.week, DateTimeDetails::getWeek(c.year, c.month, c.day));
  }
}

// Traces: month 25 of 2023 becomes month 1 of 2025, and month 24 stays in December 2024. Month 0
// borrows back to December 2022. Day 0 of March 2024 is 29 February, and 31 April carries into 1
// May. One 400-year cycle is 146097 days, so a million cycles moves 2000 to 400,002,000. Fields
// before 1900-01-01 clamp to 1900-01-01 00:00, which counts as reset.
TEST(DateTimeDetailsNormalise, CarriesAndBorrowsAcrossMonthsAndYears) {
  const struct {
    const char* name;
    int64_t in[7];
    int64_t out[7];
  } cases[] = {
      {"month 25", {2023, 25, 1, 0, 0, 0, 0}, {2025, 1, 1, 0, 0, 0, 0}},
      {"month 24", {2023, 24, 1, 0, 0, 0, 0}, {2024, 12, 1, 0, 0, 0, 0}},
      {"month 0", {2023, 0, 1, 0, 0, 0, 0}, {2022, 12, 1, 0, 0, 0, 0}},
      {"month -12", {2023, -12, 1, 0, 0, 0, 0}, {2021, 12, 1, 0, 0, 0, 0}},
      {"day 0 of March", {2024, 3, 0, 0, 0, 0, 0}, {2024, 2, 29, 0, 0, 0, 0}},
      {"31 April", {2023, 4, 31, 0, 0, 0, 0}, {2023, 5, 1, 0, 0, 0, 0}},
      {"time overflow", {2023, 12, 31, 23, 59, 59, 1000}, {2024, 1, 1, 0, 0, 0, 0}},
      {"negative ms", {2024, 1, 1, 0, 0, 0, -1}, {2023, 12, 31, 23, 59, 59, 999}},
      {"hour -1 on 1900-01-01", {1900, 1, 1, -1, 0, 0, 0}, {1900, 1, 1, 0, 0, 0, 0}},
      {"year 1899", {1899, 12, 31, 0, 0, 0, 0}, {1900, 1, 1, 0, 0, 0, 0}},
      {"a million 400-year cycles",
       {2000, 1, 1 + 146097LL * 1000000, 0, 0, 0, 0},
       {400002000, 1, 1, 0, 0, 0, 0}},
      {"back 1000 cycles", {402000, 1, 1 - 146097LL * 1000, 0, 0, 0, 0}, {2000, 1, 1, 0, 0, 0, 0}},
      {"back past 1900", {2000, 1, -146097LL * 1000, 0, 0, 0, 0}, {1900, 1, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The final false builds GMT fields, and the constructor normalises them at once.
    const DateTimeDetails d(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], c.in[6], false);
    expectFields(d, c.out[0], c.out[1], c.out[2], c.out[3], c.out[4], c.out[5], c.out[6]);
    EXPECT_TRUE(d.normalised);
  }
  const DateTimeDetails collapsed(1900, 1, 1, -1, 0, 0, 0, false);
  EXPECT_TRUE(collapsed.isReset());
}

// A month span keeps the day and lets normalisation roll it on. So 31 January + 1 month is 31
// February, which becomes 2 March in 2024 and 3 March in 2023. The P1M1D result fits the day being
// added first: 31 January + 1 day is 1 February, and + 1 month is 1 March.
TEST(DateTimeDetailsArithmetic, AddingMonthsRollsOverflowingDaysOn) {
  const struct {
    int64_t year, month, day;
    const char* span;
    int64_t toYear, toMonth, toDay;
  } cases[] = {
      {2024, 1, 31, "P1M", 2024, 3, 2},   {2023, 1, 31, "P1M", 2023, 3, 3},
      {2023, 11, 30, "P3M", 2024, 3, 1},  {2024, 2, 29, "P1Y", 2025, 3, 1},
      {2024, 3, 31, "P-1M", 2024, 3, 2},  {2024, 1, 31, "P1M1D", 2024, 3, 1},
      {2024, 3, 1, "PT-1S", 2024, 2, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    DateTimeDetails d(c.year, c.month, c.day, 0, 0, 0, 0, false);
    d += TimeSpan(std::string(c.span));
    EXPECT_EQ(c.toYear, d.year);
    EXPECT_EQ(c.toMonth, d.month);
    EXPECT_EQ(c.toDay, d.day);
  }
  // Subtracting one hour from 2 March 00:00 borrows back across midnight to 1 March 23:00.
  DateTimeDetails back(2024, 3, 31, 0, 0, 0, 0, false);
  back -= TimeSpan(std::string("P1M"));  // 31 February
  expectFields(back, 2024, 3, 2);
  back -= TimeSpan(std::string("PT1H"));
  expectFields(back, 2024, 3, 1, 23);
}

// A difference comes back as years, months and milliseconds, with days counted in the
// milliseconds. So 1 March minus 31 January is 1 month and one day, and swapping the operands
// negates every part. Within one month, 4 days and 6 hours stay as milliseconds. 2025-01-01 minus
// 2023-12-31 23:00 is one year and one hour.
TEST(DateTimeDetailsArithmetic, DifferenceBorrowsMonthsAndDays) {
  const DateTimeDetails march(2024, 3, 1, 0, 0, 0, 0, false);
  const DateTimeDetails january(2024, 1, 31, 0, 0, 0, 0, false);
  const TimeSpan forward = march - january;
  EXPECT_EQ(0, forward.years);
  EXPECT_EQ(1, forward.months);
  EXPECT_EQ(86400000, forward.milliseconds);
  const TimeSpan backward = january - march;
  EXPECT_EQ(-1, backward.months);
  EXPECT_EQ(-86400000, backward.milliseconds);

  const TimeSpan sameMonth = DateTimeDetails(2024, 3, 5, 6, 0, 0, 0, false) -
                             DateTimeDetails(2024, 3, 1, 0, 0, 0, 0, false);
  EXPECT_EQ(0, sameMonth.months);
  EXPECT_EQ(4 * 86400000LL + 6 * 3600000LL, sameMonth.milliseconds);

  const TimeSpan years = DateTimeDetails(2025, 1, 1, 0, 0, 0, 0, false) -
                         DateTimeDetails(2023, 12, 31, 23, 0, 0, 0, false);
  EXPECT_EQ(1, years.years);
  EXPECT_EQ(0, years.months);
  EXPECT_EQ(3600000, years.milliseconds);
  EXPECT_TRUE((march - march).isZero());
}

// Instants 2^63 ms or more apart have a difference that is negative as a signed number: the
// later one must still count as the later one, and each order must not defer to the other.
TEST(DateTimeDetailsArithmetic, DifferenceOfFarApartInstantsKeepsItsSign) {
  const DateTimeDetails start(2000, 1, 1, 0, 0, 0, 0, false);
  const uint64_t startValue = start.getTimeType();
  const struct {
    const char* name;
    uint64_t laterValue;
  } cases[] = {
      {"exactly 2^63 ms later", startValue + (uint64_t{1} << 63)},
      {"more than 2^63 ms later", DateTime::getMaxTime()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checking the year ties the span to the later instant's fields, so a flipped sign would show
    // up as a negative or wrong year count.
    const DateTimeDetails later(DateTime(c.laterValue, TimeZone()));
    const TimeSpan forward = later - start;
    EXPECT_FALSE(forward.isNegative());
    EXPECT_EQ(later.year - 2000, forward.years);
    const TimeSpan backward = start - later;
    EXPECT_EQ(-forward.years, backward.years);
    EXPECT_EQ(-forward.months, backward.months);
    EXPECT_EQ(-forward.milliseconds, backward.milliseconds);
  }
}

TEST(DateTimeDetailsInstant, ValuesTurnIntoGregorianFields) {
  // A value of 0 falls on the day before 1900-01-01 and leaves the fields reset. 2,209,075,200,000
  // is 1970-01-01, a Thursday, which is weekday 3.
  DateTimeDetails d;
  d.set(DateTime(0, TimeZone()));
  EXPECT_TRUE(d.isReset());
  d.set(DateTime(2209075200000u, TimeZone()));
  expectFields(d, 1970, 1, 1);
  EXPECT_EQ(3, d.weekDay);
  d.set(DateTime(gmtValue(2068, 12, 30, 1, 2, 3, 4), TimeZone()));
  expectFields(d, 2068, 12, 30, 1, 2, 3, 4);
  d.set(DateTime(gmtValue(2000, 2, 29, 23, 59, 59, 999), TimeZone()));
  expectFields(d, 2000, 2, 29, 23, 59, 59, 999);
  EXPECT_EQ(60, d.yearDay);
  d.set(DateTime(gmtValue(2100, 3, 1), TimeZone()));
  expectFields(d, 2100, 3, 1);
  // The largest value still yields GMT fields, with a year past 584,000,000.
  d.setEnd();  // the largest value still has calendar fields
  EXPECT_GT(d.year, 584000000);
  EXPECT_FALSE(d.local);
}

TEST(DateTimeDetailsInstant, EveryDayOfFourCenturiesRoundTrips) {
  DateTimeDetails d;
  // Steps of 37 days over two 400-year cycles plus 400 days land on every month and weekday across
  // many years. The 12,345 ms offset into each day checks the time part too. ASSERT stops at the
  // first failing day instead of flooding the output.
  for (int64_t day = 1; day <= 146097 * 2 + 400; day += 37) {
    d.set(DateTime(static_cast<uint64_t>(day) * 86400000 + 12345, TimeZone()));
    ASSERT_EQ(static_cast<uint64_t>(day) * 86400000 + 12345, d.getTimeType()) << day;
  }
}

TEST(DateTimeDetailsCompare, LocalFieldsCompareAsWallClockAndModesByInstant) {
  TimeZone east;
  east.setISO("+02:00");
  TimeZone west;
  west.setISO("-05:00");
  // Both local fields at 12:00 compare equal even though their zones are seven hours apart,
  // because local fields compare by wall clock against each other. Against GMT fields the instant
  // decides: 12:00 at +02:00 is 10:00 GMT, and 12:00 at -05:00 is 17:00 GMT, which is later than
  // 10:00.
  DateTimeDetails a(2024, 5, 1, 12, 0, 0, 0, true);
  a.timeZone = east;
  DateTimeDetails b(2024, 5, 1, 12, 0, 0, 0, true);
  b.timeZone = west;
  EXPECT_EQ(0, a.compare(b));
  const DateTimeDetails gmt(2024, 5, 1, 10, 0, 0, 0, false);
  EXPECT_EQ(0, a.compare(gmt));
  EXPECT_EQ(0, gmt.compare(a));
  EXPECT_EQ(-1, a.compare(DateTimeDetails(2024, 5, 1, 10, 0, 0, 1, false)));
  EXPECT_EQ(1, b.compare(gmt));
}

TEST(DateTimeDetailsInstant, LocalFieldsUseTheZoneAndItsDaylightTime) {
  TimeZone cet;
  // The test expects this zone to be two hours ahead of GMT on 1 July and one hour ahead in
  // January. It also expects 03:30 on 31 March 2024 to fall in summer time already.
  cet.set("+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", DateTime(0, TimeZone()));
  DateTimeDetails summer(2024, 7, 1, 12, 0, 0, 0, true);
  summer.timeZone = cet;
  EXPECT_EQ(gmtValue(2024, 7, 1, 10), summer.getTimeType());
  DateTimeDetails winter(2024, 1, 15, 12, 0, 0, 0, true);
  winter.timeZone = cet;
  EXPECT_EQ(gmtValue(2024, 1, 15, 11), winter.getTimeType());
  DateTimeDetails afterStart(2024, 3, 31, 3, 30, 0, 0, true);
  afterStart.timeZone = cet;
  EXPECT_EQ(gmtValue(2024, 3, 31, 1, 30), afterStart.getTimeType());

  // makeLocal turns GMT fields into the zone's wall clock, makeGmt turns them back, and each
  // switches the local flag.
  DateTimeDetails made(DateTime(gmtValue(2024, 7, 1, 10), TimeZone()));
  made.makeLocal(cet);
  EXPECT_TRUE(made.local);
  expectFields(made, 2024, 7, 1, 12);
  made.makeGmt();
  EXPECT_FALSE(made.local);
  expectFields(made, 2024, 7, 1, 10);
}

TEST(DateTimeDetailsText, ReadsFieldsAsTheyStand) {
  const struct {
    // Parsing keeps the fields as written: 30 February stays as it is and nothing is normalised. A
    // Z makes the fields GMT, and otherwise they are local. Compact digits are split by width, and
    // a blank ends the date, so the time after it is ignored. Text with no date leaves the date
    // fields at 0, empty text gives 1900-01-01, and unreadable text gives all zeros. A single
    // fraction digit is read as 7 ms, not 700.
    const char* text;
    int64_t fields[7];
    bool local;
  } cases[] = {
      {"2024-05-01T12:34:56.789Z", {2024, 5, 1, 12, 34, 56, 789}, false},
      {"2024-05-01T12:34", {2024, 5, 1, 12, 34, 0, 0}, true},
      {"2024-05-01T123456789", {2024, 5, 1, 12, 34, 56, 789}, true},
      {"2024-05-01 12:00:00", {2024, 5, 1, 0, 0, 0, 0}, true},
      {"2024-5-1", {2024, 5, 1, 0, 0, 0, 0}, true},
      {"20240501T123456Z", {2024, 5, 1, 12, 34, 56, 0}, false},
      {"2024-05-01T12:34:56.7Z", {2024, 5, 1, 12, 34, 56, 7}, false},
      {"2024-02-30T00:00:00Z", {2024, 2, 30, 0, 0, 0, 0}, false},
      {"T12:00:00Z", {0, 0, 0, 12, 0, 0, 0}, false},
      {"", {1900, 1, 1, 0, 0, 0, 0}, true},
      {"garbage", {0, 0, 0, 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DateTimeDetails d{std::string(c.text)};
    expectFields(d, c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5],
                 c.fields[6]);
    EXPECT_EQ(c.local, d.local);
  }
}

TEST(DateTimeDetailsText, OutOfRangeFieldsAreWrittenBackAndCountedOn) {
  // Writing repeats the stored fields whether or not they are in range. Only getTimeType
  // normalises, so 30 February counts as 1 March and 99 months push the value past 2031.
  const DateTimeDetails d{std::string("2024-02-30T00:00:00Z")};
  EXPECT_EQ("2024-02-30T00:00:00Z", d.getString(false, false, false));
  EXPECT_EQ(gmtValue(2024, 3, 1), d.getTimeType());
  const DateTimeDetails odd{std::string("2024-99-99T99:99:99.999Z")};
  EXPECT_EQ("2024-99-99T99:99:99.999Z", odd.getString(true, false, false));
  EXPECT_GT(odd.getTimeType(), gmtValue(2031, 1, 1));
}

TEST(DateTimeDetailsText, ZonePartGivesTheZone) {
  const struct {
    const char* text;
    int64_t offset;
  } cases[] = {
      {"2024-05-01T12:34:56+02:00", 7200000},
      {"20240501T123456 +0200", 7200000},
      {"2024-05-01T12:00:00-05:00", -18000000},
      {"2024-05-01T12:00:00 -05:00", -18000000},
      {"2024-05-01T12:00:00+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", 3600000},
  };
  // Offsets are in milliseconds: 7,200,000 is two hours and -18,000,000 is minus five hours. A
  // zone part makes the fields local, whether or not a blank comes before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DateTimeDetails d{std::string(c.text)};
    EXPECT_TRUE(d.local);
    EXPECT_TRUE(d.timeZone.isSet);
    EXPECT_EQ(c.offset, d.timeZone.gmtOffset);
  }
  const DateTimeDetails east{std::string("2024-05-01T12:34:56+02:00")};
  EXPECT_EQ(gmtValue(2024, 5, 1, 10, 34, 56), east.getTimeType());
  const DateTimeDetails summer{
      std::string("2024-07-01T12:00:00+01:00 (+01:00 3M5W6D2H-10M5W6D3H)")};
  // This text's zone carries a daylight rule in parentheses, so local noon in July is 10:00 GMT,
  // not 11:00.
  EXPECT_EQ(gmtValue(2024, 7, 1, 10), summer.getTimeType());
}

// The fields are GMT, so when asked for the zone the writer puts Z and then the zone's offset.
// After makeLocal the fields become wall clock at +02:00, and the offset takes Z's place. The
// compact form drops the colon from the offset.
TEST(DateTimeDetailsText, WritesExtendedAndCompactFormsWithMillisecondsAndZone) {
  DateTimeDetails d(2024, 5, 1, 12, 34, 56, 789, false);
  TimeZone east;
  east.setISO("+02:00");
  d.timeZone = east;
  const struct {
    bool ms, compact, zone;
    const char* text;
  } cases[] = {
      {false, false, false, "2024-05-01T12:34:56Z"},
      {true, false, false, "2024-05-01T12:34:56.789Z"},
      {false, true, false, "20240501T123456Z"},
      {true, true, false, "20240501T123456.789Z"},
      {false, false, true, "2024-05-01T12:34:56Z+02:00"},
      {true, true, true, "20240501T123456.789Z+0200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, d.getString(c.ms, c.compact, c.zone));
  }
  d.makeLocal();
  EXPECT_EQ("2024-05-01T14:34:56.789+02:00", d.getString(true, false, true));
  EXPECT_EQ("20240501T143456-0500",
            DateTimeDetails(std::string("20240501T143456-0500")).getString(false, true, true));
}

TEST(DateTimeDetailsText, RoundTripsGmtTextAndMillisecondValues) {
  const std::string text = "2024-05-01T12:34:56.789Z";
  EXPECT_EQ(text, DateTimeDetails(text).getString(true, false, false));
  // The element text of a time value: milliseconds, extended form, no zone, GMT.
  EXPECT_EQ(text,
            DateTimeDetails(gmtValue(2024, 5, 1, 12, 34, 56, 789)).getString(true, false, false));
}

TEST(DateTimeDetailsText, DateOnlyTextIsLocalMidnightOfTheCurrentZone) {
  // POSIX TZ strings invert the sign, so this zone is 5:30 ahead, which is 19,800,000 ms.
  // Date-only text means local midnight there, 18:30 GMT on the day before. Text with a time but
  // no zone also takes the current zone.
  FixedZone zone("<+0530>-5:30");
  const DateTimeDetails d{std::string("2024-05-01")};
  EXPECT_TRUE(d.local);
  EXPECT_EQ(gmtValue(2024, 4, 30, 18, 30), d.getTimeType());
  const DateTimeDetails withTime{std::string("2024-05-01T05:30:00")};
  EXPECT_TRUE(withTime.timeZone.isSet);
  EXPECT_EQ(19800000, withTime.timeZone.gmtOffset);
  EXPECT_EQ(gmtValue(2024, 5, 1), withTime.getTimeType());
}

// No step here may throw: parsing, reading the value, writing and adding a span must all succeed,
// and normalising keeps the year at 1900 or later.
TEST(DateTimeDetailsText, MalformedTextNeverFailsAndStaysWritable) {
  const char* const texts[] = {
      "9999-99-99T99:99:99.999+99:99",
      "-999--9--9T-9:-9:-9.-99Z",
      "T",
      "Z",
      "+",
      "TT",
      "T-",
      "2024-05-01T12:00:00+",
      "2024-05-01T12:00:00Z+",
      "2024-05-01T12:00:00 abc",
      "2024-05-01T12:00:00+99999999999999999999",
      "\xff\xfe\x01T\x80:\x90",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DateTimeDetails d{std::string(text)};
    d.getTimeType();
    EXPECT_FALSE(d.getString(true, true, true).empty());
    d += TimeSpan(std::string("P1Y1M1DT1H1M1.001S"));
    EXPECT_GE(d.year, 1900);
    EXPECT_FALSE(d.getString(true, false, true).empty());
  }
}

TEST(DateTimeDetailsText, ParseDetailsEndsFieldsAtSeparatorOrWidth) {
  // The width string gives each field's largest digit count (4, 2, 2), so undelimited digits split
  // as 2024, 05, 01. A separator ends a field early, and an empty field or missing text gives 0.
  const std::vector<int64_t> expected = {2024, 5, 1};
  EXPECT_EQ(expected, DateTimeDetails::parseDetails("2024-05-01", '-', "422"));
  EXPECT_EQ(expected, DateTimeDetails::parseDetails("2024-5-1", '-', "422"));
  EXPECT_EQ(expected, DateTimeDetails::parseDetails("20240501", '-', "422"));
  const std::vector<int64_t> missing = {2024, 0, 7};
  EXPECT_EQ(missing, DateTimeDetails::parseDetails("2024--7", '-', "422"));
  const std::vector<int64_t> empty = {0, 0, 0};
  EXPECT_EQ(empty, DateTimeDetails::parseDetails("", '-', "422"));
}

// The hook moves the time it is given, and normalize carries the changed hour into the other
// fields.
DateTimeDetails& addOneHour(DateTimeDetails& now) {
  now.hour += now.getVal(1);
  now.normalize();
  return now;
}

TEST(DateTimeDetailsClock, ModifyHookChangesTheCurrentTime) {
  // The fake clock fixes the current time for its lifetime, so setCurrent reads exactly
  // 12:00:00.250.
  ZorvatCorelibTest::FakeCoreClock clock(gmtValue(2024, 5, 1, 12, 0, 0, 250));
  DateTimeDetails now;
  now.setCurrent();
  expectFields(now, 2024, 5, 1, 12, 0, 0, 250);
  EXPECT_EQ(gmtValue(2024, 5, 1, 12, 0, 0, 250), DateTime::getCurrentTime());
  // With the hook installed, getCurrentTime returns the time after the hook's change, here one
  // hour on. The hook is cleared before the check so that a failing expectation cannot leave it in
  // place for other tests.
  DateTimeDetails::modifySystemTime = &addOneHour;
  const uint64_t shifted = DateTime::getCurrentTime();
  DateTimeDetails::modifySystemTime = nullptr;
  EXPECT_EQ(gmtValue(2024, 5, 1, 13, 0, 0, 250), shifted);
}

}  // namespace
}  // namespace ZorvatCorelib
