// Licence types whose build failed at the start of the run, because the status could not be
// read or the report listed no feature, are built again at their poll times. Each case runs the
// built seatrak twice against the same fake tools: once with a first report that is whole, and
// once with a failed try of the build twice before it (at the start and at the first poll
// time). Behind the failed poll the second run must write what the first one wrote, block for
// block: the blocks once repeated the idle features and the daemon states the failed try left.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "seatrak/tests/RunOutcome.h"
#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::Installation;
using SeatrakTest::isCode;
using SeatrakTest::isEntry;
using SeatrakTest::kStartField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::startsWith;
using SeatrakTest::UsageEndToEnd;

// One poll block of a data log: its records, and the server and daemon states its header
// gives, in order.
struct Poll {
  std::string records;
  std::vector<std::string> servers;
  std::vector<std::string> daemons;
};

// The records of a block, one a line, without the start times: a report that gives durations
// moves them with the time of the run.
std::string recordText(const Block& block) {
  std::string text;
  for (Record record : block) {
    if (isEntry(record)) record[kStartField].clear();
    for (std::size_t i = 0; i < record.size(); ++i) text += (i == 0 ? "" : ":") + record[i];
    text += "\n";
  }
  return text;
}

std::vector<Poll> pollsOf(const Installation& install, const std::string& type) {
  SeatrakTest::SignedLog log;
  if (!SeatrakTest::splitSignedLog(install.dataLogOf(type), log)) {
    ADD_FAILURE() << "no data log of " << type << "\n" << install.logText();
    return {};
  }
  std::vector<Poll> polls;
  std::istringstream in(log.body);
  for (std::string line; std::getline(in, line);) {
    if (startsWith(line, "@polling.start=")) {
      polls.emplace_back();
    } else if (polls.empty()) {
      continue;
    } else if (startsWith(line, "@poller.server=")) {
      polls.back().servers.push_back(line);
    } else if (startsWith(line, "@poller.daemon=")) {
      polls.back().daemons.push_back(line);
    }
  }
  const std::vector<Block> blocks = SeatrakTest::pollBlocks(log.body);
  for (std::size_t i = 0; i < polls.size() && i < blocks.size(); ++i) {
    polls[i].records = recordText(blocks[i]);
  }
  return polls;
}

std::string lines(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& line : texts) text += line + "\n";
  return text;
}

// One entry: what its tool prints for a failed try of the build, and for the build and
// polls of a run whose first report is whole.
struct RetryCase {
  const char* type;
  std::vector<std::string> failedTry;
  std::vector<std::string> whole;
  std::string keys;
  std::vector<std::string> argumentKeys;
  // A user of the whole report.
  const char* user;
  // The tool the reports are handed to ("" prints them).
  std::string tool;
};

class RetriedBuild : public UsageEndToEnd {
 protected:
  RetriedBuild() { std::filesystem::create_directories(whole_.path("counts")); }

  static std::string caseEntry(const RetryCase& c, const std::vector<std::string>& reports) {
    std::string name;
    for (const char ch : std::string(c.type)) {
      if (std::isalnum(static_cast<unsigned char>(ch)) != 0) name += ch;
    }
    if (c.tool.empty()) return sequenceEntry(name, c.type, reports, c.keys, c.argumentKeys);
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    arguments += " -- " + SeatrakTest::fakeToolLine(c.tool);
    return toolEntry(name, c.type, "report_sequence.sh", arguments, c.keys, c.argumentKeys);
  }

  // Runs both installations and compares every block behind the failed poll with the block
  // of the whole run at its place.
  void expectSameBlocksAfterTheFailedPoll(const std::vector<RetryCase>& cases) {
    std::string wholeEntries;
    std::string retriedEntries;
    for (const RetryCase& c : cases) {
      wholeEntries += caseEntry(c, c.whole);
      std::vector<std::string> retried = c.failedTry;
      retried.insert(retried.end(), c.failedTry.begin(), c.failedTry.end());
      retried.insert(retried.end(), c.whole.begin(), c.whole.end());
      retriedEntries += caseEntry(c, retried);
    }
    const std::string settings = "  timeout (TimeSpan) = \"P30S\" { }\n";
    whole_.writeConfiguration(SeatrakTest::configuration(wholeEntries, settings));
    install_.writeConfiguration(SeatrakTest::configuration(retriedEntries, settings));
    ASSERT_TRUE(SeatrakTest::runTestPolls(whole_, 2));
    SeatrakRun seatrak(install_, {"-#", "3", "-?", "0"});
    ASSERT_EQ(0, seatrak.wait(120)) << seatrak.err() << install_.logText();
    EXPECT_EQ(std::string::npos, seatrak.err().find("is not polled")) << seatrak.err();

    for (const RetryCase& c : cases) {
      SCOPED_TRACE(c.type);
      const std::vector<Poll> first = pollsOf(whole_, c.type);
      const std::vector<Poll> retried = pollsOf(install_, c.type);
      ASSERT_EQ(2u, first.size());
      ASSERT_EQ(3u, retried.size());
      EXPECT_EQ("9\n", retried[0].records);
      ASSERT_NE(std::string::npos, first[0].records.find(":" + std::string(c.user) + ":"))
          << first[0].records;
      for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i + 2));
        EXPECT_EQ(first[i].records, retried[i + 1].records);
        EXPECT_EQ(lines(first[i].daemons), lines(retried[i + 1].daemons));
        // The server states follow a change of the server list, which the failed try's
        // block may have given already; what is written is the whole run's.
        if (!retried[i + 1].servers.empty()) {
          EXPECT_EQ(lines(first[i].servers), lines(retried[i + 1].servers));
        }
      }
    }
  }

  // A copy of a test report with each text of edits replaced, in the installation.
  std::string refusedReport(const std::string& folder, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = ZorvatTest::readFile(reportPath(folder, name));
    for (const auto& [from, to] : edits) {
      const std::size_t at = text.find(from);
      EXPECT_NE(std::string::npos, at) << folder << "/" << name << ": " << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    const std::string path = install_.path("refused-" + folder + "-" + name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  }

  Installation whole_;
};

TEST_F(RetriedBuild, BlocksBehindAFailedBuildHoldTheRecordsAndStatesOfTheCurrentReportOnce) {
  const auto simple = [](const char* type, const char* folder, const char* featureless,
                         const char* busy, const char* user, std::string keys = "") {
    return RetryCase{type,
                     {reportPath(folder, featureless)},
                     {reportPath(folder, busy)},
                     std::move(keys),
                     {},
                     user,
                     ""};
  };
  const auto server = [](const char* name) {
    return "      license-server (String) = \"" + std::string(name) + "\" { }\n";
  };
  const std::string noPrograms = install_.path("no-programs.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(noPrograms, "\n                     No programs running\n"));
  const std::string lsdynaServer = reportPath("lsdyna", "server.txt");
  const std::vector<RetryCase> cases = {
      // The ISV server is down: the report ends after the server's block.
      simple("RLM", "rlm", "isv-down.txt", "pools.txt", "alice"),
      // The licence report says "No programs running" in place of its table.
      {"LS-DYNA",
       {lsdynaServer, noPrograms},
       {lsdynaServer, reportPath("lsdyna", "licenses.txt"), reportPath("lsdyna", "usage.txt")},
       "",
       {"server_arguments", "product_arguments"},
       "user1",
       ""},
      // The build reads the licence listing, the polls the product status.
      {"LUM",
       {reportPath("lum", "listing-empty.txt")},
       {reportPath("lum", "listing.txt"), reportPath("lum", "status.txt")},
       server("srv1"),
       {"license_arguments"},
       "jdoe",
       ""},
      // The build's session asks for the licence table, those of the polls for the usage.
      {"DSLS",
       {reportPath("dsls", "licenses-none.txt")},
       {reportPath("dsls", "licenses.txt"), reportPath("dsls", "usage.txt")},
       server("lic1 4085"),
       {},
       "jdoe",
       "dsls_tool.sh --gli=@ --glu=@"},
      simple("SimpleFlex", "simpleflex", "daemons-down.txt", "two-vendors.txt", "jdoe",
             server("27000@lic2")),
      simple("ClearCase", "clearcase", "no-licences.txt", "two-sections.txt", "jdoe"),
      simple("Abaqus", "abaqus", "no-licences.txt", "users-and-features.txt", "jdoe"),
      simple("Altair", "altair", "no-features.txt", "two-users.txt", "jdoe"),
      simple("Beta", "beta", "no-packages.txt", "users-and-packages.txt", "jdoe"),
      simple("GenericLicense", "genericlicense", "no-features.txt", "example.txt", "user1"),
      simple("GNS", "gns", "idle.txt", "two-users.txt", "user1", server("lic1")),
      simple("GreenHill", "greenhill", "no-products.txt", "features.txt", "joe"),
      simple("LM-X", "lmx", "no-features.txt", "servers.txt", "kim", server("lic1")),
      simple("MathLM", "mathlm", "no-licences.txt", "report.txt", "jdoe", server("mlm1")),
      simple("SPLM", "splm", "no-seats.txt", "seats.txt", "alice"),
      simple("STI", "sti", "no-features.txt", "status.txt", "alice"),
      simple("SlickEdit", "slickedit", "no-licences.txt", "status.txt", "alice",
             server("27100@slick01")),
  };
  expectSameBlocksAfterTheFailedPoll(cases);
}

// An element with more attributes than the XML reader is given.
std::string crowdedElement() {
  std::string element = "<EXTRA";
  for (int i = 0; i < 65; ++i) element += " a" + std::to_string(i) + "=\"1\"";
  return element + "/>\n";
}

// A start-up report that the parser refused (a count that does not fit or is negative, an
// element with more attributes than the reader takes) dropped the entry for the whole run,
// "Entry g1 is not polled: the data structure of GenericLicense could not be built", where the
// same report later in the run fails that one poll. It is now a failed poll, and the build is
// tried again at each poll time, whatever part of the build read the report: the frame's
// preliminary poll, one of its own runs (LUM's listing, DSLS's licence table, LS-DYNA's
// licence information read by the preliminary poll), SimpleFlex's, or a class of the report
// helpers.
TEST_F(RetriedBuild, ReportTheParserRefusesAtStartUpIsAFailedPollAndTheBuildIsTriedAgain) {
  const auto server = [](const char* name) {
    return "      license-server (String) = \"" + std::string(name) + "\" { }\n";
  };
  const std::string lsdynaServer = reportPath("lsdyna", "server.txt");
  const std::vector<RetryCase> cases = {
      {"GenericLicense",
       {refusedReport("genericlicense", "example.txt", {{"licenses=20", "licenses=99999999999"}})},
       {reportPath("genericlicense", "example.txt")},
       "",
       {},
       "user1",
       ""},
      {"RLM",
       {refusedReport("rlm", "pools.txt", {{"count: 10,", "count: 99999999999,"}})},
       {reportPath("rlm", "pools.txt")},
       "",
       {},
       "alice",
       ""},
      {"LM-X",
       {refusedReport("lmx", "servers.txt", {{"</LM-X>", crowdedElement() + "</LM-X>"}})},
       {reportPath("lmx", "servers.txt")},
       server("lic1"),
       {},
       "kim",
       ""},
      {"SimpleFlex",
       {refusedReport("simpleflex", "two-vendors.txt",
                      {{"8:05, 2 licenses", "8:05, -2 licenses"}})},
       {reportPath("simpleflex", "two-vendors.txt")},
       server("27000@lic2"),
       {},
       "jdoe",
       ""},
      {"SlickEdit",
       {refusedReport("slickedit", "status.txt", {{"Total Licenses=10", "Total Licenses=-10"}})},
       {reportPath("slickedit", "status.txt")},
       server("27100@slick01"),
       {},
       "alice",
       ""},
      {"Sentinel",
       {refusedReport("sentinel", "shared-tokens.txt",
                      {{"Number of tokens used        : 2", "Number of tokens used        : -2"}})},
       {reportPath("sentinel", "shared-tokens.txt")},
       "",
       {},
       "cid",
       ""},
      // The build reads the licence listing, the polls the product status.
      {"LUM",
       {refusedReport("lum", "listing.txt",
                      {{"10     Concurrent Access", "-10    Concurrent Access"}})},
       {reportPath("lum", "listing.txt"), reportPath("lum", "status.txt")},
       server("srv1"),
       {"license_arguments"},
       "jdoe",
       ""},
      // The build's session asks for the licence table, those of the polls for the usage.
      {"DSLS",
       {refusedReport("dsls", "licenses.txt", {{"SOLVER    10 ", "SOLVER    99999999999 "}})},
       {reportPath("dsls", "licenses.txt"), reportPath("dsls", "usage.txt")},
       server("lic1 4085"),
       {},
       "jdoe",
       "dsls_tool.sh --gli=@ --glu=@"},
      // The licence information's count is read by the build's preliminary poll.
      {"LS-DYNA",
       {lsdynaServer,
        refusedReport("lsdyna", "licenses.txt", {{"0     10     10 ", "0     10 99999999999 "}}),
        reportPath("lsdyna", "usage.txt")},
       {lsdynaServer, reportPath("lsdyna", "licenses.txt"), reportPath("lsdyna", "usage.txt")},
       "",
       {"server_arguments", "product_arguments"},
       "user1",
       ""},
  };
  expectSameBlocksAfterTheFailedPoll(cases);
}

// The entry of the report above, alone and refused at every poll, ended the run with 255 and
// "No valid license types defined.". The run polls it and ends with 0, and names the parser's
// reason in the log at each try and on standard error at the end, as for an entry whose status
// could never be read.
TEST_F(RetriedBuild, EntryWhoseEveryReportIsRefusedIsPolledAndNamedWithTheReason) {
  const std::string refused =
      refusedReport("genericlicense", "example.txt", {{"licenses=20", "licenses=99999999999"}});
  install_.writeConfiguration(SeatrakTest::configuration(
      sequenceEntry("g1", "GenericLicense", {refused}), "  timeout (TimeSpan) = \"P30S\" { }\n"));
  SeatrakRun seatrak(install_, {"-#", "2", "-?", "0"});
  ASSERT_EQ(0, seatrak.wait(120)) << seatrak.err() << install_.logText();
  const std::string reason =
      "its report could not be read (Licence count \"99999999999\" is beyond 2147483647)";
  EXPECT_EQ(std::vector<std::string>{"Entry g1 (GenericLicense) got no status report in this "
                                     "run; its last poll failed: " +
                                     reason + "."},
            SeatrakTest::lines(seatrak.err()));
  // At start-up and at each of the two test polls.
  const std::string log = install_.logText();
  const std::string warning =
      "GenericLicense (entry g1): the data structure could not be built because the status "
      "could not be read (" +
      reason + "); next attempt at ";
  std::size_t warnings = 0;
  for (std::size_t at = log.find(warning); at != std::string::npos;
       at = log.find(warning, at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(3u, warnings) << log;
  const std::vector<Poll> polls = pollsOf(install_, "GenericLicense");
  ASSERT_EQ(2u, polls.size());
  for (const Poll& poll : polls) EXPECT_EQ("9\n", poll.records);
}

// A licence table of its group row alone, with no licences, became a structure of one empty
// group: the programs of every later report were dropped for the whole run, without a failed
// poll. It lists no feature: the build is tried again, and the users follow once the table
// lists the programs.
TEST_F(RetriedBuild, LsDynaLicenceTableWithoutAProgramIsBuiltAgain) {
  const std::string server = reportPath("lsdyna", "server.txt");
  expectSameBlocksAfterTheFailedPoll(
      {{"LS-DYNA",
        {server, reportPath("lsdyna", "licenses-group-only.txt")},
        {server, reportPath("lsdyna", "licenses.txt"), reportPath("lsdyna", "usage.txt")},
        "",
        {"server_arguments", "product_arguments"},
        "user2",
        ""}});
}

}  // namespace
