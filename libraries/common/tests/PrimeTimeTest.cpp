/*
 * Tests how PrimeTime reads rule files and checks instants against them. Each test writes rule
 * text to a temporary file, loads it, and checks instants given as GMT seconds. The cases show
 * that check returns 1 when the last matching rule includes, 2 when it excludes, and 0 when no
 * rule matches. A rule has five colon-separated fields (year, month, day, weekday with Sunday as
 * 0, and hour), then an optional keyword and an optional comment after #.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/DateTime.h"
#include "common/PrimeTime.h"
#include "common/tests/TimeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::PrimeTime;
using ZorvatTest::gmt;

// Schedules are read in local time; the tests run in a zone without offset unless they say
// otherwise.
class PrimeTimeTest : public testing::Test {
 protected:
  // Loads a fresh schedule from the text.
  PrimeTime& schedule(const std::string& text) {
    // The counter gives every call a new file name, while primeTime_ is the same object each time,
    // so a second call adds its rules to the ones already loaded.
    const std::string path = dir_.file("primetime" + std::to_string(++files_) + ".txt");
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    EXPECT_TRUE(primeTime_.load(path));
    return primeTime_;
  }
  static int at(PrimeTime& p, std::int64_t seconds) { return p.check(DateTime(seconds)); }

  // Pins the zone to UTC, so the GMT seconds from gmt are also the local time the rules read.
  ZorvatTest::ScopedZone zone_{"UTC", std::nullopt};
  ZorvatTest::TempDir dir_;
  PrimeTime primeTime_;
  int files_ = 0;
};

TEST_F(PrimeTimeTest, LastMatchingRuleDecides) {
  // Example: Tuesday 24 December at 10:15 matches the first rule (include) and then the second
  // (exclude); the later rule wins, so the result is 2.
  PrimeTime& p = schedule("*:*:*:1-5:8-17\n*:12:24:*:* exclude\n");
  struct Case {
    const char* name;
    std::int64_t time;
    int status;
  };
  const Case cases[] = {
      {"Tuesday office hours", gmt(2024, 6, 11, 10, 15), 1},
      {"24 December on a Tuesday", gmt(2024, 12, 24, 10, 15), 2},
      {"24 December at night", gmt(2024, 12, 24, 3, 0), 2},
      {"Saturday", gmt(2024, 6, 15, 10, 15), 0},
      {"Friday 17:59", gmt(2024, 6, 14, 17, 59), 1},
      {"Friday 18:00", gmt(2024, 6, 14, 18, 0), 0},
      {"Monday 07:59", gmt(2024, 6, 10, 7, 59), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, at(p, c.time));
  }
}

TEST_F(PrimeTimeTest, KeywordDecidesIncludeOrExclude) {
  struct Case {
    const char* keyword;
    int status;
  };
  // The keyword is matched without regard to case and may be followed by a # comment. Words it
  // does not know, such as "excluded", and extra words, as in "0 0", leave the rule as an include.
  const Case cases[] = {
      {"", 1},           {" include", 1},  {" 1", 1},          {" exclude", 2},
      {" EXCLUDE", 2},   {" 0", 2},        {"\tExClUdE  ", 2}, {" exclude # not today", 2},
      {" # exclude", 1}, {" excluded", 1}, {" 0 0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    PrimeTime p;
    const std::string path = dir_.file("keyword.txt");
    ASSERT_TRUE(ZorvatTest::writeFile(path, std::string("*:*:*:*:*") + c.keyword + "\n"));
    ASSERT_TRUE(p.load(path));
    EXPECT_EQ(c.status, at(p, gmt(2024, 6, 11, 10, 0)));
  }
}

// The cases show inclusive ranges. A reversed range such as 17-9 matches no hour, and neither does
// a range with two dashes.
TEST_F(PrimeTimeTest, FieldPatterns) {
  struct Case {
    const char* line;
    std::int64_t time;
    int status;
  };
  // 2024-06-16 is a Sunday.
  const Case cases[] = {
      {"*:*:*:*:8-17 # office hours", gmt(2024, 6, 16, 8, 0), 1},
      {"*:*:*:*:8-17 # office hours", gmt(2024, 6, 16, 17, 59), 1},
      {"*:*:*:*:8-17 # office hours", gmt(2024, 6, 16, 7, 59), 0},
      {"*:*:*:0:*", gmt(2024, 6, 16, 12, 0), 1},
      {"*:*:*:0:*", gmt(2024, 6, 17, 12, 0), 0},
      {"*:*:*:7:*", gmt(2024, 6, 16, 12, 0), 0},
      {"*:*:*:6,0:*", gmt(2024, 6, 15, 12, 0), 1},
      {"2024:1,6:16:*:*", gmt(2024, 6, 16, 12, 0), 1},
      {"2023:1,6:16:*:*", gmt(2023, 6, 16, 12, 0), 1},
      {"2023:1,6:16:*:*", gmt(2024, 6, 16, 12, 0), 0},
      {"*:*:*:*:17-9", gmt(2024, 6, 16, 20, 0), 0},
      {"*:*:*:*:17-9", gmt(2024, 6, 16, 5, 0), 0},
      {"*:*:*:*:1-3,5", gmt(2024, 6, 16, 5, 0), 0},
      {"*:*:*:*:1-3,5", gmt(2024, 6, 16, 3, 0), 1},
      {"*:*:*:*:1-2-3", gmt(2024, 6, 16, 2, 0), 0},
      {"*:*:*:*:-5", gmt(2024, 6, 16, 0, 0), 1},
      {"*:*:*:*:12,", gmt(2024, 6, 16, 12, 0), 1},
      {"*:*:*:*:x", gmt(2024, 6, 16, 0, 0), 1},
      // Fewer than five fields: the hour field is empty and matches nothing.
      {"*:*:*:*", gmt(2024, 6, 16, 0, 0), 0},
      {"*", gmt(2024, 6, 16, 0, 0), 0},
      // Blanks after the fourth colon are the hour field (hour 0); "9-17" is the keyword.
      {"*:*:*:*: 9-17", gmt(2024, 6, 16, 0, 30), 1},
      {"*:*:*:*: 9-17", gmt(2024, 6, 16, 10, 0), 0},
      {"  *:*:*:*:*  \r", gmt(2024, 6, 16, 10, 0), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PrimeTime p;
    const std::string path = dir_.file("field.txt");
    ASSERT_TRUE(ZorvatTest::writeFile(path, std::string(c.line) + "\n"));
    ASSERT_TRUE(p.load(path));
    EXPECT_EQ(c.status, at(p, c.time));
  }
}

TEST_F(PrimeTimeTest, CommentsAndEmptyLinesMakeNoRules) {
  // Comment lines and lines of blanks or tabs add no rule, so every check falls back to 0.
  PrimeTime& p = schedule("# prime time\n\n   \n  # *:*:*:*:*\n\t\n");
  EXPECT_EQ(0, at(p, gmt(2024, 6, 11, 10, 0)));
  EXPECT_EQ(0, at(p, gmt(2024, 6, 11, 0, 0)));
}

// Notepad saves UTF-8 with a byte-order mark: it became part of the first rule's year field,
// a rule that never matched, and a schedule of that one rule wrote no @polling.primetime.
TEST_F(PrimeTimeTest, ByteOrderMarkBeforeTheFirstRuleIsPassedOver) {
  // The line also ends in CRLF, which is read the same as a plain line feed.
  PrimeTime& p = schedule("\xEF\xBB\xBF*:*:*:*:0-23\r\n");
  EXPECT_EQ(1, at(p, gmt(2024, 6, 11, 10, 0)));
}

TEST_F(PrimeTimeTest, MissingFileIsReportedAndAddsNothing) {
  PrimeTime p;
  // A file that cannot be opened makes load return false and adds no rules.
  EXPECT_FALSE(p.load(dir_.file("absent.txt")));
  EXPECT_EQ(0, at(p, gmt(2024, 6, 11, 10, 0)));
}

TEST_F(PrimeTimeTest, SecondLoadAppendsAndLastLineOfAFileNeedsNoLineFeed) {
  PrimeTime& p = schedule("*:*:*:*:8-17\r\n*:*:*:*:12 exclude");
  EXPECT_EQ(1, at(p, gmt(2024, 6, 11, 10, 0)));
  EXPECT_EQ(2, at(p, gmt(2024, 6, 11, 12, 0)));
  // The rule appended for hour 12 now comes after the exclude rule, so 12:30 gives 1.
  schedule("*:*:*:*:12\n");
  EXPECT_EQ(1, at(p, gmt(2024, 6, 11, 12, 30)));
  EXPECT_EQ(1, at(p, gmt(2024, 6, 11, 10, 30)));
}

TEST_F(PrimeTimeTest, SameSecondGivesTheKeptAnswer) {
  PrimeTime& p = schedule("*:*:*:*:10 exclude\n");
  const std::int64_t t = gmt(2024, 6, 11, 10, 0);
  EXPECT_EQ(2, at(p, t));
  schedule("*:*:*:*:10\n");
  // Asked again for the same second right after the load, check returns the earlier answer 2 and
  // does not recompute it.
  EXPECT_EQ(2, at(p, t));
  EXPECT_EQ(1, at(p, t + 1));
  // The kept answer belongs to the last second asked. After t+1, asking for t is evaluated afresh
  // against both rules and gives 1.
  EXPECT_EQ(1, at(p, t));
}

TEST(PrimeTimeZone, RulesReadLocalTime) {
  // 07:30 GMT in winter is 08:30 in a zone one hour east.
  ZorvatTest::ScopedZone zone("UTC", ZorvatTest::kEurope);
  ZorvatTest::TempDir dir;
  const std::string path = dir.file("primetime.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(path, "*:*:*:*:8-17\n*:12:31:*:23\n"));
  PrimeTime p;
  ASSERT_TRUE(p.load(path));
  EXPECT_EQ(1, p.check(DateTime(gmt(2024, 1, 9, 7, 30))));
  // 17:30 GMT is 18:30 locally, after the 8-17 window.
  EXPECT_EQ(0, p.check(DateTime(gmt(2024, 1, 9, 17, 30))));
  // 22:30 GMT on 31 December is 23:30 locally; an hour later it is the new year.
  EXPECT_EQ(1, p.check(DateTime(gmt(2024, 12, 31, 22, 30))));
  // 23:30 GMT is 00:30 on 1 January locally, so the 31 December rule no longer applies and hour 0
  // is outside 8-17.
  EXPECT_EQ(0, p.check(DateTime(gmt(2024, 12, 31, 23, 30))));
}

}  // namespace
