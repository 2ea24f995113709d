/*
 * Tests how a licence type runs its status command through /bin/sh with helper scripts, collects
 * the tool's output and decides whether a poll failed. Each test builds a TestType, then either
 * points it at a script with useTool and polls, or calls runCommand or startProcess directly. It
 * then checks statusFailed_, the parse count and parsed text that the test type records, and the
 * messages that the fixture captured. Silent tools, large reports, timeouts, signals, non-zero
 * exits, a missing process, a missing program and secret input each get their own case.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "common/Clock.h"
#include "common/TimeSpan.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"

namespace {

using SeatrakTest::TestType;
using SeatrakTest::toolArguments;
using Zorvat::ProcessInstance;
using Zorvat::SmartPointer;
using Zorvat::TimeSpan;

// Adds only useTool; the temporary directory, the message capture and helpers such as messages()
// come from LicenseTypeFixture.
class StatusCommand : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Makes every later poll run the named helper script through the shell, with timeoutSeconds as
  // its limit.
  static void useTool(TestType& type, const std::string& script, const std::string& arguments,
                      std::int64_t timeoutSeconds) {
    type.setStatusCommand("/bin/sh");
    type.setStatusArguments(toolArguments(script, arguments));
    type.setTimeout(TimeSpan(timeoutSeconds));
  }
};

TEST_F(StatusCommand, SilentCommandIsAnEmptyReportNotAFailure) {
  TestType type;
  useTool(type, "silent.sh", "", 5);
  // The buffer starts non-empty so the test shows that runStatusCommand clears it and does not
  // append to it.
  std::string output = "left over";
  EXPECT_TRUE(type.runStatusCommand(output));
  EXPECT_EQ("", output);

  // An empty report is still parsed once and does not mark the status as failed.
  type.poll(false);
  EXPECT_FALSE(type.statusFailed_);
  EXPECT_EQ(1, type.parses);
  EXPECT_EQ("", type.parsedText);
}

TEST_F(StatusCommand, ParserSeesLineFeedsOnlyAndNoTrailingBlanks) {
  TestType type;
  // The script gets literal \r\n pairs and a last line of two blanks; the parser must see "FLEX
  // report\nuser anna", with carriage returns dropped and trailing whitespace trimmed.
  useTool(type, "print_text.sh", "'FLEX report\\r\\nuser anna\\r\\n  \\n'", 5);
  type.poll(false);
  ASSERT_FALSE(type.statusFailed_);
  EXPECT_EQ("FLEX report\nuser anna", type.parsedText);
  // The tokenizer reads the same text from its start.
  ASSERT_NE(nullptr, type.tokenizer_.getText());
  // The tokenizer reads statusOutput_ itself, not a copy, starting at position 0.
  EXPECT_EQ(&type.statusOutput_, type.tokenizer_.getText());
  EXPECT_EQ(0u, type.tokenizer_.getPosition());
}

TEST_F(StatusCommand, ReadsAReportMuchLargerThanOneReadToTheEnd) {
  TestType type;
  std::string output;
  ASSERT_TRUE(
      type.runCommand("/bin/sh", toolArguments("big_output.sh", "100000"), TimeSpan(20), output));
  // The output is 100000 'x' characters plus "\nend", which is 100004 bytes, so reading must go on
  // across many reads until the tool exits.
  ASSERT_EQ(100000u + 4u, output.size());
  EXPECT_EQ(std::string(100000, 'x') + "\nend", output);
}

// The one slow test: the tool prints the start of a report and then hangs.
TEST_F(StatusCommand, CommandPastItsTimeoutIsKilledAndThePollFails) {
  TestType type;
  useTool(type, "partial_then_hang.sh", "", 2);
  // The poll is timed to show that it returns soon after the 2-second timeout, well under the
  // 20-second bound.
  const auto started = std::chrono::steady_clock::now();
  type.poll(false);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_TRUE(type.statusFailed_);
  EXPECT_EQ(0, type.parses) << "a cut-off report must not be parsed as a whole one";
  EXPECT_NE(std::string::npos, type.statusOutput_.find("report start"));
  // Ended by the poller, not by itself (it would sleep 30 s).
  EXPECT_LT(took, std::chrono::seconds(20));
  // The script prints its own pid in the partial output, so kill(pid, 0) failing with ESRCH proves
  // that no such process is left.
  const std::size_t at = type.statusOutput_.find("pid=");
  ASSERT_NE(std::string::npos, at);
  const long pid = std::strtol(type.statusOutput_.c_str() + at + 4, nullptr, 10);
  ASSERT_GT(pid, 0);
  errno = 0;
  EXPECT_EQ(-1, ::kill(static_cast<pid_t>(pid), 0));
  EXPECT_EQ(ESRCH, errno);
  // Exactly one messages(15) record, at severity 1, names the program and "Timeout".
  const auto warnings = messages(15);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(1, warnings[0].severity);
  EXPECT_EQ((std::vector<std::string>{"/bin/sh", "Timeout"}), warnings[0].params);
}

// A tool that a signal ends part-way (the out-of-memory killer, a crash) has printed only the
// start of its report, which must not pass for a whole one.
TEST_F(StatusCommand, ToolEndedBySignalFailsThePollLikeATimeout) {
  // Both signal cases read this one report, and each round gets its own counter file.
  const std::string report = dir_.file("report.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(report, "report start\nuser anna\nuser bob\n"));
  struct SignalCase {
    const char* name;
    int number;
  };
  const SignalCase kSignals[] = {{"KILL", SIGKILL}, {"TERM", SIGTERM}};
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.name);
    // The records are cleared each round so that messages(15) counts only the current signal's
    // warning.
    messenger_->records.clear();
    const std::string counter = dir_.file(std::string("runs-") + c.name);
    TestType type;
    useTool(type, "ends_badly.sh", counter + " 1 2 " + c.name + " " + report, 5);
    type.poll(false);
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_EQ(0, type.parses);
    const auto warnings = messages(15);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(1, warnings[0].severity);
    // The reason spells out the signal number, for example "ended by signal 9" for SIGKILL.
    EXPECT_EQ((std::vector<std::string>{"/bin/sh", "ended by signal " + std::to_string(c.number)}),
              warnings[0].params);
  }
}

// Some tools exit non-zero after a whole report: the exit status is only a warning.
TEST_F(StatusCommand, NonZeroExitStatusIsAWarningAndTheReportIsStillRead) {
  const std::string report = dir_.file("report.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(report, "report start\nuser anna\n"));
  // Status "0" is the control case. All three statuses parse the same report, but only 3 and 255
  // add one messages(51) warning with the type name, the program and the status.
  for (const char* status : {"0", "3", "255"}) {
    SCOPED_TRACE(status);
    messenger_->records.clear();
    TestType type;
    useTool(type, "ends_badly.sh",
            dir_.file(std::string("runs-") + status) + " 1 10 " + status + " " + report, 5);
    type.poll(false);
    EXPECT_FALSE(type.statusFailed_);
    EXPECT_EQ("report start\nuser anna", type.parsedText);
    const auto warnings = messages(51);
    if (std::string(status) == "0") {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(1, warnings[0].severity);
    EXPECT_EQ((std::vector<std::string>{"Test", "/bin/sh", status}), warnings[0].params);
  }
}

// Its createProcessInstance returns a null pointer, so no process can be created for any command.
class NoProcessType : public TestType {
 public:
  SmartPointer<ProcessInstance> createProcessInstance(const std::string&,
                                                      const std::string&) override {
    return SmartPointer<ProcessInstance>();
  }
};

TEST_F(StatusCommand, NoProcessFailsTheCommandInsteadOfCrashing) {
  NoProcessType type;
  std::string output = "left over";
  // runCommand returns false and still empties the output buffer. A poll then marks the status as
  // failed and parses nothing.
  EXPECT_FALSE(type.runCommand("/bin/sh", "-c true", TimeSpan(1), output));
  EXPECT_EQ("", output);

  useTool(type, "silent.sh", "", 5);
  type.poll(false);
  EXPECT_TRUE(type.statusFailed_);
  EXPECT_EQ(0, type.parses);
}

TEST_F(StatusCommand, ProgramThatCannotStartIsReportedAndFails) {
  TestType type;
  std::string output;
  EXPECT_FALSE(type.runCommand(dir_.file("no-such-tool"), "", TimeSpan(1), output));
  const auto errors = messages(15);
  ASSERT_EQ(1u, errors.size());
  // Severity 2 here, against severity 1 for timeouts and signals.
  EXPECT_EQ(2, errors[0].severity);
  ASSERT_EQ(2u, errors[0].params.size());
  EXPECT_EQ(dir_.file("no-such-tool"), errors[0].params[0]);
  // The code and why: the reason is what an administrator can act on.
  EXPECT_EQ("61.2: No executabl: " + dir_.file("no-such-tool"), errors[0].params[1]);
  // getToolStartFailure keeps the reason without the leading code that the message parameter
  // carries.
  EXPECT_EQ("No executabl: " + dir_.file("no-such-tool"), type.getToolStartFailure());
}

TEST_F(StatusCommand, PasswordSentToAToolNeverReachesTheLog) {
  TestType type;
  SmartPointer<ProcessInstance> process =
      type.startProcess("/bin/sh", toolArguments("echo_lines.sh"), true);
  ASSERT_FALSE(process.isNull());
  // Passing true makes the tool receive the line unchanged while the debug output shows
  // "<password>" in its place. An empty line is refused with false.
  EXPECT_TRUE(type.writeProcessInput(process, "hunter2", true));
  EXPECT_TRUE(type.writeProcessInput(process, "status", false));
  EXPECT_FALSE(type.writeProcessInput(process, ""));

  std::string answers;
  std::size_t startLength = 0;
  const std::time_t deadline = static_cast<std::time_t>(Zorvat::Clock::current().time()) + 10;
  // Output arrives in pieces, so reading repeats until the echo of the last line is seen, capped
  // at 200 calls and the 10-second deadline. startLength is carried between the calls.
  for (int piece = 0; piece < 200 && answers.find("got:status\n") == std::string::npos; ++piece) {
    type.readProcessOutput(process, answers, deadline, startLength, false);
  }
  // The echo script is still running after it answers, so killIfRunning ends it and returns true.
  EXPECT_TRUE(type.killIfRunning(process, "echo_lines.sh"));

  // The tool got the real line; the log only a stand-in for it.
  EXPECT_EQ("got:hunter2\ngot:status\n", answers);
  EXPECT_FALSE(loggedAnywhere("hunter2"));
  EXPECT_TRUE(debugged("Writing program input to pipe: \"<password>\""));
  EXPECT_TRUE(debugged("Writing program input to pipe: \"status\""));
}

}  // namespace
