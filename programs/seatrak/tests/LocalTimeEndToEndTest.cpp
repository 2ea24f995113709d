// Runs of the built seatrak in zones of the system's zone database and in zones written out
// as POSIX TZ rules that put a daylight-saving change on the day the test runs: POSIX only,
// as Windows' C library reads only a name and an offset from TZ. Every zone is chosen
// relative to the clock, so the runs see the same local times on any date.

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/ZoneRunEndToEnd.h"

namespace {

using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::startsWith;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::ZoneRunEndToEnd;

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// A POSIX TZ offset ("-10:30:00") of an offset east of GMT: POSIX counts west.
std::string posixOffset(std::int64_t east) {
  const std::int64_t west = -east;
  const std::int64_t magnitude = west < 0 ? -west : west;
  char text[32];
  std::snprintf(text, sizeof text, "%c%lld:%02lld:%02lld", west < 0 ? '-' : '+',
                static_cast<long long>(magnitude / kHour),
                static_cast<long long>(magnitude / 60 % 60),
                static_cast<long long>(magnitude % 60));
  return text;
}

// The offset east of GMT as the log writes it: "+10:30".
std::string offsetText(std::int64_t east) {
  const std::int64_t magnitude = east < 0 ? -east : east;
  char text[48];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", east < 0 ? '-' : '+',
                static_cast<long long>(magnitude / kHour),
                static_cast<long long>(magnitude / 60 % 60));
  return text;
}

// The GMT fields of an instant shifted by an offset: the local fields of a fixed zone.
std::tm shiftedFields(std::int64_t instant, std::int64_t offset) {
  const time_t value = static_cast<time_t>(instant + offset);
  std::tm fields{};
  gmtime_r(&value, &fields);
  return fields;
}

std::string dateText(const std::tm& fields) {
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &fields);
  return text;
}

// The system's local time of an instant in the zone, as the poller writes it.
std::string localText(const std::string& zone, std::int64_t instant) {
  const ZorvatTest::ScopedEnv tz("TZ", zone);
  const time_t value = static_cast<time_t>(instant);
  std::tm fields{};
  localtime_r(&value, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  return text;
}

// The offset that makes the local time of now about noon: far from midnight, and from the
// change at 02:00 of the zones below.
std::int64_t noonOffset(std::int64_t now) {
  std::int64_t offset = (kDay / 2 - now % kDay) / 60 * 60;
  if (offset > kDay / 2) offset -= kDay;
  return offset;
}

// The body of a data log in its blocks, each from its "@polling.start=" line to the next.
std::vector<std::string> rawBlocks(const std::string& log) {
  std::vector<std::string> blocks;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (startsWith(line, "@polling.start=")) blocks.emplace_back();
    if (!blocks.empty() && !line.empty()) blocks.back() += line + "\n";
  }
  return blocks;
}

std::int64_t blockStart(const std::string& block) {
  return std::strtoll(block.c_str() + 15, nullptr, 10);
}

// The records of a block: its lines that are no header lines.
std::vector<std::string> recordsOf(const std::string& block) {
  std::vector<std::string> records;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '@') records.push_back(line);
  }
  return records;
}

class LocalTimeEndToEnd : public UsageEndToEnd {
 protected:
  // Empties the data and log folders for the next run.
  void clearRunFiles() {
    for (const char* folder : {"Data", "Log"}) {
      std::filesystem::remove_all(install_.path(folder));
      std::filesystem::create_directories(install_.path(folder));
    }
  }
  void configureRlm(const std::string& interval, const std::string& report = "pools.txt") {
    install_.writeConfiguration(SeatrakTest::configuration(
        sequenceEntry("rlm", "RLM", {reportPath("rlm", report)},
                      "      interval (TimeSpan) = \"" + interval + "\" { }\n"),
        "  timeout (TimeSpan) = \"P30S\" { }\n"));
  }
  // Starts a live run in the zone and stops it once it has logged its period; gives the
  // log line of the period.
  std::string periodLineOfRun(const std::vector<std::string>& options, const std::string& zone) {
    SeatrakRun run(install_, options, {"TZ=" + zone});
    std::string line;
    for (int i = 0; i < 3000 && line.empty(); ++i) {
      const std::string log = install_.logText();
      const std::size_t at = log.find("Period start: ");
      if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
        line = log.substr(at, log.find('\n', at) - at);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    run.signal(SIGTERM);
    EXPECT_EQ(0, run.wait(30)) << run.err();
    EXPECT_FALSE(line.empty()) << install_.logText();
    return line;
  }
};

// A daily period on a day with a daylight-saving change runs from midnight to midnight:
// 25 hours on a fall-back day, 23 on a spring-forward day. It once ran 24 hours from its
// start, so that under the cron line "0 0 * * *" the hour 23-24 of a fall-back day was never
// polled, and 00-01 after a spring-forward day was polled twice.
TEST_F(LocalTimeEndToEnd, DailyPeriodOnAChangeDayEndsAtLocalMidnight) {
  struct Case {
    const char* name;
    bool fallBack;
  };
  for (const Case c : {Case{"fall-back day", true}, Case{"spring-forward day", false}}) {
    SCOPED_TRACE(c.name);
    clearRunFiles();
    configureRlm("P5M");
    const std::int64_t now = std::time(nullptr);
    // The offset in force at noon today, and the other one in force before the change at
    // 02:00; the other change is half a year away.
    const std::int64_t offset = noonOffset(now);
    const std::tm today = shiftedFields(now, offset);
    const std::int64_t standard = c.fallBack ? offset : offset - kHour;
    const std::string rules =
        "," + std::to_string(c.fallBack ? (today.tm_yday + 180) % 365 : today.tm_yday) + "/2," +
        std::to_string(c.fallBack ? today.tm_yday : (today.tm_yday + 180) % 365) + "/2";
    const std::string zone =
        "STD" + posixOffset(standard) + "DST" + posixOffset(standard + kHour) + rules;
    const std::string line = periodLineOfRun({"-p", "P1D", "-d", "1"}, zone);
    const std::string tomorrow = dateText(shiftedFields(now + kDay, offset));
    EXPECT_NE(std::string::npos, line.find("Period start: " + dateText(today) + "T00:00:00,"))
        << zone << ": " << line;
    EXPECT_NE(std::string::npos, line.find("Period end: " + tomorrow + "T00:00:00"))
        << zone << ": " << line;
  }
}

// Local time is the system's in zones whose rules the poller's own zone form cannot hold:
// Lord Howe's daylight shift of 30 minutes was read as an hour (local time 30 minutes fast),
// and zones more than 12 hours from UTC, or Casablanca's, became UTC without a word. The log
// shows local time, and prime time is decided in it.
TEST_F(LocalTimeEndToEnd, LogAndPrimeTimeFollowTheSystemsLocalTimeInEveryZone) {
  const std::int64_t now = std::time(nullptr);
  const std::tm today = shiftedFields(now, noonOffset(now));
  // Lord Howe's shift, in force whatever the date.
  const std::string thirtyMinutes = "LHST-10:30LHDT-11," +
                                    std::to_string((today.tm_yday + 300) % 365) + "/2," +
                                    std::to_string((today.tm_yday + 60) % 365) + "/2";
  const std::vector<std::string> zones = {"Australia/Lord_Howe", thirtyMinutes,
                                          "Pacific/Kiritimati",  "Pacific/Chatham",
                                          "Pacific/Tongatapu",   "Africa/Casablanca"};
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
    clearRunFiles();
    configureRlm("P5M");
    const std::int64_t before = std::time(nullptr);
    // The hour of the system's local time now is prime time.
    const std::string hour = localText(zone, before).substr(11, 2);
    const std::string schedule = install_.path("primetime");
    ASSERT_TRUE(ZorvatTest::writeFile(schedule,
                                      "*:*:*:*:" + std::to_string(std::stoi(hour)) + " include\n"));
    SeatrakRun run(install_, {"-#", "1", "-?", "0", "-d", "1", "-P", schedule}, {"TZ=" + zone});
    ASSERT_EQ(0, run.wait(60)) << run.err();
    const std::int64_t after = std::time(nullptr);

    const std::vector<std::string> blocks = rawBlocks(install_.dataLogOf("RLM"));
    ASSERT_EQ(1u, blocks.size());
    const bool inHour = localText(zone, blockStart(blocks[0])).substr(11, 2) == hour;
    EXPECT_EQ(inHour, blocks[0].find("@polling.primetime=1\n") != std::string::npos) << blocks[0];
    // Every line of the log is stamped with the local time of the run.
    const std::string first = localText(zone, before);
    const std::string last = localText(zone, after);
    std::istringstream log(install_.logText());
    int stamped = 0;
    for (std::string line; std::getline(log, line);) {
      // "debug-1  2024-06-15T12:00:00 (10.12) ...": the severity, then the time.
      const std::size_t at = line.find_first_not_of(' ', line.find(' '));
      if (at == std::string::npos || line.size() < at + 19) continue;
      const std::string stamp = line.substr(at, 19);
      if (stamp[4] != '-' || stamp[10] != 'T') continue;
      ++stamped;
      EXPECT_TRUE(first <= stamp && stamp <= last) << first << " .. " << last << ": " << line;
    }
    EXPECT_LT(0, stamped) << install_.logText();
  }
}

// A live run across the start of prime time: the polls come a second or more after their
// times, and the idle features were written again one block too early, in the block before
// the one whose "@polling.primetime" shows the change; that one said "0". The block that
// shows the change is the one that restates the idle features.
TEST_F(LocalTimeEndToEnd, PrimeTimeChangeRestatesIdleFeaturesInTheBlockThatShowsIt) {
  // One feature, without a checkout.
  configureRlm("P10S", "idle.txt");
  // A zone in which it is 41 seconds past hh:59:00 at the start: the run's period of 20
  // seconds ends at the full hour, and its offset of 10 seconds has it poll once more after.
  const std::int64_t now = std::time(nullptr);
  const std::int64_t offset = ((kHour + 59 * 60 + 41) - now % kHour) % kHour;
  const std::int64_t boundary = now + (kHour - (now + offset) % kHour);
  const int primeHour = shiftedFields(boundary, offset).tm_hour;
  const std::string schedule = install_.path("primetime");
  ASSERT_TRUE(
      ZorvatTest::writeFile(schedule, "*:*:*:*:" + std::to_string(primeHour) + " include\n"));
  SeatrakRun run(install_, {"-p", "P20S", "-o", "P10S", "-P", schedule},
                 {"TZ=LOC" + posixOffset(offset)});
  ASSERT_EQ(0, run.wait(120)) << run.err() << install_.logText();
  EXPECT_EQ("", run.err());

  const std::vector<std::string> blocks = rawBlocks(install_.dataLogOf("RLM"));
  std::size_t change = 0;
  while (change < blocks.size() && blockStart(blocks[change]) < boundary) ++change;
  // The first block, before the hour, writes the whole picture; at least one more comes
  // before the hour, and one after.
  ASSERT_LE(2u, change) << install_.dataLogOf("RLM");
  ASSERT_LT(change, blocks.size()) << install_.dataLogOf("RLM");
  const std::string& previous = blocks[change - 1];
  const std::string& shown = blocks[change];
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(previous)) << previous;
  EXPECT_EQ(std::string::npos, previous.find("@polling.primetime=")) << previous;
  EXPECT_NE(std::string::npos, shown.find("@polling.primetime=1\n")) << shown;
  EXPECT_EQ(std::vector<std::string>{"2:0:UnknownProduct:editor:2: :1:0:10"}, recordsOf(shown))
      << install_.dataLogOf("RLM");
}

// The zone form of ZORVAT_TZ reads wall-clock times as the system reads them in a zone of the
// same rules: checkouts that an RLM report gives at every half hour of the night of a change,
// run once under ZORVAT_TZ and once under the same rules in TZ, land in the data log at the
// same instants. The zone form once asked whether DST was in force at the wall time read as
// UTC, and read the hours beside a change an hour off.
TEST_F(ZoneRunEndToEnd, RulesZoneReadsCheckoutsAsTheSystemZoneOfTheSameRules) {
  const SeatrakTest::ChangeDay day = SeatrakTest::changeDayAFortnightBack(std::time(nullptr));
  struct Case {
    const char* name;
    std::int64_t standard;
    std::int64_t shift;
    bool startsThen;  // DST starts on the change day, else ends there
    const char* hour;
  };
  const Case cases[] = {
      {"a spring change east of UTC", kHour, kHour, true, "2"},
      {"an autumn change west of UTC", -5 * kHour, kHour, false, "2"},
      {"an autumn change of the south", 10 * kHour, kHour, false, "3"},
      {"a shift of 30 minutes", 10 * kHour + 1800, 1800, false, "2"},
      {"a change at midnight", -4 * kHour, kHour, true, "0"},
  };
  std::vector<std::string> walls;
  for (int minutes = 0; minutes < 6 * 60; minutes += 30) {
    char wall[8];
    std::snprintf(wall, sizeof wall, "%02d:%02d", minutes / 60, minutes % 60);
    walls.push_back(wall);
  }
  for (const Case& c : cases) {
    const std::string onDay = c.startsThen ? day.rule : day.otherRule;
    const std::string other = c.startsThen ? day.otherRule : day.rule;
    const std::string startHour = c.startsThen ? c.hour : "2";
    const std::string endHour = c.startsThen ? "3" : c.hour;
    const std::string rules = "ZORVAT_TZ=" + offsetText(c.standard) + " (" + offsetText(c.shift) +
                              " " + onDay + startHour + "H-" + other + endHour + "H)";
    const std::string posixStart = c.startsThen ? day.posixRule : day.otherPosixRule;
    const std::string posixEnd = c.startsThen ? day.otherPosixRule : day.posixRule;
    const std::string tz = "TZ=STD" + posixOffset(c.standard) + "DST" +
                           posixOffset(c.standard + c.shift) + "," + posixStart + "/" + startHour +
                           "," + posixEnd + "/" + endHour;
    SCOPED_TRACE(std::string(c.name) + ": " + rules + ", " + tz);
    const std::vector<std::string> system = checkoutStarts(day, walls, {tz});
    const std::vector<std::string> own = checkoutStarts(day, walls, {rules, "TZ=UTC"});
    ASSERT_EQ(walls.size(), system.size());
    ASSERT_EQ(walls.size(), own.size());
    for (std::size_t i = 0; i < walls.size(); ++i) {
      EXPECT_EQ(system[i], own[i]) << walls[i];
    }
  }
}

// The log file's opening line gave the standard offset of the system's zone while
// daylight-saving time was in force: Sydney in December wrote +10:00 where +11:00 was in
// force, Lord Howe +10:30, Auckland, Santiago and Chatham alike, so that the stamp read an
// hour off in UTC. Zones written out with DST in force on any date, and the zones of the
// zone database, whose offset in force the C library tells.
TEST_F(ZoneRunEndToEnd, LogOpeningLineGivesTheOffsetInForceInEveryZone) {
  const std::int64_t now = std::time(nullptr);
  const std::tm today = shiftedFields(now, noonOffset(now));
  // In force from 65 days back until 60 days on.
  const std::string inForce = "," + std::to_string((today.tm_yday + 300) % 365) + "/2," +
                              std::to_string((today.tm_yday + 60) % 365) + "/2";
  struct Case {
    std::string tz;
    std::string offset;  // empty: the C library's offset in force
  };
  const Case cases[] = {
      {"AEST-10AEDT" + inForce, "+11:00"},
      {"LHST-10:30LHDT-11" + inForce, "+11:00"},
      {"NZST-12NZDT" + inForce, "+13:00"},
      {"CHAST-12:45CHADT-13:45" + inForce, "+13:45"},
      {"CLT4CLST" + inForce, "-03:00"},
      {"Australia/Sydney", ""},
      {"Australia/Lord_Howe", ""},
      {"Pacific/Auckland", ""},
      {"Pacific/Chatham", ""},
      {"America/Santiago", ""},
      {"Europe/Berlin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    const SeatrakTest::OpeningTime opening = openingTimeOfRun({"TZ=" + c.tz});
    std::string expected = c.offset;
    if (expected.empty()) {
      const ZorvatTest::ScopedEnv tz("TZ", c.tz);
      const time_t value = static_cast<time_t>(opening.before);
      std::tm fields{};
      localtime_r(&value, &fields);
      expected = offsetText(fields.tm_gmtoff);
    }
    EXPECT_EQ(expected, opening.offset) << opening.line;
    EXPECT_TRUE(opening.namesTheRun()) << opening.line;
  }
}

}  // namespace
