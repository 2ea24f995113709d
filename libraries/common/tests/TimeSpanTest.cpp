#include <gtest/gtest.h>

#include "common/Exception.h"
#include "common/TimeSpan.h"

namespace {

using Zorvat::SpanT;
using Zorvat::TimeSpan;

int64_t readSpan(const std::string& text) {
  return TimeSpan(TimeSpan::toTimeSpan(text)).getSeconds();
}

struct SpanTextCase {
  const char* text;
  int64_t seconds;
};

// Forms that both read and write to each other.
const SpanTextCase kBothWays[] = {
    {"P1D1H1M1S", 90061}, {"P15M", 900}, {"P-1H", -3600},  {"P", 0},
    {"P1D", 86400},       {"P59S", 59},  {"P-1M30S", -90}, {"P24855D3H14M7S", 2147483647},
};

TEST(TimeSpanText, WritesAndReadsEveryUnit) {
  for (const auto& c : kBothWays) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, TimeSpan(c.seconds).toString());
    EXPECT_EQ(c.seconds, readSpan(c.text));
  }
}

// Forms only read: letters are found anywhere, other bytes are ignored, M is minutes.
const SpanTextCase kReadOnly[] = {
    {"", 0},           {"P1M", 60},         {"PT1H30M", 5400}, {"P2DT4H", 187200},
    {"P3H2D", 183600}, {"P-2D3H", -183600}, {"PD", 0},         {"P1.5H", 5 * 3600},
    {"P1Y", 0},        {"P007S", 7},
};

TEST(TimeSpanText, ReadsLooseFormsAsDocumented) {
  for (const auto& c : kReadOnly) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.seconds, readSpan(c.text));
  }
}

TEST(TimeSpanText, RejectsTextWithoutLeadingP) {
  for (const char* text : {"X1D", "1D", " P1D", "p1D"}) {
    SCOPED_TRACE(text);
    try {
      TimeSpan::toTimeSpan(text);
      ADD_FAILURE() << "no exception";
    } catch (const Zorvat::TimeException& e) {
      EXPECT_EQ(Zorvat::TM_INPUT, e.getCode());
      EXPECT_EQ("Expected 'P' in beginning of time span.", e.getDescription());
    }
  }
}

// The strict form is what a mistyped span is told apart by: every text it takes reads as
// written, and loose text that toTimeSpan would read as some other span is refused.
TEST(TimeSpanText, StrictFormTakesWrittenTextsAndRefusesLooseOnes) {
  for (const auto& c : kBothWays) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::string(c.text) != "P", TimeSpan::isStrictText(c.text));
  }
  for (const char* text : {"PT1H30M", "P2DT4H", "P3H2D", "P007S", "P0S", "P-2D3H"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(TimeSpan::isStrictText(text));
  }
  for (const char* text :
       {"",      "P",       "P-",      "PT",    "P5X",  "P5m",  "P1Y",  "P1.5H", "PD",  "P5",
        "P5M5M", "PT1HT5M", "P1H-30M", "P--5M", "P+5M", " P5M", "P5M ", "5M",    "p5M", "300"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(TimeSpan::isStrictText(text));
  }
}

TEST(TimeSpanText, HugeNumbersDoNotOverflow) {
  const SpanT parts = TimeSpan::toTimeSpan("P99999999999999999999999D");
  EXPECT_GT(parts.days, 0);
}

// The span of a text wraps within 32 bits, and each of its parts stops at the largest int,
// so a check of its range must read the text itself. "P2147483648S" used to read as
// 2147483647 seconds, the longest span that fits, and passed every range check.
TEST(TimeSpanText, ExactSecondsTellALongTextFromTheSpanItWrapsTo) {
  struct Case {
    const char* text;
    int64_t exact;
  };
  const Case cases[] = {
      {"P24855DT3H14M7S", 2147483647},
      {"P2147483647S", 2147483647},
      {"P24856D", 2147558400},
      {"P-1H", -3600},
      {"P-24856D", -2147558400},
      {"P2147483648S", 2147483648},
      {"P-2147483648S", -2147483648},
      {"P99999999999S", 99999999999},
      {"P1H2147483647S", 2147487247},
      {"P99999999999D", 99999999999LL * 86400},
      // Far past any range: still beyond it, never wrapped round to a short span.
      {"P99999999999999999999999D", (int64_t{1} << 40) * 86400},
      {"P99999999999999999999999S", int64_t{1} << 40},
      {"P0S", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.exact, TimeSpan::exactSeconds(c.text));
  }
  EXPECT_LT(TimeSpan(TimeSpan::toTimeSpan("P24856D")).getSeconds(), 0);
  EXPECT_THROW(TimeSpan::exactSeconds("1H"), Zorvat::TimeException);
}

struct SetCase {
  int days, hours, minutes, seconds;
  int code;  // 0: accepted
  int64_t expected;
};

const SetCase kSetCases[] = {
    {24855, 3, 14, 7, 0, 2147483647},        {-1, 2, 0, 0, 0, -79200},
    {-24855, 0, 0, 0, 0, -24855LL * 86400},  {24856, 0, 0, 0, Zorvat::TM_DAYS, 0},
    {-24856, 0, 0, 0, Zorvat::TM_DAYS, 0},   {0, 24, 0, 0, Zorvat::TM_HOURS, 0},
    {0, -1, 0, 0, Zorvat::TM_HOURS, 0},      {0, 0, 60, 0, Zorvat::TM_MINUTES, 0},
    {0, 0, -1, 0, Zorvat::TM_MINUTES, 0},    {0, 0, 0, 60, Zorvat::TM_SECONDS, 0},
    {24856, 24, 60, 60, Zorvat::TM_DAYS, 0},  // days are tested first
};

TEST(TimeSpanSet, RangeTestsThrowTheirCodeAndKeepTheValue) {
  for (const auto& c : kSetCases) {
    SCOPED_TRACE(testing::Message()
                 << c.days << "d " << c.hours << "h " << c.minutes << "m " << c.seconds << "s");
    TimeSpan span(int64_t{42});
    if (c.code == 0) {
      span.set(c.days, c.hours, c.minutes, c.seconds);
      EXPECT_EQ(c.expected, span.getSeconds());
      continue;
    }
    try {
      span.set(c.days, c.hours, c.minutes, c.seconds);
      ADD_FAILURE() << "no exception";
    } catch (const Zorvat::TimeException& e) {
      EXPECT_EQ(c.code, e.getCode());
      EXPECT_EQ(42, span.getSeconds());
    }
  }
}

TEST(TimeSpanParts, BreaksDownMagnitudeAndSign) {
  const SpanT parts = TimeSpan(int64_t{-90061}).getTime();
  EXPECT_TRUE(parts.negative);
  EXPECT_EQ(1, parts.days);
  EXPECT_EQ(1, parts.hours);
  EXPECT_EQ(1, parts.minutes);
  EXPECT_EQ(1, parts.seconds);
  EXPECT_EQ(-90061, TimeSpan(parts).getSeconds());
  // The most negative span has a magnitude too.
  EXPECT_TRUE(TimeSpan(int64_t{INT64_MIN}).getTime().negative);
}

TEST(TimeSpanParts, TotalsAreNotReducedAndTruncateTowardZero) {
  EXPECT_EQ(25, TimeSpan(int64_t{90000}).getHours());
  EXPECT_EQ(-1, TimeSpan(int64_t{-90000}).getDays());
  EXPECT_EQ(1500, TimeSpan(int64_t{90000}).getMinutes());
  EXPECT_EQ(90061, TimeSpan(1, 1, 1, 1).getSeconds());
}

TEST(TimeSpanArithmetic, RealFactorsTruncateTowardZero) {
  const TimeSpan seven(int64_t{7});
  EXPECT_EQ(3, (seven / 2.0).getSeconds());
  EXPECT_EQ(-3, (seven / -2.0).getSeconds());
  EXPECT_EQ(10, (seven * 1.5).getSeconds());
  EXPECT_EQ(10, (1.5 * seven).getSeconds());
  EXPECT_EQ(3, (seven / TimeSpan(int64_t{2})).getSeconds());
  EXPECT_EQ(12, (seven + 5).getSeconds());
  EXPECT_EQ(-2, (5 - seven).getSeconds());
  EXPECT_EQ(49, (seven * seven).getSeconds());
}

TEST(TimeSpanArithmetic, DivisionByZeroGivesZeroInsteadOfCrashing) {
  const TimeSpan seven(int64_t{7});
  EXPECT_EQ(0, (seven / TimeSpan()).getSeconds());
  EXPECT_EQ(0, (seven / 0.0).getSeconds());
  EXPECT_EQ(0, (1.0 / TimeSpan()).getSeconds());
  EXPECT_EQ(INT64_MAX, (seven / 1e-300).getSeconds());
}

TEST(TimeBaseDigits, IsNumChecksOnePositionOrTheWholeText) {
  EXPECT_TRUE(Zorvat::TimeBase::isNum("a1", 1));
  EXPECT_FALSE(Zorvat::TimeBase::isNum("a1", 0));
  EXPECT_FALSE(Zorvat::TimeBase::isNum("a1", 2));  // outside the text
  EXPECT_TRUE(Zorvat::TimeBase::isNum("0123", -1));
  EXPECT_TRUE(Zorvat::TimeBase::isNum("", -1));
  EXPECT_FALSE(Zorvat::TimeBase::isNum("12a", -1));
}

TEST(TimeSpanText, GetFirstNumFindsStartOfDigitRun) {
  EXPECT_EQ(1u, TimeSpan::getFirstNum("P12D", 3));
  EXPECT_EQ(4u, TimeSpan::getFirstNum("P12DH", 4));  // no digit before 'H'
  EXPECT_EQ(0u, TimeSpan::getFirstNum("12D", 2));
  EXPECT_EQ(0u, TimeSpan::getFirstNum("12D", 0));
}

}  // namespace
