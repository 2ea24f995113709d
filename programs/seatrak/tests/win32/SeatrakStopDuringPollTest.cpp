// A stop request that reaches the built seatrak.exe while one of its status tools runs: a
// close or destroy message posted to its main thread, as another program posts it.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/RunOutcome.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::SeatrakRun;
using SeatrakTest::waitFor;

// How many times the tool of the counter file has started.
int runsOf(const std::string& counter) { return std::atoi(ZorvatTest::readFile(counter).c_str()); }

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
TEST(SeatrakStopDuringPoll, CloseOrDestroyMessageWhileTheToolRunsEndsTheRun) {
  const struct {
    const char* name;
    UINT message;
  } kCases[] = {{"WM_CLOSE", WM_CLOSE}, {"WM_DESTROY", WM_DESTROY}};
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
    ASSERT_NE(0, ::PostThreadMessageA(run.mainThreadId(), c.message, 0, 0))
        << "error " << ::GetLastError();
    ASSERT_EQ(0, run.wait(30)) << run.err() << install.logText();
    EXPECT_EQ("", run.err());
    EXPECT_EQ(2, runsOf(counter)) << "polled on after the stop";

    EXPECT_EQ(std::vector<std::string>{}, install.files("Data", ".make"));
    const std::vector<std::string> logs = install.files("Data", ".data");
    ASSERT_EQ(1u, logs.size());
    const std::vector<std::string> blocks =
        SeatrakTest::pollBlockTexts(ZorvatTest::readFile(logs[0]));
    ASSERT_EQ(1u, blocks.size()) << "the stopped poll is no failed poll";
    EXPECT_NE(std::string::npos, blocks[0].find(":jdoe:")) << blocks[0];
  }
}

}  // namespace
