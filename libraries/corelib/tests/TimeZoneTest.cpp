#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corelib/tests/FakeCoreClock.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"
#include "corelib/time/TimeZone.h"
#include "testsupport/TestSupport.h"

namespace ZorvatCorelib {
namespace {

using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::gmtValue;

const char* const kCet = "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)";
const char* const kSydney = "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)";

// An instant in a zone of its own without daylight time, so that numeric zone texts never
// take the rules of the machine's zone.
DateTime at(uint64_t value) {
  TimeZone utc;
  utc.setISO("+00:00");
  return DateTime(value, utc);
}

TimeZone zoneOf(const std::string& text, const DateTime& when = at(0)) {
  TimeZone zone;
  zone.set(text, when);
  return zone;
}

// The process-wide zone state is forgotten before and after each test, so that the cached
// zones of one test never leak into another.
class TimeZoneState : public testing::Test {
 protected:
  void SetUp() override { TimeZone::resetDefault(); }
  void TearDown() override {
    TimeZone::resetDefault();
    TimeZone::setTZ(true);  // reads the restored environment
  }
};

TEST(TimeZoneText, ReadsPlainAndFullForms) {
  const struct {
    const char* text;
    int64_t offset;
    int64_t shift;
    const char* written;
  } cases[] = {
      {"+01:00", 3600000, 0, "+01:00"},
      {"+0100", 3600000, 0, "+01:00"},
      {"-04:30", -16200000, 0, "-04:30"},
      {"-0000", 0, 0, "+00:00"},
      {"+01:00 CET", 0, 0, "+00:00"},  // offset-like but not a plain form
      {kCet, 3600000, 3600000, kCet},
      {"+01:00 (+01:00 13M5W6D2H-10M5W6D3H)", 3600000, 0, "+01:00"},
      {"+01:00 (+01:00 3M5W6D2H-4M5W6D3H)", 3600000, 3600000, "+01:00"},
      {"+12", 0, 0, "+00:00"},
      {"abc", 0, 0, "+00:00"},
      {"", 0, 0, "+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TimeZone zone = zoneOf(c.text, at(0));
    EXPECT_TRUE(zone.isSet);
    EXPECT_EQ(c.offset, zone.gmtOffset);
    EXPECT_EQ(c.shift, zone.dstShift);
    EXPECT_EQ(c.written, zone.getString());
  }
  const TimeZone cet = zoneOf(kCet);
  EXPECT_EQ(3, cet.dstStart.month);
  EXPECT_EQ(5, cet.dstStart.week);
  EXPECT_EQ(6, cet.dstStart.weekDay);
  EXPECT_EQ(2, cet.dstStart.hour);
  EXPECT_EQ(10, cet.dstEnd.month);
  EXPECT_EQ(3, cet.dstEnd.hour);
  EXPECT_TRUE(cet.isValid());
  EXPECT_FALSE(zoneOf("+01:00 (+01:00 3M5W6D2H-4M5W6D3H)").isValid());
  // Both forms of a valid zone read back to the same zone.
  const TimeZone again = zoneOf(cet.getString());
  EXPECT_EQ(cet.getString(), again.getString());
  EXPECT_EQ(0, again.compare(cet));
}

TEST(TimeZoneText, NumbersAreMinutesUpToAMillionThenMilliseconds) {
  TimeZone utc;
  utc.setISO("+00:00");
  const TimeZone cet = zoneOf(kCet);
  const struct {
    const char* text;
    const TimeZone* instantZone;
    int64_t offset;
    int64_t shift;
  } cases[] = {
      {"60", &utc, 3600000, 0},
      {"-300", &utc, -18000000, 0},
      {"1000000", &utc, 60000000000, 0},
      {"1000001", &utc, 1000001, 0},
      {"-1000001", &utc, 0, 0},  // offset-like: read as a plain form, which it is not
      {"60", &cet, 0, 3600000},  // the instant's rules, the offset less their shift
      {"9223372036854775808", &utc, INT64_MIN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TimeZone zone = zoneOf(c.text, DateTime(0, *c.instantZone));
    EXPECT_EQ(c.offset, zone.gmtOffset);
    EXPECT_EQ(c.shift, zone.dstShift);
  }
  TimeZone number;
  number.setNumber(-1000001, DateTime(0, utc));
  EXPECT_EQ(-1000001, number.gmtOffset);
  EXPECT_TRUE(number.isSet);
  const TimeZone withRules = zoneOf("60", DateTime(0, cet));
  EXPECT_EQ(3, withRules.dstStart.month);
  EXPECT_EQ(10, withRules.dstEnd.month);
}

TEST(TimeZoneText, MalformedTextNeverFails) {
  const char* const texts[] = {
      "???:?? (???:?? MWDH-MWDH)",
      "+99:99",
      "-",
      "(((",
      "+01:00 (",
      "+01:00 (+01:00",
      "+01:00 (+01:00 3M5W6D2H-",
      "+01:00 (+01:00 -3M-5W-6D-2H--10M5W6D3H)",
      "99999999999999999999999",
      "-9223372036854775808",
      "\x80\xff",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const TimeZone zone = zoneOf(text);
    EXPECT_TRUE(zone.isSet);
    EXPECT_FALSE(zone.getString().empty());
    zone.getGmtLocalDiff(at(gmtValue(2024, 7, 1)));
    zone.dstQuickTest(at(gmtValue(2024, 7, 1)));
  }
}

TEST(TimeZoneText, OffsetAndRuleTexts) {
  EXPECT_EQ("+01:00", TimeZone::toString(3600000));
  EXPECT_EQ("-04:30", TimeZone::toString(-16200000));
  EXPECT_EQ("-00:01", TimeZone::toString(-90000));
  EXPECT_EQ("+00:00", TimeZone::toString(0));
  EXPECT_EQ("+100:00", TimeZone::toString(360000000));
  EXPECT_EQ(-16200000, TimeZone::parsePlain("-0430"));
  EXPECT_EQ(3600000, TimeZone::parsePlain("+1:00"));  // no range test: "1:" reads 1
  EXPECT_EQ(0, TimeZone::parsePlain("+1:0"));
  EXPECT_EQ(60000, TimeZone::parsePlain("+ab:01"));
  EXPECT_EQ("3M5W6D2H", DSTTimeDef(3, 5, 6, 2).toString());
  DSTTimeDef rule(3, 5, 6, 2);
  rule.fromString("10M300H");
  EXPECT_EQ(10, rule.month);
  EXPECT_EQ(5, rule.week);   // no W: kept
  EXPECT_EQ(44, rule.hour);  // low eight bits of 300
  EXPECT_FALSE(rule.isValid());
  rule.reset();
  EXPECT_EQ("0M0W0D0H", rule.toString());
}

TEST(TimeZoneText, IsoStringIsTheOffsetInForce) {
  const TimeZone cet = zoneOf(kCet);
  EXPECT_EQ("+02:00", cet.getIsoString(at(gmtValue(2024, 7, 1)), false));
  EXPECT_EQ("+0100", cet.getIsoString(at(gmtValue(2024, 1, 1)), true));
  TimeZone summer = zoneOf(kCet);
  summer.setISO("+02:00", at(gmtValue(2024, 7, 1)));
  EXPECT_EQ(3600000, summer.gmtOffset);
  TimeZone winter = zoneOf(kCet);
  winter.setISO("+02:00", at(gmtValue(2024, 1, 1)));
  EXPECT_EQ(7200000, winter.gmtOffset);
  TimeZone plain = zoneOf(kCet);
  plain.setISO("-0500");
  EXPECT_EQ(-18000000, plain.gmtOffset);
  EXPECT_EQ(0, plain.dstShift);
  EXPECT_EQ(0, plain.dstStart.month);
}

TEST(TimeZoneDst, ChangeDaysCountWeekdaysWithinTheMonth) {
  const TimeZone cet = zoneOf(kCet);
  // March 2021 begins on a Monday: the last Sunday is the 28th.
  EXPECT_EQ(gmtValue(2021, 3, 28, 1), cet.getDstStart(2021));
  EXPECT_EQ(gmtValue(2024, 10, 27, 1), cet.getDstEnd(2024));
  // October 2018 begins on a Monday: week 5 Monday is the fourth, the 22nd.
  const TimeZone monday = zoneOf("+01:00 (+01:00 3M5W6D2H-10M5W0D3H)");
  EXPECT_EQ(gmtValue(2018, 10, 22, 1), monday.getDstEnd(2018));
  // February 2004 begins on a Sunday: week 5 Monday rolls on to 1 March.
  EXPECT_EQ(gmtValue(2004, 2, 29, 23), cet.getDstChangeTime(2004, 2, 5, 0, 0));
  EXPECT_EQ(0u, zoneOf("+01:00").getDstStart(2024));
  EXPECT_EQ(0u, zoneOf("+01:00 (+01:00 3M5W6D2H-4M5W6D3H)").getDstEnd(2024));
}

TEST(TimeZoneDst, OffsetInForceFollowsTheRulesNorthAndSouth) {
  const TimeZone cet = zoneOf(kCet);
  const TimeZone sydney = zoneOf(kSydney);
  const uint64_t start = gmtValue(2024, 3, 31, 1);
  const uint64_t end = gmtValue(2024, 10, 27, 1);
  const struct {
    const char* name;
    const TimeZone* zone;
    uint64_t instant;
    int64_t diff;
  } cases[] = {
      {"CET winter", &cet, gmtValue(2024, 1, 15), 3600000},
      {"CET summer", &cet, gmtValue(2024, 7, 1), 7200000},
      {"CET at start", &cet, start, 7200000},
      {"CET before start", &cet, start - 1, 3600000},
      {"CET at end", &cet, end, 3600000},
      {"CET before end", &cet, end - 1, 7200000},
      {"Sydney January", &sydney, gmtValue(2024, 1, 15), 39600000},
      {"Sydney July", &sydney, gmtValue(2024, 7, 1), 36000000},
      {"Sydney December", &sydney, gmtValue(2024, 12, 1), 39600000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.diff, c.zone->getGmtLocalDiff(at(c.instant)));
    EXPECT_EQ(c.diff != c.zone->gmtOffset, c.zone->isDST(at(c.instant)));
  }
}

TEST(TimeZoneDst, InvalidZonesAnswerZero) {
  const TimeZone neighbours = zoneOf("+01:00 (+01:00 3M5W6D2H-4M5W6D3H)");
  EXPECT_EQ(0, neighbours.getGmtLocalDiff(at(gmtValue(2024, 7, 1))));
  EXPECT_FALSE(neighbours.isDST(at(gmtValue(2024, 3, 31, 12))));
  EXPECT_EQ(0, neighbours.dstQuickTest(at(gmtValue(2024, 7, 1))));
  const TimeZone far = zoneOf("+13:00");
  EXPECT_FALSE(far.isValid());
  EXPECT_EQ(0, far.getGmtLocalDiff(at(gmtValue(2024, 7, 1))));
  EXPECT_EQ("+13:00", far.getString());
}

TEST(TimeZoneDst, QuickTestClassifiesWallClockNearChanges) {
  const TimeZone cet = zoneOf(kCet);
  const TimeZone sydney = zoneOf(kSydney);
  // Candidates are wall-clock time less the standard offset.
  const struct {
    const char* name;
    const TimeZone* zone;
    uint64_t candidate;
    int kind;
  } cases[] = {
      {"winter", &cet, gmtValue(2024, 1, 15, 12), 2},
      {"summer", &cet, gmtValue(2024, 7, 1, 12), 1},
      {"an hour before the start", &cet, gmtValue(2024, 3, 30, 23, 30), 2},
      {"within the shift before the start", &cet, gmtValue(2024, 3, 31, 0, 30), 3},
      {"in the skipped hour", &cet, gmtValue(2024, 3, 31, 1, 30), 1},
      {"first of the repeated hour", &cet, gmtValue(2024, 10, 27, 1, 30), 1},
      {"after the end", &cet, gmtValue(2024, 10, 27, 2, 30), 2},
      {"no rules", nullptr, gmtValue(2024, 7, 1), 2},
      {"southern summer", &sydney, gmtValue(2024, 1, 15), 1},
      {"southern winter", &sydney, gmtValue(2024, 7, 1), 2},
      {"southern December", &sydney, gmtValue(2024, 12, 15), 1},
  };
  const TimeZone plain = zoneOf("+01:00");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TimeZone& zone = c.zone != nullptr ? *c.zone : plain;
    EXPECT_EQ(c.kind, zone.dstQuickTest(at(c.candidate)));
  }
}

// Wall-clock fields of a zone were once tested for daylight time at their GMT reading, hours
// away from the instants they name, so that the hour before a change (01:30 on the last
// Sunday of March in Central Europe) or after one (02:00 on the first Sunday of November in
// New York) came out an hour off; and the end of the repeated hour in the south (03:00 in
// Sydney) counted as daylight time.
TEST(TimeZoneDst, WallClockFieldsNameTheirInstantAtEveryChange) {
  const TimeZone cet = zoneOf(kCet);
  const TimeZone sydney = zoneOf(kSydney);
  const TimeZone newYork = zoneOf("-05:00 (+01:00 3M2W6D2H-11M1W6D2H)");
  const struct {
    const char* name;
    const TimeZone* zone;
    int64_t hour;
    int64_t minute;
    uint64_t expected;
  } cases[] = {
      {"Central Europe, the hour before the jump", &cet, 1, 30, gmtValue(2024, 3, 31, 0, 30)},
      {"Central Europe, the skipped hour", &cet, 2, 30, gmtValue(2024, 3, 31, 0, 30)},
      {"Central Europe, after the jump", &cet, 3, 30, gmtValue(2024, 3, 31, 1, 30)},
      {"New York, the repeated hour", &newYork, 1, 30, gmtValue(2024, 11, 3, 5, 30)},
      {"New York, after the repeated hour", &newYork, 2, 0, gmtValue(2024, 11, 3, 7)},
      {"Sydney, the repeated hour", &sydney, 2, 30, gmtValue(2024, 4, 6, 15, 30)},
      {"Sydney, after the repeated hour", &sydney, 3, 0, gmtValue(2024, 4, 6, 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t day = c.zone == &cet ? 31 : (c.zone == &sydney ? 7 : 3);
    const int64_t month = c.zone == &cet ? 3 : (c.zone == &sydney ? 4 : 11);
    DateTime t;
    t.setTZ(*c.zone, 2024, month, day, c.hour, c.minute, 0, 0);
    EXPECT_EQ(c.expected, t.value);
  }

  // Every wall-clock time around every change of a decade names the instant whose local
  // time it is; a skipped one counts as daylight time, a repeated one as its first, daylight
  // occurrence.
  const TimeZone midnight = zoneOf("-04:00 (+01:00 9M1W6D0H-4M1W6D0H)");
  const TimeZone newYear = zoneOf("+01:00 (+01:00 1M1W6D0H-7M1W6D0H)");
  const TimeZone yearsEnd = zoneOf("-05:00 (+01:00 6M1W6D0H-12M5W6D23H)");
  constexpr uint64_t kQuarter = 900000;
  for (const TimeZone* zone : {&cet, &sydney, &newYork, &midnight, &newYear, &yearsEnd}) {
    for (int64_t year = 2020; year <= 2030; ++year) {
      for (const uint64_t change : {zone->getDstStart(year), zone->getDstEnd(year)}) {
        const uint64_t wall = change + zone->getGmtLocalDiff(DateTime(change - 1));
        for (uint64_t probe = wall - 12 * kQuarter; probe <= wall + 12 * kQuarter;
             probe += kQuarter) {
          const DateTimeDetails fields(probe);
          SCOPED_TRACE(testing::Message()
                       << zone->getString() << " at " << fields.getString(false, false, false));
          const uint64_t standard = probe - zone->gmtOffset;
          const uint64_t daylight = standard - zone->dstShift;
          const bool standardFits = !zone->isDST(DateTime(standard));
          const bool daylightFits = zone->isDST(DateTime(daylight));
          DateTime t;
          t.setTZ(*zone, fields.year, fields.month, fields.day, fields.hour, fields.minute, 0, 0);
          EXPECT_EQ(standardFits && !daylightFits ? standard : daylight, t.value);
        }
      }
    }
  }
}

// Rules name local days, so a change near the new year can fall into the GMT year before or
// after its own; it was looked for only among the changes of the instant's GMT year.
TEST(TimeZoneDst, ChangesInTheNeighbouringGmtYearCount) {
  // From midnight of Sunday 1 January 2023 at +01:00: 23:00 GMT the day before.
  const TimeZone newYear = zoneOf("+01:00 (+01:00 1M1W6D0H-7M1W6D0H)");
  const uint64_t start = gmtValue(2022, 12, 31, 23);
  EXPECT_FALSE(newYear.isDST(DateTime(start - 1)));
  EXPECT_TRUE(newYear.isDST(DateTime(start)));
  // Until 23:00 daylight time (-04:00) of Sunday 31 December 2023: 03:00 GMT of 2024.
  const TimeZone yearsEnd = zoneOf("-05:00 (+01:00 6M1W6D0H-12M5W6D23H)");
  const uint64_t end = gmtValue(2024, 1, 1, 3);
  EXPECT_TRUE(yearsEnd.isDST(DateTime(end - 1)));
  EXPECT_FALSE(yearsEnd.isDST(DateTime(end)));
}

TEST(TimeZoneDst, SystemTimeConversionIsAPortableTimegm) {
  struct tm fields {};
  fields.tm_year = 70;
  fields.tm_mday = 1;
  EXPECT_EQ(0, toTime(fields));
  fields.tm_year = 124;
  fields.tm_mon = 4;
  fields.tm_hour = 12;
  EXPECT_EQ(1714564800, toTime(fields));
  fields.tm_mon = 1;
  fields.tm_mday = 29;
  fields.tm_hour = 0;
  EXPECT_EQ(1709164800, toTime(fields));
  fields.tm_year = 69;
  EXPECT_EQ(-1, toTime(fields));
  fields.tm_year = 139;
  EXPECT_EQ(-1, toTime(fields));
}

TEST_F(TimeZoneState, SystemZoneComesFromTheLocalTimeRules) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 12));
  const struct {
    const char* tz;
    int64_t offset;
    int64_t shift;
    const char* start;
    const char* end;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 3600000, 3600000, "3M5W6D2H", "10M5W6D3H"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 36000000, 3600000, "10M1W6D2H", "4M1W6D3H"},
      {"<+0530>-5:30", 19800000, 0, "0M0W0D0H", "0M0W0D0H"},
      {"EST5EDT,M3.2.0,M11.1.0", -18000000, 3600000, "3M2W6D2H", "11M1W6D2H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ZorvatTest::ScopedEnv tz("TZ", c.tz);
    const TimeZone zone = TimeZone::calcCurrent();
    EXPECT_TRUE(zone.isSet);
    EXPECT_EQ(c.offset, zone.gmtOffset);
    EXPECT_EQ(c.shift, zone.dstShift);
    EXPECT_EQ(c.start, zone.dstStart.toString());
    EXPECT_EQ(c.end, zone.dstEnd.toString());
  }
}

TEST_F(TimeZoneState, SystemZoneIsCachedForAnHour) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 12));
  ZorvatTest::ScopedEnv custom("ZORVAT_TZ", std::nullopt);
  ZorvatTest::ScopedEnv india("TZ", "<+0530>-5:30");
  TimeZone first;
  first.setCurrent(false);
  EXPECT_EQ(19800000, first.gmtOffset);
  const uint64_t computed = TimeZone::last_check;
  EXPECT_NE(0u, computed);

  ZorvatTest::ScopedEnv moscow("TZ", "<+03>-3");
  clock.advance(30 * 60000);
  TimeZone cached;
  cached.setCurrent(false);
  EXPECT_EQ(19800000, cached.gmtOffset);  // copied, not computed
  EXPECT_EQ(computed, TimeZone::last_check);
  EXPECT_EQ(10800000, TimeZone::calcCurrent().gmtOffset);
  EXPECT_EQ(computed, TimeZone::last_check);  // calcCurrent leaves the cache alone

  clock.advance(31 * 60000);
  TimeZone later;
  later.setCurrent(false);
  EXPECT_EQ(10800000, later.gmtOffset);
  EXPECT_NE(computed, TimeZone::last_check);
}

TEST_F(TimeZoneState, ForceAndResetRecomputeWithinTheHour) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 12));
  ZorvatTest::ScopedEnv custom("ZORVAT_TZ", std::nullopt);
  ZorvatTest::ScopedEnv india("TZ", "<+0530>-5:30");
  TimeZone zone;
  zone.setCurrent(false);
  ZorvatTest::ScopedEnv moscow("TZ", "<+03>-3");
  clock.advance(60000);
  zone.setCurrent(true);
  EXPECT_EQ(10800000, zone.gmtOffset);

  ZorvatTest::ScopedEnv back("TZ", "<+0530>-5:30");
  clock.advance(60000);
  TimeZone::resetDefault();
  zone.setCurrent(false);
  EXPECT_EQ(19800000, zone.gmtOffset);

  // A zone that is not set answers with the current local zone.
  EXPECT_EQ(19800000, TimeZone().getGmtLocalDiff(at(gmtValue(2024, 7, 1))));
}

TEST_F(TimeZoneState, ZoneFromTheEnvironmentHoldsForTheWholeProcess) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 12));
  ZorvatTest::ScopedEnv system("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ZorvatTest::ScopedEnv custom("ZORVAT_TZ", "+05:30");
  TimeZone::setTZ(true);
  EXPECT_TRUE(TimeZone::CustomDefaultTZ.isSet);
  TimeZone zone;
  zone.setCurrent(false);
  EXPECT_EQ(19800000, zone.gmtOffset);
  EXPECT_EQ(0, zone.dstShift);

  // Past the hour of the system-zone cache the default zone is still the current zone.
  clock.advance(2 * 3600000);
  TimeZone later;
  later.setCurrent(false);
  EXPECT_EQ(19800000, later.gmtOffset);
  EXPECT_EQ(0, later.dstShift);
  later.setCurrent(true);  // refreshes the system zone only
  EXPECT_EQ(19800000, later.gmtOffset);
  EXPECT_EQ(3600000, TimeZone::SystemTZ.gmtOffset);
  EXPECT_EQ(19800000, DateTime().timeZone.gmtOffset);

  // Only an explicit reset drops it.
  TimeZone::resetDefault();
  TimeZone system_zone;
  system_zone.setCurrent(false);
  EXPECT_EQ(3600000, system_zone.gmtOffset);
  EXPECT_EQ(3600000, system_zone.dstShift);
}

TEST_F(TimeZoneState, SetDefaultInstallsAZone) {
  FakeCoreClock clock(gmtValue(2024, 5, 1, 12));
  TimeZone::setDefault(zoneOf("-03:00"));
  clock.advance(3 * 3600000);
  TimeZone zone;
  zone.setCurrent(false);
  EXPECT_EQ(-10800000, zone.gmtOffset);
}

}  // namespace
}  // namespace ZorvatCorelib
