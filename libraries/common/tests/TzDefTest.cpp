#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "common/TzDef.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::DstDef;
using Zorvat::TzDef;
using ZorvatTest::FakeClock;
using ZorvatTest::gmt;
using ZorvatTest::kEurope;
using ZorvatTest::kNewYork;
using ZorvatTest::kSydney;
using ZorvatTest::ScopedZone;
using ZorvatTest::zone;

void expectRule(const DstDef& rule, int64_t month, int64_t week, int64_t weekDay, int64_t hour) {
  EXPECT_EQ(month, rule.month);
  EXPECT_EQ(week, rule.week);
  EXPECT_EQ(weekDay, rule.weekDay);
  EXPECT_EQ(hour, rule.hour);
}

TEST(TzDefText, ReadsEuropeanZoneTextIntoFields) {
  const TzDef europe = zone(kEurope);
  EXPECT_TRUE(europe.isSet);
  EXPECT_EQ(3600, europe.gmtOffset);
  EXPECT_EQ(3600, europe.dstShift);
  expectRule(europe.dstStart, 3, 5, 6, 2);
  expectRule(europe.dstEnd, 10, 5, 6, 3);
  EXPECT_TRUE(europe.isValid());
}

TEST(TzDefText, NegativeOffsetDoesNotDisturbTheRuleSeparator) {
  const TzDef newYork = zone(kNewYork);
  EXPECT_EQ(-18000, newYork.gmtOffset);
  EXPECT_EQ(3600, newYork.dstShift);
  expectRule(newYork.dstStart, 3, 2, 6, 2);
  expectRule(newYork.dstEnd, 11, 1, 6, 2);
}

TEST(TzDefText, ZoneTextRoundTrips) {
  for (const char* text : {kEurope, kNewYork, kSydney, "+09:00", "-05:30", "+00:00",
                           "+05:45 (+00:30 10M1W6D2H-4M1W6D3H)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text, zone(text).toString());
  }
}

TEST(TzDefText, BareOffsetGivesZoneWithoutDst) {
  const TzDef plain = zone("+01:00");
  EXPECT_TRUE(plain.isSet);
  EXPECT_EQ(3600, plain.gmtOffset);
  EXPECT_EQ(0, plain.dstShift);
  const TzDef garbage = zone("garbage");
  EXPECT_TRUE(garbage.isSet);
  EXPECT_EQ(0, garbage.gmtOffset);
}

TEST(TzDefText, InvalidRulesAreDroppedButZoneStaysSet) {
  for (const char* text : {"+01:00 (+01:00 3M0W6D2H-10M5W6D3H)",   // week 0
                           "+01:00 (+01:00 3M5W7D2H-10M5W6D3H)",   // weekday 7
                           "+01:00 (+01:00 3M5W6D24H-10M5W6D3H)",  // hour 24
                           "+01:00 (+01:00 13M5W6D2H-10M5W6D3H)"}) {
    SCOPED_TRACE(text);
    const TzDef parsed = zone(text);
    EXPECT_TRUE(parsed.isSet);
    EXPECT_EQ(3600, parsed.gmtOffset);
    EXPECT_EQ(0, parsed.dstShift);
    EXPECT_EQ(0, parsed.dstStart.month);
    EXPECT_EQ("+01:00", parsed.toString());
  }
}

struct IsoCase {
  const char* text;
  int64_t seconds;
};

const IsoCase kIsoCases[] = {
    {"+01:00", 3600}, {"-05:30", -19800}, {"+0530", 19800}, {"-0100", -3600},
    {"+00:00", 0},    {"+1:00", 0},       {"+01:0", 0},     {"01:00", 0},
    {"", 0},          {"+01:00 ", 0},     {"+ab:cd", 0},    {"+12:00", 43200},
};

TEST(TzDefText, ReadsOnlyWellFormedIsoOffsets) {
  for (const auto& c : kIsoCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.seconds, TzDef::fromIsoToSeconds(c.text));
  }
}

TEST(TzDefText, OffsetTextPadsAndDropsSeconds) {
  EXPECT_EQ("+01:00", TzDef::toString(3600));
  EXPECT_EQ("-05:30", TzDef::toString(-19800));
  EXPECT_EQ("+00:00", TzDef::toString(0));
  EXPECT_EQ("+00:00", TzDef::toString(59));
}

TEST(DstDefText, ReadsLettersInAnyOrderAndKeepsMissingFields) {
  DstDef rule;
  rule.fromString("3M5W6D2H");
  expectRule(rule, 3, 5, 6, 2);
  EXPECT_EQ("3M5W6D2H", rule.toString());
  DstDef partial{1, 2, 3, 4};
  partial.fromString("9Htrailing7");
  expectRule(partial, 1, 2, 3, 9);
  EXPECT_FALSE(DstDef{}.isValid());
  EXPECT_TRUE((DstDef{12, 1, 0, 23}.isValid()));
}

TEST(TzDefValidity, DstRulesMustLieThreeToNineMonthsApart) {
  EXPECT_FALSE(zone("+01:00 (+01:00 3M5W6D2H-5M5W6D3H)").isValid());
  EXPECT_FALSE(zone("+01:00 (+01:00 1M5W6D2H-11M5W6D3H)").isValid());  // 10 apart
  EXPECT_TRUE(zone("+01:00 (+01:00 1M5W6D2H-10M5W6D3H)").isValid());
  TzDef farEast = zone("+12:00");
  EXPECT_TRUE(farEast.isValid());
  farEast.gmtOffset = 43201;
  EXPECT_FALSE(farEast.isValid());
}

TEST(TzDefValidity, InvalidZoneHasNoDstAndBareOffset) {
  const TzDef twoApart = zone("+01:00 (+01:00 3M5W6D2H-5M5W6D3H)");
  const DateTime april(gmt(2024, 4, 15, 12));
  EXPECT_FALSE(twoApart.isDst(april));
  EXPECT_EQ(3600, twoApart.getTzSeconds(april));
  EXPECT_EQ(0, twoApart.getDstStart(2024));
  EXPECT_EQ(2, twoApart.dstQuickTest(april));
}

struct ChangeCase {
  const char* zone;
  unsigned year;
  int64_t start;
  int64_t end;
};

TEST(TzDefChanges, StartAndEndInstantsFollowTheRules) {
  const ChangeCase cases[] = {
      {kEurope, 2024, gmt(2024, 3, 31, 1), gmt(2024, 10, 27, 1)},
      {kEurope, 2025, gmt(2025, 3, 30, 1), gmt(2025, 10, 26, 1)},
      {kNewYork, 2024, gmt(2024, 3, 10, 7), gmt(2024, 11, 3, 6)},
      {kNewYork, 2026, gmt(2026, 3, 8, 7), gmt(2026, 11, 1, 6)},
      // Southern hemisphere: 02:00 standard is 16:00 GMT the day before, 03:00 daylight too.
      {kSydney, 2024, gmt(2024, 10, 5, 16), gmt(2024, 4, 6, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.year);
    const TzDef parsed = zone(c.zone);
    EXPECT_EQ(c.start, parsed.getDstStart(c.year));
    EXPECT_EQ(c.end, parsed.getDstEnd(c.year));
  }
}

TEST(TzDefChanges, LastWeekMeansTheMonthsSundayCount) {
  // January 2024 begins on a Monday and has four Sundays: week 5 of Monday is the 22nd.
  const TzDef mondays = zone("+00:00 (+01:00 1M5W0D0H-7M1W6D0H)");
  EXPECT_EQ(gmt(2024, 1, 22), mondays.getDstStart(2024));
  // March 2024 has five Sundays but four Mondays: the fifth Monday runs past the month's
  // end and is held to its last day.
  const TzDef marchMondays = zone("+00:00 (+01:00 3M5W0D0H-9M1W6D0H)");
  EXPECT_EQ(gmt(2024, 3, 31), marchMondays.getDstStart(2024));
}

TEST(TzDefChanges, ZoneWithoutOffsetOrDstHasNoChanges) {
  const TzDef gmtZone = zone("+00:00");
  EXPECT_EQ(0, gmtZone.getDstStart(2024));
  EXPECT_EQ(0, gmtZone.getDstEnd(2024));
  // With an offset but no DST both instants are equal, so DST is never in force.
  const TzDef tokyo = zone("+09:00");
  EXPECT_EQ(tokyo.getDstStart(2024), tokyo.getDstEnd(2024));
  EXPECT_FALSE(tokyo.isDst(DateTime(gmt(2024, 7, 1))));
  EXPECT_EQ(32400, tokyo.getTzSeconds(DateTime(gmt(2024, 7, 1))));
}

TEST(TzDefChanges, WeekdayOutsideWeekNeverHangs) {
  TzDef odd = zone("+01:00");
  odd.dstStart = DstDef{3, 2, 9, 2};
  odd.dstEnd = DstDef{10, 2, -4, 2};
  EXPECT_EQ(0, odd.getDstStart(2024));
  EXPECT_EQ(0, odd.getDstEnd(2024));
}

TEST(TzDefDst, BoundariesOfEuropeanSummerTime) {
  const TzDef europe = zone(kEurope);
  const int64_t start = gmt(2024, 3, 31, 1);
  const int64_t end = gmt(2024, 10, 27, 1);
  EXPECT_FALSE(europe.isDst(DateTime(start - 1)));
  EXPECT_TRUE(europe.isDst(DateTime(start)));
  EXPECT_TRUE(europe.isDst(DateTime(end - 1)));
  EXPECT_FALSE(europe.isDst(DateTime(end)));
  EXPECT_EQ(7200, europe.getTzSeconds(DateTime(start)));
  EXPECT_EQ(3600, europe.getTzSeconds(DateTime(end)));
}

TEST(TzDefDst, DstAcrossNewYearIsInForceInJanuaryAndDecember) {
  const TzDef sydney = zone(kSydney);
  EXPECT_TRUE(sydney.isDst(DateTime(gmt(2024, 1, 15))));
  EXPECT_TRUE(sydney.isDst(DateTime(gmt(2024, 12, 15))));
  EXPECT_FALSE(sydney.isDst(DateTime(gmt(2024, 7, 15))));
  EXPECT_EQ(39600, sydney.getTzSeconds(DateTime(gmt(2024, 1, 15))));
}

// Rules name local days, so a change near the new year can fall into the GMT year before or
// after its own. Such a change was looked for only among the changes of the instant's GMT
// year, and so missed: DST began an hour late, or ended hours late.
TEST(TzDefDst, ChangesInTheNeighbouringGmtYearCount) {
  // DST from midnight of the first Sunday of the year, 1 January 2023, at +01:00.
  const TzDef newYear = zone("+01:00 (+01:00 1M1W6D0H-7M1W6D0H)");
  const int64_t start = gmt(2022, 12, 31, 23);
  EXPECT_EQ(start, newYear.getDstStart(2023));
  EXPECT_FALSE(newYear.isDstAt(start - 1));
  EXPECT_TRUE(newYear.isDstAt(start));
  EXPECT_EQ("+02:00", newYear.toIsoStringAt(start + 1800, false));
  EXPECT_EQ(start + 1800, newYear.wallToInstantAt(gmt(2023, 1, 1, 1, 30), true));
  // The skipped hour counts as DST.
  EXPECT_EQ(start - 1800, newYear.wallToInstantAt(gmt(2023, 1, 1, 0, 30), true));
  EXPECT_EQ(start - 1800, newYear.wallToInstantAt(gmt(2022, 12, 31, 23, 30), true));

  // DST until 23:00 daylight time (-04:00) of the last Sunday of the year, 31 December
  // 2023: 03:00 GMT of the new year.
  const TzDef yearsEnd = zone("-05:00 (+01:00 6M1W6D0H-12M5W6D23H)");
  const int64_t end = gmt(2024, 1, 1, 3);
  EXPECT_EQ(end, yearsEnd.getDstEnd(2023));
  EXPECT_TRUE(yearsEnd.isDstAt(end - 1));
  EXPECT_FALSE(yearsEnd.isDstAt(end));
  EXPECT_EQ("-05:00", yearsEnd.toIsoStringAt(end, false));
  // 22:30 comes twice and is read as its first (daylight) occurrence; 23:30 once.
  EXPECT_EQ(end - 1800, yearsEnd.wallToInstantAt(gmt(2023, 12, 31, 22, 30), true));
  EXPECT_EQ(end + 5400, yearsEnd.wallToInstantAt(gmt(2023, 12, 31, 23, 30), true));
}

// The quick test's DST verdict (1 or 4) is the reading of the wall time that the conversion
// takes, at and around every change: it once gave the end of the repeated hour in the south
// (03:00 in Sydney) as DST, an hour early.
TEST(TzDefDst, QuickTestAgreesWithTheReadingOfEveryWallTime) {
  const char* const zones[] = {kEurope,
                               kNewYork,
                               kSydney,
                               "+12:00 (+01:00 9M5W6D2H-4M1W6D3H)",
                               "-04:00 (+01:00 9M1W6D0H-4M1W6D0H)",
                               "+10:30 (+00:30 10M1W6D2H-4M1W6D2H)",
                               "+01:00 (+01:00 1M1W6D0H-7M1W6D0H)",
                               "-05:00 (+01:00 6M1W6D0H-12M5W6D23H)"};
  for (const char* text : zones) {
    const TzDef rules = zone(text);
    for (unsigned year = 2020; year <= 2030; ++year) {
      for (const int64_t change : {rules.getDstStart(year), rules.getDstEnd(year)}) {
        const int64_t wall = change + rules.getTzSecondsAt(change - 1);
        for (int64_t delta = -3 * 3600; delta <= 3 * 3600; delta += 900) {
          SCOPED_TRACE(testing::Message()
                       << text << " at " << DateTime(wall + delta).toStringGmt());
          const int64_t instant = rules.wallToInstantAt(wall + delta, true);
          const int kind = rules.dstQuickTestAt(wall + delta - rules.gmtOffset);
          EXPECT_EQ(instant != wall + delta - rules.gmtOffset, kind == 1 || kind == 4);
        }
      }
    }
  }
}

struct WallCase {
  const char* zone;
  int64_t wall;  // wall time read as GMT minus the standard offset
  int expected;
};

TEST(TzDefDst, QuickTestClassifiesWallTimesNearChanges) {
  const int64_t eu = -3600;
  const int64_t au = -36000;
  const WallCase cases[] = {
      {kEurope, gmt(2024, 3, 31, 0, 30) + eu, 2},  // 00:30, well before
      {kEurope, gmt(2024, 3, 31, 1, 30) + eu, 3},  // hour before the jump
      {kEurope, gmt(2024, 3, 31, 2, 30) + eu, 1},  // skipped hour
      {kEurope, gmt(2024, 7, 1) + eu, 1},
      {kEurope, gmt(2024, 10, 27, 2, 30) + eu, 1},  // repeated hour: daylight occurrence
      {kEurope, gmt(2024, 10, 27, 3, 30) + eu, 2},
      {kSydney, gmt(2024, 4, 7, 2, 30) + au, 4},  // repeated hour near the end
      {kSydney, gmt(2024, 1, 10) + au, 1},
      {kSydney, gmt(2024, 7, 10) + au, 2},
      {kSydney, gmt(2024, 10, 6, 1, 30) + au, 3},  // hour before the jump
      {kSydney, gmt(2024, 10, 6, 2, 30) + au, 1},  // skipped hour
      {"+01:00", gmt(2024, 7, 1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " at " << DateTime(c.wall).toStringGmt());
    EXPECT_EQ(c.expected, zone(c.zone).dstQuickTest(DateTime(c.wall)));
  }
}

TEST(TzDefIso, OffsetInForceInBothForms) {
  const TzDef zero;
  const DateTime july(gmt(2024, 7, 15, 12));
  EXPECT_EQ("+00:00", zero.toIsoString(july, false));
  EXPECT_EQ("+0000", zero.toIsoString(july, true));
  EXPECT_EQ("-04:00", zone(kNewYork).toIsoString(july, false));
  EXPECT_EQ("-0500", zone(kNewYork).toIsoString(DateTime(gmt(2024, 1, 15)), true));
  EXPECT_EQ("+02:00", zone(kEurope).toIsoString(july, false));
  EXPECT_EQ("-05:30", zone("-05:30").toIsoString(july, false));
}

TEST(TzDefCompare, OrdersByOffsetThenShift) {
  EXPECT_EQ(0, zone(kEurope).compare(zone("+01:00 (+01:00 4M1W6D2H-10M1W6D3H)")));
  EXPECT_EQ(1, zone(kEurope).compare(zone("+01:00")));
  EXPECT_EQ(-1, zone(kNewYork).compare(zone(kEurope)));
  EXPECT_EQ(1, zone("+02:00").compare(zone(kEurope)));
}

TEST(TzDefCopy, CopyWithFlagTakesIsSetFromFlag) {
  const TzDef europe = zone(kEurope);
  const TzDef unset(europe, false);
  EXPECT_FALSE(unset.isSet);
  EXPECT_EQ(europe.toString(), unset.toString());
}

// fromString, fromIsoString and fromMinutesString take over the process zone's rules.
class TzDefProcessZone : public testing::Test {
 protected:
  FakeClock clock_{1718452800};
  ScopedZone zone_{"UTC", kEurope};
};

TEST_F(TzDefProcessZone, IsoOffsetIsTheOffsetInForceAtTheInstant) {
  TzDef summer;
  summer.fromString("+02:00", DateTime(gmt(2024, 7, 15, 10)));
  EXPECT_EQ(3600, summer.gmtOffset);
  EXPECT_EQ(3600, summer.dstShift);
  TzDef winter;
  winter.fromString("+0100", DateTime(gmt(2024, 1, 15, 10)));
  EXPECT_EQ(3600, winter.gmtOffset);
  EXPECT_TRUE(winter.isSet);
}

TEST_F(TzDefProcessZone, MinutesAreTheOffsetInForce) {
  TzDef winter;
  winter.fromString("90", DateTime(gmt(2024, 1, 15)));
  EXPECT_EQ(5400, winter.gmtOffset);
  TzDef west;
  west.fromMinutesString("-300", DateTime(gmt(2024, 1, 15)));
  EXPECT_EQ(-18000, west.gmtOffset);
  TzDef huge;
  huge.fromMinutesString("99999999999999999999", DateTime(gmt(2024, 1, 15)));
  EXPECT_FALSE(huge.isValid());
}

TEST_F(TzDefProcessZone, ZoneTextReplacesEverything) {
  TzDef parsed;
  parsed.fromString(kNewYork, DateTime(gmt(2024, 7, 15)));
  EXPECT_EQ(kNewYork, parsed.toString());
}

}  // namespace
