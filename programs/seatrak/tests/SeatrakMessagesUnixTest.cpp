// What the built seatrak says about a key file open to others, about a data log that a full
// disk cut short and about spans of a live run it cannot use: POSIX only (file modes, a limit
// on the size of files, a run ended by a signal).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/Seatrak.h"
#include "seatrak/tests/RunOutcome.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::lines;
using SeatrakTest::pollBlockTexts;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;

class SeatrakMessagesPosix : public SeatrakTest::RunOutcome {};

// The key file is checked before the configuration names the message catalogue: its fatal
// message used to read "(Message not found.)" in the log. Whoever may write the keys chooses
// those the logs are signed with: a file that others may write but not read stops the run too.
TEST_F(SeatrakMessagesPosix, KeyFileOpenToOthersIsLoggedWithItsText) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
  const std::string keys =
      file("signature.keys",
           "aes = 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
           "des = 0123456789abcdef23456789abcdef01456789abcdef0123\n"
           "des16 = 133457799bbcdff1\n"
           "md5 = 67452301efcdab8998badcfe10325476\n");
  install_.addSetting("SignatureKeyFile:string=" + keys);
  for (const char* mode : {"0644", "0602"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(0, ::chmod(keys.c_str(), static_cast<mode_t>(std::stoul(mode, nullptr, 8))));
    SeatrakRun run(install_, {"-#", "1", "-?", "0"});
    EXPECT_EQ(255, run.wait(60));
    const std::string reason =
        "Signature key file \"" + keys + "\" is open to group or others (mode " + mode + ")";
    EXPECT_TRUE(SeatrakTest::startsWith(run.err(), reason)) << run.err();
    const std::string log = install_.logText();
    EXPECT_NE(std::string::npos, log.find("Seatrak could not start: " + reason)) << log;
    EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
}

// A full disk at the last polls used to be reported as "was not written" although the log
// had its earlier polls and a check line that verifies: it says what it kept. A log that
// holds no poll is still "not written" (RunThatLosesDataSaysSoAndExitsWithItsOwnStatus).
TEST_F(SeatrakMessagesPosix, LogThatLostItsLastPollsToAFullDiskSaysWhatItKept) {
  const std::string pools = reportPath("rlm", "pools.txt");
  // The build reads the first report; each poll after the first changes every user.
  const std::vector<std::string> reports = {pools, pools, reportPath("rlm", "idle.txt"), pools};
  configure(sequenceEntry("lic1", "RLM", reports));
  SeatrakRun undisturbed(install_, {"-#", "3", "-?", "0"});
  ASSERT_EQ(0, undisturbed.wait(120)) << undisturbed.err();
  const std::string whole = dataLogOf("RLM");
  const std::size_t second = whole.find("@polling.start=", whole.find("@polling.start=") + 1);
  ASSERT_NE(std::string::npos, second) << whole;
  const std::size_t check = whole.rfind('\n', whole.size() - 2) + 1;
  const std::size_t third = whole.find("@polling.start=", second + 1);
  // Room for the first poll and the check line, none for the second poll.
  const std::size_t limit = second + (whole.size() - check) + 40;
  ASSERT_LT(limit, third) << whole;

  struct Case {
    const char* polls;
    const char* missing;
  };
  const Case cases[] = {{"2", "its last poll is missing"}, {"3", "its last 2 polls are missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polls);
    for (const std::string& log : install_.files("Data", "")) std::filesystem::remove(log);
    std::filesystem::remove(install_.path("counts/lic1"));
    SeatrakRun run(install_, {"-#", c.polls, "-?", "0"}, {}, limit);
    EXPECT_EQ(Zorvat::kExitDataLost, run.wait(120)) << run.err();
    const std::vector<std::string> logs = install_.files("Data", ".data");
    ASSERT_EQ(1u, logs.size());
    EXPECT_TRUE(install_.files("Data", ".make").empty());
    EXPECT_EQ(std::vector<std::string>{"Data log " + logs[0] +
                                       " of RLM (entry lic1) could not be finished: " + c.missing +
                                       " (File too large)"},
              lines(run.err()));
    // The log verifies, and holds its first poll as the undisturbed run wrote it.
    const std::vector<std::string> kept = pollBlockTexts(ZorvatTest::readFile(logs[0]));
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(pollBlockTexts(whole).at(0), kept[0]);
  }
}

// Spans of the configuration past the 32-bit range were taken: an interval of "P2147483648S"
// was clamped to the longest span that fits, which put the entry's first poll in 2038, and an
// offset of "P24856D" wrapped round to -2147408896 seconds. Each is named on standard error
// and its default used: the live run polls at once, every five minutes, without an offset.
TEST_F(SeatrakMessagesPosix, SpansPastTheirRangeAreNamedAndTheDefaultsPoll) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")},
                          "      interval (TimeSpan) = \"P2147483648S\" { }\n"
                          "      offset (TimeSpan) = \"P24856D\" { }\n"),
            "  period (TimeSpan) = \"P10M\" { }\n"
            "  offset (TimeSpan) = \"P-2147483648S\" { }\n"
            "  global () = \"\" { offset (TimeSpan) = \"P2147483648S\" { } }\n");
  // A zone in which it is a minute past the hour, early in the ten-minute period and just
  // after a five-minute boundary, so that the first poll is due now.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char zone[16];
  std::snprintf(zone, sizeof zone, "+00:%02d", (61 - utc.tm_min) % 60);
  SeatrakRun run(install_, {}, {std::string("ZORVAT_TZ=") + zone});
  ASSERT_TRUE(run.started());
  // The data log is open from the first poll on.
  for (int i = 0; i < 1500 && install_.files("Data", ".make").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(1u, install_.files("Data", ".make").size()) << install_.logText();
  run.signal(SIGTERM);
  ASSERT_EQ(0, run.wait(30)) << run.err();

  const std::string offsetForm =
      "which is not a time span from -2147483647 to 2147483647 seconds, such as \"P5M\"; P0S is "
      "used instead.";
  EXPECT_EQ(
      (std::vector<std::string>{
          "Configuration key \"seatrak.offset\" has the value \"P-2147483648S\", " + offsetForm,
          "Configuration key \"seatrak.license-types.lic1.interval\" has the value "
          "\"P2147483648S\", which is not a time span from 0 to 2147483647 seconds, such as "
          "\"P5M\"; P5M is used instead.",
          "Configuration key \"seatrak.license-types.lic1.offset\" has the value "
          "\"P24856D\", " +
              offsetForm,
          "Configuration key \"seatrak.global.offset\" has the value \"P2147483648S\", " +
              offsetForm}),
      lines(run.err()));
  const std::string log = dataLogOf("RLM");
  const std::vector<std::string> blocks = pollBlockTexts(log);
  ASSERT_FALSE(blocks.empty()) << log;
  EXPECT_NE(std::string::npos, blocks[0].find(":carol:")) << blocks[0];
  EXPECT_NE(std::string::npos, log.find("@polling.interval=300\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("@polling.offset=")) << log;
}

}  // namespace
