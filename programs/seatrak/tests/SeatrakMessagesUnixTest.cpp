// What the built seatrak says about a key file open to others and about a data log that a
// full disk cut short: POSIX only (file modes, a limit on the size of files).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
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
// message used to read "(Message not found.)" in the log.
TEST_F(SeatrakMessagesPosix, KeyFileOpenToOthersIsLoggedWithItsText) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
  const std::string keys =
      file("signature.keys",
           "aes = 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
           "des = 0123456789abcdef23456789abcdef01456789abcdef0123\n"
           "des16 = 133457799bbcdff1\n"
           "md5 = 67452301efcdab8998badcfe10325476\n");
  ASSERT_EQ(0, ::chmod(keys.c_str(), 0644));
  install_.addSetting("SignatureKeyFile:string=" + keys);
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(255, run.wait(60));
  const std::string reason =
      "Signature key file \"" + keys + "\" is open to group or others (mode 0644)";
  EXPECT_TRUE(SeatrakTest::startsWith(run.err(), reason)) << run.err();
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Seatrak could not start: " + reason)) << log;
  EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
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

}  // namespace
