// A stop request that reaches the built seatrak.exe while one of its status tools runs: a
// close or destroy message posted to its main thread, as another program posts it, Ctrl+C,
// Ctrl+Break, or the closing of its console window, after which the system ends the process.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/ListingStop.h"
#include "seatrak/tests/RunOutcome.h"
#include "seatrak/tests/win32/ConsoleEvents.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::SeatrakRun;
using SeatrakTest::waitFor;

// How many times the tool of the counter file has started.
int runsOf(const std::string& counter) { return std::atoi(ZorvatTest::readFile(counter).c_str()); }

// The end of a run stopped while its tool hung, waited for at most seconds: it ends with 0 (or,
// where the stop ends the process, as the system ended it) and prints nothing, its tool ran runs
// times, and its one data log is closed, signed and holds one block, that of the poll before the
// stop, with user in it.
void expectClosedAfterTheStop(SeatrakRun& run, const Installation& install, bool endsProcess,
                              int seconds, const std::string& counter, int runs,
                              const std::string& user) {
  const int code = run.wait(seconds);
  if (endsProcess) {
    EXPECT_TRUE(code == 0 || code == static_cast<int>(SeatrakTest::kEndedBySystem)) << code;
  } else {
    ASSERT_EQ(0, code) << run.err() << install.logText();
  }
  EXPECT_EQ("", run.err());
  EXPECT_EQ(runs, runsOf(counter)) << "polled on after the stop";

  EXPECT_EQ(std::vector<std::string>{}, install.files("Data", ".make"));
  const std::vector<std::string> logs = install.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  const std::vector<std::string> blocks =
      SeatrakTest::pollBlockTexts(ZorvatTest::readFile(logs[0]));
  ASSERT_EQ(1u, blocks.size()) << "the stopped poll is no failed poll";
  EXPECT_NE(std::string::npos, blocks[0].find(":" + user + ":")) << blocks[0];
}

// A Flex entry whose tool prints busy.txt at its first run and, at every later one, the start
// of a report and then nothing until it is ended: the report sequence picks the fake tool's
// mode for each run.
std::string hangingAfterFirstPoll(const std::string& counter) {
  const SeatrakTest::ToolRun tool = SeatrakTest::fakeToolRun(
      "report_sequence.sh", counter + " print_file partial_then_hang -- " ZORVAT_FAKE_TOOL " @ " +
                                SeatrakTest::reportPath("flex", "busy.txt"));
  return SeatrakTest::entry("site", "Flex",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"" +
                                tool.command + "\" {\n        arguments (String) = \"" +
                                tool.arguments +
                                "\" { }\n      }\n"
                                "      license-file (FileName) = \"" +
                                SeatrakTest::reportPath("flex", "site.lic") + "\" { }\n");
}

// The query that took the message ended the tool, and the next one found the queue empty: the
// stopped poll was written as a failed one and the run polled on until it was killed. The
// request stays seen: the run ends at once with 0, its data log closed and signed, holding the
// first poll and nothing for the one that was stopped.
// The closing of the console window must do the same before the system ends the process: the
// tool is ended and the log signed while the handler holds the process.
TEST(SeatrakStopDuringPoll, CloseOrDestroyMessageWhileTheToolRunsEndsTheRun) {
  const auto post = [](UINT message) {
    return [message](const SeatrakRun& run) {
      ASSERT_NE(0, ::PostThreadMessageA(run.mainThreadId(), message, 0, 0))
          << "error " << ::GetLastError();
    };
  };
  const struct {
    const char* name;
    std::function<void(const SeatrakRun&)> deliver;
    bool endsProcess;
  } kCases[] = {
      {"WM_CLOSE", post(WM_CLOSE), false},
      {"WM_DESTROY", post(WM_DESTROY), false},
      {"console window closed",
       [](const SeatrakRun& run) { SeatrakTest::raiseConsoleEvent(run, CTRL_CLOSE_EVENT, true); },
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Installation install;
    std::filesystem::create_directories(install.path("counts"));
    const std::string counter = install.path("counts/site");
    install.writeConfiguration(SeatrakTest::configuration(hangingAfterFirstPoll(counter)));

    SeatrakRun run(install, {"-#", "500", "-?", "1"});
    ASSERT_TRUE(run.started());
    // The tool's second run has begun: the poller reads its output until it is ended.
    ASSERT_TRUE(waitFor(60, [&] { return runsOf(counter) >= 2 || !run.running(); }));
    ASSERT_TRUE(run.running()) << run.err() << install.logText();
    c.deliver(run);
    expectClosedAfterTheStop(run, install, c.endsProcess, 30, counter, 2, "jdoe");
  }
}

// A Sentinel entry whose tool answers at its first two runs (the build's poll and the first
// test poll) and from its third on hangs in the mode given: "hang" before it prints anything,
// "linger" once it has read its answer. The tool's runs are counted in the counter file, the
// answers it read noted in the mark file.
std::string hangingSentinel(const std::string& counter, const std::string& mark,
                            const std::string& mode) {
  const SeatrakTest::ToolRun tool = SeatrakTest::fakeToolRun(
      "report_sequence.sh",
      counter + " wait wait " + mode + " -- " ZORVAT_FAKE_TOOL " sentinel @ " +
          SeatrakTest::reportPath("sentinel", "shared-tokens.txt") + " " + mark);
  return SeatrakTest::entry("rms", "Sentinel",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"" +
                                tool.command + "\" {\n        arguments (String) = \"" +
                                tool.arguments + "\" { }\n      }\n");
}

// A stop used to wait for a Sentinel tool that hangs until the tool's time-out (five minutes by
// default); after the closing of the console window the system ended the process first, every
// log left open. The tool is now ended at once and the log closed: the first poll in it, and no
// failure for the poll the stop cut short.
TEST(SeatrakStopDuringPoll, StopWhileASentinelToolHangsEndsTheToolAndClosesTheLog) {
  const struct {
    const char* name;
    DWORD event;
    bool endsProcess;
  } kStops[] = {
      {"Ctrl+C", CTRL_C_EVENT, false},
      {"Ctrl+Break", CTRL_BREAK_EVENT, false},
      {"console window closed", CTRL_CLOSE_EVENT, true},
  };
  for (const char* mode : {"hang", "linger"}) {
    for (const auto& stop : kStops) {
      SCOPED_TRACE(std::string(stop.name) + ", tool in mode " + mode);
      Installation install;
      const std::string counter = install.path("sentinel.runs");
      const std::string mark = install.path("sentinel.mark");
      install.writeConfiguration(SeatrakTest::configuration(hangingSentinel(counter, mark, mode)));

      SeatrakRun run(install, {"-t", "120", "-#", "5", "-?", "0"});
      ASSERT_TRUE(run.started());
      // The third run has begun and, in linger mode, has read its answer as well.
      const bool silent = std::string(mode) == "hang";
      ASSERT_TRUE(waitFor(60, [&] {
        return !run.running() ||
               (silent ? runsOf(counter) >= 3
                       : ZorvatTest::readFile(mark) == "got a line\ngot a line\ngot a line\n");
      }));
      ASSERT_TRUE(run.running()) << run.err() << install.logText();
      SeatrakTest::raiseConsoleEvent(run, stop.event, stop.endsProcess);
      // Long before the tool's time-out of two minutes.
      expectClosedAfterTheStop(run, install, stop.endsProcess, 60, counter, 3, "cid");
    }
  }
}

// A stop while LUM, DSLS or LS-DYNA read their listing again, for a feature the second poll's
// report named first, wrote that poll's block as "nothing changed", and the run went on to
// start the status tool once more. The poll that the stop cut short is not recorded, and no
// tool starts after the stop.
TEST(SeatrakStopDuringPoll, StopWhileAListingIsReadAgainLeavesThatPollUnrecorded) {
  for (std::size_t i = 0; i < 3; ++i) {
    Installation install;
    const SeatrakTest::ListingStop stop = SeatrakTest::listingStops(install).at(i);
    SCOPED_TRACE(stop.type);
    install.writeConfiguration(
        SeatrakTest::configuration(stop.entry, "  timeout (TimeSpan) = \"P60S\" { }\n"));
    SeatrakRun run(install, {"-#", "5", "-?", "0"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(
        waitFor(60, [&] { return SeatrakTest::toolRunsOf(stop) >= stop.runs || !run.running(); }));
    ASSERT_TRUE(run.running()) << run.err() << install.logText();
    ASSERT_NE(0, ::PostThreadMessageA(run.mainThreadId(), WM_CLOSE, 0, 0))
        << "error " << ::GetLastError();
    ASSERT_EQ(0, run.wait(30)) << run.err() << install.logText();
    EXPECT_EQ("", run.err());
    SeatrakTest::expectOnlyTheFirstPoll(install, stop);
  }
}

}  // namespace
