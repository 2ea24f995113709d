// The lmstat report as SimpleFlex reads it: the marker, the server block, the feature blocks
// with their descriptions, licence kinds and user lines, and the products named after the
// vendor daemons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exception.h"
#include "seatrak/tests/LmstatLayouts.h"
#include "seatrak/tests/SimpleFlexTestSupport.h"

namespace {

using SeatrakTest::kLmstatLayouts;
using SeatrakTest::LmstatLayout;
using SeatrakTest::lmstatReport;
using SeatrakTest::locksOf;
using SeatrakTest::SimpleFlexProbe;
using SeatrakTest::usersOf;
using Strings = std::vector<std::string>;

// Each TEST_F gets a new fixture, so type_ starts empty in every test. Tests that loop over cases
// build a probe of their own per case, so a feature, a server list or a failed status left by one
// case cannot reach the next.
class SimpleFlexLmstatTest : public SeatrakTest::ParserFixture {
 protected:
  // The text of a capture of the shared report folder; "" when it is not there.
  static std::string capture(const std::string& file) {
    const std::string dir = ZorvatTest::sharedReportsDir();
    // With no shared folder the text is empty, and the tests that read captures skip when any text
    // they need is empty.
    if (dir.empty()) return "";
    return ZorvatTest::readFile(dir + "/flexlm/" + file);
  }

  // Polled by tests that read a single report. In
  // ForeignOutputFailsThePollAndKeepsThePreviousState it is polled several times, so its state
  // carries from one poll to the next.
  SimpleFlexProbe type_;
};

// One text handed to pollCode, with whether the probe must take it as an lmstat report.
struct MarkerCase {
  const char* name;
  std::string report;
  // True: pollCode returns 0 and statusFailed_ stays false. False: it returns ST_WRONG_LM and
  // statusFailed_ is set.
  bool accepted;
};

// The cases show what is accepted. The status line "Flexible License Manager status" may come
// first, after empty lines, with leading blanks, or under the banner. Empty output, a tool error
// (even under the lmutil banner), RLM output and Sentinel output all fail.
TEST_F(SimpleFlexLmstatTest, AcceptsOnlyLmstatReports) {
  const MarkerCase cases[] = {
      {"banner and status line", lmstatReport(""), true},
      {"status line first", "Flexible License Manager status on Tue 3/4/2025 9:30\n", true},
      {"status line after empty lines", "\n\n  Flexible License Manager status on Tue\n", true},
      {"empty output", "", false},
      {"tool error", "Cannot connect to license server\n", false},
      {"tool error under the banner",
       "lmutil - Copyright (c) 1989-2019\nCannot connect to license server system.\n", false},
      {"other manager", "rlmutil v15.1\n\n\trlm status on lic (port 5053), up since 1/1\n", false},
      {"Sentinel report",
       " Sentinel RMS Development Kit 9.1.0.0104 Application Monitor\n"
       " [Contacting Sentinel RMS Development Kit server on host \"lic9\"]\n",
       false},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh probe per case, so statusFailed_ from a rejected text is never read for the next
    // one.
    SimpleFlexProbe type;
    EXPECT_EQ(c.accepted ? 0 : Zorvat::ST_WRONG_LM, type.pollCode(c.report));
    EXPECT_EQ(!c.accepted, type.statusFailed_);
  }
  // Checked once after the loop: the log must hold this prefix. No single case is tied to it.
  EXPECT_TRUE(loggedAnywhere("Flex: Got output \""));
}

// A good poll sets users, the server list and the server statuses. Each rejected text after it
// must leave all three as they were, even after update().
TEST_F(SimpleFlexLmstatTest, ForeignOutputFailsThePollAndKeepsThePreviousState) {
  const std::string busy = SeatrakTest::report("simpleflex", "two-vendors.txt");
  // The build comes first, so the feature read by front() exists before any poll.
  ASSERT_TRUE(type_.build(busy));
  ASSERT_EQ(0, type_.pollCode(busy));
  // update() after the good poll makes the recorded users those of the good report.
  type_.update();
  const Strings users = usersOf(*type_.features(true).front());
  const std::string servers = type_.serverListText_;
  const Strings statuses = type_.serverStatus_;

  // The three texts cover no output, a tool's error line and another licence manager's report.
  for (const std::string& text : {std::string(), std::string("Cannot connect to license server\n"),
                                  std::string("rlmutil v15.1\n\trlm status on lic\n")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Zorvat::ST_WRONG_LM, type_.pollCode(text));
    // update() runs after each failed poll as well, so the comparison shows that a failed poll
    // gives update() nothing that replaces the earlier state.
    type_.update();
    EXPECT_EQ(users, usersOf(*type_.features(true).front()));
    EXPECT_EQ(servers, type_.serverListText_);
    EXPECT_EQ(statuses, type_.serverStatus_);
  }
}

TEST_F(SimpleFlexLmstatTest, FailedPollIsWrittenAsNineInTheDataLog) {
  // The probe's output files go to the fixture's directory, which filesText reads afterwards.
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    SimpleFlexProbe type;
    const std::string busy = SeatrakTest::report("simpleflex", "two-vendors.txt");
    // busy is passed twice, for the build and for the good poll. The tool error is then the failed
    // poll, with ST_WRONG_LM as its expected code.
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(
        type, "test", busy, busy, "Cannot connect to license server\n", Zorvat::ST_WRONG_LM));
  }
  const std::string log = SeatrakTest::filesText(dir_.path());
  ASSERT_TRUE(SeatrakTest::holdsOneFailedPoll(log));
  // jdoe is a user of the good poll, so the good poll's records sit in the same log as the failed
  // one.
  EXPECT_NE(std::string::npos, log.find(":jdoe:")) << log;
}

// Each server status reads "host;state;version", with ";MASTER" added for the master. server and
// server+ name the master, lic2. The cluster attributes join all three hosts with ';', while
// serverListText_ joins them with ','.
TEST_F(SimpleFlexLmstatTest, ReadsTheServerBlock) {
  type_.pollText(SeatrakTest::report("simpleflex", "two-vendors.txt"));
  EXPECT_EQ((Strings{"lic1;UP;11.16.2", "lic2;UP;11.16.2;MASTER", "lic3;UP;11.16.2"}),
            type_.serverStatus_);
  EXPECT_EQ((Strings{"alpha: UP v11.16.2", "beta: UP v11.16.1"}), type_.daemons_);
  EXPECT_EQ("27000@lic1,27000@lic2,27000@lic3", type_.serverListText_);
  EXPECT_EQ("lic2: /opt/lic/site1/license.dat", type_.licenseFileText_);
  EXPECT_EQ("lic2", type_.attribute("server"));
  EXPECT_EQ("11.16.2", type_.attribute("server-version"));
  EXPECT_EQ("27000@lic2", type_.attribute("server+"));
  EXPECT_EQ("27000", type_.attribute("server-port"));
  EXPECT_EQ("lic1;lic2;lic3", type_.attribute("cluster"));
  EXPECT_EQ("27000@lic1;27000@lic2;27000@lic3", type_.attribute("cluster+"));
}

TEST_F(SimpleFlexLmstatTest, SecondServerBlockReplacesTheServersOfTheFirst) {
  const std::string second =
      "---------------------------------------------------------------------------\n"
      "License server status: 27002@lic7\n\n"
      "lic7: license server UP (MASTER) v11.13\n\n"
      "Vendor daemon status (on lic7):\n\n"
      "  gamma: UP v11.13\n"
      "Feature usage info:\n\n";
  // The expectations hold only lic7, gamma and port 27002, so nothing read from any server block
  // that lmstatReport puts ahead of this text survives.
  type_.pollText(lmstatReport(second));
  EXPECT_EQ(Strings{"lic7;UP;11.13;MASTER"}, type_.serverStatus_);
  EXPECT_EQ(Strings{"gamma: UP v11.13"}, type_.daemons_);
  EXPECT_EQ("27002@lic7", type_.serverListText_);
  EXPECT_EQ("lic7", type_.attribute("cluster"));
}

// A server list as the status line gives it, and the cluster attribute it must yield.
struct FqdnCase {
  const char* servers;
  const char* cluster;
};

// The cases trace the rule. When every host is bare, each gets ".dom". A single dotted host stays
// as it is. In "h1.x,h2" one host is bare, so both get ".dom": "h1.x.dom;h2.dom". When all hosts
// carry a dot, nothing is added.
TEST_F(SimpleFlexLmstatTest, QualifiesBareServerHostsWithTheDomain) {
  const FqdnCase cases[] = {
      {"27000@h1,27000@h2,27000@h3", "h1.dom;h2.dom;h3.dom"},
      {"27000@a.b.c", "a.b.c"},
      {"27000@h1.x,27000@h2", "h1.x.dom;h2.dom"},
      {"27000@h1.x,27000@h2.y", "h1.x;h2.y"},
  };
  for (const FqdnCase& c : cases) {
    SCOPED_TRACE(c.servers);
    SimpleFlexProbe type;
    // Both settings are made before the poll, since the cluster attribute is read from it.
    type.setDomainName("dom");
    type.setUseFqdnNames(true);
    // A minimal report: the status line, then the server status line that carries the case's list,
    // then an empty feature section.
    type.pollText("Flexible License Manager status on Tue\n\nLicense server status: " +
                  std::string(c.servers) + "\n\nFeature usage info:\n");
    EXPECT_EQ(c.cluster, type.attribute("cluster"));
  }
}

TEST_F(SimpleFlexLmstatTest, FeaturesLandInTheProductsOfTheirVendors) {
  type_.pollText(SeatrakTest::report("simpleflex", "two-vendors.txt"));
  // Products follow the vendor daemons, alpha then beta. "<<unknown>>" collects features whose
  // block gives no vendor.
  EXPECT_EQ((Strings{"alpha", "beta", "<<unknown>>"}), type_.productNames());

  auto solver = type_.feature("solver");
  ASSERT_TRUE(solver.isLive());
  EXPECT_EQ("alpha", type_.productOf("solver"));
  // Versions are not read, so the version stays "-1".
  EXPECT_EQ("-1", solver->getVersion());
  EXPECT_EQ(10, solver->getLicenses());
  EXPECT_EQ("alpha", solver->getVendor());
  EXPECT_EQ("alpha", solver->getDaemon());
  // A floating licence gives lock "99", both on the feature and as the third field of each entry.
  EXPECT_EQ("99", locksOf(*solver));
  // usersOf gives "user:licences:lock". The queued bwong shows -1 licences, and its queue count of
  // 1 is checked just below.
  EXPECT_EQ((Strings{"jdoe:1:99", "asmith:2:99", "bwong:-1:99"}), usersOf(*solver));
  const auto queued = SeatrakTest::entryOf(*solver, "bwong");
  EXPECT_EQ(1, queued.get()->getQueued());
  const auto jdoe = SeatrakTest::entryOf(*solver, "jdoe");
  EXPECT_EQ("ws1", jdoe.get()->getHost());
  EXPECT_EQ("/dev/pts/1", jdoe.get()->getDisplay());
  EXPECT_EQ("lic2", jdoe.get()->getServerHost());
  EXPECT_EQ(27000, jdoe.get()->getServerPort());
  EXPECT_EQ("101", jdoe.get()->getHandle());
  EXPECT_EQ("2", jdoe.get()->getVersion());
  // The start time comes from "start Mon 3/3 9:15" in the user line, without a year.
  EXPECT_EQ(Zorvat::LicenseType::makeStartTime(3, 3, 9, 15), jdoe.get()->getStartTime());

  auto mesher = type_.feature("mesher");
  ASSERT_TRUE(mesher.isLive());
  EXPECT_EQ("beta", type_.productOf("mesher"));
  // Node-locked to a host id, read as "7=" plus the id, as in ReadsEveryNodeLockKind.
  EXPECT_EQ("7=1234abcd", locksOf(*mesher));
  EXPECT_EQ(Strings{"cdoe:1:14"}, usersOf(*mesher));

  // A block without a description: the issued count and the last vendor daemon.
  auto viewer = type_.feature("viewer");
  ASSERT_TRUE(viewer.isLive());
  EXPECT_EQ("<<unknown>>", type_.productOf("viewer"));
  EXPECT_EQ(5, viewer->getLicenses());
  EXPECT_EQ("beta", viewer->getDaemon());
  EXPECT_TRUE(viewer->getEntries().empty());

  // The SERIAL feature shows the node-locked-to-NOTHING pattern seen in the kind cases: feature
  // lock "1" and entry lock 14.
  auto serial = type_.feature("SERIAL");
  ASSERT_TRUE(serial.isLive());
  EXPECT_EQ(1, serial->getLicenses());
  EXPECT_EQ("1", locksOf(*serial));
  EXPECT_EQ(Strings{"edoe:1:14"}, usersOf(*serial));
}

// kindLines go between the description and the user line. featureLocks is the lock text expected
// on the feature, and entryLock is the third field of ann's entry.
struct KindCase {
  const char* name;
  const char* kindLines;
  const char* featureLocks;
  const char* entryLock;
};

// A "vendor_string:" line between the description and the licence kind used to hide the
// kind: the entries of node-locked and floating licences came out with lock 0.
TEST_F(SimpleFlexLmstatTest, LicenceKindAfterAVendorStringLineIsRead) {
  // The vendor strings do not change the result. An unknown kind such as "borrowed license" still
  // gives the feature "99", but ann's entry gets lock 0.
  const KindCase cases[] = {
      {"floating", "  vendor_string: commercial:extendable\n  floating license\n\n", "99", "99"},
      {"node-locked",
       "  vendor_string: REDACTED\n  uncounted nodelocked license locked to NOTHING "
       "(hostid=ANY)\n\n",
       "1", "14"},
      {"two vendor strings", "  vendor_string: a\n  vendor_string: b\n  floating license\n\n", "99",
       "99"},
      {"without vendor string", "  floating license\n\n", "99", "99"},
      {"unknown kind", "  borrowed license\n\n", "99", "0"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleFlexProbe type;
    type.pollText(
        lmstatReport("Users of f1:  (Total of 4 licenses issued;  Total of 1 license in use)\n\n"
                     "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n" +
                     std::string(c.kindLines) +
                     "    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n"));
    auto feature = type.feature("f1");
    ASSERT_TRUE(feature.isLive());
    EXPECT_EQ(c.featureLocks, locksOf(*feature));
    EXPECT_EQ(Strings{std::string("ann:1:") + c.entryLock}, usersOf(*feature));
  }
}

TEST_F(SimpleFlexLmstatTest, CapturedReportsGiveTheLicenceKindOfEachFeature) {
  // A report that has both floating features and a SERIAL feature node-locked to nothing.
  const std::string comsol = capture("mjtrangoni__flexlm_exporter__lmstat_app4.txt");
  const std::string autodesk =
      capture("AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-test1.txt");
  // Skipped when the folder is missing or either capture reads as empty.
  if (comsol.empty() || autodesk.empty()) GTEST_SKIP() << "no shared report captures";

  SimpleFlexProbe type;
  ASSERT_EQ(0, type.pollCode(comsol));
  auto serial = type.feature("SERIAL");
  ASSERT_TRUE(serial.isLive());
  EXPECT_EQ("LMCOMSOL", type.productOf("SERIAL"));
  // Its entries carry lock 14, the same as a licence locked to NOTHING, while ACDC and COMSOL
  // carry the floating 99.
  EXPECT_EQ(Strings{"matlab:1:14"}, usersOf(*serial));
  for (const char* floating : {"ACDC", "COMSOL"}) {
    auto feature = type.feature(floating);
    ASSERT_TRUE(feature.isLive());
    EXPECT_EQ(Strings{"matlab:1:99"}, usersOf(*feature)) << floating;
  }
  // Blocks without a description: plain features of the issued count.
  EXPECT_EQ(2, type.feature("ACDCBATCH")->getLicenses());

  SimpleFlexProbe other;
  ASSERT_EQ(0, other.pollCode(autodesk));
  auto feature = other.feature("86815AECCOL_T_F");
  ASSERT_TRUE(feature.isLive());
  EXPECT_EQ("adskflex", other.productOf("86815AECCOL_T_F"));
  EXPECT_EQ(240, feature->getLicenses());
  // The second entry's user reads as "1", with one licence and the floating lock.
  EXPECT_EQ((Strings{"eprus:1:99", "1:1:99"}), usersOf(*feature));
  EXPECT_EQ("spb-00-001686", SeatrakTest::entryOf(*feature, "eprus").get()->getDisplay());
  EXPECT_EQ(16, other.feature("85788BDSADV_F")->getLicenses());
}

// The lock line put under the description, and the lock text the feature must get.
struct LockCase {
  const char* line;
  const char* locks;
};

// The expectations give each line its code. HOSTID gives 7, NOTHING gives 1 with no value, the
// ethernet address gives 13 in lower case, the two INTERNET values give 9 joined by "or", USERNAME
// gives 10 and a DISK serial number gives 3. A quoted ID, DISK without "serial number" and "to"
// with nothing after it all give 0.
TEST_F(SimpleFlexLmstatTest, ReadsEveryNodeLockKind) {
  const LockCase cases[] = {
      {"nodelocked license, locked to HOSTID=1234abcd", "7=1234abcd"},
      {"nodelocked license, locked to NOTHING (hostid=ANY)", "1"},
      {"nodelocked license, locked to \"ID=1234\"", "0"},
      {"nodelocked license, locked to ethernet address 00A0B0C0D0E0", "13=00a0b0c0d0e0"},
      {"nodelocked license, locked to internet address INTERNET=10.1.1.*, INTERNET=10.2.1.*",
       "9=10.1.1.*or10.2.1.*"},
      {"nodelocked license, locked to USERNAME=jdoe", "10=jdoe"},
      {"nodelocked license, locked to DISK serial number 12AB", "3=12AB"},
      {"nodelocked license, locked to DISK 12AB", "0"},
      {"nodelocked license, locked to", "0"},
      // No "to" on the line: the next lines are no part of the lock.
      {"nodelocked license", "0"},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.line);
    SimpleFlexProbe type;
    type.pollText(
        lmstatReport("Users of f1:  (Total of 4 licenses issued;  Total of 1 license in use)\n\n"
                     "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  " +
                     std::string(c.line) +
                     "\n\n    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n"));
    auto feature = type.feature("f1");
    ASSERT_TRUE(feature.isLive());
    EXPECT_EQ(c.locks, locksOf(*feature));
    // ann's entry keeps lock 14 whatever the lock line holds, even when the feature's lock is 0.
    EXPECT_EQ(Strings{"ann:1:14"}, usersOf(*feature));
  }
}

struct LoopCase {
  const char* name;
  std::string usage;
  // An empty list means the report gives no feature at all.
  Strings features;  // name and users, "name=user,user"
};

// Feature blocks whose look-ahead and line readers could come back to the same line: each of
// these reports used to be read without end.
TEST_F(SimpleFlexLmstatTest, EveryFeatureBlockEndsAtItsText) {
  const std::string users =
      "Users of f1:  (Total of 4 licenses issued;  Total of 1 license in use)\n\n";
  // A description that names another feature still counts for f1. A quoted line that is no
  // description, or a description without a vendor, ends the block with no feature and no users. A
  // bare "Users of f1:" gives nothing.
  const LoopCase cases[] = {
      {"description naming another feature",
       users + "  \"f0\" v1.0, vendor: alpha\n  floating license\n\n"
               "    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n",
       {"f1=ann"}},
      {"quoted line that is no description",
       users + "  \"f0\" of another kind\n    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon "
               "3/3 9:15\n",
       {}},
      {"description and the end of the text", users + "  \"f1\" v1.0, vendor: alpha", {"f1="}},
      // The block ends without a feature, as every block whose description breaks off.
      {"description without vendor", users + "  \"f1\" v1.0\n", {}},
      {"users line alone", "Users of f1:", {}},
      {"description right before the next block",
       users + "  \"f1\" v1.0, vendor: alpha\nUsers of f2:  (Total of 2 licenses issued)\n",
       {"f1=", "f2="}},
      {"user line right after the description",
       users + "  \"f1\" v1.0, vendor: alpha\n"
               "    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n",
       {"f1=ann"}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleFlexProbe type;
    // Every text must return 0. A parser that kept coming back to one line would hang here instead
    // of failing an expectation.
    ASSERT_EQ(0, type.pollCode(lmstatReport(c.usage)));
    Strings read;
    for (const auto& feature : type.features()) {
      std::string text = feature->getName() + "=";
      for (const auto& entry : feature->getEntries()) {
        // A comma goes in before the second and each later user only. Right after the name the
        // text still ends in '='.
        if (text.back() != '=') text += ",";
        text += entry.get()->getUser();
      }
      read.push_back(text);
    }
    EXPECT_EQ(c.features, read);
  }
}

// Three descriptions under one "Users of" line. Two give vendor alpha and one gives beta.
TEST_F(SimpleFlexLmstatTest, TwoDescriptionsOfOneBlock) {
  type_.pollText(
      lmstatReport("Users of f1:  (Total of 6 licenses issued;  Total of 3 licenses in use)\n\n"
                   "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n"
                   "    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n\n"
                   "  \"f1\" v2.0, vendor: alpha, expiry: permanent\n  floating license\n\n"
                   "    bob ws2 /dev/pts/2 (v2.0) (lic2/27000 12), start Mon 3/3 9:16\n\n"
                   "  \"f1\" v1.0, vendor: beta, expiry: permanent\n  floating license\n\n"
                   "    cid ws3 /dev/pts/3 (v1.0) (lic2/27000 13), start Mon 3/3 9:17\n"));
  // The versions are not read, so the two descriptions of vendor alpha are one feature.
  const auto features = type_.features();
  // The two alpha descriptions fold into one feature, and beta's makes the second. The alpha
  // feature comes first and holds the users of both its descriptions, ann and bob.
  ASSERT_EQ(2u, features.size());
  EXPECT_EQ("alpha", type_.productOf("f1"));
  EXPECT_EQ((Strings{"ann:1:99", "bob:1:99"}), usersOf(*features[0]));
  EXPECT_EQ("beta", features[1]->getVendor());
  EXPECT_EQ(Strings{"cid:1:99"}, usersOf(*features[1]));
}

// Two "Users of f1" blocks with the same vendor give one feature whose users are those of both
// blocks, in report order.
TEST_F(SimpleFlexLmstatTest, FeatureOfTwoBlocksKeepsTheUsersOfBoth) {
  type_.pollText(
      lmstatReport("Users of f1:  (Total of 6 licenses issued;  Total of 2 licenses in use)\n\n"
                   "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n"
                   "    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n\n"
                   "Users of f1:  (Total of 6 licenses issued;  Total of 2 licenses in use)\n\n"
                   "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n"
                   "    bob ws2 /dev/pts/2 (v1.0) (lic2/27000 12), start Mon 3/3 9:16\n"));
  const auto features = type_.features();
  ASSERT_EQ(1u, features.size());
  EXPECT_EQ((Strings{"ann:1:99", "bob:1:99"}), usersOf(*features[0]));
}

TEST_F(SimpleFlexLmstatTest, BlockWithoutDescriptionJoinsTheProductOfTheDataStructure) {
  // The build must come before the poll. Without it, mesher's product would come from a block that
  // now has no description.
  ASSERT_TRUE(type_.build(SeatrakTest::report("simpleflex", "two-vendors.txt")));
  // mesher now comes without a description: the data structure knows its product.
  type_.pollText(
      lmstatReport("Users of mesher:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n\n"
                   "Users of other:  (Total of 1 license issued;  Total of 0 licenses in use)\n"));
  EXPECT_EQ("beta", type_.productOf("mesher"));
  // A feature the built structure does not know, and that has no description, goes to
  // "<<unknown>>".
  EXPECT_EQ("<<unknown>>", type_.productOf("other"));
}

// A user line and the fields expected from it. linger is the number in "(linger: N)", and 0 when
// the line has none.
struct EntryCase {
  const char* line;
  const char* user;
  const char* host;
  const char* display;
  int licenses;
  std::int64_t linger;
};

TEST_F(SimpleFlexLmstatTest, ReadsTheShapesOfUserLines) {
  // The cases trace the rules. A trailing ", 3 licenses" sets the licence count. A process number
  // in the display's place gives an empty display. "ACTIVATED LICENSE(S)" is read whole as the
  // user.
  const EntryCase cases[] = {
      {"ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15", "ann", "ws1", "/dev/pts/1",
       1, 0},
      // Seven words are enough.
      {"ann ws1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15", "ann", "ws1", "", 1, 0},
      {"ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15, 3 licenses", "ann", "ws1",
       "/dev/pts/1", 3, 0},
      {"ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15 (linger: 600)", "ann", "ws1",
       "/dev/pts/1", 1, 600},
      {"ACTIVATED LICENSE(S) ws9 console (v1.0) (lic2/27000 11), start Mon 3/3 9:15",
       "ACTIVATED LICENSE(S)", "ws9", "console", 1, 0},
      // A process number stands where the display would.
      {"ann ws1 4711 (v1.0) (lic2/27000 11), start Mon 3/3 9:15", "ann", "ws1", "", 1, 0},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.line);
    SimpleFlexProbe type;
    type.pollText(
        lmstatReport("Users of f1:  (Total of 4 licenses issued;  Total of 1 license in use)\n\n"
                     "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n    " +
                     std::string(c.line) + "\n"));
    auto feature = type.feature("f1");
    ASSERT_TRUE(feature.isLive());
    ASSERT_EQ(1u, feature->getEntries().size());
    const auto& entry = *feature->getEntries().front().get();
    EXPECT_EQ(c.user, entry.getUser());
    EXPECT_EQ(c.host, entry.getHost());
    EXPECT_EQ(c.display, entry.getDisplay());
    EXPECT_EQ(c.licenses, entry.getLicenses());
    EXPECT_EQ(c.linger, entry.getLinger());
    // The ", 3 licenses" and "(linger: 600)" tails do not change the start time read from "3/3
    // 9:15".
    EXPECT_EQ(Zorvat::LicenseType::makeStartTime(3, 3, 9, 15), entry.getStartTime());
  }
}

// The line under "Users of ..." and the one under "floating license" were passed over
// whatever they held: a shortened report without the blank lines lost the description, or the
// first user. Only a blank line is passed over now.
TEST_F(SimpleFlexLmstatTest, LineUnderTheUsersAndFloatingLinesIsReadUnlessBlank) {
  // Each layout sets what follows the "Users of" line and the "floating license" line. Whatever it
  // holds, f1 must keep its vendor and all three users, and f2 must still be read.
  for (const LmstatLayout& c : kLmstatLayouts) {
    SCOPED_TRACE(c.name);
    SimpleFlexProbe type;
    type.pollText(lmstatReport(
        std::string("Users of f1:  (Total of 4 licenses issued;  Total of 3 licenses in use)\n") +
        c.afterUsersOf + "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n" +
        c.afterFloating +
        "    ann ws1 /dev/pts/1 (v1.0) (lic2/27000 11), start Mon 3/3 9:15\n"
        "    bob ws2 /dev/pts/2 (v1.0) (lic2/27000 12), start Mon 3/3 9:16\n"
        "    cid ws3 /dev/pts/3 (v1.0) (lic2/27000 13), start Mon 3/3 9:17\n\n"
        "Users of f2:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n"));
    const auto f1 = type.feature("f1");
    ASSERT_TRUE(f1.isLive());
    EXPECT_EQ("alpha", f1->getVendor());
    EXPECT_EQ((Strings{"ann:1:99", "bob:1:99", "cid:1:99"}), usersOf(*f1));
    ASSERT_TRUE(type.feature("f2").isLive());
  }
}

// Only bob's line has every part. ann's lacks the handle and the weekday with the date, so it is
// dropped along with the reservation line and the stray text.
TEST_F(SimpleFlexLmstatTest, LinesThatAreNoUserLinesAreDropped) {
  type_.pollText(
      lmstatReport("Users of f1:  (Total of 4 licenses issued;  Total of 1 license in use)\n\n"
                   "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n"
                   "    ann ws1 (v1.0) (lic2/27000), start 9:15\n"
                   "    1 RESERVATION for HOST ws7 (lic2/27000)\n"
                   "    something else entirely\n"
                   "    bob ws2 /dev/pts/2 (v1.0) (lic2/27000 12), start Mon 3/3 9:16\n"));
  EXPECT_EQ(Strings{"bob:1:99"}, usersOf(*type_.feature("f1")));
}

// With tokenBased_ set, a word "f1:TOK" in the display's place moves the entry to feature TOK. TOK
// takes its version from "(v3.0)" and its product from f1's vendor, which leaves f1 with no
// entries.
TEST_F(SimpleFlexLmstatTest, TokenWordMovesTheEntryToTheTokenFeature) {
  type_.tokenBased_ = true;
  type_.pollText(
      lmstatReport("Users of f1:  (Total of 4 licenses issued;  Total of 1 license in use)\n\n"
                   "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n"
                   "    ann ws1 f1:TOK (v3.0) (lic2/27000 11), start Mon 3/3 9:15\n"));
  auto base = type_.feature("f1");
  auto token = type_.feature("TOK");
  ASSERT_TRUE(base.isLive());
  ASSERT_TRUE(token.isLive());
  EXPECT_TRUE(base->getEntries().empty());
  EXPECT_EQ(Strings{"ann:1:99"}, usersOf(*token));
  EXPECT_EQ("3", token->getVersion());
  EXPECT_TRUE(token->isTokenBased());
  EXPECT_EQ("alpha", type_.productOf("TOK"));
}

TEST_F(SimpleFlexLmstatTest, ErrorLineFailsThePoll) {
  // The error line fails the poll even though a feature block follows it, and no feature of that
  // report is kept.
  EXPECT_EQ(Zorvat::ST_WRONG_LM,
            type_.pollCode(lmstatReport(
                "Error getting status: Cannot connect to license server system.\n"
                "Users of f2:  (Total of 4 licenses issued;  Total of 0 licenses in use)\n")));
  EXPECT_TRUE(type_.statusFailed_);
  EXPECT_TRUE(type_.featureNames().empty());
}

// A feature whose licence count changed and that gave no other record still gets a feature
// record, so the log tells of the new count.
TEST_F(SimpleFlexLmstatTest, ChangedFeatureGetsItsFeatureRecord) {
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  const std::string idle =
      "Users of f1:  (Total of %s licenses issued;  Total of 0 licenses in use)\n\n"
      "  \"f1\" v1.0, vendor: alpha, expiry: permanent\n  floating license\n\n";
  // Only the "%s" mark is replaced with the count. The text is never used as a format string.
  auto report = [&idle](const std::string& count) {
    std::string text = idle;
    text.replace(text.find("%s"), 2, count);
    return lmstatReport(text);
  };
  {
    SimpleFlexProbe type;
    // The output writer is created before the build and the polls, and each poll is followed by
    // update() and generateOutput().
    ASSERT_TRUE(type.createOutputWriter("test"));
    ASSERT_TRUE(type.build(report("4")));
    // Two polls with the build's count of 4, then one with 7. The last poll gives f1 no users, so
    // the record with the new count is the only trace of the change.
    for (const char* count : {"4", "4", "7"}) {
      ASSERT_EQ(0, type.pollCode(report(count)));
      type.update();
      type.generateOutput();
    }
  }
  const std::string log = SeatrakTest::filesText(dir_.path());
  EXPECT_NE(std::string::npos, log.find("\n2:0:")) << log;
  // The record of f1 ends in the new count, 7.
  EXPECT_NE(std::string::npos, log.find(":f1: : :1:0:7\n")) << log;
}

}  // namespace
