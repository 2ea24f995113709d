/*
 * Checks how a Flex licence type reads lmstat status reports, through a FlexProbe that opens its
 * parsed state to the test. Each test builds report text from lmstatHeader and its own lines and
 * feeds it through parse. parse calls readReport and turns a rejected report into the ST_WRONG_LM
 * code. The tests then compare probe fields, attributes, status features or logged messages with
 * values worked out from that text. A test that needs licence lines calls readLicenseText before
 * parsing, so the report can map its features onto those lines. Tests that parse more than one
 * report into flex_ rely on what each parse keeps or resets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exception.h"
#include "seatrak/tests/FlexTestSupport.h"
#include "seatrak/tests/LmstatLayouts.h"

namespace {

using SeatrakTest::FlexProbe;
using SeatrakTest::kLmstatLayouts;
using SeatrakTest::lmstatHeader;
using SeatrakTest::LmstatLayout;
using Zorvat::Flex;

// A server block of three servers, the second the master, and one vendor daemon.
const char* const kServerBlock =
    "License server status: 27000@h1,27000@h2,27000@h3\n"
    "    License file(s) on h1: /opt/flex/license.dat:\n"
    "\n"
    "h1: license server UP v11.10\n"
    "h2: license server UP (MASTER) v11.10\n"
    "h3: license server not running\n"
    "\n"
    "Vendor daemon status (on h2):\n"
    "\n"
    "  vendor1: UP v11.10\n"
    "  h9: license server UP (MASTER) v1.0\n"
    "\n"
    "Feature usage info:\n"
    "\n";

// The fixture's base supplies loggedAnywhere and messages, which the tests read after parsing.
// Those logs collect across every parse in one test, so a test counts messages before and after a
// parse rather than assuming an empty log.
class FlexLmstatTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Parses report; the ST_WRONG_LM code when it is rejected, else 0.
  int parse(FlexProbe& flex, const std::string& report) {
    // Only SeatrakException is caught here. Any other exception leaves parse and fails the test
    // outright instead of turning into a code.
    try {
      flex.readReport(report);
    } catch (Zorvat::SeatrakException& caught) {
      // Any code the exception carries is returned, not only ST_WRONG_LM. A test that expects 0 or
      // ST_WRONG_LM therefore also fails on a rejection with some other code.
      return caught.getCode();
    }
    // 0 stands for a report that readReport parsed to its end without throwing.
    return 0;
  }

  // One probe shared by every parse in a test, so a later report meets the state the earlier ones
  // left. Loop tests build a fresh FlexProbe for each case instead.
  FlexProbe flex_;
};

// name feeds SCOPED_TRACE; accepted picks the expected result, 0 or ST_WRONG_LM.
struct MarkerCase {
  const char* name;
  std::string report;
  bool accepted;
};

// The table pins where the status line may stand. It is accepted as the first line, after one
// banner line, or after leading blank lines. It is rejected when a banner is followed by an empty
// line and only then the status line, and rejected when it is absent.
TEST_F(FlexLmstatTest, AcceptsOnlyTextWithTheLmstatMarker) {
  const MarkerCase cases[] = {
      {"lmstat report", lmstatHeader() + kServerBlock, true},
      {"any first line", "banner\nFlexible License Manager status on Thu\n", true},
      // A wrapper's output or a capture without the tool's banner line: once rejected.
      {"status line first", "Flexible License Manager status on Thu\nUsers of f: x\n", true},
      {"status line after empty lines", "\n \n  Flexible License Manager status on Thu\n", true},
      {"empty second line", "lmutil - Copyright\n\nFlexible License Manager status\n", false},
      {"empty output", "", false},
      {"tool error only", "lmutil - Copyright\nlmstat: Cannot connect to license server\n", false},
      {"other manager", "rlmutil v15.1\n\n\trlm status on host (port 5053), up since 1/1\n", false},
      {"license file listing",
       "NOTE: lmstat -i does not give information from the server,\n"
       "      but only reads the license file.\n",
       false},
  };
  // A new probe per case keeps one case's accepted state from affecting the next.
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlexProbe flex;
    EXPECT_EQ(c.accepted ? 0 : Zorvat::ST_WRONG_LM, parse(flex, c.report));
  }
  // Only checks that at least one parse in the loop logged the output it got; the test does not
  // pin which case logged it.
  EXPECT_TRUE(loggedAnywhere("Flex: Got output \""));
}

// Rejection must not reset what the last accepted report set up.
TEST_F(FlexLmstatTest, RejectedReportLeavesTheServerStateOfTheLastReport) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + kServerBlock));
  // Copies taken before the rejected parse, since comparing references to flex_ afterwards would
  // prove nothing.
  const std::vector<std::string> statuses = flex_.serverStatus_;
  const std::vector<std::string> daemons = flex_.daemons_;
  const std::string servers = flex_.serverListText_;
  // A banner followed by an error line, with no status line, so it takes the rejecting path.
  EXPECT_EQ(Zorvat::ST_WRONG_LM, parse(flex_, "lmutil - Copyright\nError: no server\n"));
  EXPECT_EQ(statuses, flex_.serverStatus_);
  EXPECT_EQ(daemons, flex_.daemons_);
  EXPECT_EQ(servers, flex_.serverListText_);
}

TEST_F(FlexLmstatTest, ReadsTheServerBlock) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + kServerBlock));
  EXPECT_EQ("27000@h1,27000@h2,27000@h3", flex_.serverListText_);
  // Each entry is host;state;version, plus ;MASTER for the master. "not running" becomes DOWN with
  // an empty version, and v11.10 is stored as 11.1.
  EXPECT_EQ((std::vector<std::string>{"h1;UP;11.1", "h2;UP;11.1;MASTER", "h3;DOWN;"}),
            flex_.serverStatus_);
  // The vendor section reads vendor lines only, even one that looks like a server line.
  ASSERT_EQ(2u, flex_.daemons_.size());
  // The h9 line is the second entry. Being read as a daemon line, it adds neither a server nor a
  // master.
  EXPECT_EQ("vendor1: UP v11.1", flex_.daemons_[0]);
  // server names the master, h2, not the first host listed.
  EXPECT_EQ("h2", flex_.attribute("server"));
  EXPECT_EQ("11.1", flex_.attribute("server-version"));
  // server+ and server-port come from the master's entry in the status line, here 27000@h2.
  EXPECT_EQ("27000@h2", flex_.attribute("server+"));
  EXPECT_EQ("27000", flex_.attribute("server-port"));
  // cluster and cluster+ hold every host of the status line joined with ';', in status-line order.
  EXPECT_EQ("h1;h2;h3", flex_.attribute("cluster"));
  EXPECT_EQ("27000@h1;27000@h2;27000@h3", flex_.attribute("cluster+"));
  // Taken from the "License file(s) on h1:" line without its trailing colon. licenseFileText_
  // keeps the "h1: " prefix.
  EXPECT_EQ("/opt/flex/license.dat", flex_.attribute("license-file"));
  EXPECT_EQ("h1: /opt/flex/license.dat", flex_.licenseFileText_);
  // Set because the report has a master that is UP and no line stopping the licence manager.
  EXPECT_TRUE(flex_.serverRunning_);
}

// The master h2 is not in the status line "27000@h1", so no port is known for it.
TEST_F(FlexLmstatTest, MasterMissingFromTheStatusLineGetsNoPortAttributes) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + "License server status: 27000@h1\n"
                                             "h2: license server UP (MASTER) v11.10\n"
                                             "Feature usage info:\n"));
  EXPECT_EQ("h2", flex_.attribute("server"));
  EXPECT_EQ("", flex_.attribute("server-port"));
  // The unknown master is appended to the server list text with "?" in place of its port.
  EXPECT_EQ("27000@h1,?@h2", flex_.serverListText_);
}

TEST_F(FlexLmstatTest, SecondServerStatusLineReplacesTheFirst) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + "License server status: 1@a,2@b\n"
                                             "server status: 3@c\n"
                                             "Feature usage info:\n"));
  // The later line ends in "server status:" without the "License" word and still replaces 1@a,2@b.
  EXPECT_EQ("3@c", flex_.serverListText_);
}

// Server states are rebuilt for each report rather than merged with the previous one.
TEST_F(FlexLmstatTest, EveryReportListsOnlyItsOwnServerStates) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + "License server status: 1@a,1@b\n"
                                             "a: license server not running\n"
                                             "b: license server UP v11.2\n"
                                             "Feature usage info:\n"));
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + "License server status: 1@a\n"
                                             "a: license server UP (MASTER) v11.2\n"
                                             "Feature usage info:\n"));
  // The a and b entries of the first report are gone; only the second report's single master line
  // is left.
  EXPECT_EQ(std::vector<std::string>{"a;UP;11.2;MASTER"}, flex_.serverStatus_);
}

TEST_F(FlexLmstatTest, ReadsVendorDaemonStates) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + "License server status: 1@a\n"
                                             "Vendor daemon status (on a):\n"
                                             "  v1: UP v11.10\n"
                                             "  v2: The daemon is down\n"
                                             "  v3: UP\n"
                                             "Feature usage info:\n"));
  // "The daemon is down" is stored as "not running". A bare "UP" with no version is kept as
  // written, and v11.10 is shortened as on server lines.
  EXPECT_EQ((std::vector<std::string>{"v1: UP v11.1", "v2: not running", "v3: UP"}),
            flex_.daemons_);
  // lastDaemon_ holds the name of the last daemon line read, here v3.
  EXPECT_EQ("v3", flex_.lastDaemon_);
}

// Unlike the "license manager down" case further on, a server here is UP, so the report is
// accepted.
TEST_F(FlexLmstatTest, StoppedLicenceManagerBesideAServerThatIsUpClearsTheRunningFlag) {
  ASSERT_EQ(0, parse(flex_, lmstatHeader() +
                                "License server status: 27000@a,27000@b\n"
                                "b: license server UP (MASTER) v11.10\n"
                                "lmgrd is not running: License server machine is down (-96,7)\n"));
  // The lmgrd line alone clears serverRunning_, even though b was reported UP and MASTER before
  // it.
  EXPECT_FALSE(flex_.serverRunning_);
}

// Reports in which lmstat says it could not reach the server used to be read as a server
// without users (every feature missing), or failed the poll without a warning. Each fails
// the poll with warning 49, which names the line; the server state of the last report stays.
TEST_F(FlexLmstatTest, ReportOfAServerThatCannotBeReachedFailsWithAWarning) {
  // line is the exact text expected as params[1] of warning 49, without its newline.
  const struct {
    const char* name;
    std::string report;
    const char* line;
  } kCases[] = {
      {"error getting status",
       "Error getting status: Cannot connect to license server (-15)\n"
       "Users of f:  (Total of 5 licenses issued;  Total of 0 in use)\n",
       "Error getting status: Cannot connect to license server (-15)"},
      {"license manager down",
       "License server status: 27000@a\n"
       "lmgrd is not running: License server machine is down or not responding. (-96,7)\n",
       "lmgrd is not running: License server machine is down or not responding. (-96,7)"},
      {"no server up",
       "License server status: 27000@a\n"
       "    License file(s) on a: /opt/flex/license.dat:\n\n"
       "a: Cannot connect to license server system. (-15,570:115 \"Operation now in progress\")\n"
       "Feature usage info:\n",
       "a: Cannot connect to license server system. (-15,570:115 \"Operation now in progress\")"},
  };
  // A good report first, so the test can show that each failing report leaves its server list in
  // place.
  ASSERT_EQ(0, parse(flex_, lmstatHeader() + kServerBlock));
  const std::string servers = flex_.serverListText_;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Warnings collect across cases, so each case counts only the one it adds.
    const std::size_t before = messages(49).size();
    EXPECT_EQ(Zorvat::ST_WRONG_LM, parse(flex_, lmstatHeader() + c.report));
    ASSERT_EQ(before + 1, messages(49).size());
    // params[1] carries the offending line. The first case shows that a reachable-looking "Users
    // of" line after the error does not turn the report into a success.
    EXPECT_EQ(c.line, messages(49).back().params[1]);
    EXPECT_EQ(servers, flex_.serverListText_);
  }
}

// issued is the licence count expected for feature f after parsing header.
struct IssuedCase {
  const char* header;
  int issued;
};

// The rows cover the plural and singular forms, an uncounted node-locked feature counted as 1, and
// an error text counted as 0.
const IssuedCase kIssued[] = {
    {"Users of f:  (Total of 5 licenses issued;  Total of 0 licenses in use)", 5},
    {"Users of f:  (Total of 1 license issued;  Total of 0 licenses in use)", 1},
    {"Users of f:  (Uncounted, node-locked)", 1},
    {"Users of f:  (Error: 1 licenses, unsupported by licensed server)", 0},
};

TEST_F(FlexLmstatTest, UsersOfLineGivesTheIssuedCount) {
  for (const IssuedCase& c : kIssued) {
    SCOPED_TRACE(c.header);
    FlexProbe flex;
    // The "Users of g" block after f ends f's block, and checks that a following feature is still
    // read after each form of f's header.
    ASSERT_EQ(
        0,
        parse(
            flex,
            lmstatHeader() + c.header +
                "\n\nUsers of g:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n\n"));
    const Flex::FeatureRef f = flex.statusFeature("f");
    EXPECT_EQ(c.issued, f->getLicenses());
    // With no description line under f, its version stays "-1".
    EXPECT_EQ("-1", f->getVersion());
    EXPECT_EQ(2, flex.statusFeature("g")->getLicenses());
  }
}

// An unreadable feature logs message 36 once and gets no status feature, while g after it is still
// read.
TEST_F(FlexLmstatTest, FeatureThatCannotBeReadIsLeftOut) {
  ASSERT_EQ(
      0,
      parse(flex_, lmstatHeader() +
                       "Users of f:  Cannot get users of f: No such feature exists. (-5,222)\n"
                       "Users of g:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n"));
  EXPECT_EQ(1u, messages(36).size());
  EXPECT_EQ(1u, flex_.status().size());
}

// The licence text is read before the report, so the report's f can be split by its licence lines,
// identified by asset_info.
TEST_F(FlexLmstatTest, UnusedIdRecordsStandForTheirLicenceLines) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 2 K1 asset_info=A1\n"
      "FEATURE f v 1.0 permanent 3 K2 asset_info=B2\n");
  ASSERT_EQ(
      0, parse(flex_,
               lmstatHeader() +
                   "Users of f:  (Total of 5 licenses issued;  Total of 0 licenses in use)\n\n"));
  // The 5 issued licences of f are split by the licence lines, 2 for A1 and 3 for B2, each under
  // "f (ID=...)".
  EXPECT_EQ(2, flex_.statusFeature("f (ID=A1)")->getLicenses());
  EXPECT_EQ(3, flex_.statusFeature("f (ID=B2)")->getLicenses());
  // Exactly the two ID features, with no plain f beside them.
  EXPECT_EQ(2u, flex_.status().size());
}

// The two identical descriptions map to one feature, so both users land in its entries.
TEST_F(FlexLmstatTest, EqualDescriptionsShareOneFeature) {
  ASSERT_EQ(
      0,
      parse(flex_, lmstatHeader() +
                       "Users of f:  (Total of 5 licenses issued;  Total of 2 licenses in use)\n\n"
                       "  \"f\" v1.0, vendor: v, expiry: permanent\n"
                       "  floating license\n\n"
                       "    u1 h1 d1 (v1.0) (s/27000 101), start Mon 3/4 9:15\n\n"
                       "  \"f\" v1.0, vendor: v, expiry: permanent\n"
                       "  floating license\n\n"
                       "    u2 h2 d2 (v1.0) (s/27000 102), start Mon 3/4 9:16\n\n"));
  const Flex::FeatureRef f = flex_.statusFeature("f");
  // v1.0 from the description is stored as "1".
  EXPECT_EQ("1", f->getVersion());
  EXPECT_EQ("v", f->getVendor());
  EXPECT_EQ(2u, f->getEntries().size());
  // The status chain has one product, named by the description's vendor.
  EXPECT_EQ(std::vector<std::string>{"v"}, FlexProbe::productNames(flex_.latestStatus_));
}

// lock is the expected getLockString of the feature's single entry.
struct LockCase {
  const char* line;
  const char* lock;  // the entries' lock
};

// Known lock kinds give a number, '=' and the locked value, lowercased in the ID row. ANY or
// NOTHING gives "1", an unknown kind or no kind gives "0", and floating gives "99".
const LockCase kNodeLocks[] = {
    {"nodelocked license, locked to HOSTID=1234abcd", "7=1234abcd"},
    {"nodelocked license, locked to \"ID=AB12\"", "16=ab12"},
    {"nodelocked license, locked to HOSTID=ANY", "1"},
    {"uncounted nodelocked license locked to NOTHING (hostid=ANY)", "1"},
    {"nodelocked license, locked to USERNAME jdoe", "10=jdoe"},
    {"nodelocked license, locked to ETHERNET address 0012abcd", "13=0012abcd"},
    {"nodelocked license, locked to DISK serial number 77", "3=77"},
    {"nodelocked license, locked to GADGET x", "0"},
    {"nodelocked license", "0"},
    {"floating license\n", "99"},
};

TEST_F(FlexLmstatTest, DescriptionSetsTheLockOfItsEntries) {
  for (const LockCase& c : kNodeLocks) {
    SCOPED_TRACE(c.line);
    FlexProbe flex;
    // Each row's line stands where the lock line of a description goes. The floating row brings
    // its own newline, so its user follows two blank lines.
    ASSERT_EQ(
        0,
        parse(flex, lmstatHeader() +
                        "Users of f:  (Total of 5 licenses issued;  Total of 1 licenses in use)\n\n"
                        "  \"f\" v1.0, vendor: v, expiry: permanent\n  " +
                        c.line + "\n\n    u1 h1 d1 (v1.0) (s/27000 101), start Mon 3/4 9:15\n\n"));
    const Flex::FeatureRef f = flex.statusFeature("f");
    ASSERT_EQ(1u, f->getEntries().size());
    EXPECT_EQ(c.lock, f->getEntries()[0].get()->getLockString());
  }
}

// The licence line has HOSTID=ID=7 and asset_info=AB12. The lock "ID=AB12" in the report names the
// feature by the asset_info value.
TEST_F(FlexLmstatTest, NodeLockedIdNamesItsLicenceLine) {
  flex_.readLicenseText("VENDOR v\nFEATURE f v 1.0 permanent 2 K1 HOSTID=ID=7 asset_info=AB12\n");
  ASSERT_EQ(
      0,
      parse(flex_, lmstatHeader() +
                       "Users of f:  (Total of 2 licenses issued;  Total of 1 licenses in use)\n\n"
                       "  \"f\" v1.0, vendor: v, expiry: permanent\n"
                       "  nodelocked license, locked to \"ID=AB12\"\n\n"
                       "    u1 h1 d1 (v1.0) (s/27000 101), start Mon 3/4 9:15\n\n"
                       "Users of g:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n"));
  EXPECT_EQ(1u, flex_.statusFeature("f (ID=AB12)")->getEntries().size());
}

// Two licence lines of f with different versions. The description's v2.0 decides which line the
// report's f describes.
TEST_F(FlexLmstatTest, FloatingDescriptionTakesTheFirstIdRecordWithRoom) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 2 K1 asset_info=A1\n"
      "FEATURE f v 2.0 permanent 3 K2 asset_info=B2\n");
  ASSERT_EQ(
      0,
      parse(flex_, lmstatHeader() +
                       "Users of f:  (Total of 5 licenses issued;  Total of 0 licenses in use)\n\n"
                       "  \"f\" v2.0, vendor: v, expiry: permanent\n"
                       "  floating license\n\n"
                       "Users of g:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n"));
  // The described line takes the description's version, 2.
  EXPECT_EQ("2", flex_.statusFeature("f (ID=B2)")->getVersion());
  // The line of the other version had no description: it stands for itself.
  EXPECT_EQ(2, flex_.statusFeature("f (ID=A1)")->getLicenses());
}

// A description naming another feature than its block once stood for ever at the same place;
// it describes its block, and a quoted line that is no description ends the block.
TEST_F(FlexLmstatTest, QuotedLineOfAnotherNameNeitherHangsNorLosesUsers) {
  // users is the expected count of f1's entries.
  struct Case {
    std::string report;
    std::size_t users;
  };
  // Case 1: a description naming f0 still describes f1, giving one user. Case 2: a second
  // description inside the block adds its user to f1, giving two. Case 3: a quoted line that is no
  // description ends f1's block, so its user is not counted, giving none.
  const Case cases[] = {
      {lmstatHeader() +
           "Users of f1:  (Total of 10 licenses issued;  Total of 1 licenses in use)\n\n"
           "  \"f0\" v1.0, vendor: v, expiry: permanent\n  floating license\n\n"
           "    u h d (v1.0) (s/1 2), start Mon 3/4 9:15\n\n"
           "Users of f2:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n\n",
       1},
      {lmstatHeader() +
           "Users of f1:  (Total of 10 licenses issued;  Total of 1 licenses in use)\n\n"
           "  \"f1\" v1.0, vendor: v, expiry: permanent\n  floating license\n\n"
           "    u h d (v1.0) (s/1 2), start Mon 3/4 9:15\n"
           "  \"other\" v1.0, vendor: v, expiry: permanent\n"
           "    u2 h d (v1.0) (s/1 3), start Mon 3/4 9:15\n\n"
           "Users of f2:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n\n",
       2},
      {lmstatHeader() +
           "Users of f1:  (Total of 10 licenses issued;  Total of 0 licenses in use)\n\n"
           "  \"f0\" and more\n"
           "    u h d (v1.0) (s/1 2), start Mon 3/4 9:15\n\n"
           "Users of f2:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n\n",
       0},
  };
  for (const Case& c : cases) {
    FlexProbe flex;
    ASSERT_EQ(0, parse(flex, c.report));
    // Without a description, f1 keeps version "-1"; otherwise it takes "1" from v1.0.
    const Flex::FeatureRef f1 = flex.statusFeature("f1", c.users == 0 ? "-1" : "1");
    EXPECT_EQ(10, f1->getLicenses());
    EXPECT_EQ(c.users, f1->getEntries().size());
    EXPECT_EQ(2, flex.statusFeature("f2")->getLicenses());
  }
}

// A daemon line can appear inside a feature block that has no users.
TEST_F(FlexLmstatTest, DaemonLineInsideAnEmptyBlockIsRead) {
  ASSERT_EQ(
      0,
      parse(flex_, lmstatHeader() +
                       "Users of f:  (Total of 3 licenses issued;  Total of 0 licenses in use)\n\n"
                       "   v2: UP v11.2\n"
                       "Users of g:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n"));
  EXPECT_EQ(std::vector<std::string>{"v2: UP v11.2"}, flex_.daemons_);
  EXPECT_EQ("v2", flex_.lastDaemon_);
  // Reading the daemon line leaves f's issued count untouched.
  EXPECT_EQ(3, flex_.statusFeature("f")->getLicenses());
}

// The line under "Users of ..." and the one under "floating license" were passed over
// whatever they held: a shortened report without the blank lines lost the description, or the
// first user. Only a blank line is passed over now.
TEST_F(FlexLmstatTest, LineUnderTheUsersAndFloatingLinesIsReadUnlessBlank) {
  // Each layout fills the text placed after the "Users of" line and after "floating license".
  for (const LmstatLayout& c : kLmstatLayouts) {
    SCOPED_TRACE(c.name);
    FlexProbe flex;
    ASSERT_EQ(0, parse(flex, lmstatHeader() +
                                 "Users of f:  (Total of 5 licenses issued;  Total of 3 licenses "
                                 "in use)\n" +
                                 c.afterUsersOf +
                                 "  \"f\" v1.0, vendor: v, expiry: permanent\n"
                                 "  floating license\n" +
                                 c.afterFloating +
                                 "    u1 h1 d1 (v1.0) (s/27000 101), start Mon 3/4 9:15\n"
                                 "    u2 h2 d2 (v1.0) (s/27000 102), start Mon 3/4 9:16\n"
                                 "    u3 h3 d3 (v1.0) (s/27000 103), start Mon 3/4 9:17\n\n"
                                 "Users of g:  (Total of 2 licenses issued;  Total of 0 licenses "
                                 "in use)\n"));
    // The version "1" proves the description was read in every layout.
    const Flex::FeatureRef f = flex.statusFeature("f", "1");
    // only returns an empty reference unless exactly one match exists, so the test checks it
    // before dereferencing.
    ASSERT_TRUE(f.isLive());
    EXPECT_EQ("v", f->getVendor());
    std::vector<std::string> users;
    for (const auto& entry : f->getEntries()) users.push_back(entry.get()->getUser());
    // All three users in report order; losing the first would show as {"u2", "u3"}.
    EXPECT_EQ((std::vector<std::string>{"u1", "u2", "u3"}), users);
    EXPECT_EQ(2, flex.statusFeature("g")->getLicenses());
  }
}

// Every cut of a report, at every byte, parses to an end or is rejected as no report.
TEST_F(FlexLmstatTest, TruncatedReportsEndCleanly) {
  // The report combines many line forms: the server block, a vendor_string line, a lock naming two
  // addresses, a user holding 2 licences, a queued user and an uncounted feature. Cuts through
  // each of these forms are covered.
  const std::string report =
      lmstatHeader() + kServerBlock +
      "Users of f:  (Total of 5 licenses issued;  Total of 3 licenses in use)\n\n"
      "  \"f\" v1.0, vendor: vendor1, expiry: permanent\n"
      "  vendor_string: vi=1:ei=E1:x:\n"
      "  nodelocked license, locked to ETHERNET address 00aa, 00bb\n\n"
      "    jdoe host1 /dev/pts/1 (v1.0) (h2/27000 1234), start Mon 3/4 9:15, 2 licenses\n"
      "    ann host2 d (v1.0) (h2/27000 99) queued for 1 license\n"
      "\n"
      "Users of g:  (Uncounted, node-locked)\n";
  Zorvat::LoggerUnit::setDebugLevel(1);
  // cut runs from 0 to the full size inclusive, so the empty report and the whole report are both
  // parsed.
  for (std::size_t cut = 0; cut <= report.size(); ++cut) {
    SCOPED_TRACE(cut);
    FlexProbe flex;
    const int code = parse(flex, report.substr(0, cut));
    // A cut before the status line is rejected. Any other code, or an exception of another type,
    // fails that cut.
    EXPECT_TRUE(code == 0 || code == Zorvat::ST_WRONG_LM);
  }
}

}  // namespace
