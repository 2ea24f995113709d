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

}  // namespace
