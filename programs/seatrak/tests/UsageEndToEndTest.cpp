// Usage that a run of the built seatrak must neither lose nor misstate: each case runs the
// program against fake status tools with the reports that once made it do so, and reads the
// signed data log it leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/FlexTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::isEnd;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureField;
using SeatrakTest::kFeatureLicensesField;
using SeatrakTest::kLicensesField;
using SeatrakTest::kUserField;
using SeatrakTest::kVersionField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::toolPath;

using Block = std::vector<Record>;

// The records of a block whose field holds value.
Block withField(const Block& block, std::size_t field, const std::string& value) {
  Block found;
  for (const Record& record : block) {
    if (record.size() > field && record[field] == value) found.push_back(record);
  }
  return found;
}

// Every record of the block is written under the product name.
void expectProduct(const Block& block, const std::string& product) {
  ASSERT_FALSE(block.empty());
  for (const Record& record : block) {
    ASSERT_LT(SeatrakTest::kProductField, record.size()) << joined(block);
    EXPECT_EQ(product, record[SeatrakTest::kProductField]) << joined(block);
  }
}

class UsageEndToEnd : public testing::Test {
 protected:
  UsageEndToEnd() { std::filesystem::create_directories(install_.path("counts")); }

  // An entry whose status command is the tool with the arguments; argumentKeys names further
  // argument keys of the command that get the same arguments.
  static std::string toolEntry(const std::string& name, const std::string& type,
                               const std::string& tool, const std::string& arguments,
                               const std::string& keys = "",
                               const std::vector<std::string>& argumentKeys = {}) {
    std::string commandKeys = "        arguments (String) = \"" + arguments + "\" { }\n";
    for (const std::string& key : argumentKeys) {
      commandKeys += "        " + key + " (String) = \"" + arguments + "\" { }\n";
    }
    return SeatrakTest::entry(name, type,
                              "      active (Bool) = \"true\" { }\n"
                              "      status-command (FileName) = \"" +
                                  toolPath(tool) + "\" {\n" + commandKeys + "      }\n" + keys);
  }
  // An entry whose tool prints the reports in turn, one a run, the last one again once the
  // list is used up; the build's runs come first.
  static std::string sequenceEntry(const std::string& name, const std::string& type,
                                   const std::vector<std::string>& reports,
                                   const std::string& keys = "",
                                   const std::vector<std::string>& argumentKeys = {}) {
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    return toolEntry(name, type, "report_sequence.sh", arguments, keys, argumentKeys);
  }

  void configure(const std::string& entries) {
    install_.writeConfiguration(
        SeatrakTest::configuration(entries, "  timeout (TimeSpan) = \"P30S\" { }\n"));
  }

  testing::AssertionResult run(int polls) { return SeatrakTest::runTestPolls(install_, polls); }

  // The poll blocks of the type's signed data log; none when it is missing or not signed.
  std::vector<Block> blocksOf(const std::string& type) {
    SeatrakTest::SignedLog log;
    if (!SeatrakTest::splitSignedLog(install_.dataLogOf(type), log)) {
      ADD_FAILURE() << "no data log of " << type << "\n" << install_.logText();
      return {};
    }
    EXPECT_EQ(log.checkLine, SeatrakTest::signatureLike(log.body, log.checkLine));
    return SeatrakTest::pollBlocks(log.body);
  }

  // A copy of a test report with one text replaced, in the installation.
  std::string editedReport(const std::string& folder, const std::string& name,
                           const std::string& from, const std::string& to) {
    std::string text = ZorvatTest::readFile(reportPath(folder, name));
    const std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    const std::string path = install_.path("edited-" + name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  }

  Installation install_;
};

// A feature that one report lacked came back in the next one, and every later poll still
// wrote it as missing (code 10) and none of its users.
TEST_F(UsageEndToEnd, FeatureBackAfterAReportWithoutItLogsItsUsersAgain) {
  const std::string busy = reportPath("rlm", "pools.txt");
  configure(sequenceEntry("rlm", "RLM",
                          {busy, busy, reportPath("rlm", "pools-without-render.txt"), busy}));
  ASSERT_TRUE(run(3));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(3u, blocks.size());
  const std::string feature = "render farm";

  const Block first = withField(blocks[0], kFeatureField, feature);
  ASSERT_EQ(1u, first.size()) << joined(blocks[0]);
  ASSERT_TRUE(isEntry(first[0])) << joined(first);
  EXPECT_EQ("carol", first[0][kUserField]);

  const Block missing = withField(blocks[1], kFeatureField, feature);
  ASSERT_EQ(1u, missing.size()) << joined(blocks[1]);
  EXPECT_EQ("10", missing[0][0]);

  EXPECT_TRUE(withField(blocks[2], 0, "10").empty()) << joined(blocks[2]);
  const Block back = withField(blocks[2], kFeatureField, feature);
  ASSERT_EQ(1u, back.size()) << joined(blocks[2]);
  ASSERT_TRUE(isEntry(back[0])) << joined(back);
  EXPECT_FALSE(isEnd(back[0])) << joined(back);
  EXPECT_EQ("carol", back[0][kUserField]);
  EXPECT_EQ("2", back[0][kLicensesField]);
}

// The tool's second poll (its third run, after the build's) prints the start of the report,
// up to the pools, and is then ended by a signal: its users must not be written as gone.
TEST_F(UsageEndToEnd, ToolEndedBySignalFailsThePollAndKeepsTheUsers) {
  configure(toolEntry("rlm", "RLM", "ends_badly.sh",
                      "@ROOT@counts/rlm 3 26 KILL " + reportPath("rlm", "pools.txt")));
  ASSERT_TRUE(run(3));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(3u, withField(blocks[0], 0, "1").size()) << joined(blocks[0]);
  EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "9")) << joined(blocks[1]);
  // After the failed poll every user is written again, and none as gone.
  EXPECT_EQ(3u, blocks[2].size()) << joined(blocks[2]);
  for (const Record& record : blocks[2]) EXPECT_FALSE(isEnd(record)) << joined(blocks[2]);
  EXPECT_NE(std::string::npos, install_.logText().find("ended by signal 9")) << install_.logText();
}

// Some tools exit non-zero after a whole report: the poll reads it, and the log says so.
TEST_F(UsageEndToEnd, NonZeroExitStatusIsLoggedAndTheReportIsRead) {
  configure(toolEntry("rlm", "RLM", "ends_badly.sh",
                      "@ROOT@counts/rlm 3 1000 3 " + reportPath("rlm", "pools.txt")));
  ASSERT_TRUE(run(2));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(2u, blocks.size());
  EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "0")) << joined(blocks[1]);
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("ended with exit status 3.")) << log;
}

// Two lines of one user, host and handle are one entry of both lines' licences; two counts
// of 2147483647 once added up to -2.
TEST_F(UsageEndToEnd, HugeCountsOfOneUserOnTwoLinesSaturate) {
  const std::string report =
      editedReport("rlm", "pools.txt", "bob@ws02 1/0 at 03/29 08:05  (v2.10) (handle: 42)",
                   "bob@ws02 2147483647/0 at 03/29 08:05\n"
                   "\teditor v2.0: bob@ws02 2147483647/0 at 03/29 08:05");
  configure(sequenceEntry("rlm", "RLM", {report}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(1u, blocks.size());
  const Block bob = withField(blocks[0], kUserField, "bob");
  ASSERT_EQ(1u, bob.size()) << joined(blocks[0]);
  EXPECT_EQ("2.14748e+09", bob[0][kLicensesField]);
}

// The server report's last line is its port: the status run trims the final line feed, and
// that line was taken as cut off, so the licences' server lost its port.
TEST_F(UsageEndToEnd, PortOnTheLastLineOfTheServerReportIsRead) {
  const std::string server = install_.path("server.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(
      server, "LSTC SERVER INFORMATION\n\n  HOSTNAME:   lic1.example.org\n  PORT: 31010\n"));
  configure(sequenceEntry(
      "lsdyna", "LS-DYNA",
      {server, reportPath("lsdyna", "licenses.txt"), reportPath("lsdyna", "usage.txt")},
      "      product-name (String) = \"%server%\" { }\n",
      {"server_arguments", "product_arguments"}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("LS-DYNA");
  ASSERT_EQ(1u, blocks.size());
  expectProduct(blocks[0], "31010@lic1.example.org");
}

// A version of two pools, one of them long expired, was written with the licences of both.
TEST_F(UsageEndToEnd, ExpiredPoolAddsNoLicencesToItsVersion) {
  const std::string capture =
      SeatrakTest::sharedCapture("rlm",
                                 "unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_"
                                 "foundry_pools.txt");
  if (capture.empty()) GTEST_SKIP() << "shared reports absent";
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("capture.txt"), capture));
  configure(sequenceEntry("rlm", "RLM", {install_.path("capture.txt")}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(1u, blocks.size());
  // Pool 10: 16 permanent licences; pool 12: 4 that expired on 1 April 2024.
  const Block version =
      withField(withField(blocks[0], kFeatureField, "nuke_r"), kVersionField, "2024.0701");
  ASSERT_FALSE(version.empty()) << joined(blocks[0]);
  for (const Record& record : version) {
    ASSERT_LT(kFeatureLicensesField, record.size()) << joined(version);
    EXPECT_EQ("16", record[kFeatureLicensesField]) << joined(version);
  }
}

// A licence-file server line with no host id gave the server port 0. The report names no
// server, so the server list of the licence file is the one written.
TEST_F(UsageEndToEnd, ServerLineWithoutHostIdKeepsItsTcpPort) {
  const std::string license =
      editedReport("flex", "site.lic", "SERVER lic2 0a1b2c3d4e5f 27000", "SERVER lic2 TCP:27000");
  const std::string report = editedReport(
      "flex", "busy.txt",
      "License server status: 27000@lic2\n    License file(s) on lic2: /opt/lic/site.lic:\n\n"
      "lic2: license server UP (MASTER) v11.16.2\n",
      "");
  configure(sequenceEntry("flex", "Flex", {report},
                          "      license-file (FileName) = \"" + license +
                              "\" { }\n"
                              "      product-name (String) = \"%cluster+%\" { }\n"));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("Flex");
  ASSERT_EQ(1u, blocks.size());
  expectProduct(blocks[0], "27000@lic2");
}

}  // namespace
