// The status command on Windows against the fake tool program: read to its end after the
// tool exits, killed with what it started at its time-out however it hangs, and given up past
// the output cap; each failure fails the poll as on every platform.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/TimeSpan.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"

namespace {

using SeatrakTest::TestType;
using Zorvat::TimeSpan;

// Whether the process of that id has ended (at most a few seconds of waiting).
bool hasEnded(DWORD pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

// A licence type running the fake tool as its status command. The command is set without
// setStatusCommand, whose check that the file exists waits for the Windows file operations.
class ToolType : public TestType {
 public:
  ToolType(const std::string& arguments, std::int64_t timeoutSeconds) {
    statusCommand_ = ZORVAT_FAKE_TOOL;
    setStatusArguments(arguments);
    setTimeout(TimeSpan(timeoutSeconds));
  }
};

class StatusCommandWin : public SeatrakTest::LicenseTypeFixture {};

// The tool ends at once after a report far larger than the pipe holds: the end of the process
// does not end the reading before the output has been read to its end.
TEST_F(StatusCommandWin, ReportOfAToolThatHasEndedIsReadToItsEnd) {
  TestType type;
  std::string output;
  ASSERT_TRUE(type.runCommand(ZORVAT_FAKE_TOOL, "big_output 300000", TimeSpan(20), output));
  ASSERT_EQ(300000u + 4u, output.size());
  EXPECT_EQ(std::string(300000, 'x') + "\nend", output);
}

struct HangCase {
  const char* name;
  const char* mode;
};

// A tool that stops writing, alone or with a helper of its own that holds its output open:
// the reads never wait for it, so the time-out ends the run; the tool and its helper are
// ended, and the poll fails with the report cut off.
TEST_F(StatusCommandWin, HungToolIsKilledAtItsTimeoutWithWhatItStarted) {
  const HangCase kCases[] = {
      {"the tool itself hangs", "partial_then_hang"},
      {"its helper holds the output open", "hang_with_child"},
  };
  for (const HangCase& c : kCases) {
    SCOPED_TRACE(c.name);
    messenger_->records.clear();
    ToolType type(c.mode, 2);
    const ULONGLONG started = ::GetTickCount64();
    type.readStatus();
    const ULONGLONG took = ::GetTickCount64() - started;

    EXPECT_TRUE(type.statusFailed_) << "a cut-off report must not pass for a whole one";
    // Ended by the poller at its deadline, not by itself (it would wait minutes).
    EXPECT_GE(took, 1000u);
    EXPECT_LT(took, 20000u);
    const std::size_t at = type.statusOutput_.find("pid=");
    ASSERT_NE(std::string::npos, at) << type.statusOutput_;
    const auto pid =
        static_cast<DWORD>(std::strtoul(type.statusOutput_.c_str() + at + 4, nullptr, 10));
    ASSERT_NE(0u, pid);
    EXPECT_TRUE(hasEnded(pid));
    const auto warnings = messages(15);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(1, warnings[0].severity);
    EXPECT_EQ((std::vector<std::string>{ZORVAT_FAKE_TOOL, "Timeout"}), warnings[0].params);
  }
}

// A tool that writes without end is given up once its output passes the cap: the tool is
// ended, nothing of what it wrote is kept, and the poll fails with one warning.
TEST_F(StatusCommandWin, ToolThatWritesForeverIsGivenUpAtTheOutputCap) {
  // One debug line a read would be tens of thousands of lines.
  Zorvat::LoggerUnit::setDebugLevel(1);
  ToolType type("write_forever", 120);
  type.readStatus();
  EXPECT_TRUE(type.statusFailed_);
  EXPECT_TRUE(type.statusOutput_.empty());
  const auto warnings = messages(11);
  ASSERT_EQ(1u, warnings.size());
  ASSERT_EQ(2u, warnings[0].params.size());
  EXPECT_NE(std::string::npos, warnings[0].params[1].find("more than 67108864 bytes"))
      << warnings[0].params[1];
  EXPECT_TRUE(messages(15).empty()) << "no time-out: the run ended at the cap";
}

}  // namespace
