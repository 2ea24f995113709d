// Local time in the zones of the system's zone database, held to the C library's own
// conversion. The zone form of the library cannot hold every zone (a shift of 30 minutes,
// offsets past 12 hours, rules that change with Ramadan); such zones once turned into another
// zone, or into GMT without a word.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/SystemZoneSupport.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::TimeSpan;
using ZorvatTest::FakeClock;
using ZorvatTest::kNow;
using ZorvatTest::ScopedZone;
using ZorvatTest::systemOffset;
using ZorvatTest::systemOffsetChanges;

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
// 2024-01-01 00:00:00 and 2025-01-01 00:00:00 GMT.
constexpr int64_t kYearStart = 1704067200;
constexpr int64_t kYearEnd = 1735689600;

// The C library's local time of the instant, "2024-04-07T01:30:00", with the offset in force
// ("+10:30") when asked for.
std::string systemText(int64_t instant, bool withOffset) {
  const time_t value = static_cast<time_t>(instant);
  std::tm local{};
  localtime_r(&value, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  if (!withOffset) return text;
  const long offset = local.tm_gmtoff;
  const int magnitude = static_cast<int>((offset < 0 ? -offset : offset) % 86400);
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                magnitude / 60 % 60);
  return text + std::string(zone);
}

// Instants of 2024 spread over every hour of the day and every month, and those around each
// change of the offset.
std::vector<int64_t> instantsOf2024() {
  std::vector<int64_t> instants;
  for (int64_t at = kYearStart + 1234; at < kYearEnd; at += 97 * kHour + 17 * 60 + 3) {
    instants.push_back(at);
  }
  for (const int64_t change : systemOffsetChanges(kYearStart, kYearEnd)) {
    for (const int64_t delta : {-kHour - 1, -kHour / 2, int64_t{-1}, int64_t{0}, int64_t{1},
                                kHour / 2, kHour - 1, kHour, 2 * kHour}) {
      instants.push_back(change + delta);
    }
  }
  return instants;
}

bool changesWithin(int64_t instant, int64_t span) {
  return systemOffset(instant - span) != systemOffset(instant) ||
         systemOffset(instant + span) != systemOffset(instant);
}

// What the library makes of the instant in the current system zone, against the C library;
// empty when they agree.
std::string disagreement(int64_t instant) {
  std::ostringstream out;
  const std::string expected = systemText(instant, true);
  const std::string local = DateTime(instant).toStringLocal(false, true);
  if (local != expected) out << "local time " << local << ", the system's " << expected << "; ";
  // Local text names its first occurrence: the same text, never a later instant.
  const std::string wall = systemText(instant, false);
  const int64_t read = DateTime(wall).getInternalTime();
  if (systemText(read, false) != wall || read > instant) {
    out << wall << " read as " << systemText(read, true) << "; ";
  }
  if (!changesWithin(instant, 2 * kDay)) {
    DateTime hour(instant);
    hour.alignLocal(TimeSpan(kHour));
    const std::string hourText = systemText(hour.getInternalTime(), false);
    if (hourText.substr(13) != ":00:00" || instant - hour.getInternalTime() >= kHour) {
      out << "hour aligned to " << hourText << "; ";
    }
    DateTime day(instant);
    day.alignLocal(TimeSpan(kDay));
    const std::string dayText = systemText(day.getInternalTime(), false);
    if (dayText.substr(10) != "T00:00:00" || instant - day.getInternalTime() >= kDay) {
      out << "day aligned to " << dayText << "; ";
    }
  }
  return out.str();
}

// The zones of the installed zone database; none when it is not there.
std::vector<std::string> databaseZones() {
  std::vector<std::string> zones;
  std::ifstream database("/usr/share/zoneinfo/tzdata.zi");
  for (std::string line; std::getline(database, line);) {
    if (line.rfind("Z ", 0) != 0) continue;
    const std::size_t end = line.find(' ', 2);
    zones.push_back(line.substr(2, end - 2));
  }
  return zones;
}

TEST(SystemZoneDatabase, LocalTimeIsTheSystemsInEveryZone) {
  const std::vector<std::string> zones = databaseZones();
  if (zones.empty()) GTEST_SKIP() << "no zone database in /usr/share/zoneinfo";
  FakeClock clock(kNow);
  for (const std::string& name : zones) {
    ScopedZone zone(name, std::nullopt);
    for (const int64_t instant : instantsOf2024()) {
      const std::string wrong = disagreement(instant);
      if (wrong.empty()) continue;
      ADD_FAILURE() << name << " at " << instant << ": " << wrong;
      break;  // one line for each zone
    }
  }
}

struct ZoneCase {
  const char* tz;
  int64_t instant;
  const char* local;
};

// The zones that the zone form cannot hold, at times of 2024.
const ZoneCase kUnheldZones[] = {
    // A shift of 30 minutes, and the end of it at 02:00 daylight time on 7 April.
    {"Australia/Lord_Howe", 1705320000, "2024-01-15T23:00:00+11:00"},
    {"Australia/Lord_Howe", 1712415599, "2024-04-07T01:59:59+11:00"},
    {"Australia/Lord_Howe", 1712417400, "2024-04-07T02:00:00+10:30"},
    {"Australia/Lord_Howe", kNow, "2024-06-15T22:30:00+10:30"},
    // Offsets past 12 hours.
    {"Pacific/Kiritimati", kNow, "2024-06-16T02:00:00+14:00"},
    {"Pacific/Tongatapu", kNow, "2024-06-16T01:00:00+13:00"},
    {"Pacific/Apia", kNow, "2024-06-16T01:00:00+13:00"},
    {"Pacific/Chatham", 1705320000, "2024-01-16T01:45:00+13:45"},
    {"Pacific/Chatham", kNow, "2024-06-16T00:45:00+12:45"},
    // An hour back during Ramadan (11 March to 14 April 2024).
    {"Africa/Casablanca", 1711022400, "2024-03-21T12:00:00+00:00"},
    {"Africa/Casablanca", kNow, "2024-06-15T13:00:00+01:00"},
};

TEST(SystemZoneDatabase, ZonesTheZoneFormCannotHoldKeepTheirLocalTime) {
  FakeClock clock(kNow);
  for (const ZoneCase& c : kUnheldZones) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.local);
    ScopedZone zone(c.tz, std::nullopt);
    EXPECT_EQ(c.local, DateTime(c.instant).toStringLocal(false, true));
    const std::string wall = std::string(c.local).substr(0, 19);
    EXPECT_EQ(c.instant, DateTime(wall).getInternalTime());
  }
}

}  // namespace
