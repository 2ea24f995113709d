// The command line of the built seatrak program, as a user types it, mistakes included: what it
// refuses (one line on standard error, the failed-start status, no status tool run and no data
// log), and what it still takes. The installation has two active entries, each of whose status
// tools counts its runs in counts/<entry>.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/Seatrak.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::kRunNotStarted;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::startsWith;

// What the run printed, with the line ends of the Windows console streams made plain.
std::string plain(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class CommandLineRun : public SeatrakTest::UsageEndToEnd {
 protected:
  void SetUp() override {
    configure(
        sequenceEntry("rlm", "RLM", {reportPath("rlm", "pools.txt")}) +
        sequenceEntry("flex", "Flex", {reportPath("flex", "busy.txt")},
                      "      license-file (FileName) = \"" +
                          SeatrakTest::Installation::withSlashes(reportPath("flex", "site.lic")) +
                          "\" { }\n"));
  }

  // An entry of RLM beside one whose type name is mistyped, which the configuration's own
  // notes name.
  void configureWithTypo() {
    configure(sequenceEntry("typo", "Rlm", {reportPath("rlm", "pools.txt")}) +
              sequenceEntry("rlm", "RLM", {reportPath("rlm", "pools.txt")}));
  }

  // The runs of an entry's status tool so far.
  std::string toolRuns(const std::string& entry) const {
    return ZorvatTest::readFile(install_.path("counts/" + entry));
  }
};

struct RefusedCase {
  std::vector<std::string> arguments;
  // The first line of standard error, whole when it ends in a line end, else its start.
  const char* line;
};

const RefusedCase kRefused[] = {
    // Durations are a time span or a number of seconds, nothing else: "5m" polled every 5
    // seconds, "xyz" gave a time-out of 0 and "abc" a period of 0, all without a word.
    {{"-i", "5m"},
     "Invalid value '5m' of option -i: not a time span such as P5M or a number of seconds.\n"},
    {{"-t", "xyz"},
     "Invalid value 'xyz' of option -t: not a time span such as P5M or a number of seconds.\n"},
    {{"-p", "abc"},
     "Invalid value 'abc' of option -p: not a time span such as P5M or a number of seconds.\n"},
    {{"-o", "1h"},
     "Invalid value '1h' of option -o: not a time span such as P5M or a number of seconds.\n"},
    {{"-i", "P5X"},
     "Invalid value 'P5X' of option -i: not a time span such as P5M or a number of seconds.\n"},
    {{"-t"}, "Option -t needs a value: a time span such as P5M or a number of seconds.\n"},
    // A negative interval polled at every turn of the loop and a negative time-out failed
    // every poll; spans past 2147483647 seconds wrapped round to negative ones.
    {{"-i", "P-5M"},
     "Invalid value 'P-5M' of option -i: not a span from 0 to 2147483647 seconds.\n"},
    {{"-t", "P-5M"},
     "Invalid value 'P-5M' of option -t: not a span from 0 to 2147483647 seconds.\n"},
    {{"-p", "P-1H"},
     "Invalid value 'P-1H' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {{"-p", "P24856D"},
     "Invalid value 'P24856D' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {{"-i", "P99999999999D"},
     "Invalid value 'P99999999999D' of option -i: not a span from 0 to 2147483647 seconds.\n"},
    {{"-t", "P30000D"},
     "Invalid value 'P30000D' of option -t: not a span from 0 to 2147483647 seconds.\n"},
    {{"-p", "2147483648"},
     "Invalid value '2147483648' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    // Spans written in seconds were clamped to the largest that fits and taken.
    {{"-t", "P2147483648S"},
     "Invalid value 'P2147483648S' of option -t: not a span from 0 to 2147483647 seconds.\n"},
    {{"-p", "P99999999999S"},
     "Invalid value 'P99999999999S' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {{"-i", "P1H2147483647S"},
     "Invalid value 'P1H2147483647S' of option -i: not a span from 0 to 2147483647 "
     "seconds.\n"},
    {{"-o", "P2147483648S"},
     "Invalid value 'P2147483648S' of option -o: not a span from -2147483647 to 2147483647 "
     "seconds.\n"},
    // An option given as the last word started a live run without it, or for -c said that
    // no configuration file was found.
    {{"-s"}, "Option -s needs a value: a licence-server name.\n"},
    {{"-a"}, "Option -a needs a value: an agent name.\n"},
    {{"-X"}, "Option -X needs a value: a type key, or a type key, '|' and an entry name.\n"},
    {{"-L"}, "Option -L needs a value: licence files, ';'-separated.\n"},
    {{"-c"}, "Option -c needs a value: a configuration file.\n"},
    {{"-d", "high"}, "Invalid value 'high' of option -d: not a whole number.\n"},
    {{"-v", "2.5"}, "Invalid value '2.5' of option -v: not a data-log version from 21 to 25.\n"},
    {{"-#", "x"}, "Invalid value 'x' of option -#: not a whole number.\n"},
    {{"-?", "0.5"}, "Invalid value '0.5' of option -?: not a whole number of seconds.\n"},
    // Long options and stray words started a full live run of every active entry.
    {{"--version"}, "Invalid command line option '--version'.\n"},
    {{"--foo"}, "Invalid command line option '--foo'.\n"},
    {{"now"},
     "Invalid command line argument 'now': it is neither an option nor the value of "
     "one.\n"},
    {{"-F", "RLM", "Flex"},
     "Invalid command line argument 'Flex': it is neither an option nor "
     "the value of one.\n"},
    {{"-O", "old"}, "Invalid command line option 'O'.\n"},
    // A -F value that names no type was read as no -F: every active entry was polled.
    {{"-F", "GNS-Animator"},
     "Invalid value 'GNS-Animator' of option -F: not one of the licence types Flex, Abaqus,"},
    {{"-F", "rlm"}, "Invalid value 'rlm' of option -F: not one of the licence types Flex,"},
    // A known type, or a key and name, that no entry of the configuration has.
    {{"-F", "DSLS"},
     "No entry of the configuration is selected by -F DSLS: none is of type DSLS.\n"},
    {{"-X", "RLM|rlm"},
     "No entry of the configuration is selected by -X RLM|rlm: none is named rlm and of a type "
     "whose key is RLM.\n"},
};

// Each command line follows the options of a test run of one poll: a run that took it would
// poll at once and end, rather than poll for an hour.
TEST_F(CommandLineRun, RefusesWhatItCannotReadWithOneLineAndPollsNothing) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = {"-#", "1", "-?", "0"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SeatrakRun run(install_, arguments);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(kRunNotStarted, run.wait(30));
    const std::string err = plain(run.err());
    const std::string line = c.line;
    if (line.back() == '\n') {
      EXPECT_EQ(line, err.substr(0, err.find('\n') + 1));
    } else {
      EXPECT_TRUE(startsWith(err, line)) << err;
    }
    EXPECT_EQ("", run.out());
    EXPECT_EQ("", toolRuns("rlm"));
    EXPECT_EQ("", toolRuns("flex"));
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
}

struct AcceptedCase {
  std::vector<std::string> arguments;
  bool rlmPolled;
  bool flexPolled;
};

// A test run of one poll with each: the values work as they did, and -F takes Flex, which the
// usage text always offered.
const AcceptedCase kAccepted[] = {
    {{"-i", "300"}, true, true},      {{"-i", "P5M"}, true, true},
    {{"-t", "P30S"}, true, true},     {{"-t", "30"}, true, true},
    {{"-p", "P1H30M"}, true, true},   {{"-o", "P-5M"}, true, true},
    {{"-d", "7"}, true, true},        {{"-v", "21"}, true, true},
    {{"-F", "Flex"}, false, true},    {{"-F", "RLM"}, true, false},
    {{"-X", "rlm|rlm"}, true, false}, {{"-D", "elsewhere", "-l", "FATAL"}, true, true},
};

TEST_F(CommandLineRun, ReadableValuesStillRun) {
  for (const AcceptedCase& c : kAccepted) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    for (const char* word : {"-#", "1", "-?", "0"}) arguments.emplace_back(word);
    SeatrakRun run(install_, arguments);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(0, run.wait(30)) << run.err() << install_.logText();
    EXPECT_EQ("", run.err());
    // A tool runs when its type is built as well as at the poll.
    EXPECT_EQ(c.rlmPolled, !toolRuns("rlm").empty());
    EXPECT_EQ(c.flexPolled, !toolRuns("flex").empty());
    EXPECT_EQ((c.rlmPolled ? 1u : 0u) + (c.flexPolled ? 1u : 0u),
              install_.files("Data", ".data").size());
    for (const std::string& path : install_.files("Data", "")) {
      std::filesystem::remove(path);
    }
    std::filesystem::remove(install_.path("counts/rlm"));
    std::filesystem::remove(install_.path("counts/flex"));
  }
}

// The configuration was read before a bad command line was refused, so its notes came first
// and the refusal was hard to find. Every bad value has its line, and nothing else is printed.
TEST_F(CommandLineRun, RefusalLinesStandAloneBeforeTheConfigurationIsRead) {
  configureWithTypo();
  SeatrakRun run(install_, {"-#", "1", "-?", "0", "-i", "P-5M", "-t", "xyz", "-c"});
  EXPECT_EQ(kRunNotStarted, run.wait(30));
  EXPECT_EQ(
      "Invalid value 'P-5M' of option -i: not a span from 0 to 2147483647 seconds.\n"
      "Invalid value 'xyz' of option -t: not a time span such as P5M or a number of seconds.\n"
      "Option -c needs a value: a configuration file.\n\n",
      plain(run.err()));
  EXPECT_EQ("", toolRuns("rlm"));
  EXPECT_TRUE(install_.files("Data", "").empty());
}

// An entry of an unknown type name counted as one that -F selected: the run said only that
// no licence type was defined, not that -F chose none.
TEST_F(CommandLineRun, ForcedTypeThatSelectsNoEntryIsNamedBesideAnEntryOfUnknownType) {
  configureWithTypo();
  SeatrakRun run(install_, {"-#", "1", "-?", "0", "-F", "DSLS"});
  EXPECT_EQ(kRunNotStarted, run.wait(30));
  EXPECT_EQ(
      "Entry typo is skipped: unknown licence type \"Rlm\".\n"
      "No entry of the configuration is selected by -F DSLS: none is of type DSLS.\n"
      "No valid license types defined.\n\n",
      plain(run.err()));
  EXPECT_EQ("", toolRuns("rlm"));
}

TEST_F(CommandLineRun, HelpInEitherFormPrintsTheUsageTextAndRunsNothing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, {"--help"}, {"-#", "1", "-h"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    SeatrakRun run(install_, arguments);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(0, run.wait(30));
    EXPECT_EQ(Zorvat::Seatrak::getUsageText(), plain(run.out()));
    EXPECT_EQ("", run.err());
    EXPECT_EQ("", toolRuns("rlm"));
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
}

}  // namespace
