// The zone form of ZORVAT_TZ held to the system zone of the same rules, written out as POSIX
// TZ rules for the C library: both must read every wall-clock time, and show every instant,
// alike. The form once read the wall time as GMT to decide whether DST was in force, so that
// the hour before a spring change (in Berlin) or after an autumn one (in New York) came out
// an hour off.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/SystemZoneSupport.h"
#include "common/tests/TimeTestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::DateTimeT;
using Zorvat::TimeSpan;
using ZorvatTest::FakeClock;
using ZorvatTest::kNow;
using ZorvatTest::ScopedZone;
using ZorvatTest::systemOffset;
using ZorvatTest::systemOffsetChanges;

constexpr int64_t kHour = 3600;
constexpr int64_t kStep = 10 * 60;
// 1971-01-01 and 2038-01-01 00:00:00 GMT: the years every conversion takes.
constexpr int64_t kFirst = 31536000;
constexpr int64_t kLast = 2145916800;

struct RulesCase {
  const char* name;
  const char* rules;  // ZORVAT_TZ
  const char* tz;     // the same rules for the C library
};

const RulesCase kRules[] = {
    {"Berlin", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"New York", "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)", "EST5EDT,M3.2.0,M11.1.0"},
    {"Sydney", "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)", "AEST-10AEDT,M10.1.0,M4.1.0/3"},
    {"Auckland", "+12:00 (+01:00 9M5W6D2H-4M1W6D3H)", "NZST-12NZDT,M9.5.0,M4.1.0/3"},
    {"Lord Howe", "+10:30 (+00:30 10M1W6D2H-4M1W6D2H)", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"},
    // Changes at midnight, in the south and in the north. (Changes that fall into another
    // GMT year than their local one are held to their rules in TzDefTest: the C library
    // takes the rules of the GMT year, and so changes an hour or more off there.)
    {"southern midnight", "-04:00 (+01:00 9M1W6D0H-4M1W6D0H)", "<-04>4<-03>,M9.1.0/0,M4.1.0/0"},
    {"northern midnight", "-05:00 (+01:00 3M2W6D0H-11M1W6D1H)", "CST5CDT,M3.2.0/0,M11.1.0/1"},
};

// Wall-clock times (read as GMT) from three hours before each change to three hours after,
// skipped and repeated ones included, and the instants around each change.
struct Probes {
  std::vector<int64_t> walls;
  std::vector<int64_t> instants;
};

Probes probesAround(const std::vector<int64_t>& changes) {
  Probes probes;
  for (const int64_t change : changes) {
    const int64_t wall = change + systemOffset(change - 1);
    for (int64_t delta = -3 * kHour; delta <= 3 * kHour; delta += kStep) {
      probes.walls.push_back(wall + delta);
      probes.instants.push_back(change + delta);
    }
    probes.walls.push_back(wall - 1);
    probes.instants.push_back(change - 1);
  }
  return probes;
}

std::string gmtText(int64_t wall) { return DateTime(wall).toStringGmt().substr(0, 19); }

// Everything the process zone makes of the probes, one line each, so that two zones compare
// line by line.
std::vector<std::string> readings(const Probes& probes) {
  std::vector<std::string> lines;
  const Zorvat::TzDef zone = DateTime::getCurrentTz(false);
  for (const int64_t wall : probes.walls) {
    const std::tm fields = DateTime::getGM(wall);
    const int year = fields.tm_year + 1900;
    const int month = fields.tm_mon + 1;
    DateTime local(int64_t{0});
    local.set(year, month, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, false);
    DateTime inZone(int64_t{0});
    inZone.set(year, month, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, zone);
    DateTimeT record;
    record.fromString(gmtText(wall));
    record.makeGmt();
    std::ostringstream line;
    line << gmtText(wall) << " read as " << local.toStringGmt() << ", in the zone "
         << inZone.toStringGmt() << ", as text " << DateTime(gmtText(wall)).toStringGmt()
         << ", as a record " << record.date.toString(false) << "T" << record.time.toString(false);
    lines.push_back(line.str());
  }
  for (const int64_t instant : probes.instants) {
    DateTime hour(instant);
    hour.alignLocal(TimeSpan(kHour));
    std::ostringstream line;
    line << DateTime(instant).toStringGmt() << " shown as "
         << DateTime(instant).toStringLocal(false, true) << ", its hour "
         << hour.toStringLocal(false, true) << ", DST " << zone.isDstAt(instant);
    lines.push_back(line.str());
  }
  return lines;
}

TEST(RulesZone, ReadsAndShowsLocalTimeAsTheSystemZoneOfTheSameRules) {
  FakeClock clock(kNow);
  for (const RulesCase& c : kRules) {
    SCOPED_TRACE(c.name);
    Probes probes;
    std::vector<std::string> system;
    {
      ScopedZone zone(c.tz, std::nullopt);
      const std::vector<int64_t> changes = systemOffsetChanges(kFirst, kLast);
      // Two changes a year (one of them may fall just outside).
      ASSERT_LE(2u * 67 - 1, changes.size());
      probes = probesAround(changes);
      system = readings(probes);
    }
    ScopedZone zone("UTC", c.rules);
    ASSERT_NE(nullptr, DateTime::DefaultTZ);
    const std::vector<std::string> rules = readings(probes);
    ASSERT_EQ(system.size(), rules.size());
    int wrong = 0;
    for (std::size_t i = 0; i < rules.size() && wrong < 5; ++i) {
      if (rules[i] == system[i]) continue;
      ++wrong;
      ADD_FAILURE() << "rules:  " << rules[i] << "\nsystem: " << system[i];
    }
  }
}

}  // namespace
