#include <gtest/gtest.h>

#include <ctime>

#include "common/DateTime.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::TzDef;
using ZorvatTest::FakeClock;
using ZorvatTest::kNow;
using ZorvatTest::ScopedEnv;
using ZorvatTest::ScopedZone;
using ZorvatTest::zone;

struct SystemZoneCase {
  const char* tz;
  const char* zoneText;
};

// The C library's zone rules as the library's zone text; the rules come from the year after
// the clock's.
const SystemZoneCase kSystemZones[] = {
    {"Europe/Berlin", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)"},
    {"America/New_York", "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)"},
    {"Australia/Sydney", "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)"},
    {"Asia/Tokyo", "+09:00"},
    {"UTC", "+00:00"},
    {"Asia/Kolkata", "+05:30"},
    // A shift of 30 minutes, and an offset past 12 hours.
    {"Australia/Lord_Howe", "+10:30 (+00:30 10M1W6D2H-4M1W6D2H)"},
    {"Pacific/Kiritimati", "+14:00"},
    // The same rules written out for the C library, without its zone files.
    {"CET-1CEST,M3.5.0,M10.5.0/3", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)"},
    {"EST5EDT,M3.2.0,M11.1.0", "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)"},
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)"},
    {"JST-9", "+09:00"},
    // Changes at midnight: forward from 23:59 to 01:00 is a start, and a change at 24:00
    // belongs to 00:00 of the next day.
    {"EET-2EEST,M4.5.5/0,M10.5.4/24", "+02:00 (+01:00 4M5W4D0H-10M5W4D0H)"},
    {"CST5CDT,M3.2.0/0,M11.1.0/1", "-05:00 (+01:00 3M2W6D0H-11M1W6D1H)"},
};

TEST(SystemZone, DerivedFromCLibraryZone) {
  FakeClock clock(kNow);
  for (const auto& c : kSystemZones) {
    SCOPED_TRACE(c.tz);
    ScopedZone zone(c.tz, std::nullopt);
    const TzDef derived = DateTime::calcCurrentTz(true);
    EXPECT_TRUE(derived.isSet);
    EXPECT_EQ(c.zoneText, derived.toString());
    EXPECT_EQ(c.zoneText, DateTime(int64_t{0}).getTimeZone().toString());
  }
}

TEST(SystemZone, StandardOffsetRightOnLastDayOfLongMonth) {
  // October 1st 2023 was the Sunday DST began in Sydney; the month before the start has no
  // 31st, which must not slip into October.
  FakeClock clock(1698710400);  // 2023-10-31 00:00:00 GMT
  ScopedZone zone("Australia/Sydney", std::nullopt);
  EXPECT_EQ(36000, DateTime::calcTz(1698710400).gmtOffset);
}

TEST(SystemZone, LocalTimeFollowsSystemZoneWithoutDefault) {
  FakeClock clock(kNow);
  ScopedZone zone("America/New_York", std::nullopt);
  EXPECT_EQ(nullptr, DateTime::DefaultTZ);
  const DateTime july(int64_t{kNow});
  EXPECT_EQ("2024-06-15T08:00:00-04:00", july.toStringLocal(false, true));
  EXPECT_EQ(kNow, DateTime(std::string("2024-06-15T08:00:00")).getInternalTime());
}

// Offsets that the zone form cannot hold, written as the C libraries of both platforms read
// TZ: a zone past 12 hours from GMT once became GMT without a word.
TEST(SystemZone, LocalTimeKeepsOffsetsTheZoneFormCannotHold) {
  FakeClock clock(kNow);
  const SystemZoneCase cases[] = {
      {"KIR-14", "2024-06-16T02:00:00+14:00"},
      {"CHA-12:45", "2024-06-16T00:45:00+12:45"},
      {"BIT+12", "2024-06-15T00:00:00-12:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedZone zone(c.tz, std::nullopt);
    EXPECT_EQ(c.zoneText, DateTime(int64_t{kNow}).toStringLocal(false, true));
    EXPECT_EQ(kNow, DateTime(std::string(c.zoneText).substr(0, 19)).getInternalTime());
  }
}

TEST(SystemZone, CacheDerivesOncePerHourUnlessForced) {
  FakeClock clock(kNow);
  ScopedZone zone("Europe/Berlin", std::nullopt);
  EXPECT_EQ(3600, DateTime::calcCurrentTz(false).gmtOffset);
  {
    ScopedEnv tokyo("TZ", "Asia/Tokyo");
    clock.setNow(kNow + 3599);
    EXPECT_EQ(3600, DateTime::calcCurrentTz(false).gmtOffset);  // from the cache
    clock.setNow(kNow + 3600 + 3599);
    EXPECT_EQ(32400, DateTime::getCurrentTz(true).gmtOffset);    // forced
    EXPECT_EQ(32400, DateTime::calcCurrentTz(false).gmtOffset);  // cache refreshed
  }
  clock.setNow(kNow + 3 * 3600);
  EXPECT_EQ(3600, DateTime::calcCurrentTz(false).gmtOffset);  // an hour old: derived again
  tzset();
}

TEST(DefaultZone, ReadFromEnvironmentAsZoneText) {
  FakeClock clock(kNow);
  ScopedZone zone("UTC", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)");
  ASSERT_NE(nullptr, DateTime::DefaultTZ);
  EXPECT_EQ("+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", DateTime::DefaultTZ->toString());
  EXPECT_EQ("+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", DateTime::getCurrentTz(false).toString());
  // The system zone stays reachable.
  EXPECT_EQ("+00:00", DateTime::getCurrentTz(true).toString());
}

TEST(DefaultZone, BareOffsetHasNoDstEvenInJuly) {
  FakeClock clock(kNow);
  ScopedZone zone("Europe/Berlin", "+01:00");
  EXPECT_EQ("2024-06-15T13:00:00+01:00", DateTime(int64_t{kNow}).toStringLocal(false, true));
  ScopedZone compact("Europe/Berlin", "+0530");
  EXPECT_EQ(19800, DateTime::getCurrentTz(false).gmtOffset);
}

struct WallCase {
  const char* zone;
  const char* wall;
  const char* gmt;
};

// Wall-clock times beside the changes of 2026 under ZORVAT_TZ, read as local time of the
// default zone. Whether DST was in force was once asked of the wall time read as GMT, hours
// away from the instant: a checkout at 01:30 before Berlin's spring change was logged at
// 23:30 GMT, New York's 02:00 after its autumn change at 06:00 GMT.
const WallCase kWallsBesideChanges[] = {
    {ZorvatTest::kEurope, "2026-03-29T01:30:00", "2026-03-29T00:30:00Z"},
    {ZorvatTest::kEurope, "2026-03-29T02:30:00", "2026-03-29T00:30:00Z"},  // skipped: DST
    {ZorvatTest::kEurope, "2026-03-29T03:30:00", "2026-03-29T01:30:00Z"},
    {ZorvatTest::kEurope, "2026-10-25T02:30:00", "2026-10-25T00:30:00Z"},  // repeated: first
    {ZorvatTest::kEurope, "2026-10-25T03:00:00", "2026-10-25T02:00:00Z"},
    {ZorvatTest::kNewYork, "2026-03-08T03:30:00", "2026-03-08T07:30:00Z"},
    {ZorvatTest::kNewYork, "2026-03-08T05:00:00", "2026-03-08T09:00:00Z"},
    {ZorvatTest::kNewYork, "2026-11-01T01:30:00", "2026-11-01T05:30:00Z"},  // repeated: first
    {ZorvatTest::kNewYork, "2026-11-01T02:00:00", "2026-11-01T07:00:00Z"},
    {ZorvatTest::kNewYork, "2026-10-31T22:00:00", "2026-11-01T02:00:00Z"},
    {ZorvatTest::kSydney, "2026-04-05T00:30:00", "2026-04-04T13:30:00Z"},
    {ZorvatTest::kSydney, "2026-04-05T02:30:00", "2026-04-04T15:30:00Z"},  // repeated: first
    {ZorvatTest::kSydney, "2026-04-05T03:00:00", "2026-04-04T17:00:00Z"},
    {ZorvatTest::kSydney, "2026-10-04T01:30:00", "2026-10-03T15:30:00Z"},
    {ZorvatTest::kSydney, "2026-10-04T05:00:00", "2026-10-03T18:00:00Z"},
};

TEST(DefaultZone, WallTimesBesideAChangeAreNotReadAnHourOff) {
  FakeClock clock(kNow);
  for (const WallCase& c : kWallsBesideChanges) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.wall);
    ScopedZone zone("UTC", c.zone);
    Zorvat::DateTimeT fields;
    fields.fromString(std::string(c.wall) + "Z");
    DateTime local(int64_t{0});
    local.set(fields.date.year, fields.date.month, fields.date.day, fields.time.hour,
              fields.time.minute, fields.time.second, false);
    EXPECT_EQ(c.gmt, local.toStringGmt());
    EXPECT_EQ(c.gmt, DateTime(std::string(c.wall)).toStringGmt());
  }
}

TEST(DefaultZone, InvalidValueLeavesSystemZone) {
  FakeClock clock(kNow);
  for (const char* value : {"", "+01:00 (+01:00 3M5W6D2H-5M5W6D3H)", "+13:00"}) {
    SCOPED_TRACE(value);
    ScopedZone zone("Asia/Tokyo", value);
    EXPECT_EQ(nullptr, DateTime::DefaultTZ);
    EXPECT_EQ("+09:00", DateTime(int64_t{0}).getTimeZone().toString());
  }
}

TEST(DefaultZone, InvalidRulesLeaveDefaultWithoutDst) {
  FakeClock clock(kNow);
  ScopedZone zone("Asia/Tokyo", "+01:00 (+01:00 3M0W6D2H-10M5W6D3H)");
  ASSERT_NE(nullptr, DateTime::DefaultTZ);
  EXPECT_EQ("+01:00", DateTime::DefaultTZ->toString());
}

TEST(DefaultZone, ReadOnceUntilForced) {
  FakeClock clock(kNow);
  ScopedZone zone("UTC", "+01:00");
  DateTime first(int64_t{0});
  {
    ScopedEnv later("ZORVAT_TZ", "+03:00");
    DateTime second(int64_t{0});
    EXPECT_EQ(3600, DateTime::getCurrentTz(false).gmtOffset);
    DateTime::setTZ(true);
    EXPECT_EQ(10800, DateTime::getCurrentTz(false).gmtOffset);
  }
  {
    // A later unset, empty or invalid value does not take the default zone away.
    ScopedEnv gone("ZORVAT_TZ", std::nullopt);
    DateTime::setTZ(true);
    EXPECT_EQ(10800, DateTime::getCurrentTz(false).gmtOffset);
    ScopedEnv invalid("ZORVAT_TZ", "+14:00");
    DateTime::setTZ(true);
    EXPECT_EQ(10800, DateTime::getCurrentTz(false).gmtOffset);
  }
}

TEST(DefaultZone, SetDefaultIgnoresInvalidZone) {
  FakeClock clock(kNow);
  ScopedZone zone("UTC", std::nullopt);
  TzDef invalid;
  invalid.gmtOffset = 50000;
  DateTime::setDefaultTZ(invalid);
  EXPECT_EQ(nullptr, DateTime::DefaultTZ);
  TzDef valid;
  valid.fromDstString("-03:00");
  DateTime::setDefaultTZ(valid);
  ASSERT_NE(nullptr, DateTime::DefaultTZ);
  EXPECT_EQ(-10800, DateTime::DefaultTZ->gmtOffset);
  DateTime::setDefaultTZ(invalid);
  EXPECT_EQ(-10800, DateTime::DefaultTZ->gmtOffset);
}

TEST(SystemZone, ScanHelpersSetCalendarFields) {
  std::tm fields{};
  fields.tm_year = 124;
  fields.tm_mon = 5;
  fields.tm_mday = 15;
  DateTime::setTzTmBeg(fields);
  EXPECT_EQ(125, fields.tm_year);
  EXPECT_EQ(0, fields.tm_mon);
  EXPECT_EQ(1, fields.tm_mday);
  EXPECT_EQ(-1, fields.tm_isdst);
  DateTime::setTzTmEnd(fields);
  EXPECT_EQ(125, fields.tm_year);
  EXPECT_EQ(11, fields.tm_mon);
  EXPECT_EQ(31, fields.tm_mday);
  EXPECT_EQ(23, fields.tm_hour);
}

}  // namespace
