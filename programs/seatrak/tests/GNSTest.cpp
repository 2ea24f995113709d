/*
 * Tests the GNS parser of Animator status reports through FedGNS, a fed GNS whose protected state
 * the tests can read, with the time zone and clock held fixed. Each case feeds report text through
 * pollCode, build or update, then checks the features and entries, the server list, the available
 * count and the failure code. pollCode returns 0 for a good poll, and 2 for output that the parser
 * refuses as no Animator report. block wraps user lines in a one-server report, and users lists
 * user@host of the latest status's entries in set order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/TimeTestSupport.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::report;
using Zorvat::GNS;
using ZorvatTest::kNow;

// The using-declarations make the available count and the server name readable from the tests.
class FedGNS : public SeatrakTest::Fed<GNS> {
 public:
  using GNS::availableLicenses_;
  using GNS::licenseServer_;
};

class GNSTest : public SeatrakTest::ParserFixture {
 protected:
  // lic1 is the server that the block reports and the fixture files name.
  GNSTest() { type_.setLicenseServer("lic1"); }

  // A report of one block whose lines are body.
  static std::string block(const std::string& body, int available = 5) {
    // The body must end with its own line feed. The available count defaults to 5, so each feature
    // made from a block gets 5 licences.
    return "Status report for Animator\nStatus of license server lic1\n"
           "Total # of licenses available: " +
           std::to_string(available) + "\n" + body + "Total # of licenses in use: 1\n";
  }
  // user@host of every entry, in set order.
  std::vector<std::string> users() {
    std::vector<std::string> found;
    for (auto& feature : type_.features()) {
      for (auto& entry : feature->getEntries()) {
        found.push_back(entry.get()->getUser() + "@" + entry.get()->getHost());
      }
    }
    return found;
  }

  // Declared before type_, so the zone and clock are set when type_ is constructed and outlive it.
  ZorvatTest::ScopedZone zone_{"UTC", ZorvatTest::kEurope};
  ZorvatTest::FakeClock clock_{kNow};
  FedGNS type_;
};

TEST_F(GNSTest, EveryUserLineIsAFeatureOfItsOwnWithOneEntry) {
  // two-users.txt holds two user lines of FeatX. Each becomes a feature of its own with one
  // one-licence entry, handle 77 or 78, started 60 or 120 seconds before kNow, and server port 0.
  ASSERT_EQ(0, type_.pollCode(report("gns", "two-users.txt")));
  const auto features = type_.features();
  ASSERT_EQ(2u, features.size());
  const char* handles[] = {"77", "78"};
  const std::int64_t secondsInUse[] = {60, 120};
  for (std::size_t i = 0; i < features.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& feature = features[i];
    EXPECT_EQ("FeatX", feature->getName());
    EXPECT_EQ(5, feature->getLicenses());
    EXPECT_EQ("lic1", feature->getNameGenerator().getAttribute("server"));
    ASSERT_EQ(1u, feature->getEntries().size());
    const Zorvat::Entry& entry = *feature->getEntries()[0].get();
    EXPECT_EQ(1, entry.getLicenses());
    EXPECT_EQ("lic1", entry.getServerHost());
    EXPECT_EQ(0, entry.getServerPort());
    EXPECT_EQ(handles[i], entry.getHandle());
    EXPECT_EQ("FeatX", entry.getFeatureName());
    EXPECT_EQ(kNow - secondsInUse[i], entry.getStartTime().getInternalTime());
  }
  EXPECT_EQ((std::vector<std::string>{"user1@ws1", "user2@ws2"}), users());
  EXPECT_EQ("lic1", type_.serverListText_);
}

struct UserLineCase {
  const char* name;
  const char* line;
  const char* user;  // nullptr: the line makes no record
  const char* host;
  const char* handle;
  const char* feature;
  std::int64_t secondsBack;
};
// In these rows, the user and host are split at '@' after USER, the handle is the word before the
// comma in the parentheses, and the feature runs from the double quote to a blank or ')'. The
// seconds are the fifth word after ')'. A missing '@' leaves the host empty. A non-numeric word, a
// short tail or a missing ')' gives 0 seconds. A negative value is kept, so the start lies after
// now. USER may be in any case.
const UserLineCase kUserLines[] = {
    {"all parts", R"(USER user1@ws1 (rev7 77, started "FeatX 2.0) a b c d 60)", "user1", "ws1",
     "77", "FeatX", 60},
    {"no '@'", R"(USER solo (rev7 5, x "F 1) a b c d 9)", "solo", "", "5", "F", 9},
    {"time in use without digits", R"(USER u@h (r 1, s "F) a b c d soon)", "u", "h", "1", "F", 0},
    {"negative time in use", R"(USER u@h (r 1, s "F) a b c d -30)", "u", "h", "1", "F", -30},
    {"short tail", R"(USER u@h (r 1, s "F) a b)", "u", "h", "1", "F", 0},
    {"')' ends the line", R"x(USER u@h (r 2, s "G))x", "u", "h", "2", "G", 0},
    {"no ')' at all", R"(USER u@h (r 4, s "J 1 a b c d 8)", "u", "h", "4", "J", 0},
    {"any case of user", R"(user u@h (r 3, s "H) a b c d 1)", "u", "h", "3", "H", 1},
    {"column header", "Username   Host   Handle", nullptr, "", "", "", 0},
    {"nothing inside the parentheses", "USER u@h ()(x) a b c d 1", nullptr, "", "", "", 0},
};

TEST_F(GNSTest, UserLineIsCutIntoItsParts) {
  for (const UserLineCase& c : kUserLines) {
    SCOPED_TRACE(c.name);
    // Each iteration polls anew, and one feature must result, so only this line's record is in the
    // status.
    ASSERT_EQ(0, type_.pollCode(block(std::string(c.line) + "\n")));
    const auto features = type_.features();
    if (c.user == nullptr) {
      EXPECT_TRUE(features.empty());
      continue;
    }
    ASSERT_EQ(1u, features.size());
    EXPECT_EQ(c.feature, features[0]->getName());
    const Zorvat::Entry& entry = *features[0]->getEntries()[0].get();
    EXPECT_EQ(c.user, entry.getUser());
    EXPECT_EQ(c.host, entry.getHost());
    EXPECT_EQ(c.handle, entry.getHandle());
    EXPECT_EQ(kNow - c.secondsBack, entry.getStartTime().getInternalTime());
  }
}

// Each user line holds one double quote. The line reader used to keep a line feed inside
// double quotes, so every user line swallowed the one after it.
TEST_F(GNSTest, DoubleQuoteInAUserLineDoesNotJoinItWithTheNext) {
  // Three lines, each holding one unmatched quote, must stay three records.
  ASSERT_EQ(0, type_.pollCode(block("USER ann@pc1 (r 1, s \"F 1) a b c d 5\n"
                                    "USER bob@pc2 (r 2, s \"F 1) a b c d 5\n"
                                    "USER cyd@pc3 (r 3, s \"F 1) a b c d 5\n")));
  EXPECT_EQ((std::vector<std::string>{"ann@pc1", "bob@pc2", "cyd@pc3"}), users());
}

TEST_F(GNSTest, AvailableCountCarriesOverBlocksAndPolls) {
  // Before any count line the count is unknown.
  ASSERT_EQ(0, type_.pollCode("Animator\nStatus of license server lic1\n"
                              "USER a@h (r 1, s \"F) a b c d 1\n"));
  // No count line has been read yet, so the feature's licences are -1.
  EXPECT_EQ(-1, type_.features()[0]->getLicenses());

  ASSERT_EQ(0, type_.pollCode("Animator\n"
                              "Status of license server lic1\n"
                              "Total # of licenses available: 7\n"
                              "Total # of licenses in use: 0\n"
                              "Status of license server lic2\n"
                              "USER b@h (r 2, s \"F) a b c d 1\n"
                              "Total # of licenses in use: 1\n"));
  // The count of 7 from the lic1 block still applies to the user in the lic2 block, which has no
  // count line.
  EXPECT_EQ(7, type_.features()[0]->getLicenses());

  ASSERT_EQ(0, type_.pollCode("Animator\nStatus of license server lic1\n"
                              "USER c@h (r 3, s \"F) a b c d 1\n"));
  // A poll without any count line keeps the 7 read before.
  EXPECT_EQ(7, type_.features()[0]->getLicenses());
}

TEST_F(GNSTest, OnlyLinesInsideBlocksCount) {
  ASSERT_EQ(0, type_.pollCode("USER early@h (r 1, s \"F) a b c d 1\n"
                              "Status of license server lic1 for animator\n"
                              "USER inside@h (r 2, s \"F) a b c d 1\n"
                              "Total # of licenses in use: 1\n"
                              "USER between@h (r 3, s \"F) a b c d 1\n"
                              "End of Status of license server lic1\n"
                              "USER after@h (r 4, s \"F) a b c d 1\n"));
  // early@h comes before any block header, and between@h comes after the in-use total but before
  // the End line; neither counts. after@h, which follows the End line, does count.
  EXPECT_EQ((std::vector<std::string>{"inside@h", "after@h"}), users());
}

TEST_F(GNSTest, ReportWithoutUsersIsAValidPollWithoutUsers) {
  ASSERT_EQ(0, type_.pollCode(report("gns", "idle.txt")));
  EXPECT_TRUE(type_.features().empty());
  EXPECT_FALSE(type_.statusFailed_);
}

struct ForeignCase {
  const char* name;
  std::string output;
};

// A report without "Animator" used to give an empty product and a successful poll, as if
// nobody used anything.
TEST_F(GNSTest, OutputWithoutAnimatorFailsThePollAndKeepsThePreviousState) {
  const ForeignCase cases[] = {
      {"empty", ""},
      {"error text", "Cannot connect to license server\n"},
      {"another manager's report", report("genericlicense", "example.txt")},
      {"blocks without the name",
       "Status of license server lic1\n"
       "Total # of licenses available: 9\n"
       "USER u@h (r 1, s \"F) a b c d 1\n"},
  };
  ASSERT_EQ(0, type_.pollCode(report("gns", "two-users.txt")));
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refused output returns 2 and marks the status failed. The server list and the count of
    // 5 from the good poll before stay.
    EXPECT_EQ(2, type_.pollCode(c.output));
    EXPECT_TRUE(type_.statusFailed_);
    EXPECT_EQ("lic1", type_.serverListText_);
    EXPECT_EQ(5, type_.availableLicenses_);
  }
  // The four refused polls leave four messages under 46.
  EXPECT_EQ(4u, messages(46).size());
  EXPECT_TRUE(
      debugged("GNS: Got output \"Cannot connect to license server\", expected \"*Animator*\"."));
}

// User records read by a parse that failed used to stay and became features of the next.
TEST_F(GNSTest, RecordsOfAFailedParseNeverReachTheNextPoll) {
  // This block's poll returns 1. The idle poll after it must show no features, so nothing read by
  // the failed parse survives.
  EXPECT_EQ(1, type_.pollCode(block("USER old@h (r 1, s \"F) a b c d 60\n"
                                    "USER ancient@h (r 2, s \"F) a b c d 99999999999\n")));
  ASSERT_EQ(0, type_.pollCode(report("gns", "idle.txt")));
  EXPECT_TRUE(type_.features().empty());
}

TEST_F(GNSTest, LicenseServerIsTrimmedIntoArgumentsAndRecordsButNotCopied) {
  // Blanks around the server are trimmed in both the arguments and the server list. The copy, made
  // before build, gets no server, so the placeholder becomes empty and the arguments end up with
  // two blanks.
  type_.setLicenseServer("  lic9 ");
  type_.setStatusArguments("-s $license-server -r");
  FedGNS copy(type_);
  ASSERT_TRUE(type_.build(report("gns", "two-users.txt")));
  EXPECT_EQ("-s lic9 -r", type_.statusArguments_);
  EXPECT_EQ("lic9", type_.serverListText_);

  ASSERT_TRUE(copy.build(report("gns", "two-users.txt")));
  EXPECT_EQ("-s  -r", copy.statusArguments_);
  EXPECT_EQ("", copy.serverListText_);
}

// The data structure held the features of the start-up report's users only: a feature first
// used later was never matched, and its users never logged.
TEST_F(GNSTest, FeatureFirstUsedAfterTheBuildJoinsTheDataStructure) {
  ASSERT_TRUE(type_.build(report("gns", "two-users.txt")));
  ASSERT_EQ((std::vector<std::string>{"FeatX"}), type_.featureNames(true));
  // new-feature.txt brings FeatY. After update, it joins the structure with the same count of 5
  // and the lic1 server attribute as FeatX.
  ASSERT_EQ(0, type_.pollCode(report("gns", "new-feature.txt")));
  type_.update();
  std::vector<std::string> found;
  for (auto& feature : type_.features(true)) {
    EXPECT_EQ(5, feature->getLicenses()) << feature->getName();
    EXPECT_EQ("lic1", feature->getNameGenerator().getAttribute("server"));
    for (auto& entry : feature->getEntries()) {
      found.push_back(feature->getName() + ":" + entry.get()->getUser());
    }
  }
  EXPECT_EQ((std::vector<std::string>{"FeatX:user1", "FeatY:user3"}), found);

  // Once known, the feature is one of the structure: the next report neither adds it again
  // nor loses it when nobody uses it.
  ASSERT_EQ(0, type_.pollCode(report("gns", "new-feature.txt")));
  // A poll without FeatY users must not drop FeatY, and the second new-feature poll before it must
  // not add FeatY twice.
  ASSERT_EQ(0, type_.pollCode(report("gns", "two-users.txt")));
  EXPECT_EQ((std::vector<std::string>{"FeatX", "FeatY"}), type_.featureNames(true));
}

TEST_F(GNSTest, FeatureTakenInLaterFollowsTheExcludeRules) {
  const std::string rules = dir_.file("rules");
  // The rule excludes FeatY on any server. markExcluded runs before FeatY is known, yet FeatY must
  // come out excluded once update takes it in.
  ASSERT_TRUE(ZorvatTest::writeFile(rules, "*:FeatY exclude\n"));
  Zorvat::LicenseType::setIncludeExcludeFile(rules);
  ASSERT_TRUE(type_.build(report("gns", "two-users.txt")));
  type_.markExcluded();
  ASSERT_EQ(0, type_.pollCode(report("gns", "new-feature.txt")));
  type_.update();
  std::vector<std::string> excluded;
  for (auto& feature : type_.features(true)) {
    excluded.push_back(feature->getName() + (feature->isExcluded() ? ":out" : ":in"));
  }
  EXPECT_EQ((std::vector<std::string>{"FeatX:in", "FeatY:out"}), excluded);
  // Empties the rules and reloads them through the class, so this exclusion stops applying
  // afterwards.
  ASSERT_TRUE(ZorvatTest::writeFile(rules, ""));
  Zorvat::LicenseType::setIncludeExcludeFile(rules);
}

// Real processes read the real clock.
using GNSRun = SeatrakTest::ParserFixture;

TEST_F(GNSRun, StatusCommandReportBuildsTheDataStructure) {
  // Run exposes products_ so the test can inspect the structure that the real tool's report
  // builds.
  struct Run : GNS {
    using GNS::products_;
  } type;
  type.setLicenseServer("lic1");
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setStatusArguments(SeatrakTest::toolArguments("gns_status.sh", "two-users.txt"));
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  ASSERT_TRUE(type.buildDataStructure());
  ASSERT_FALSE(type.products_.isNull());
  const auto feature = type.products_.get()->findFeature("FeatX");
  ASSERT_TRUE(feature.isLive());
  // The structure built from the report holds FeatX without the report's users.
  EXPECT_TRUE(feature->getEntries().empty());
}

}  // namespace
