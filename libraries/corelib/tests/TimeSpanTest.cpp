/*
 * Tests TimeSpan, which stores years, months and milliseconds, reading and writing duration text
 * such as P1Y2M3DT4H5M6.007S. It also covers comparing spans, counting them in average-length
 * units, scaling and inverting them, and adding them to DateTimeDetails and DateTime. The read
 * cases show that text before the first upper-case P is skipped, repeated designators add up,
 * units in the wrong part are ignored and numbers keep only their low 32 bits. Every written text
 * must read back to an equal span.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/tests/FakeCoreClock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"
#include "corelib/time/TimeSpan.h"

namespace ZorvatCorelib {
namespace {

using ZorvatCorelibTest::gmtValue;

struct ReadCase {
  const char* text;
  int64_t years;
  int64_t months;
  int64_t milliseconds;
};

// For example, 3 days, 4 h, 5 min and 6.007 s give 259200000 + 14400000 + 300000 + 6007 =
// 273906007 ms.
const ReadCase kReadCases[] = {
    {"", 0, 0, 0},
    {"P", 0, 0, 0},
    {"P1Y2M3DT4H5M6.007S", 1, 2, 273906007},
    {"PT1M", 0, 0, 60000},
    {"P1M", 0, 1, 0},
    {"P1W", 0, 0, 0},
    {"P2Y3Y", 3, 0, 0},
    {"P1D2D", 0, 0, 3 * 86400000LL},
    {"xxP1D", 0, 0, 86400000},
    {"1D", 0, 0, 0},
    {"PT0.5S", 0, 0, 500},
    {"PT0.0005S", 0, 0, 5},
    {"PT6.5S", 0, 0, 6500},
    {"PT-6.5S", 0, 0, -6500},
    {"PT-0.500S", 0, 0, -500},
    {"PT1M30S", 0, 0, 90000},
    {"PT-1M-30S", 0, 0, -90000},
    {"P1y1m1dT1h1m1s", 1, 1, 90061000},
    {"p1D", 0, 0, 0},                   // only an upper-case P starts the span
    {"P1DtT1H", 0, 0, 90000000},        // lower-case t is not the time marker
    {"PT1Y1D2H", 0, 0, 7200000},        // years and days are not stored in the time part
    {"P1H1S2D", 0, 0, 2 * 86400000LL},  // hours and seconds are not stored in the date part
    {"PT4294967297S", 0, 0, 1000},      // numbers keep only their low 32 bits
    {"PT2147483648S", 0, 0, -2147483648000LL},
};

TEST(TimeSpanText, ReadsEveryFormAndIgnoresWhatItCannotUse) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.text);
    // Braces are used because parentheses around std::string(c.text) would declare a function
    // instead of a TimeSpan.
    const TimeSpan span{std::string(c.text)};
    EXPECT_EQ(c.years, span.years);
    EXPECT_EQ(c.months, span.months);
    EXPECT_EQ(c.milliseconds, span.milliseconds);
  }
}

TEST(TimeSpanText, ManyHugeNumbersDoNotOverflow) {
  std::string text = "P";
  // Sums 200 days of 2147483647 each.
  for (int i = 0; i < 200; ++i) text += "2147483647D";
  const TimeSpan span{text};  // wraps instead of overflowing
  EXPECT_EQ(0, span.years);
}

struct WriteCase {
  TimeSpan span;
  const char* text;
};

TEST(TimeSpanText, WritesEveryPartAndSignedSeconds) {
  // A single argument is milliseconds; seven arguments run from years down to milliseconds.
  const WriteCase cases[] = {
      {TimeSpan(), "P"},
      {TimeSpan(1, 2, 3, 4, 5, 6, 7), "P1Y2M3DT4H5M6.007S"},
      {TimeSpan(90000), "PT1M30S"},
      {TimeSpan(-90000), "PT-1M-30S"},
      {TimeSpan(-500), "PT-0.500S"},
      {TimeSpan(6500), "PT6.500S"},
      {TimeSpan(86400000), "P1D"},
      {TimeSpan(3600000), "PT1H"},
      {TimeSpan(-1, 0, 0, 0, 0, 0, 0), "P-1Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, static_cast<std::string>(c.span));
    // Every written text reads back to the same span.
    const TimeSpan back{static_cast<std::string>(c.span)};
    EXPECT_EQ(0, back.compare(c.span));
    EXPECT_EQ(c.span.years, back.years);
    EXPECT_EQ(c.span.months, back.months);
    EXPECT_EQ(c.span.milliseconds, back.milliseconds);
  }
}

TEST(TimeSpanCompare, YearsAndMonthsCountWithAverageLengths) {
  // 365 days, 5 h, 49 min and 12 s is 31556952 s, which is 365.2425 days.
  EXPECT_EQ(0, TimeSpan(std::string("P1Y")).compare(TimeSpan(std::string("P365DT5H49M12S"))));
  // An average month is 2629746 s, about 30.44 days, so it is longer than 30 days.
  EXPECT_EQ(1, TimeSpan(std::string("P1M")).compare(TimeSpan(std::string("P30D"))));
  EXPECT_EQ(-1, TimeSpan(std::string("P30D")).compare(TimeSpan(std::string("P1M"))));
  EXPECT_EQ(-1, TimeSpan(std::string("P11M")).compare(TimeSpan(std::string("P1Y"))));
  EXPECT_EQ(1, TimeSpan(std::string("P1Y-1D")).compare(TimeSpan(std::string("P12M-2D"))));
}

TEST(TimeSpanCompare, HugeYearCountsCompareWithoutOverflow) {
  const TimeSpan huge{std::string("P2147483647Y")};
  const TimeSpan negative{std::string("P-2147483647Y")};
  EXPECT_EQ(1, huge.compare(TimeSpan(86400000)));
  EXPECT_EQ(-1, negative.compare(huge));
  EXPECT_EQ(0, huge.compare(huge));
}

TEST(TimeSpanCount, UsesAverageYearAndMonth) {
  const TimeSpan year(1, 0, 0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(365.2425, year.countDays());
  EXPECT_DOUBLE_EQ(1.0, year.countYears());
  EXPECT_DOUBLE_EQ(12.0, year.countMonths());
  EXPECT_DOUBLE_EQ(31556952.0, year.countSeconds());
  const TimeSpan month{std::string("P1M")};
  // true adds the months at their average length, while false counts only the stored milliseconds.
  EXPECT_EQ(2629746000, month.countMilliseconds(true));
  EXPECT_EQ(0, month.countMilliseconds(false));
  // 2629746 s / 3600 = 730.485 hours.
  EXPECT_DOUBLE_EQ(730.485, month.countHours());
  EXPECT_DOUBLE_EQ(1.5, TimeSpan(90000).countMinutes());
}

TEST(TimeSpanArithmetic, ScalesAndInvertsEveryField) {
  TimeSpan span(1, 2, 0, 0, 0, 0, 3);
  span *= 3;
  EXPECT_EQ(3, span.years);
  EXPECT_EQ(6, span.months);
  EXPECT_EQ(9, span.milliseconds);
  // 6 × -0.5 = -3, while 3 × -0.5 = -1.5 becomes -1 and 9 × -0.5 = -4.5 becomes -4.
  span *= -0.5;  // truncated toward zero
  EXPECT_EQ(-1, span.years);
  EXPECT_EQ(-3, span.months);
  EXPECT_EQ(-4, span.milliseconds);
  EXPECT_TRUE(span.isNegative());
  span.invert();
  EXPECT_FALSE(span.isNegative());
  const TimeSpan& alias = span;  // subtracting itself
  span -= alias;
  EXPECT_TRUE(span.isZero());
  TimeSpan mixed(0, 1, 0, 0, 0, 0, -1);
  EXPECT_TRUE(mixed.isNegative());
  mixed *= 1e300;  // beyond 64 bits: kept at the limits
  EXPECT_EQ(INT64_MAX, mixed.months);
  EXPECT_EQ(INT64_MIN, mixed.milliseconds);
}

TEST(TimeSpanArithmetic, FreeOperatorNormalisesOnceWhereDetailsStepAddNormalisesTwice) {
  const DateTimeDetails start(2024, 1, 31, 0, 0, 0, 0, false);
  const TimeSpan span{std::string("P1M1D")};
  // 2024 is a leap year, so 32 February is 3 March.
  const DateTimeDetails once = start + span;  // 32 February
  EXPECT_EQ(2024, once.year);
  EXPECT_EQ(3, once.month);
  EXPECT_EQ(3, once.day);
  DateTimeDetails stepped = start;
  stepped += span;  // 1 February, then one month
  EXPECT_EQ(3, stepped.month);
  EXPECT_EQ(1, stepped.day);
  // 3 March less one month is 3 February, and less one more day is 2 February.
  const DateTimeDetails back = once - span;
  EXPECT_EQ(2, back.month);
  EXPECT_EQ(2, back.day);
}

TEST(TimeSpanArithmetic, InstantPlusSpanUsesCalendarFields) {
  const DateTime start(gmtValue(2024, 1, 31, 12, 0, 0, 0), TimeZone());
  // 31 January plus one month is 31 February, which becomes 2 March in 2024, and adding one hour
  // gives 13:00.
  const DateTime later = start + TimeSpan(std::string("P1MT1H"));
  EXPECT_EQ(gmtValue(2024, 3, 2, 13, 0, 0, 0), later.value);
  const DateTime earlier = start - TimeSpan(std::string("P1Y"));
  EXPECT_EQ(gmtValue(2023, 1, 31, 12, 0, 0, 0), earlier.value);
  // Putting the span first gives the same instant.
  EXPECT_EQ(later.value, (TimeSpan(std::string("P1MT1H")) + start).value);
}

}  // namespace
}  // namespace ZorvatCorelib
