// What a run of the built seatrak program tells its administrator, who sees only its exit
// status, its standard error and its files. Each status tool prints the next report of a
// list (the fake tool report_sequence.sh).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/RunOutcome.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::count;
using SeatrakTest::kFlexDown;
using SeatrakTest::kFlexMachineDown;
using SeatrakTest::kRlmDown;
using SeatrakTest::kTextLineEnd;
using SeatrakTest::lines;
using SeatrakTest::pollBlockTexts;
using SeatrakTest::reportPath;
using SeatrakTest::RunOutcome;
using SeatrakTest::SeatrakRun;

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
  const std::string notPolled =
      "Entry site is not polled: the data structure of Flex could not be built (see the log).";
  EXPECT_EQ(notPolled + kTextLineEnd, run.err());

  const std::vector<std::string> blocks = pollBlockTexts(dataLogOf("RLM"));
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

  const std::vector<std::string> blocks = pollBlockTexts(dataLogOf("Flex"));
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

// Entries the run goes on without used to be named in the log only.
TEST_F(RunOutcome, EntriesSkippedAtStartUpAreNamedOnStandardError) {
  const std::string pools = reportPath("rlm", "pools.txt");
  configure(sequenceEntry("good", "RLM", {pools}) + sequenceEntry("typo", "RLMX", {pools}) +
            SeatrakTest::entry("notool", "RLM",
                               "      active (Bool) = \"true\" { }\n"
                               "      status-command (FileName) = \"@ROOT@bin/missing\" { }\n"));
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  EXPECT_EQ("Entry typo is skipped: unknown licence type \"RLMX\"." + kTextLineEnd +
                "Entry notool is skipped: its status command \"" + install_.path("bin/missing") +
                "\" does not exist." + kTextLineEnd,
            run.err());
  EXPECT_NE("", dataLogOf("RLM"));
}

// Two entries of one name used to poll the first one twice, two data logs with the same usage,
// and the second one never, without a word. The second is skipped and named.
TEST_F(RunOutcome, SecondEntryOfANameIsSkippedAndNamedNotPolledAsTheFirst) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}) +
            sequenceEntry("lic1", "LM-X", {reportPath("lmx", "servers.txt")}));
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  EXPECT_EQ("Entry lic1 is skipped: an earlier entry has the same name." + kTextLineEnd, run.err());
  ASSERT_EQ(1u, install_.files("Data", ".data").size());
  EXPECT_NE(std::string::npos, dataLogOf("RLM").find(":alice:"));
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("(10.12.54)")) << log;
  EXPECT_NE(std::string::npos, log.find("Entry seatrak.license-types.lic1 has the name of an "
                                        "earlier entry; it is skipped."))
      << log;
}

// A status-command without a folder ran the program of that name in the folder seatrak was
// started in, where anyone who may write there could plant one. Such a name stands for the
// program of that name along PATH: one found only in the working folder skips the entry and
// never runs; one on PATH is polled, and the data log's header names the file run.
TEST_F(RunOutcome, BareStatusCommandIsTakenFromPathNeverFromTheWorkingFolder) {
#ifdef _WIN32
  const std::string program = "lmstatus.exe";
  const std::string separator = ";";
  const std::string folderEnd = "\\";
#else
  const std::string program = "lmstatus";
  const std::string separator = ":";
  const std::string folderEnd = "/";
#endif
  // The fake tool, copied under the bare name (with the suffix that lets Windows find it in the
  // working folder too); on POSIX systems the script itself.
  const SeatrakTest::ToolRun tool = SeatrakTest::fakeToolRun(
      "report_sequence.sh", "@ROOT@counts/site " + reportPath("rlm", "pools.txt"));
  const auto place = [&](const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(tool.command, folder + "/" + program,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(folder + "/" + program, std::filesystem::perms::owner_all);
  };
  configure(SeatrakTest::entry("site", "RLM",
                               "      active (Bool) = \"true\" { }\n"
                               "      status-command (FileName) = \"" +
                                   program +
                                   "\" {\n"
                                   "        arguments (String) = \"" +
                                   tool.arguments + "\" { }\n      }\n"));
  const char* inherited = std::getenv("PATH");
  const std::string path = inherited != nullptr ? inherited : "";
  {
    SCOPED_TRACE("in the working folder only");
    place(install_.root());
    SeatrakRun run(install_, {"-#", "1", "-?", "0"}, {"PATH=" + path});
    ASSERT_EQ(SeatrakTest::kRunNotStarted, run.wait(120)) << run.err();
    EXPECT_TRUE(SeatrakTest::startsWith(run.err(), "Entry site is skipped: its status command \"" +
                                                       program + "\" is in no folder of PATH." +
                                                       kTextLineEnd))
        << run.err();
    EXPECT_FALSE(ZorvatTest::pathExists(install_.path("counts/site"))) << "the planted tool ran";
  }
  {
    SCOPED_TRACE("on PATH, and no program in the working folder");
    ASSERT_TRUE(ZorvatTest::writeFile(install_.path(program), "not a program\n"));
    place(install_.path("tools"));
    SeatrakRun run(install_, {"-#", "1", "-?", "0"},
                   {"PATH=" + install_.path("tools") + separator + path});
    ASSERT_EQ(0, run.wait(120)) << run.err() << install_.logText();
    EXPECT_EQ("", run.err());
    const std::string log = dataLogOf("RLM");
    EXPECT_NE(std::string::npos, log.find(":alice:")) << log;
    // The file run, named by its path.
    const std::size_t at = log.find("\n@poller.lmstat=");
    ASSERT_NE(std::string::npos, at) << log;
    const std::string header = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(SeatrakTest::endsWith(header, "/tools" + folderEnd + program)) << header;
  }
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

}  // namespace
