// Usage that a run of the built seatrak must neither lose nor misstate: each case runs the
// program against fake status tools with the reports that once made it do so, and reads the
// signed data log it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/FlexTestSupport.h"
#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::expectProduct;
using SeatrakTest::isCode;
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
using SeatrakTest::SeatrakRun;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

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
// of 2147483647 once added up to -2, then were held at 2147483647 and written as 2.14748e+09.
// Such a poll fails, as one with a count beyond the range does, and bob's one licence written
// before stands.
TEST_F(UsageEndToEnd, HugeCountsOfOneUserOnTwoLinesFailThePoll) {
  const std::string report =
      editedReport("rlm", "pools.txt", "bob@ws02 1/0 at 03/29 08:05  (v2.10) (handle: 42)",
                   "bob@ws02 2147483647/0 at 03/29 08:05\n"
                   "\teditor v2.0: bob@ws02 2147483647/0 at 03/29 08:05");
  const std::string good = reportPath("rlm", "pools.txt");
  configure(sequenceEntry("rlm", "RLM", {good, good, report, good}));
  ASSERT_TRUE(run(3));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(3u, blocks.size());
  const Block bob = withField(blocks[0], kUserField, "bob");
  ASSERT_EQ(1u, bob.size()) << joined(blocks[0]);
  EXPECT_EQ("1", bob[0][kLicensesField]);
  EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "9")) << joined(blocks[1]);
  EXPECT_EQ(joined(bob), joined(withField(blocks[2], kUserField, "bob")));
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

// A tool whose command line names the server prints "Using user specified server
// <port>@<host>" above its licence information and its usage report. The run logged warning
// 46 (the report has an unexpected form) for that line at every poll, though each was read.
TEST_F(UsageEndToEnd, ServerNamedAboveTheLsDynaReportsLogsNoUnexpectedForm) {
  configure(sequenceEntry("lsdyna", "LS-DYNA",
                          {reportPath("lsdyna", "server.txt"),
                           reportPath("lsdyna", "licenses-named-server.txt"),
                           reportPath("lsdyna", "usage-named-server.txt")},
                          "", {"server_arguments", "product_arguments"}),
            1);
  ASSERT_TRUE(run(2));
  const std::string log = install_.logText();
  ASSERT_NE(std::string::npos, log.find("debug-1 ")) << log;
  EXPECT_EQ(std::string::npos, log.find("(10.12.46)")) << log;
  const std::vector<Block> blocks = blocksOf("LS-DYNA");
  ASSERT_EQ(2u, blocks.size());
  // The checkout counts on its program and on the program's licence group.
  const Block user = withField(blocks[0], kUserField, "user1");
  ASSERT_EQ(2u, user.size()) << joined(blocks[0]);
  EXPECT_EQ(1u, withField(user, kFeatureField, "AB-CDEF_20").size()) << joined(user);
  EXPECT_EQ(1u, withField(user, kFeatureField, "CDEF_GROUP_1").size()) << joined(user);
  EXPECT_EQ(2u, withField(user, kLicensesField, "4").size()) << joined(user);
  EXPECT_TRUE(isCode(blocks[1], "0")) << joined(blocks[1]);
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

// A server that answered at the start of the run without a feature in its report (vendor
// or ISV daemons down or still starting, licences not yet loaded) cost the whole period: a
// SimpleFlex entry was dropped ("is not polled"), an RLM or LUM entry kept a structure without
// features and recorded nothing, though the server answered a minute later. Each is built
// again at every poll time: a poll time whose report still lists no feature is a failed poll,
// and the usage follows once the report holds it.
TEST_F(UsageEndToEnd, FirstReportsWithoutAFeatureAreFailedPollsAndTheUsageFollows) {
  struct Case {
    const char* type;
    // The builds of the start and of the first poll time read the first two reports; the
    // build of the second poll time and its poll read the others.
    std::vector<std::string> reports;
    std::string keys;
    std::vector<std::string> argumentKeys;
    // A user of the report that holds the usage.
    const char* user;
  };
  const std::string noFeature = reportPath("simpleflex", "daemons-down.txt");
  const std::string isvDown = reportPath("rlm", "isv-down.txt");
  const std::string noListing = reportPath("lum", "listing-empty.txt");
  const Case cases[] = {
      {"SimpleFlex",
       {noFeature, noFeature, reportPath("simpleflex", "two-vendors.txt")},
       "      license-server (String) = \"27000@lic2\" { }\n",
       {},
       "jdoe"},
      {"RLM", {isvDown, isvDown, reportPath("rlm", "pools.txt")}, "", {}, "alice"},
      // The build reads the licence listing, the poll the product status.
      {"LUM",
       {noListing, noListing, reportPath("lum", "listing.txt"), reportPath("lum", "status.txt")},
       "      license-server (String) = \"srv1\" { }\n",
       {"license_arguments"},
       "jdoe"},
  };
  std::string entries;
  for (const Case& c : cases) {
    entries +=
        sequenceEntry(std::string("late-") + c.type, c.type, c.reports, c.keys, c.argumentKeys);
  }
  configure(entries);
  SeatrakRun seatrak(install_, {"-#", "2", "-?", "0"});
  ASSERT_EQ(0, seatrak.wait(120)) << seatrak.err() << install_.logText();
  const std::string err = seatrak.err();
  EXPECT_EQ(std::string::npos, err.find("is not polled")) << err;
  EXPECT_EQ(std::string::npos, err.find("got no status report")) << err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<Block> blocks = blocksOf(c.type);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_TRUE(isCode(blocks[0], "9")) << joined(blocks[0]);
    const Block usage = withField(blocks[1], kUserField, c.user);
    ASSERT_FALSE(usage.empty()) << joined(blocks[1]);
    EXPECT_TRUE(isEntry(usage[0])) << joined(usage);
  }
}

// An entry whose server never lists a feature in the run is named at its end, with the
// reason, as an entry whose server could not be reached is; the run still ends with 0.
TEST_F(UsageEndToEnd, EntryWhoseReportsNeverListAFeatureIsNamedAtTheEnd) {
  configure(sequenceEntry("sf1", "SimpleFlex", {reportPath("simpleflex", "daemons-down.txt")},
                          "      license-server (String) = \"27000@lic2\" { }\n"));
  SeatrakRun seatrak(install_, {"-#", "2", "-?", "0"});
  ASSERT_EQ(0, seatrak.wait(120)) << seatrak.err() << install_.logText();
  const std::string err = seatrak.err();
  // The description names the licence file the report named.
  const std::size_t named = err.find("Entry sf1 (SimpleFlex");
  ASSERT_NE(std::string::npos, named) << err;
  const std::string line = err.substr(named, err.find('\n', named) - named);
  EXPECT_NE(std::string::npos,
            line.find(") got no status report in this run; its last poll failed: its report "
                      "lists no feature."))
      << err;
  EXPECT_EQ(std::string::npos, err.find("is not polled")) << err;
  const std::vector<Block> blocks = blocksOf("SimpleFlex");
  ASSERT_EQ(2u, blocks.size());
  for (const Block& block : blocks) EXPECT_TRUE(isCode(block, "9")) << joined(block);
}

// A status command whose path holds a blank was cut at the blank on POSIX systems: a file at
// the part before the blank ran in its place (and its report went into the data log), and
// without one the entry was dropped. The command is the one file the configuration names.
TEST_F(UsageEndToEnd, StatusCommandWhosePathHoldsABlankRunsAsThatOneFile) {
  const std::string folder = install_.path("Program Files/lm");
  std::filesystem::create_directories(folder);
  // The part of the path before the blank, a program that leaves its mark when it runs.
  const std::string decoy = install_.path("Program");
  const std::string mark = install_.path("counts/decoy");
#ifdef _WIN32
  const std::string command = folder + "/rlmstat.exe";
  std::filesystem::copy_file(ZORVAT_FAKE_TOOL, command);
  // The fake tool, run as the decoy, would take "Files/lm/rlmstat.exe" for its mode and fail.
  std::filesystem::copy_file(ZORVAT_FAKE_TOOL, decoy + ".exe");
#else
  const std::string command = folder + "/rlmstat";
  std::filesystem::copy_file(SeatrakTest::toolPath("report_sequence.sh"), command);
  ASSERT_TRUE(ZorvatTest::writeFile(decoy, "#!/bin/sh\necho ran >\"" + mark + "\"\n"));
  for (const std::string& program : {command, decoy}) {
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
#endif
  const std::string arguments = "@ROOT@counts/rlm " + reportPath("rlm", "pools.txt");
#ifdef _WIN32
  const std::string commandArguments = SeatrakTest::toolArguments("report_sequence.sh", arguments);
#else
  const std::string commandArguments = arguments;
#endif
  configure(SeatrakTest::entry("rlm", "RLM",
                               "      active (Bool) = \"true\" { }\n"
                               "      status-command (FileName) = \"" +
                                   command + "\" {\n        arguments (String) = \"" +
                                   commandArguments + "\" { }\n      }\n"));
  ASSERT_TRUE(run(2));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(2u, blocks.size());
  EXPECT_FALSE(withField(blocks[0], kUserField, "carol").empty()) << joined(blocks[0]);
  // The same report again: nothing changed, and the poll did not fail.
  EXPECT_TRUE(isCode(blocks[1], "0")) << joined(blocks[1]);
  EXPECT_FALSE(ZorvatTest::pathExists(mark));
}

// A report could forge whole lines of a status log with a user name that holds line feeds (a
// FEATURE block of its own, "name=fake", "used=999", from LM-X "&#10;"), put NUL and ESC bytes
// into the data log and the status log raw, and LM-X "&#0;" cut a name short. Every value now
// stays on its line and whole, each control byte and each backslash of it written "\xHH".
TEST_F(UsageEndToEnd, ControlBytesOfAReportReachNoLogRaw) {
  const std::string lmx = install_.path("lmx.xml");
  ASSERT_TRUE(ZorvatTest::writeFile(
      lmx,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<LM-X STAT_VERSION=\"2.2\" SERVER_VERSION=\"3.8\" VENDOR=\"acme\">\n"
      "  <FEATURE NAME=\"solver\" VERSION=\"2.0\" USED_LICENSES=\"2\" TOTAL_LICENSES=\"10\">\n"
      "    <USED>\n"
      "      <USER NAME=\"eve&#10;END_FEATURE&#10;&#10;FEATURE&#10;name=fake&#10;used=999\" "
      "HOST=\"pc1\" USED_LICENSES=\"1\" CHECKOUT_TIME=\"2015-06-30 14:05:59\"/>\n"
      "      <USER NAME=\"u&#27;[31m&#0;2\" HOST=\"pc&#13;2\" USED_LICENSES=\"1\" "
      "CHECKOUT_TIME=\"2015-06-30 14:05:59\"/>\n"
      "    </USED>\n"
      "  </FEATURE>\n"
      "</LM-X>\n"));
  // RLM reads the bytes as the tool prints them: ESC, NUL and a backslash in the user's name.
  const std::string rlm = editedReport("rlm", "pools.txt", "alice@ws01",
                                       std::string("u\x1B[31m\0"
                                                   "2\\x@ws01",
                                                   15));
  install_.writeConfiguration(SeatrakTest::configuration(
      sequenceEntry("lmx", "LM-X", {lmx}, "      license-server (String) = \"lic1\" { }\n") +
          sequenceEntry("rlm", "RLM", {rlm}),
      "  status-logging (Bool) = \"true\" { }\n"));
  ASSERT_TRUE(run(1));

  const std::string forged = "eve\\x0AEND_FEATURE\\x0A\\x0AFEATURE\\x0Aname=fake\\x0Aused=999";
  struct Case {
    const char* type;
    const char* entry;
    // The FEATURE blocks of its status log.
    std::size_t features;
    std::vector<std::string> users;
    // The start of the status log's line of each user, in the order of users.
    std::vector<std::string> entryLines;
  };
  const Case cases[] = {
      {"LM-X",
       "lmx",
       1,
       {forged, "u\\x1B[31m\\x002"},
       {"entry=" + forged + "::pc1:1:0:", "entry=u\\x1B[31m\\x002::pc\\x0D2:1:0:"}},
      {"RLM",
       "rlm",
       2,
       {"u\\x1B[31m\\x002\\x5Cx", "bob"},
       {"entry=u\\x1B[31m\\x002\\x5Cx::ws01:1:0:41:", "entry=bob::ws02:1:0:42:"}},
  };
  const auto rawControlByte = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != '\n') || byte == 0x7F;
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string log = install_.dataLogOf(c.type);
    EXPECT_FALSE(rawControlByte(log)) << log;
    const std::vector<Block> blocks = blocksOf(c.type);
    ASSERT_EQ(1u, blocks.size());
    for (const std::string& user : c.users) {
      const Block records = withField(blocks[0], kUserField, user);
      ASSERT_EQ(1u, records.size()) << user << "\n" << joined(blocks[0]);
      EXPECT_EQ(SeatrakTest::kEntryFields, records[0].size()) << joined(records);
    }

    const std::vector<std::string> statusLogs =
        install_.files("Data", std::string("-UnknownProduct.log"));
    std::string status;
    for (const std::string& path : statusLogs) {
      if (path.find("status-" + std::string(c.entry) + "-") != std::string::npos) {
        status = ZorvatTest::readFile(path);
      }
    }
    ASSERT_NE("", status);
    EXPECT_FALSE(rawControlByte(status)) << status;
    std::vector<std::string> lines;
    std::size_t features = 0;
    for (std::size_t start = 0; start < status.size();) {
      const std::size_t end = status.find('\n', start);
      lines.push_back(status.substr(start, end - start));
      features += lines.back() == "FEATURE" ? 1 : 0;
      EXPECT_NE("name=fake", lines.back());
      start = end == std::string::npos ? status.size() : end + 1;
    }
    EXPECT_EQ(c.features, features) << status;
    for (const std::string& line : c.entryLines) {
      EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(line, 0) == 0; }))
          << line << "\n"
          << status;
    }
  }
}

}  // namespace
