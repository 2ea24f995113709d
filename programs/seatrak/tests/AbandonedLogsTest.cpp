// Logs that earlier runs left open, finished by the platform's process, file-time and rename
// calls: only an abandoned log that verifies takes its ".data" name, never over another file.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "seatrak/datalog/AbandonedLogs.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::AbandonedLogs;
using Outcome = Zorvat::AbandonedLogs::Outcome;

// The test's own process id, used to name a log whose process still runs.
long ownProcessId() {
#ifdef _WIN32
  return ::_getpid();
#else
  return ::getpid();
#endif
}

// Passed to finish as its quiet time in seconds. The 300-second case stays below it and kHour is
// above it.
constexpr std::int64_t kQuiet = 600;
constexpr std::int64_t kHour = 3600;

TEST(AbandonedLogs, OnlyAbandonedLogsThatVerifyTakeTheirNameAndNoOtherFileIsTouched) {
  ZorvatTest::TempDir dir;
  // complete ends with the check line SeatrakTest::checkLineOf makes for body. cut adds a second
  // block that has no check line.
  const std::string body = "@seatrak.log.version=2.5\n\n@polling.start=1700000000\n0\n";
  const std::string complete = body + SeatrakTest::checkLineOf(body) + "\n";
  const std::string cut = body + "\n@polling.start=1700000300\n";
  // Above every process id the system hands out: a process that runs no more.
  const std::string gone = "2147483646";
  const std::string live = std::to_string(ownProcessId());
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::int64_t age;
    bool listed;
    Outcome outcome;
  };
  // Each case gives a file name, its text, an age in seconds set as its modification time, whether
  // finish lists it and the outcome it should get.
  const Case cases[] = {
      {"complete, its run gone", "Seatrak.1.Flex." + gone + ".1.make", complete, kHour, true,
       Outcome::kFinished},
      {"changed five minutes ago", "Seatrak.1.Flex." + gone + ".2.make", complete, 300, false,
       Outcome::kUnverified},
      {"its process runs", "Seatrak.1.Flex." + live + ".3.make", complete, kHour, false,
       Outcome::kUnverified},
      {"cut after a block", "Seatrak.1.Flex." + gone + ".4.make", cut, kHour, true,
       Outcome::kUnverified},
      {"closed twin exists", "Seatrak.1.Flex." + gone + ".5.make", complete, kHour, true,
       Outcome::kNameTaken},
      {"no process id in the name", "notes.make", complete, kHour, false, Outcome::kUnverified},
  };
  // Case 5's ".data" name is already taken by another file, whose text must stay unchanged.
  const std::string twin = dir.file("Seatrak.1.Flex." + gone + ".5.data");
  ASSERT_TRUE(ZorvatTest::writeFile(twin, "another log\n"));
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const Case& c : cases) {
    ASSERT_TRUE(ZorvatTest::writeFile(dir.file(c.file), c.text));
    // Backdates each file by its age.
    std::filesystem::last_write_time(dir.file(c.file), now - std::chrono::seconds(c.age));
  }

  // The directory is passed with a trailing '/', and the current time is read from the system
  // clock.
  const auto logs = AbandonedLogs::finish(dir.path() + "/", kQuiet, std::time(nullptr));

  EXPECT_EQ("another log\n", ZorvatTest::readFile(twin));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string make = dir.file(c.file);
    // Replaces "make" with "data", so "x.make" becomes "x.data".
    const std::string data = make.substr(0, make.size() - 4) + "data";
    const AbandonedLogs::Log* found = nullptr;
    for (const auto& log : logs) {
      // A log is matched by the tail of its path.
      if (log.path.size() >= c.file.size() &&
          log.path.compare(log.path.size() - c.file.size(), c.file.size(), c.file) == 0) {
        found = &log;
      }
    }
    ASSERT_EQ(c.listed, found != nullptr);
    if (found != nullptr) {
      EXPECT_EQ(c.outcome, found->outcome) << found->detail;
    }
    // A finished log leaves its ".make" name for ".data" with the same text. Any other case leaves
    // its ".make" file as it was.
    if (c.outcome == Outcome::kFinished) {
      EXPECT_FALSE(ZorvatTest::pathExists(make));
      EXPECT_EQ(c.text, ZorvatTest::readFile(data));
    } else {
      EXPECT_EQ(c.text, ZorvatTest::readFile(make));
    }
  }
}

}  // namespace
