// A live run of the built seatrak with a polling period shorter than an hour, started late in
// a local hour. Such a run once took the next full hour as the time of its first poll, met its
// hard deadline before it and ended with exit 0 and no data log.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::joined;
using SeatrakTest::kUserField;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

// A zone of the poller's own (ZORVAT_TZ) in which it is now about forty minutes past the
// hour: the run starts late in its hour whenever the test runs.
std::string zoneFortyPastTheHour() {
  const long utcMinute = static_cast<long>((std::time(nullptr) / 60) % 60);
  char zone[16];
  std::snprintf(zone, sizeof zone, "+00:%02ld", (100 - utcMinute) % 60);
  return zone;
}

// The "@polling.start=" times of a data log, one per poll block.
std::vector<std::int64_t> pollStarts(const std::string& log) {
  std::vector<std::int64_t> times;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (SeatrakTest::startsWith(line, "@polling.start=")) {
      times.push_back(std::strtoll(line.c_str() + 15, nullptr, 10));
    }
  }
  return times;
}

TEST_F(UsageEndToEnd, RunOfTenSecondsStartedLateInTheHourPollsAtOnce) {
  install_.writeConfiguration(SeatrakTest::configuration(
      sequenceEntry("rlm", "RLM", {reportPath("rlm", "pools.txt")},
                    "      interval (TimeSpan) = \"P1S\" { }\n"),
      "  timeout (TimeSpan) = \"P30S\" { }\n  period (TimeSpan) = \"P10S\" { }\n"));
  // Started early in a period of its own, as cron starts runs at their boundaries: one
  // started in its second half waits for the period's end and polls only then.
  while (std::time(nullptr) % 10 > 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::int64_t started = std::time(nullptr);
  SeatrakRun run(install_, {}, {"ZORVAT_TZ=" + zoneFortyPastTheHour()});
  // A period of polls, ten seconds: the bound guards against a run that waits for the hour.
  ASSERT_EQ(0, run.wait(90)) << run.err() << install_.logText();
  const std::int64_t ended = std::time(nullptr);
  EXPECT_EQ("", run.err());

  const std::vector<Block> blocks = blocksOf("RLM");
  // The first poll and the polls of the period, one every wait step of three seconds.
  ASSERT_LE(2u, blocks.size()) << install_.logText();
  EXPECT_FALSE(withField(blocks[0], kUserField, "carol").empty()) << joined(blocks[0]);
  const std::vector<std::int64_t> polls = pollStarts(install_.dataLogOf("RLM"));
  ASSERT_EQ(blocks.size(), polls.size());
  for (const std::int64_t poll : polls) {
    EXPECT_LE(started, poll);
    EXPECT_GE(ended, poll);
  }
}

}  // namespace
