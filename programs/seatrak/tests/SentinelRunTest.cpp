// The interactive run of the Sentinel status tool: the prompt answered once, the output read
// to its end, the tool stopped at its time-out. Scripted processes show the run's decisions
// one read at a time; a fake tool shows the run against a real child process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Exception.h"
#include "seatrak/licensetypes/Sentinel.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using Zorvat::TimeSpan;

// What a scripted tool does, and what the run did to it.
struct Script {
  // The pieces the reads give in turn; an empty piece is a read that finds nothing ready.
  // When none are left, the output has ended, unless it stays open (as a hanging tool's
  // does): reads then find nothing ready.
  std::deque<std::string> pieces;
  bool outputStaysOpen = false;
  // The first floodReads reads give flood, before the pieces.
  std::string flood;
  std::size_t floodReads = 0;
  // The tool runs until this many reads have been made; -1: until it is terminated.
  int runsForReads = -1;
  bool failPipeOutput = false;
  bool failPipeInput = false;
  bool throwOnStart = false;
  int failReadAt = 0;  // the read (counted from 1) that fails; 0: none
  int writeError = 0;  // a write fails with this error number; 0: writes succeed
  bool throwOnTerminate = false;

  std::vector<std::string> writes;
  bool started = false;
  int reads = 0;
  bool terminated = false;
  bool killed = false;
};

class ScriptedProcess : public Zorvat::SentinelProcess {
 public:
  explicit ScriptedProcess(Script& script) : script_(script) {}

  std::string getCommandLine() const override { return "scripted tool"; }
  bool pipeOutput() override { return !script_.failPipeOutput; }
  bool pipeInput() override { return !script_.failPipeInput; }
  void start() override {
    script_.started = true;
    if (script_.throwOnStart) {
      throw Zorvat::JobException(Zorvat::JB_UNABLE_TO_START, "no such tool", __FILE__, __LINE__);
    }
  }
  bool restoreOutput() override { return true; }
  bool restoreInput() override { return true; }
  bool readOutput(std::string& data) override {
    ++script_.reads;
    if (script_.reads == script_.failReadAt) return false;
    data.clear();
    if (script_.floodReads > 0) {
      --script_.floodReads;
      data = script_.flood;
    } else if (!script_.pieces.empty()) {
      data = script_.pieces.front();
      script_.pieces.pop_front();
    }
    return true;
  }
  bool outputEnded() const override { return script_.pieces.empty() && !script_.outputStaysOpen; }
  bool writeInput(const std::string& data, int& error) override {
    script_.writes.push_back(data);
    error = script_.writeError;
    return script_.writeError == 0;
  }
  bool isRunning() override {
    if (script_.terminated || script_.killed) return false;
    return script_.runsForReads < 0 || script_.reads < script_.runsForReads;
  }
  void terminate() override {
    if (script_.throwOnTerminate) {
      throw Zorvat::JobException(Zorvat::JB_UNABLE_TO_TERMINATE, "stuck", __FILE__, __LINE__);
    }
    script_.terminated = true;
  }
  void kill() override { script_.killed = true; }

 private:
  Script& script_;
};

class ScriptedSentinel : public Zorvat::Sentinel {
 public:
  explicit ScriptedSentinel(Script& script) : script_(script) {}

 protected:
  std::unique_ptr<Zorvat::SentinelProcess> createStatusProcess(const std::string&,
                                                               const std::string&) override {
    return std::make_unique<ScriptedProcess>(script_);
  }

 private:
  Script& script_;
};

// A calendar clock that moves only when the run sleeps, so that a time-out passes after a
// known number of pauses and no test waits for it.
class SleepClock : public Zorvat::Clock {
 public:
  SleepClock() { previous_ = Zorvat::Clock::install(this); }
  ~SleepClock() override { Zorvat::Clock::install(previous_); }
  SleepClock(const SleepClock&) = delete;
  SleepClock& operator=(const SleepClock&) = delete;

  std::int64_t time() override { return 1700000000 + milliseconds_ / 1000; }
  void sleep(std::uint64_t milliseconds) override {
    milliseconds_ += static_cast<std::int64_t>(milliseconds);
  }

 private:
  std::int64_t milliseconds_ = 0;
  Zorvat::Clock* previous_ = nullptr;
};

class SentinelRunTest : public SeatrakTest::ParserFixture {
 protected:
  bool run(std::string& output, std::int64_t timeoutSeconds = 2) {
    ScriptedSentinel sentinel(script_);
    const bool ran =
        sentinel.runInteractiveCommand("lsmon", "lic9", TimeSpan(timeoutSeconds), output);
    failure_ = sentinel.getStatusFailure();
    return ran;
  }

  SleepClock clock_;
  Script script_;
  // Why the last run failed, as the end of the run would name it.
  std::string failure_;
};

TEST_F(SentinelRunTest, AnswersThePromptOnceHoweverOftenItComes) {
  script_.pieces = {"report\n", " Press Enter to continue . . .", "", "\nEnter to continue"};
  script_.outputStaysOpen = true;
  std::string output;
  EXPECT_TRUE(run(output));
  EXPECT_EQ(std::vector<std::string>{"\n"}, script_.writes);
  // The second prompt is never answered: the tool is stopped at the time-out, and what it
  // printed is the report.
  EXPECT_TRUE(script_.terminated);
  EXPECT_EQ("report\n Press Enter to continue . . .\nEnter to continue", output);
  EXPECT_TRUE(loggedAnywhere("lsmon has timed out. Killing it."));
}

TEST_F(SentinelRunTest, RecognisesAPromptSplitOverTwoReads) {
  script_.pieces = {"report\n Press Enter to", " continue . . ."};
  script_.runsForReads = 3;
  std::string output;
  EXPECT_TRUE(run(output));
  EXPECT_EQ(std::vector<std::string>{"\n"}, script_.writes);
  EXPECT_FALSE(script_.terminated);
}

// The run used to end at the first empty read after the tool had ended, losing what the
// tool had written just before it ended (here its prompt).
TEST_F(SentinelRunTest, ReadsTheOutputToItsEndAfterTheToolEnded) {
  script_.pieces = {"first ", "", "second ", "third\n\n Press Enter to continue . . .\n"};
  script_.runsForReads = 2;
  std::string output;
  EXPECT_TRUE(run(output));
  // Trailing line ends are cut.
  EXPECT_EQ("first second third\n\n Press Enter to continue . . .", output);
  EXPECT_FALSE(script_.terminated);
}

// A tool that closed its output and ran on was waited for until the time-out, and its cut
// report failed as one that hung (warning 15, "Timeout"). Nothing more can come once the
// output has ended: the tool is stopped at once, and its report ended where the output did.
TEST_F(SentinelRunTest, ToolThatClosesItsOutputButRunsOnIsStoppedAtOnce) {
  struct ClosedCase {
    const char* name;
    std::deque<std::string> pieces;
    bool ran;
  };
  const ClosedCase kCases[] = {
      {"before its prompt", {"report\n"}, false},
      {"after its prompt", {"report\n Press Enter to continue . . ."}, true},
  };
  for (const ClosedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    messenger_->records.clear();
    script_ = Script();
    script_.pieces = c.pieces;
    std::string output;
    EXPECT_EQ(c.ran, run(output, 300));
    EXPECT_TRUE(script_.terminated);
    EXPECT_EQ(2, script_.reads) << "the run waited on after the end of the output";
    EXPECT_TRUE(messages(15).empty());
    EXPECT_TRUE(debugged("lsmon closed its output and runs on. Killing it."));
    if (c.ran) {
      EXPECT_TRUE(messages(11).empty());
      continue;
    }
    const std::string failure = "\"lsmon\" ended before its prompt \"Enter to continue\"";
    EXPECT_EQ(failure, failure_);
    const auto warnings = messages(11);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ((std::vector<std::string>{"Sentinel", failure}), warnings[0].params);
  }
}

// A tool that printed without end and never reached its prompt was read until the time-out,
// growing the poller by hundreds of megabytes a minute. Its output has the cap of every
// tool's: the tool is stopped there and the poll fails with the warning that names the cap.
TEST_F(SentinelRunTest, OutputPastTheCapStopsTheToolAndFailsTheRun) {
  script_.flood.assign(Zorvat::SentinelProcess::kReadChunk, 'x');
  script_.floodReads = Zorvat::LicenseType::kMaxToolOutput / script_.flood.size();
  script_.pieces = {"y", "\n Press Enter to continue . . ."};
  script_.outputStaysOpen = true;
  std::string output;
  EXPECT_FALSE(run(output, 300));
  EXPECT_TRUE(script_.terminated);
  EXPECT_FALSE(script_.killed);
  EXPECT_TRUE(script_.writes.empty()) << "the tool was answered past its cap";
  EXPECT_EQ("", output);
  EXPECT_LT(output.capacity(), script_.flood.size()) << "the memory of the output was kept";
  EXPECT_EQ(std::deque<std::string>{"\n Press Enter to continue . . ."}, script_.pieces)
      << "the run did not end at the cap";
  const std::string failure = "the status tool printed more than 67108864 bytes";
  EXPECT_EQ(failure, failure_);
  const auto warnings = messages(11);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"Sentinel", failure}), warnings[0].params);
  EXPECT_TRUE(messages(15).empty());
}

// A tool that printed part of its report and then hung past its time-out was killed, and
// the part read as the whole report: users and features after the cut were written as gone.
// Only the prompt ends a report; a run that the time-out or the tool's end cuts before it
// fails, with a warning that says which.
TEST_F(SentinelRunTest, ReportCutBeforeItsPromptFailsTheRun) {
  struct CutCase {
    const char* name;
    std::deque<std::string> pieces;
    int runsForReads;
    bool terminated;
    int code;  // of the warning
    std::vector<std::string> params;
    const char* failure;
  };
  const CutCase kCases[] = {
      {"hanging at the time-out",
       {"|- Client Information\n", "  |- User name : ann\n", "", ""},
       -1,
       true,
       15,
       {"lsmon", "Timeout"},
       "\"lsmon\" did not end within its time-out of 2 seconds"},
      {"ended",
       {"report line 1\n", "report line 2\n\n"},
       3,
       false,
       11,
       {"Sentinel", "\"lsmon\" ended before its prompt \"Enter to continue\""},
       "\"lsmon\" ended before its prompt \"Enter to continue\""},
      // In its own words, which say more than where it stopped.
      {"ended: the server could not be reached",
       {" [Contacting Sentinel LM server on host \"lic9\"]\n\n",
        " Error[5]: Failed to resolve the server host \"lic9\".\n"},
       3,
       false,
       49,
       {"Sentinel", "Error[5]: Failed to resolve the server host \"lic9\"."},
       "The licence server could not be reached: Error[5]: Failed to resolve the server host "
       "\"lic9\"."},
  };
  for (const CutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    messenger_->records.clear();
    script_ = Script();
    script_.pieces = c.pieces;
    script_.runsForReads = c.runsForReads;
    // A tool that runs on holds its output open.
    script_.outputStaysOpen = c.runsForReads < 0;
    std::string output;
    EXPECT_FALSE(run(output));
    EXPECT_TRUE(script_.writes.empty()) << "the tool was answered without its prompt";
    EXPECT_EQ(c.terminated, script_.terminated);
    const auto warnings = messages(c.code);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(1, warnings[0].severity);
    EXPECT_EQ(c.params, warnings[0].params);
    EXPECT_EQ(c.failure, failure_);
  }
}

TEST_F(SentinelRunTest, FailedWriteOfTheAnswerIsNotRetried) {
  script_.pieces = {"Enter to continue", "", "Enter to continue"};
  script_.runsForReads = 4;
  script_.writeError = 32;
  std::string output;
  EXPECT_TRUE(run(output));
  EXPECT_EQ(1u, script_.writes.size());
  EXPECT_TRUE(debugged("Failed to Write \\n err no 32"));
}

// The stop query of the run: it answers "stop" from the given query on (counted from 1).
int stopQueries = 0;
int stopFromQuery = 0;
bool stopFromTheGivenQuery(int& code) {
  code = 15;
  return ++stopQueries >= stopFromQuery;
}

// A stop used to wait for a tool that hangs, silent before its report or after its answer,
// until the time-out (five minutes by default): longer than a service manager or a closed
// console grants, so the process was killed with every data log left open.
TEST_F(SentinelRunTest, StopRequestKillsAHangingToolAtOnceAndGivesNoReport) {
  struct StopCase {
    const char* name;
    std::deque<std::string> pieces;
    std::size_t writes;
  };
  const StopCase kCases[] = {
      {"silent before its report", {"", "", "", "", "", "", ""}, 0},
      {"waiting after its answer",
       {"report\n", " Press Enter to continue . . .", "", "", "", "", ""},
       1},
  };
  struct StopQueryGuard {
    StopQueryGuard() { Zorvat::LicenseType::setStopQuery(stopFromTheGivenQuery); }
    ~StopQueryGuard() { Zorvat::LicenseType::setStopQuery(nullptr); }
  } guard;
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    script_ = Script();
    script_.pieces = c.pieces;
    stopQueries = 0;
    // The first query is asked before the tool starts.
    stopFromQuery = 6;
    std::string output = "left over";
    EXPECT_FALSE(run(output, 300));
    EXPECT_TRUE(script_.killed) << "the tool was not killed";
    EXPECT_FALSE(script_.terminated) << "a stopping run waited for a polite end";
    EXPECT_EQ(4, script_.reads);
    EXPECT_EQ(c.writes, script_.writes.size());
    EXPECT_EQ("", output);
    EXPECT_TRUE(debugged("   The run is stopping: the status tool is ended."));
    EXPECT_FALSE(loggedAnywhere("has timed out"));
  }
}

// A stop that came before the poll's tool run (during the run of another type, or of this
// type's last tool) let the tool start, only to be killed at its first read.
TEST_F(SentinelRunTest, StoppingRunStartsNoTool) {
  struct StopQueryGuard {
    StopQueryGuard() { Zorvat::LicenseType::setStopQuery(stopFromTheGivenQuery); }
    ~StopQueryGuard() { Zorvat::LicenseType::setStopQuery(nullptr); }
  } guard;
  script_.pieces = {"report\n"};
  stopQueries = 0;
  stopFromQuery = 1;
  std::string output = "left over";
  EXPECT_FALSE(run(output, 300));
  EXPECT_FALSE(script_.started);
  EXPECT_EQ(0, script_.reads);
  EXPECT_EQ("", output);
}

struct FailureCase {
  const char* name;
  void (*arrange)(Script&);
  bool result;
  const char* logged;  // a debug text, or the second parameter of catalogue message 15
  bool message15;
};

TEST_F(SentinelRunTest, FailuresOfTheRun) {
  const FailureCase cases[] = {
      {"output pipe", [](Script& s) { s.failPipeOutput = true; }, false,
       "Failed to pipe \"lsmon\" output from stdout.", false},
      {"input pipe", [](Script& s) { s.failPipeInput = true; }, false,
       "Failed to pipe \"lsmon\" input from stdin.", false},
      {"start", [](Script& s) { s.throwOnStart = true; }, false, "61.2: no such tool", true},
      {"read",
       [](Script& s) {
         s.failReadAt = 2;
         s.pieces = {"part"};
       },
       false, "   Failed to read.", false},
      {"terminate",
       [](Script& s) {
         s.throwOnTerminate = true;
         s.pieces = {"", ""};
       },
       false, "61.3: stuck", true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    messenger_->records.clear();
    script_ = Script();
    c.arrange(script_);
    std::string output;
    EXPECT_EQ(c.result, run(output));
    if (c.message15) {
      const auto errors = messages(15);
      ASSERT_EQ(1u, errors.size());
      EXPECT_EQ((std::vector<std::string>{"lsmon", c.logged}), errors[0].params);
    } else {
      EXPECT_TRUE(debugged(c.logged));
    }
  }
}

class SentinelToolTest : public SeatrakTest::ParserFixture {};

TEST_F(SentinelToolTest, ToolThatCannotBeStartedFailsTheRun) {
  const char* const commands[] = {"", "/nonexistent/lsmon"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    messenger_->records.clear();
    Zorvat::Sentinel sentinel;
    std::string output = "left over";
    EXPECT_FALSE(sentinel.runInteractiveCommand(command, "lic9", TimeSpan(5), output));
    const auto errors = messages(15);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(command, errors[0].params.front());
  }
}

TEST_F(SentinelToolTest, RealToolGetsItsAnswerAndEnds) {
  const std::string mark = dir_.file("mark");
  Zorvat::Sentinel sentinel;
  std::string output;
#ifdef _WIN32
  // The fake tool program plays the status tool there: the same report, the same prompt.
  const std::string command = ZORVAT_FAKE_TOOL;
  const std::string arguments = "sentinel wait \"" + SeatrakTest::reportsDir("sentinel") +
                                "/shared-tokens.txt\" \"" + mark + "\"";
#else
  const std::string command = SeatrakTest::toolsDir() + "/sentinel_tool.sh";
  const std::string arguments = "wait shared-tokens.txt " + mark;
#endif
  ASSERT_TRUE(sentinel.runInteractiveCommand(command, arguments, TimeSpan(20), output));
  EXPECT_EQ("got a line\n", ZorvatTest::readFile(mark));
  EXPECT_NE(std::string::npos, output.find("[Contacting Sentinel LM server on host \"lic9\"]"));
  const std::string prompt = "Press Enter to continue . . .";
  EXPECT_EQ(prompt, output.substr(output.size() - std::min(output.size(), prompt.size())));
  // The start of the output, line ends turned into blanks, at debug level 5.
  EXPECT_TRUE(loggedAnywhere("bytes of output (newlines removed) are:"));
  EXPECT_FALSE(loggedAnywhere("has timed out"));
}

}  // namespace
