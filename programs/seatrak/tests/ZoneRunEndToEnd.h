#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/tests/UsageEndToEnd.h"

// Runs of the built seatrak under zones set for the run, which check the local times it reads
// from reports and writes into its log: shared by the runs under zones of its own (ZORVAT_TZ),
// on every platform, and those under the system's zones (TZ), on POSIX systems alone.
namespace SeatrakTest {

// A day a fortnight or more back, on which rules can put a change: its day of the month lies
// from 1 to 28, so that its week of the month names it in either rule form.
struct ChangeDay {
  int year = 0;
  int month = 0;
  int day = 0;
  std::string rule;       // ZORVAT_TZ rule of the day, without its hour: "3M2W6D"
  std::string otherRule;  // the first Sunday of the month half a year on: "9M1W6D"
  std::string posixRule;  // the same for the C library's TZ: "M3.2.0", "M9.1.0"
  std::string otherPosixRule;
};

inline ChangeDay changeDayAFortnightBack(std::int64_t now) {
  constexpr std::int64_t kDay = 86400;
  for (std::int64_t back = 14;; ++back) {
    const std::tm fields = Zorvat::DateTime::getGM(now - back * kDay);
    if (fields.tm_mday > 28) continue;
    ChangeDay day;
    day.year = fields.tm_year + 1900;
    day.month = fields.tm_mon + 1;
    day.day = fields.tm_mday;
    const int week = (fields.tm_mday - 1) / 7 + 1;
    const int other = (day.month + 5) % 12 + 1;
    day.rule = std::to_string(day.month) + "M" + std::to_string(week) + "W" +
               std::to_string((fields.tm_wday + 6) % 7) + "D";
    day.otherRule = std::to_string(other) + "M1W6D";
    day.posixRule = "M" + std::to_string(day.month) + "." + std::to_string(week) + "." +
                    std::to_string(fields.tm_wday);
    day.otherPosixRule = "M" + std::to_string(other) + ".1.0";
    return day;
  }
}

// ZORVAT_TZ rules, without the offsets, that keep DST in force now: from the first Sunday of
// last month to the first Sunday of the month four months on.
inline std::string rulesInForceNow(std::int64_t now) {
  const int month = Zorvat::DateTime::getGM(now).tm_mon + 1;
  return std::to_string((month + 10) % 12 + 1) + "M1W6D2H-" + std::to_string((month + 3) % 12 + 1) +
         "M1W6D3H";
}

// The time of a run's log file opening line: "Opened log file "...". Time: <local> <offset>".
struct OpeningTime {
  std::string line;
  std::string local;   // "2024-06-01T10:00:00"
  std::string offset;  // "+02:00"
  std::int64_t before = 0;
  std::int64_t after = 0;

  // Whether local time and offset name an instant of the run.
  bool namesTheRun() const {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetHours = 0;
    int offsetMinutes = 0;
    char sign = 0;
    if (std::sscanf(local.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6 ||
        std::sscanf(offset.c_str(), "%c%d:%d", &sign, &offsetHours, &offsetMinutes) != 3) {
      return false;
    }
    const std::int64_t east = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    const std::int64_t instant = ZorvatTest::gmt(year, month, day, hour, minute, second) - east;
    return before <= instant && instant <= after;
  }
};

class ZoneRunEndToEnd : public UsageEndToEnd {
 protected:
  // Empties the data and log folders for the next run.
  void clearRunFiles() {
    for (const char* folder : {"Data", "Log"}) {
      std::filesystem::remove_all(install_.path(folder));
      std::filesystem::create_directories(install_.path(folder));
    }
  }

  // One poll of an RLM report whose checkouts, of the users u0, u1 ..., start at the wall
  // times ("01:30") of the day; gives the start each has in the data log, in seconds since
  // 1970 as written.
  std::vector<std::string> checkoutStarts(const ChangeDay& day,
                                          const std::vector<std::string>& walls,
                                          const std::vector<std::string>& environment) {
    clearRunFiles();
    const std::string pools = ZorvatTest::readFile(reportPath("rlm", "pools.txt"));
    const std::string usage = "license usage status on lic01 (port 5054)\n\n";
    std::string report = pools.substr(0, pools.find(usage) + usage.size());
    char date[8];
    std::snprintf(date, sizeof date, "%02d/%02d", day.month, day.day);
    for (std::size_t i = 0; i < walls.size(); ++i) {
      const std::string user = "u" + std::to_string(i);
      report += "\teditor v2.0: " + user + "@ws01 1/0 at " + date + " " + walls[i] +
                "  (handle: " + std::to_string(100 + i) + ")\n";
    }
    const std::string path = install_.path("checkouts.txt");
    EXPECT_TRUE(ZorvatTest::writeFile(path, report));
    configure(sequenceEntry("rlm", "RLM", {path}));
    SeatrakRun run(install_, {"-#", "1", "-?", "0"}, environment);
    EXPECT_EQ(0, run.wait(120)) << run.err() << install_.logText();

    std::vector<std::string> starts;
    const std::vector<Block> blocks = blocksOf("RLM");
    if (blocks.empty()) return starts;
    for (std::size_t i = 0; i < walls.size(); ++i) {
      const Block found = withField(blocks[0], kUserField, "u" + std::to_string(i));
      EXPECT_EQ(1u, found.size()) << joined(blocks[0]);
      starts.push_back(found.empty() ? "" : found[0][kStartField]);
    }
    return starts;
  }

  // One poll of a run; the time its log file opened with.
  OpeningTime openingTimeOfRun(const std::vector<std::string>& environment) {
    clearRunFiles();
    configure(sequenceEntry("rlm", "RLM", {reportPath("rlm", "pools.txt")}));
    OpeningTime opening;
    opening.before = std::time(nullptr);
    SeatrakRun run(install_, {"-#", "1", "-?", "0"}, environment);
    EXPECT_EQ(0, run.wait(120)) << run.err() << install_.logText();
    opening.after = std::time(nullptr);
    const std::string log = install_.logText();
    const std::size_t at = log.find("Opened log file \"");
    if (at == std::string::npos) return opening;
    opening.line = log.substr(at, log.find_first_of("\r\n", at) - at);
    const std::size_t time = opening.line.find("\". Time: ");
    if (time == std::string::npos) return opening;
    const std::string stamp = opening.line.substr(time + 9);
    opening.local = stamp.substr(0, stamp.find(' '));
    if (stamp.find(' ') != std::string::npos) opening.offset = stamp.substr(stamp.find(' ') + 1);
    return opening;
  }
};

}  // namespace SeatrakTest
