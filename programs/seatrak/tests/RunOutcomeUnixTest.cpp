// What a run of the built seatrak program tells its administrator when a file cannot grow or
// a status tool's file cannot be run for its modes: POSIX only (file size limits, modes).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "seatrak/Seatrak.h"
#include "seatrak/tests/RunOutcome.h"

namespace {

using SeatrakTest::lines;
using SeatrakTest::reportPath;
using SeatrakTest::RunOutcome;
using SeatrakTest::SeatrakRun;

// A run whose data could not be written used to end with 0 and print nothing: only its log
// knew. Now each such data log is named on standard error, and the exit status is its own.
TEST_F(RunOutcome, RunThatLosesDataSaysSoAndExitsWithItsOwnStatus) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
  // No file may grow past 300 bytes: room for the line on standard error, none for the
  // first block of the data log, whose every write fails to the end of the run.
  SeatrakRun run(install_, {"-#", "2", "-?", "0"}, {}, 300);
  EXPECT_EQ(Zorvat::kExitDataLost, run.wait(120)) << run.err();
  const std::string err = run.err();
  const std::string start = "Data log " + install_.path("Data/Seatrak.");
  // A log that holds no poll never takes the ".data" name that collectors take: it used to
  // be left as a ".data" file of one line feed, without check line. Empty, it is removed, and
  // named as it stood.
  const std::string end = ".make of RLM (entry lic1) was not written: File too large\n";
  EXPECT_TRUE(SeatrakTest::startsWith(err, start)) << err;
  EXPECT_TRUE(SeatrakTest::endsWith(err, end)) << err;
  EXPECT_EQ(1u, lines(err).size()) << err;
  EXPECT_EQ(std::vector<std::string>{}, install_.files("Data", "")) << err;
}

// A status tool that cannot be started used to say only that the data structure could not
// be built: now the reason is given, on standard error and in the log. With every entry
// dropped so, the run has nothing to poll and does not start.
TEST_F(RunOutcome, StatusToolThatCannotStartSaysWhy) {
  const std::string plain = file("bin/plain-lmutil", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(0, ::chmod(plain.c_str(), 0644));
  const std::string script = file("bin/script-lmutil", "#!/nonexistent/shell\nexit 0\n");
  ASSERT_EQ(0, ::chmod(script.c_str(), 0755));
  const std::string folder = install_.path("bin");
  struct Tool {
    const char* entry;
    std::string path;
    const char* reason;
  };
  const Tool tools[] = {{"plain", plain, "Permission denied"},
                        {"script", script, "No such file or directory"},
                        {"folder", folder, "Permission denied"}};
  std::string entries;
  for (const Tool& tool : tools) {
    entries += SeatrakTest::entry(tool.entry, "RLM",
                                  "      active (Bool) = \"true\" { }\n"
                                  "      status-command (FileName) = \"" +
                                      tool.path + "\" { }\n");
  }
  configure(entries);
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(SeatrakTest::kRunNotStarted, run.wait(120)) << run.err();
  EXPECT_TRUE(SeatrakTest::endsWith(run.err(), "\nNo valid license types defined.\n\n"))
      << run.err();
  const std::string log = install_.logText();
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.entry);
    const std::string reason = "Cannot run " + tool.path + ": " + tool.reason;
    EXPECT_NE(std::string::npos, run.err().find("Entry " + std::string(tool.entry) +
                                                " is not polled: the data structure of RLM "
                                                "could not be built: " +
                                                reason + ".\n"))
        << run.err();
    EXPECT_NE(std::string::npos, log.find(reason)) << log;
  }
}

}  // namespace
