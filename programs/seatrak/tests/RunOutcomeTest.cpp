// What a run of the built seatrak program tells its administrator, who sees only its exit
// status, its standard error and its files. Each status tool prints the next report of a
// list (tests/tools/report_sequence.sh).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "seatrak/Seatrak.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::testsDir;

// What the status tools print when they cannot reach their server, after their own lines.
const char kFlexDown[] =
    "lmutil - Copyright (c) 1989-2019 Example Software. All Rights Reserved.\n"
    "Flexible License Manager status on Tue 3/4/2025 9:30\n\n"
    "Error getting status: Cannot connect to license server system. (-15,10:111 \"Connection "
    "refused\")\n";
const char kFlexMachineDown[] =
    "lmutil - Copyright (c) 1989-2019 Example Software. All Rights Reserved.\n"
    "Flexible License Manager status on Tue 3/4/2025 9:30\n\n"
    "License server status: 27000@lic2\n"
    "    License file(s) on lic2: /opt/lic/site.lic:\n\n"
    "lmgrd is not running: License server machine is down or not responding. (-96,7:111 "
    "\"Connection refused\")\n";
const char kRlmDown[] =
    "rlmutil v15.2\nCopyright (C) 2006-2023, Example. All rights reserved.\n\n"
    "\tError connecting to \"rlm\" server: Communications error with license server (-17)\n"
    "\tConnection refused at server (-111)\n";

// The lines of a text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// The records of each poll block of a signed data log, each block's lines joined.
std::vector<std::string> pollBlocks(const std::string& log) {
  SeatrakTest::SignedLog signedLog;
  EXPECT_TRUE(SeatrakTest::splitSignedLog(log, signedLog)) << log;
  EXPECT_EQ(signedLog.checkLine, SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine));
  std::vector<std::string> blocks;
  for (const std::string& line : lines(signedLog.body)) {
    if (SeatrakTest::startsWith(line, "@polling.start=")) {
      blocks.emplace_back();
    } else if (!blocks.empty() && !line.empty() && line[0] != '@') {
      blocks.back() += line + "\n";
    }
  }
  return blocks;
}

class RunOutcome : public testing::Test {
 protected:
  RunOutcome() { std::filesystem::create_directories(install_.path("counts")); }

  // An entry whose tool prints the files in turn (the last one again once they are used up);
  // body holds its further keys.
  std::string sequenceEntry(const std::string& name, const std::string& type,
                            const std::vector<std::string>& reports, const std::string& body = "",
                            const char* active = "true") {
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    return SeatrakTest::entry(name, type,
                              std::string("      active (Bool) = \"") + active +
                                  "\" { }\n"
                                  "      status-command (FileName) = \"" +
                                  testsDir() + "/tools/report_sequence.sh\" {\n" +
                                  "        arguments (String) = \"" + arguments +
                                  "\" { }\n      }\n" + body);
  }
  std::string licenseFileKey(const std::string& path) {
    return "      license-file (FileName) = \"" + path + "\" { }\n";
  }
  // A file of the installation with the text; its path.
  std::string file(const std::string& name, const std::string& text) {
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path(name), text));
    return install_.path(name);
  }
  void configure(const std::string& entries, const std::string& keys = "") {
    install_.writeConfiguration(SeatrakTest::configuration(entries, keys));
  }
  std::string dataLogOf(const std::string& type) { return install_.dataLogOf(type); }

  Installation install_;
};

// A licence server down at start-up used to cost the whole period: the type was dropped
// after its one failed build. Now each poll time tries the build again, with a warning and a
// failed poll in the data log, until the server answers. A build that fails for a reason in
// the configuration (here an empty licence file) is still rejected at once.
TEST_F(RunOutcome, LicenseServerDownAtStartIsPolledOnceItAnswers) {
  const std::string down = file("rlm-down.txt", kRlmDown);
  configure(sequenceEntry("lic1", "RLM", {down, down, reportPath("rlm", "pools.txt")}) +
            sequenceEntry("site", "Flex", {reportPath("flex", "busy.txt")},
                          licenseFileKey(file("empty.lic", ""))));
  SeatrakRun run(install_, {"-#", "3", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  EXPECT_EQ(
      "Entry site is not polled: the data structure of Flex could not be built (see the "
      "log).\n",
      run.err());

  const std::vector<std::string> blocks = pollBlocks(dataLogOf("RLM"));
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ("9\n", blocks[0]);
  EXPECT_NE(std::string::npos, blocks[1].find(":alice:")) << blocks[1];
  EXPECT_EQ("0\n", blocks[2]);
  EXPECT_EQ("", dataLogOf("Flex"));

  const std::string log = install_.logText();
  // At start-up and at the first test poll.
  EXPECT_EQ(2u, count(log,
                      "RLM (entry lic1): the data structure could not be built because "
                      "the status could not be read"))
      << log;
  EXPECT_EQ(0u, count(log, "(entry site): the data structure could not be built because")) << log;
}

// An lmstat report that says the server cannot be reached used to be read as a server
// without users: every feature written as missing. It fails the poll, with a warning, and
// the data log keeps the usage it had.
TEST_F(RunOutcome, ReportOfAnUnreachableServerFailsThePoll) {
  const std::string busy = reportPath("flex", "busy.txt");
  configure(
      sequenceEntry("site", "Flex",
                    {busy, file("down1.txt", kFlexDown), file("down2.txt", kFlexMachineDown), busy},
                    licenseFileKey(reportPath("flex", "site.lic"))));
  SeatrakRun run(install_, {"-#", "4", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  EXPECT_EQ("", run.err());

  const std::vector<std::string> blocks = pollBlocks(dataLogOf("Flex"));
  ASSERT_EQ(4u, blocks.size());
  EXPECT_NE(std::string::npos, blocks[0].find(":jdoe:")) << blocks[0];
  EXPECT_EQ("9\n", blocks[1]);
  EXPECT_EQ("9\n", blocks[2]);
  // After the failed polls the usage is written again as it was: nobody left, nobody is
  // missing.
  EXPECT_NE(std::string::npos, blocks[3].find(":jdoe:")) << blocks[3];
  for (const std::string& record : lines(blocks[3])) {
    EXPECT_FALSE(SeatrakTest::startsWith(record, "10:")) << record;
  }

  const std::string log = install_.logText();
  std::size_t warnings = 0;
  for (const std::string& line : lines(log)) {
    if (SeatrakTest::startsWith(line, "WARNING") &&
        line.find("Flex licensefile=") != std::string::npos &&
        line.find("could not reach the licence server") != std::string::npos) {
      ++warnings;
    }
  }
  EXPECT_EQ(2u, warnings) << log;
}

// Two entries of one product used to write one status log, the last one winning.
TEST_F(RunOutcome, EachEntryWritesStatusLogsOfItsOwn) {
  std::filesystem::create_directories(install_.path("a"));
  std::filesystem::create_directories(install_.path("b"));
  const std::string first = install_.path("a/site.lic");
  const std::string second = install_.path("b/site.lic");
  std::filesystem::copy_file(reportPath("flex", "site.lic"), first);
  std::filesystem::copy_file(reportPath("flex", "site.lic"), second);
  // The second server's report lacks the user asmith.
  configure(
      sequenceEntry("alpha", "Flex", {reportPath("flex", "busy.txt")}, licenseFileKey(first)) +
          sequenceEntry("beta", "Flex", {reportPath("flex", "busy-later.txt")},
                        licenseFileKey(second)),
      "  status-logging (Bool) = \"true\" { }\n");
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();

  std::vector<std::string> alpha;
  std::vector<std::string> beta;
  for (const std::string& path : install_.files("Data", ".log")) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (SeatrakTest::startsWith(name, "status-alpha-")) alpha.push_back(path);
    if (SeatrakTest::startsWith(name, "status-beta-")) beta.push_back(path);
  }
  ASSERT_EQ(1u, alpha.size());
  ASSERT_EQ(1u, beta.size());
  EXPECT_EQ(std::filesystem::path(alpha[0]).filename().string().substr(13),
            std::filesystem::path(beta[0]).filename().string().substr(12));
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(alpha[0]).find("\nentry=asmith:"));
  EXPECT_EQ(std::string::npos, ZorvatTest::readFile(beta[0]).find("\nentry=asmith:"));
}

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
  const std::string end = ".make of RLM (entry lic1) was not written: File too large\n";
  EXPECT_TRUE(SeatrakTest::startsWith(err, start)) << err;
  EXPECT_TRUE(SeatrakTest::endsWith(err, end)) << err;
  EXPECT_EQ(1u, lines(err).size()) << err;
}

// Entries the run goes on without used to be named in the log only.
TEST_F(RunOutcome, EntriesSkippedAtStartUpAreNamedOnStandardError) {
  const std::string pools = reportPath("rlm", "pools.txt");
  configure(sequenceEntry("good", "RLM", {pools}) + sequenceEntry("typo", "RLMX", {pools}) +
            SeatrakTest::entry("notool", "RLM",
                               "      active (Bool) = \"true\" { }\n"
                               "      status-command (FileName) = \"@ROOT@bin/missing\" { }\n"));
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  EXPECT_EQ(
      "Entry typo is skipped: unknown licence type \"RLMX\".\n"
      "Entry notool is skipped: its status command \"" +
          install_.path("bin/missing") + "\" does not exist.\n",
      run.err());
  EXPECT_NE("", dataLogOf("RLM"));
}

// "yes" for a Bool used to switch the entry off in silence, "1 hour" for a time span to be
// the default: each is reported, on standard error and in the log, with what is used.
TEST_F(RunOutcome, ValuesOfTheWrongFormAreReported) {
  const std::string pools = reportPath("rlm", "pools.txt");
  configure(
      sequenceEntry("good", "RLM", {pools}) + sequenceEntry("maybe", "RLM", {pools}, "", "yes"),
      "  period (TimeSpan) = \"1 hour\" { }\n");
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  const std::vector<std::string> expected = {
      "Configuration key \"seatrak.period\" has the value \"1 hour\", which is not a time span "
      "such as \"P5M\" (5 minutes) or \"P1H30M\"; P1H is used instead.",
      "Configuration key \"seatrak.license-types.maybe.active\" has the value \"yes\", which is "
      "not \"true\" or \"false\"; false is used instead.",
  };
  EXPECT_EQ(expected, lines(run.err()));
  const std::string log = install_.logText();
  for (const std::string& line : expected) {
    SCOPED_TRACE(line);
    bool logged = false;
    for (const std::string& logLine : lines(log)) {
      logged = logged || (SeatrakTest::startsWith(logLine, "WARNING") &&
                          SeatrakTest::endsWith(logLine, line));
    }
    EXPECT_TRUE(logged) << log;
  }
  // The entry whose active value is no Bool is not polled.
  EXPECT_EQ(1u, install_.files("Data", ".data").size());
}

// A status tool that cannot be started used to say only that the data structure could not
// be built: now the reason is given, on standard error and in the log.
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
  ASSERT_EQ(0, run.wait(120)) << run.err();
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
