/*
 * Checks how the Altair licence type turns AltairLM end-user utility reports into features and
 * user entries. Each test feeds text to Fed<Altair>::pollCode, either a stored report or text
 * built from kBanner, kServer, featureBlock and userBlock. It then checks the poll code and the
 * features, entries and fields left on the type. A server line of the form port@host gives the
 * server host and port that the entries below it take. The last test checks licence-server
 * substitution in the status arguments and whether copies keep it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::Altair;
using Zorvat::DateTime;

class AltairReport : public SeatrakTest::ParserFixture {};

const std::string kBanner = "AltairLM End-user Utility 14.0\n";
const std::string kServer = "LM-X License Server on 6200@srv1:\n";

// Builds a fixed header with version 2019.1, vendor VENDORX and dates from 2019-01-01 to
// 2030-12-31, then the caller's count line. A count line without a trailing colon makes its
// feature at once, with no entries. One with a colon is followed by user blocks in these tests.
std::string featureBlock(const std::string& name, const std::string& counts) {
  return "Feature: " + name + " Version: 2019.1 Vendor: VENDORX\n" +
         "Start date: 2019-01-01 Expire date: 2030-12-31\n" +
         "Key type: NETWORK License sharing: CUSTOM\n" + counts + "\n";
}

// Builds one user's three lines: the count before "license(s) used by", the user@host with a fixed
// address, the login and checkout times, and the shared string. The tests read the entry's start
// from the checkout time.
std::string userBlock(const std::string& user, const std::string& licenses,
                      const std::string& checkout = "2019-07-15 10:20") {
  return "  " + licenses + " license(s) used by " + user + " [192.0.2.7]\n" +
         "    Login time: 2019-07-15 10:20   Checkout time: " + checkout + "\n" +
         "    Shared on custom string: " + user + "\n";
}

// The entry's host comes from after the '@' of jdoe@pc7. Its server host and port come from the
// "6200@srv1" server line above the block.
TEST_F(AltairReport, ReadsFeaturesAndTheirUsersWithTheServerOfTheirBlock) {
  Fed<Altair> type;
  ASSERT_EQ(0, type.pollCode(report("altair", "two-features.txt")));
  EXPECT_EQ((std::vector<std::string>{"mesher", "solver"}), type.featureNames());

  auto solver = type.feature("solver");
  ASSERT_TRUE(solver.isLive());
  EXPECT_EQ("2019.1", solver->getVersion());
  EXPECT_EQ("VENDORX", solver->getVendor());
  // The feature's licences are the total after "of", not the count in use.
  EXPECT_EQ(1000, solver->getLicenses());
  EXPECT_EQ("2019-01-01T00:00:00", solver->getStart().toStringLocal());
  EXPECT_EQ("2030-12-31T00:00:00", solver->getExpiry().toStringLocal());
  EXPECT_EQ("srv1", solver->getNameGenerator().getAttribute("server"));
  ASSERT_EQ(1u, solver->getEntries().size());
  const Zorvat::Entry& jdoe = *entryOf(*solver, "jdoe").get();
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ("srv1", jdoe.getServerHost());
  EXPECT_EQ(6200, jdoe.getServerPort());
  // The entry's licences are the count before "license(s) used by".
  EXPECT_EQ(25, jdoe.getLicenses());
  EXPECT_EQ("solver", jdoe.getFeatureName());
  EXPECT_EQ("2019-07-15T10:20:00", jdoe.getStartTime().toStringLocal());

  // Nobody uses it: made at its count line, without entries.
  auto mesher = type.feature("mesher");
  ASSERT_TRUE(mesher.isLive());
  EXPECT_EQ(20, mesher->getLicenses());
  EXPECT_TRUE(mesher->getEntries().empty());

  // Only the host goes into the server list, without its port.
  EXPECT_EQ("srv1", type.serverListText_);
  EXPECT_EQ("VENDORX", type.productNames_.getAttribute("vendor"));
}

// Three users under one count line each become an entry with their own count, while the feature
// keeps the total of 1000.
TEST_F(AltairReport, UsersOfOneFeatureBlockAllKeepTheirEntries) {
  Fed<Altair> type;
  ASSERT_EQ(
      0, type.pollCode(kBanner + kServer + featureBlock("solver", "30 of 1000 license(s) used:") +
                       userBlock("jdoe@pc7", "25") + userBlock("asmith@pc9", "4") +
                       userBlock("bwong@pc3", "1")));
  ASSERT_EQ(std::vector<std::string>{"solver"}, type.featureNames());
  auto solver = type.feature("solver");
  ASSERT_EQ(3u, solver->getEntries().size());
  EXPECT_EQ(4, entryOf(*solver, "asmith").get()->getLicenses());
  EXPECT_EQ(1000, solver->getLicenses());
}

// Here the server line comes before the banner, and the banner is in capitals with no version, yet
// the poll still succeeds.
TEST_F(AltairReport, BannerMayStandAnywhereInAnyCase) {
  Fed<Altair> type;
  EXPECT_EQ(0, type.pollCode("Checking servers...\n" + kServer + "ALTAIRLM END-USER UTILITY\n" +
                             featureBlock("mesher", "0 of 20 license(s) used")));
  EXPECT_EQ(std::vector<std::string>{"mesher"}, type.featureNames());
}

TEST_F(AltairReport, ReportWithoutBannerFailsThePollAndThePollerGoesOn) {
  Fed<Altair> type;
  ASSERT_EQ(0, type.pollCode(report("altair", "two-features.txt")));
  // A second poll on the same type fails with 2 when no line matches the banner pattern. It logs
  // the first line it got, and the server list still reads srv1 afterwards.
  EXPECT_EQ(2, type.pollCode(kServer + featureBlock("mesher", "0 of 20 license(s) used")));
  ASSERT_EQ(1u, messages(46).size());
  EXPECT_TRUE(
      debugged("Altair: Got output \"LM-X License Server on 6200@srv1:\", expected "
               "\"*AltairLM End-user Utility*\"."));
  EXPECT_TRUE(type.statusFailed_);
  EXPECT_EQ("srv1", type.serverListText_);
}

TEST_F(AltairReport, LinesThatLackTheirSeparatorsGiveEmptyOrZeroValues) {
  // Each case polls a fresh type. The field made says whether exactly one feature should exist
  // afterwards.
  struct Case {
    const char* name;
    std::string block;
    bool made;
    std::string feature;
    std::string vendor;
    int licenses;
  };
  // Capitalised key words leave the name and vendor empty, though the total is still read. A total
  // that is no number gives 0 licences but keeps the name and vendor.
  const Case kCases[] = {
      {"used count alone makes no feature",
       featureBlock("solver", "5 of 1000 license(s) used:") +
           "  5 license(s) used by jdoe@pc7 [192.0.2.7]\n",
       false, "", "", 0},
      {"key words in capitals", "FEATURE: solver VERSION: 1 VENDOR: X\n0 of 3 license(s) used\n",
       true, "", "", 3},
      {"total that is no number", featureBlock("solver", "0 of many license(s) used"), true,
       "solver", "VENDORX", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fed<Altair> type;
    ASSERT_EQ(0, type.pollCode(kBanner + kServer + c.block));
    const auto features = type.features();
    ASSERT_EQ(c.made ? 1u : 0u, features.size());
    if (!c.made) continue;
    EXPECT_EQ(c.feature, features[0]->getName());
    EXPECT_EQ(c.vendor, features[0]->getVendor());
    EXPECT_EQ(c.licenses, features[0]->getLicenses());
  }
}

// With no '@' in the server line, entries get port 0 and an empty server host, yet the feature and
// its user are still read.
TEST_F(AltairReport, ServerLineWithoutAtSignGivesNoServerHost) {
  Fed<Altair> type;
  ASSERT_EQ(0, type.pollCode(kBanner + "LM-X License Server on srv1:\n" +
                             featureBlock("solver", "1 of 3 license(s) used:") +
                             userBlock("jdoe@pc7", "1")));
  auto solver = type.feature("solver");
  ASSERT_TRUE(solver.isLive());
  const Zorvat::Entry& jdoe = *entryOf(*solver, "jdoe").get();
  EXPECT_EQ(0, jdoe.getServerPort());
  EXPECT_EQ("", jdoe.getServerHost());
}

TEST_F(AltairReport, CheckoutTimeFillsOnlyTheFieldsItHas) {
  // Captured before the poll, so that the date-only checkout can be compared with the present hour
  // and minute.
  const DateTime before;
  Fed<Altair> type;
  ASSERT_EQ(0, type.pollCode(kBanner + kServer + featureBlock("solver", "3 of 9 license(s) used:") +
                             userBlock("full@a", "1", "2019-07-15 10:20:30") +
                             userBlock("short@b", "1", "2019-07-15 10:20") +
                             userBlock("date@c", "1", "2019-07-15")));
  auto solver = type.feature("solver");
  ASSERT_TRUE(solver.isLive());
  EXPECT_EQ("2019-07-15T10:20:30", entryOf(*solver, "full").get()->getStartTime().toStringLocal());
  EXPECT_EQ("2019-07-15T10:20:00", entryOf(*solver, "short").get()->getStartTime().toStringLocal());
  // The time of day stays the present one.
  const std::string dateOnly = entryOf(*solver, "date").get()->getStartTime().toStringLocal();
  EXPECT_EQ("2019-07-15", dateOnly.substr(0, 10));
  // Characters 11 to 15 of "YYYY-MM-DDTHH:MM:SS" are the hour and minute.
  EXPECT_EQ(before.toStringLocal().substr(11, 5), dateOnly.substr(11, 5));
}

// The first block has no date line, so its expiry stays at internal time 0. The third has none
// either, yet it keeps the 2030-12-31 of the second block, so dates carry over until the next date
// line.
TEST_F(AltairReport, BlockWithoutDateLineKeepsTheDatesBeforeIt) {
  Fed<Altair> type;
  ASSERT_EQ(0, type.pollCode(kBanner + kServer +
                             "Feature: first Version: 1 Vendor: X\n0 of 1 license(s) used\n" +
                             featureBlock("second", "0 of 2 license(s) used") +
                             "Feature: third Version: 1 Vendor: X\n0 of 3 license(s) used\n"));
  EXPECT_EQ(0, type.feature("first")->getExpiry().getInternalTime());
  EXPECT_EQ("2030-12-31T00:00:00", type.feature("third")->getExpiry().toStringLocal());
}

// The licence server is trimmed and replaces $license-server during build. The copy is built
// without it, so the placeholder becomes empty and leaves "-host ".
TEST_F(AltairReport, LicenceServerGoesTrimmedIntoTheArgumentsAndIsNotCopied) {
  Fed<Altair> type;
  type.setLicenseServer("  6200@srv1 ");
  type.setStatusArguments("-host $license-server -all");
  ASSERT_TRUE(type.build(report("altair", "idle.txt")));
  EXPECT_EQ("-host 6200@srv1 -all", type.statusArguments_);

  Fed<Altair> copy(type);
  copy.setStatusArguments("-host $license-server");
  ASSERT_TRUE(copy.build(report("altair", "idle.txt")));
  EXPECT_EQ("-host ", copy.statusArguments_);
}

}  // namespace
