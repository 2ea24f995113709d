#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::ProbeRecord;
using SeatrakTest::SeatrakProbe;

// Seconds of a local time on a day without a daylight-saving change.
std::int64_t localTime(int hour, int minute, int second = 0) {
  Zorvat::DateTime time;
  time.set(2024, 1, 15, hour, minute, second, false);
  return time.getInternalTime();
}

std::string text(std::int64_t seconds) {
  return Zorvat::DateTime(seconds).toStringLocal(false, false);
}

int stopAsks = 0;
bool stopAtOnce(int& code) {
  ++stopAsks;
  code = 1;
  return true;
}
bool neverStop(int& code) {
  ++stopAsks;
  code = 0;
  return false;
}

// The polling period and main loop of one application with a probe licence type, on a clock
// that only moves when the loop sleeps.
class SeatrakLoop : public testing::Test {
 protected:
  SeatrakLoop() : env_("ZORVAT_ENV", install_.settingsFile()) {
    ProbeRecord::reset();
    SeatrakTest::installProbe<"RLM">();
    stopAsks = 0;
  }
  ~SeatrakLoop() override { Zorvat::LicenseTypeRegistry::reset(); }

  // Starts at the clock's time with the entry's extra keys and the options.
  void start(std::int64_t now, const std::string& entryKeys, std::vector<std::string> words) {
    clock_.emplace(now);
    install_.writeConfiguration(
        configuration(entry("main", "RLM",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" { }\n" +
                                entryKeys)));
    SeatrakTest::CommandLine line(std::move(words));
    app_ = std::make_unique<SeatrakProbe>(line.argc(), line.argv());
    ASSERT_EQ("", app_->getStartupError());
    app_->setStopQuery(neverStop);
  }
  std::vector<std::int64_t> pollTimes() const {
    std::vector<std::int64_t> times;
    for (const auto& poll : ProbeRecord::polls) times.push_back(poll.time);
    return times;
  }
  // Every expected poll time was met within the wait period of 3 seconds.
  void expectPollsAt(const std::vector<std::int64_t>& expected) const {
    const std::vector<std::int64_t> actual = pollTimes();
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(text(expected[i]));
      EXPECT_GE(actual[i], expected[i]) << text(actual[i]);
      EXPECT_LE(actual[i], expected[i] + 3) << text(actual[i]);
    }
  }
  static std::vector<std::int64_t> every(std::int64_t first, std::int64_t step, std::int64_t last) {
    std::vector<std::int64_t> times;
    for (std::int64_t t = first; t <= last; t += step) times.push_back(t);
    return times;
  }

  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
  std::optional<SeatrakTest::FakeClock> clock_;
  std::unique_ptr<SeatrakProbe> app_;
};

TEST_F(SeatrakLoop, PollsAtEachIntervalUntilAPollAtThePeriodEnd) {
  start(localTime(10, 20), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  EXPECT_EQ(localTime(10, 0), app_->periodStart_.getInternalTime());
  EXPECT_EQ(localTime(11, 0), app_->periodEnd_.getInternalTime());
  expectPollsAt(every(localTime(10, 20), 300, localTime(11, 0)));
  // Released when the loop ends, not when the application goes.
  EXPECT_EQ(1, ProbeRecord::destroyed);
}

// A period of whole days is one local day (or week) long, from midnight to midnight: on a
// day with a daylight-saving change it once ended 24 hours after its start, at 23:00 of a
// fall-back day (the last hour never polled) or 01:00 after a spring-forward day.
TEST_F(SeatrakLoop, WholeDayPeriodsEndAtLocalMidnightOnChangeDays) {
  struct Case {
    const char* name;
    const char* now;
    std::vector<std::string> options;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"fall-back day of 25 hours",
       "2024-10-27T10:00:00",
       {"-p", "P1D"},
       "2024-10-27T00:00:00",
       "2024-10-28T00:00:00"},
      {"spring-forward day of 23 hours",
       "2024-03-31T10:00:00",
       {"-p", "P1D"},
       "2024-03-31T00:00:00",
       "2024-04-01T00:00:00"},
      {"week with a change",
       "2024-10-23T10:00:00",
       {"-p", "P7D"},
       "2024-10-21T00:00:00",
       "2024-10-28T00:00:00"},
      {"change day taken just before its midnight",
       "2024-10-26T23:58:00",
       {"-p", "P1D"},
       "2024-10-27T00:00:00",
       "2024-10-28T00:00:00"},
      {"offset behind the midnight",
       "2024-03-31T10:00:00",
       {"-p", "P1D", "-o", "P10M"},
       "2024-03-31T00:00:00",
       "2024-04-01T00:10:00"},
  };
  const ZorvatTest::ScopedZone zone("UTC", ZorvatTest::kEurope);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(Zorvat::DateTime(std::string(c.now)).getInternalTime(),
          "      interval (TimeSpan) = \"P5M\" { }\n", c.options);
    app_->setStopQuery(stopAtOnce);
    app_->run();
    EXPECT_EQ(c.start, text(app_->periodStart_.getInternalTime()));
    EXPECT_EQ(c.end, text(app_->periodEnd_.getInternalTime()));
  }
}

TEST_F(SeatrakLoop, TooShortARestMovesThePeriodToTheNextOne) {
  start(localTime(10, 57), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  EXPECT_EQ(localTime(11, 0), app_->periodStart_.getInternalTime());
  EXPECT_EQ(localTime(12, 0), app_->periodEnd_.getInternalTime());
  expectPollsAt(every(localTime(11, 0), 300, localTime(12, 0)));
}

TEST_F(SeatrakLoop, LateInTheHourTheFirstPollWaitsForTheNextHour) {
  start(localTime(10, 40), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  EXPECT_EQ(localTime(11, 0), app_->periodEnd_.getInternalTime());
  expectPollsAt({localTime(11, 0)});
}

TEST_F(SeatrakLoop, OffsetMovesOnlyThePeriodEnd) {
  start(localTime(10, 20), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H", "-o", "P5M"});
  app_->run();
  EXPECT_EQ(localTime(10, 0), app_->periodStart_.getInternalTime());
  EXPECT_EQ(localTime(11, 5), app_->periodEnd_.getInternalTime());
  expectPollsAt(every(localTime(10, 20), 300, localTime(11, 5)));
}

TEST_F(SeatrakLoop, TypeThatIsNeverDueAgainEndsAtTheHardDeadline) {
  ProbeRecord::neverDueAgain = true;
  start(localTime(10, 20), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  expectPollsAt({localTime(10, 20)});
  // Period end, largest interval, largest offset and 15 minutes.
  const std::int64_t now = Zorvat::DateTime().getInternalTime();
  EXPECT_GE(now, localTime(11, 20)) << text(now);
  EXPECT_LE(now, localTime(11, 20, 4)) << text(now);
}

TEST_F(SeatrakLoop, StopQueryEndsTheLoopAndFinishesTheDataLogs) {
  start(localTime(10, 20), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->setStopQuery(stopAtOnce);
  app_->run();
  EXPECT_EQ(1, stopAsks);
  expectPollsAt({localTime(10, 20)});
  EXPECT_EQ(1, ProbeRecord::destroyed);
  EXPECT_EQ(1u, install_.files("Data", ".data").size());
  EXPECT_TRUE(install_.files("Data", ".make").empty());
}

// A stop that ended a build at start-up (its tool killed, so the status could not be read)
// wrote a failed poll for it, and the run went on to build the next type, starting its tool. The
// build that the stop cut short is not recorded, and the run ends before it builds or polls
// another type.
TEST_F(SeatrakLoop, BuildThatTheStopEndedIsNotRecordedAndNoOtherTypeIsBuilt) {
  ProbeRecord::buildPolls = true;
  ProbeRecord::failingStatusRuns = 1;
  clock_.emplace(localTime(10, 20));
  const std::string keys =
      "      active (Bool) = \"true\" { }\n"
      "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" { }\n"
      "      interval (TimeSpan) = \"P5M\" { }\n";
  install_.writeConfiguration(
      configuration(entry("main", "RLM", keys) + entry("second", "RLM", keys)));
  SeatrakTest::CommandLine line({"-p", "P1H"});
  app_ = std::make_unique<SeatrakProbe>(line.argc(), line.argv());
  ASSERT_EQ("", app_->getStartupError());
  app_->setStopQuery(stopAtOnce);
  app_->run();
  // The one status run is the first build's.
  EXPECT_EQ(1u, ProbeRecord::polls.size());
  EXPECT_EQ(2, ProbeRecord::destroyed);
  EXPECT_TRUE(install_.files("Data", ".data").empty());
  EXPECT_TRUE(install_.files("Data", ".make").empty());
  app_.reset();
  EXPECT_EQ(std::string::npos, install_.logText().find("(10.12.50)")) << install_.logText();
}

TEST_F(SeatrakLoop, TypesThatCannotBuildAreRejected) {
  ProbeRecord::buildFails = true;
  start(localTime(10, 20), "", {"-p", "P1H", "-d", "1"});
  app_->run();
  EXPECT_TRUE(ProbeRecord::polls.empty());
  EXPECT_EQ(1, ProbeRecord::destroyed);
  // Nothing left to wait for: no wait step at all.
  EXPECT_EQ(0, stopAsks);
  app_.reset();
  EXPECT_NE(std::string::npos, install_.logText().find("Failed to build RLM datastructure"))
      << install_.logText();
}

// A licence server down at start-up: the build is tried again at every poll time until it
// succeeds, each failed attempt a warning and a failed poll of the data log; the polls then
// go on as usual.
TEST_F(SeatrakLoop, BuildThatCannotReadItsStatusIsTriedAgainAtEachPollTime) {
  ProbeRecord::buildPolls = true;
  ProbeRecord::failingStatusRuns = 3;
  start(localTime(10, 20), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  // 10:20 (the build at start-up), 10:25 and 10:30 fail; 10:35 builds and is the first poll.
  expectPollsAt(every(localTime(10, 20), 300, localTime(11, 0)));
  app_.reset();
  const std::string log = install_.logText();
  const std::string warning = "RLM (entry main): the data structure could not be built";
  std::vector<std::string> next;
  for (std::size_t at = log.find(warning); at != std::string::npos;
       at = log.find(warning, at + 1)) {
    const std::size_t time = log.find("next attempt at ", at) + 16;
    next.push_back(log.substr(time, log.find('.', time) - time));
  }
  EXPECT_EQ((std::vector<std::string>{text(localTime(10, 25)), text(localTime(10, 30)),
                                      text(localTime(10, 35))}),
            next)
      << log;
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  const std::string data = ZorvatTest::readFile(logs[0]);
  std::size_t failed = 0;
  for (std::size_t at = data.find("\n9\n"); at != std::string::npos;
       at = data.find("\n9\n", at + 1)) {
    ++failed;
  }
  EXPECT_EQ(3u, failed) << data;
}

// A build that fails for a reason of its own (no licence file, bad arguments) is not tried
// again: asking the server later would not mend it.
TEST_F(SeatrakLoop, BuildThatFailsForItsConfigurationIsNotTriedAgain) {
  ProbeRecord::buildFails = true;
  ProbeRecord::buildPolls = true;
  start(localTime(10, 20), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  EXPECT_TRUE(ProbeRecord::polls.empty());
  app_.reset();
  EXPECT_EQ(std::string::npos, install_.logText().find("could not be built")) << install_.logText();
}

// The status read at start-up stands for the first poll only when it is recent: a run
// started at 18:48 must not write the users of 18:48 as those of 19:00.
TEST_F(SeatrakLoop, StatusOfTheBuildStandsForTheFirstPollOnlyWhenRecent) {
  ProbeRecord::buildPolls = true;
  start(localTime(18, 48), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  EXPECT_EQ(localTime(19, 0), app_->periodEnd_.getInternalTime());
  expectPollsAt({localTime(18, 48), localTime(19, 0)});

  // Read 30 seconds before the poll time, within half the interval: it stands.
  app_.reset();
  ProbeRecord::reset();
  ProbeRecord::buildPolls = true;
  start(localTime(18, 59, 30), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P1H"});
  app_->run();
  std::vector<std::int64_t> expected = {localTime(18, 59, 30)};
  for (std::int64_t t = localTime(19, 5); t <= localTime(20, 0); t += 300) expected.push_back(t);
  expectPollsAt(expected);

  // With an interval of a minute, half of it is the bound: 40 seconds is too old.
  app_.reset();
  ProbeRecord::reset();
  ProbeRecord::buildPolls = true;
  start(localTime(18, 59, 20), "      interval (TimeSpan) = \"P1M\" { }\n", {"-p", "P1H"});
  app_->run();
  ASSERT_LE(2u, pollTimes().size());
  EXPECT_EQ(localTime(18, 59, 20), pollTimes()[0]);
  EXPECT_LE(localTime(19, 0), pollTimes()[1]);
  EXPECT_GE(localTime(19, 0, 3), pollTimes()[1]);
}

struct StartCase {
  const char* name;
  const char* period;
  std::int64_t now;
  std::int64_t start;
};

// The first polls of a run fall on the boundary of its period nearest to the start, of the
// hour for periods of an hour or more; a shorter period once waited for the full hour.
TEST(FirstPollStart, IsTheNearestBoundaryOfThePeriodOrOfTheHour) {
  const StartCase cases[] = {
      {"hourly, early in the hour", "P1H", localTime(10, 20), localTime(10, 0)},
      {"hourly, just before half past", "P1H", localTime(10, 29, 59), localTime(10, 0)},
      {"hourly, half past", "P1H", localTime(10, 30), localTime(11, 0)},
      {"hourly, late in the hour", "P1H", localTime(10, 40), localTime(11, 0)},
      {"daily, as hourly", "P1D", localTime(10, 40), localTime(11, 0)},
      {"daily, early in the hour", "P1D", localTime(10, 20), localTime(10, 0)},
      {"half-hourly, on the boundary", "P30M", localTime(6, 30), localTime(6, 30)},
      {"half-hourly, a minute before", "P30M", localTime(6, 29), localTime(6, 30)},
      {"half-hourly, early in the period", "P30M", localTime(6, 44), localTime(6, 30)},
      {"half-hourly, half-way", "P30M", localTime(6, 45), localTime(7, 0)},
      {"half-hourly, late in the period", "P30M", localTime(6, 46), localTime(7, 0)},
      {"quarter-hourly, late", "P15M", localTime(6, 53), localTime(7, 0)},
      {"two minutes", "P2M", localTime(6, 32), localTime(6, 32)},
      {"two minutes, late", "P2M", localTime(6, 33), localTime(6, 34)},
      {"ten seconds", "P10S", localTime(6, 32, 4), localTime(6, 32)},
      {"ten seconds, half-way", "P10S", localTime(6, 32, 5), localTime(6, 32, 10)},
      {"no period", "P0S", localTime(6, 32, 7), localTime(6, 32, 7)},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Zorvat::TimeSpan period(Zorvat::TimeSpan::toTimeSpan(c.period));
    const Zorvat::DateTime start = Zorvat::Seatrak::firstPollStart(Zorvat::DateTime(c.now), period);
    EXPECT_EQ(text(c.start), text(start.getInternalTime()));
  }
}

// A half-hourly run started by cron at half past covers its own half hour: it once made its
// first and only poll at the full hour, its period's end.
TEST_F(SeatrakLoop, HalfHourlyRunStartedAtHalfPastPollsItsWholePeriod) {
  start(localTime(6, 30), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P30M"});
  app_->run();
  EXPECT_EQ(localTime(6, 30), app_->periodStart_.getInternalTime());
  EXPECT_EQ(localTime(7, 0), app_->periodEnd_.getInternalTime());
  expectPollsAt(every(localTime(6, 30), 300, localTime(7, 0)));

  // Started late in the hour but early in its period: polled from its start.
  app_.reset();
  ProbeRecord::reset();
  start(localTime(6, 40), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P30M"});
  app_->run();
  expectPollsAt(every(localTime(6, 40), 300, localTime(7, 0)));
}

// A run of a period of minutes waited for the full hour, met its hard deadline first and
// ended without a poll.
TEST_F(SeatrakLoop, RunOfAFewMinutesPollsFromItsStart) {
  start(localTime(6, 32), "      interval (TimeSpan) = \"P1M\" { }\n", {"-p", "P2M"});
  app_->run();
  EXPECT_EQ(localTime(6, 32), app_->periodStart_.getInternalTime());
  EXPECT_EQ(localTime(6, 34), app_->periodEnd_.getInternalTime());
  expectPollsAt(every(localTime(6, 32), 60, localTime(6, 34)));
}

// With an interval longer than the period, less than an interval is always left: the run
// takes the next period, as an hourly run started a minute before the hour does, and polls
// once, at its type's first poll time in it.
TEST_F(SeatrakLoop, PeriodShorterThanTheIntervalStillPollsOnce) {
  start(localTime(6, 32), "      interval (TimeSpan) = \"P5M\" { }\n", {"-p", "P2M"});
  app_->run();
  EXPECT_EQ(localTime(6, 34), app_->periodStart_.getInternalTime());
  EXPECT_EQ(localTime(6, 36), app_->periodEnd_.getInternalTime());
  expectPollsAt({localTime(6, 37)});
  EXPECT_EQ(1u, install_.files("Data", ".data").size());
}

TEST_F(SeatrakLoop, TestRunPollsAtTheTestIntervalWithoutAPeriod) {
  start(localTime(10, 20, 7), "      interval (TimeSpan) = \"P5M\" { }\n", {"-#", "3", "-?", "2"});
  app_->run();
  const std::int64_t t0 = localTime(10, 20, 7);
  EXPECT_EQ((std::vector<std::int64_t>{t0, t0 + 2, t0 + 4}), pollTimes());
  EXPECT_EQ(1, ProbeRecord::destroyed);
}

TEST_F(SeatrakLoop, FastTestRunDoesNotWait) {
  start(localTime(10, 20, 7), "", {"-#", "5", "-?", "0"});
  app_->run();
  EXPECT_EQ(std::vector<std::int64_t>(5, localTime(10, 20, 7)), pollTimes());
  EXPECT_EQ(0, stopAsks);
}

TEST_F(SeatrakLoop, StopQueryEndsATestRun) {
  start(localTime(10, 20, 7), "", {"-#", "3", "-?", "5"});
  app_->setStopQuery(stopAtOnce);
  app_->run();
  EXPECT_EQ(1u, pollTimes().size());
}

TEST_F(SeatrakLoop, FailedPollIsLoggedAndTheRunGoesOn) {
  ProbeRecord::parseFails = true;
  start(localTime(10, 20, 7), "", {"-#", "2", "-?", "0"});
  app_->run();
  EXPECT_EQ(2u, pollTimes().size());
  EXPECT_EQ(1u, install_.files("Data", ".data").size());
  app_.reset();
  const std::string log = install_.logText();
  const std::size_t first = log.find("RLM: the status could not be read (12.2).");
  ASSERT_NE(std::string::npos, first) << log;
  EXPECT_NE(std::string::npos, log.find("RLM: the status could not be read (12.2).", first + 1));
}

}  // namespace
