#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::ProbeRecord;

bool neverStop(int& code) {
  code = 0;
  return false;
}

// The process around the application: its exit code and what it prints on errors.
class SeatrakConsole : public testing::Test {
 protected:
  SeatrakConsole() : env_("ZORVAT_ENV", install_.settingsFile()) {
    ProbeRecord::reset();
    SeatrakTest::installProbe<"RLM">();
  }
  ~SeatrakConsole() override { Zorvat::LicenseTypeRegistry::reset(); }

  int runWith(std::vector<std::string> words, std::string& errors) {
    install_.writeConfiguration(
        configuration(entry("main", "RLM",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" { }\n")));
    SeatrakTest::CommandLine line(std::move(words));
    std::ostringstream output;
    std::ostringstream stream;
    const int code = Zorvat::runSeatrak(line.argc(), line.argv(), neverStop, output, stream);
    errors = stream.str();
    output_ = output.str();
    return code;
  }

  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
  // What the last run printed on its standard output.
  std::string output_;
};

TEST_F(SeatrakConsole, GoodRunEndsWithZeroAndPrintsNothing) {
  std::string errors;
  EXPECT_EQ(0, runWith({"-#", "1", "-?", "0"}, errors));
  EXPECT_EQ("", errors);
  EXPECT_EQ(1u, ProbeRecord::polls.size());
}

TEST_F(SeatrakConsole, FailedStartPrintsItsTextAndOneMoreLineEnd) {
  std::string errors;
  EXPECT_EQ(SeatrakTest::kRunNotStarted, runWith({"-O", "old"}, errors));
  EXPECT_EQ("Invalid command line option 'O'.\n\n", errors);
  EXPECT_TRUE(ProbeRecord::polls.empty());
}

// Asking for help is answered with the usage text on the standard output, before anything
// is started or polled.
TEST_F(SeatrakConsole, HelpPrintsTheUsageTextAndEndsWithZero) {
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    std::string errors;
    EXPECT_EQ(0, runWith({option}, errors));
    EXPECT_EQ("", errors);
    EXPECT_EQ(Zorvat::Seatrak::getUsageText(), output_);
    EXPECT_TRUE(ProbeRecord::polls.empty());
  }
}

TEST_F(SeatrakConsole, PollerExceptionPrintsItsDetailedMessage) {
  ProbeRecord::buildThrows = 2;
  std::string errors;
  EXPECT_EQ(SeatrakTest::kRunNotStarted, runWith({"-#", "1", "-?", "0"}, errors));
  EXPECT_EQ("Seatrak: Unknown exception. (Code: 12.1)" + SeatrakTest::kDetailLineEnd +
                "  >  (probe build)" + SeatrakTest::kDetailLineEnd +
                "  >  ProbeType.(7) - Seatrak_Console(90)\n",
            errors);
}

TEST_F(SeatrakConsole, OtherExceptionPrintsTheUnknownErrorLine) {
  ProbeRecord::buildThrows = 1;
  std::string errors;
  EXPECT_EQ(-1, runWith({"-#", "1", "-?", "0"}, errors));
  EXPECT_EQ("Unknown error while trying to run seatrak. \n", errors);
  // The application went before the line was printed: its data logs are closed.
  EXPECT_EQ(1, ProbeRecord::destroyed);
}

}  // namespace
