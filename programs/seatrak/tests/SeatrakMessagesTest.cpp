// What the built seatrak prints on standard error about a start that fails, a block of the
// configuration left open and entries it polled in vain: the reason that matters, named where
// the administrator can act on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "seatrak/tests/RunOutcome.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entry;
using SeatrakTest::kRlmDown;
using SeatrakTest::kRunNotStarted;
using SeatrakTest::lines;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::startsWith;

class SeatrakMessages : public SeatrakTest::RunOutcome {
 protected:
  // An active entry of RLM whose status command is command, run with arguments.
  static std::string toolEntry(const std::string& name, const std::string& command,
                               const std::string& arguments) {
    return entry(name, "RLM",
                 "      active (Bool) = \"true\" { }\n"
                 "      status-command (FileName) = \"" +
                     command + "\" {\n        arguments (String) = \"" + arguments +
                     "\" { }\n      }\n");
  }
  // A status tool that prints nothing and ends with exit status 3, every time.
  SeatrakTest::ToolRun exitsWithThree() {
#ifdef _WIN32
    return {SeatrakTest::toolCommand(), "exit_with 3"};
#else
    const std::string path = file("bin/exit3", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return {path, ""};
#endif
  }
  // The first line of the configuration file that holds text, looked for from the first line
  // that holds after on; counted from 1.
  int lineOf(const std::string& after, const std::string& text) {
    const std::vector<std::string> all =
        lines(ZorvatTest::readFile(install_.path("Configuration/seatrak.conf")));
    bool passed = false;
    for (std::size_t at = 0; at < all.size(); ++at) {
      passed = passed || all[at].find(after) != std::string::npos;
      if (passed && all[at].find(text) != std::string::npos) return static_cast<int>(at) + 1;
    }
    ADD_FAILURE() << "no line holds " << text << " after " << after;
    return 0;
  }
};

// When every entry was skipped, standard error used to say only that no licence type was
// left: why each entry went was in the log alone.
TEST_F(SeatrakMessages, EveryEntrySkippedIsNamedBeforeTheFailedStart) {
  configure(sequenceEntry("typo", "Rlm", {reportPath("rlm", "pools.txt")}) +
            entry("notool", "RLM",
                  "      active (Bool) = \"true\" { }\n"
                  "      status-command (FileName) = \"@ROOT@bin/missing\" { }\n"));
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(kRunNotStarted, run.wait(60));
  const std::vector<std::string> expected = {
      "Entry typo is skipped: unknown licence type \"Rlm\".",
      "Entry notool is skipped: its status command \"" + install_.path("bin/missing") +
          "\" does not exist.",
      "No valid license types defined.",
      "",
  };
  EXPECT_EQ(expected, lines(run.err()));
  EXPECT_TRUE(install_.files("Data", "").empty());
}

// "No valid license types defined." used to follow every failed start, as if the entries were
// to blame for a broken file or key. A start that fails before the entries are read names its
// own reason alone, on standard error and, with the catalogue's text, in the log.
TEST_F(SeatrakMessages, StartThatFailsBeforeTheEntriesNamesOnlyItsReason) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> arguments;
    // The start of the first line on standard error.
    std::string reason;
  };
  const std::string conf = install_.path("Configuration/seatrak.conf");
  const Case cases[] = {
      {"syntax error",
       [this] {
         configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}) +
                   "    broken (String) \"value\" { }\n");
       },
       {},
       conf + ":"},
      {"configuration file of the command line missing",
       [] {},
       {"-c", install_.path("missing.conf")},
       "Configuration file given at command line could not be found."},
      {"key file missing",
       [this] { install_.addSetting("SignatureKeyFile:string=" + install_.path("no.keys")); },
       {},
       "Signature key file \"" + install_.path("no.keys") + "\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
    c.make();
    std::filesystem::remove_all(install_.path("Log"));
    std::filesystem::create_directories(install_.path("Log"));
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-#", "1", "-?", "0"});
    SeatrakRun run(install_, arguments);
    EXPECT_EQ(kRunNotStarted, run.wait(60));
    const std::string err = run.err();
    EXPECT_TRUE(startsWith(err, c.reason)) << err;
    EXPECT_EQ(std::string::npos, err.find("No valid license types defined.")) << err;
    const std::string log = install_.logText();
    EXPECT_NE(std::string::npos, log.find("Seatrak could not start: " + c.reason)) << log;
    EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
  }
}

// An entry whose status could not be read was built again at every poll time; when that
// never worked, or every poll failed, the run ended with 0 and a data log of failed polls,
// and only the log said why. The run names each such entry at its end, with the reason of
// its last failure, and still ends with 0. An entry that got one report is not named.
TEST_F(SeatrakMessages, EntryThatGotNoReportInTheWholeRunIsNamedAtTheEnd) {
  const std::string down = file("rlm-down.txt", kRlmDown);
  const std::string pools = reportPath("rlm", "pools.txt");
  const SeatrakTest::ToolRun broken = exitsWithThree();
  configure(
      sequenceEntry("down", "RLM", {down}) + toolEntry("broken", broken.command, broken.arguments) +
      // Built from its first report, it never gets another.
      sequenceEntry("gone", "RLM", {pools, down}) +
      sequenceEntry("late", "RLM", {down, down, pools}) + sequenceEntry("good", "RLM", {pools}));
  SeatrakRun run(install_, {"-#", "2", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  const std::vector<std::string> err = lines(run.err());
  ASSERT_EQ(3u, err.size()) << run.err();
  const std::string unreachable =
      "its last poll failed: The licence server could not be reached: Error connecting to "
      "\"rlm\" server: Communications error with license server (-17).";
  EXPECT_EQ("Entry down (RLM) got no status report in this run; " + unreachable, err[0]);
  EXPECT_TRUE(startsWith(err[1],
                         "Entry broken (RLM) got no status report in this run; its last "
                         "poll failed: \""))
      << err[1];
  EXPECT_TRUE(SeatrakTest::endsWith(err[1], "\" ended with exit status 3.")) << err[1];
  EXPECT_EQ("Entry gone (RLM) got no status report in this run; " + unreachable, err[2]);
}

// A '{' never closed inside the second of three entries used to be reported at the line of
// the block around all entries: the braces after it close the blocks around it one by one.
// The line named is the one whose '{' lacks its '}', as docs/configuration.md shows.
TEST_F(SeatrakMessages, BlockLeftOpenInsideAnEntryIsReportedAtItsLine) {
  const std::string pools = reportPath("rlm", "pools.txt");
  std::string second = sequenceEntry("second", "RLM", {pools});
  const std::string closing = "      }\n";
  second.erase(second.find(closing), closing.size());
  configure(sequenceEntry("first", "RLM", {pools}) + second +
            sequenceEntry("third", "RLM", {pools}));
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(kRunNotStarted, run.wait(60));
  const int line = lineOf("second () = \"\" {", "status-command (FileName)");
  EXPECT_EQ(install_.path("Configuration/seatrak.conf") + ":" + std::to_string(line) +
                ": Missing '}': the '{' on this line is never closed.",
            lines(run.err()).at(0));
  EXPECT_TRUE(install_.files("Data", "").empty());
}

}  // namespace
