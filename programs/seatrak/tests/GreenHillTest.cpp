/*
 * Checks how the GreenHill licence type reads its status report: feature lines tagged "[G server]"
 * with installed and in-use counts and a "<< user@host elapsed{handle} >>" list of users. The fed
 * subclass exposes the poll time, and the fixture measures each entry's start against it. The
 * cases cover finding the report by a tag within its first five lines, the failure codes and what
 * is kept after a rejected report, negative counts, and merging repeated feature lines. They also
 * cover reading elapsed text, a copied type, and building through a real status command.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::report;
using Zorvat::GreenHill;

// Lifts pollTime_ into public reach so that secondsBefore can subtract entry start times from it.
class FedGreenHill : public SeatrakTest::Fed<GreenHill> {
 public:
  using GreenHill::pollTime_;
};

class GreenHillTest : public SeatrakTest::ParserFixture {
 protected:
  // Seconds from the entry's start to the poll time.
  std::int64_t secondsBefore(const Zorvat::Entry& entry) {
    // An entry started 65 minutes before the poll gives 3900 here, since both times count seconds
    // on the same internal scale.
    return type_.pollTime_.getInternalTime() - entry.getStartTime().getInternalTime();
  }

  FedGreenHill type_;
};

TEST_F(GreenHillTest, FeatureLinesGiveFeaturesUsersAndServers) {
  ASSERT_EQ(0, type_.pollCode(report("greenhill", "features.txt")));
  EXPECT_EQ((std::vector<std::string>{"feat", "other", "third"}), type_.featureNames());

  const auto feat = type_.feature("feat");
  ASSERT_TRUE(feat.isLive());
  EXPECT_EQ("srv1", feat->getDaemon());
  EXPECT_EQ("srv1", feat->getNameGenerator().getAttribute("server"));
  EXPECT_EQ(5, feat->getLicenses());
  ASSERT_EQ(2u, feat->getEntries().size());
  const auto joe = entryOf(*feat, "joe");
  EXPECT_EQ("pc1", joe.get()->getHost());
  EXPECT_EQ("77", joe.get()->getHandle());
  EXPECT_EQ(1, joe.get()->getLicenses());
  EXPECT_EQ("feat", joe.get()->getFeatureName());
  // 65 minutes, that is 3900 seconds, before the poll time.
  EXPECT_EQ(65 * 60, secondsBefore(*joe.get()));
  const auto ann = entryOf(*feat, "ann");
  EXPECT_EQ("pc2", ann.get()->getHost());
  EXPECT_EQ("78", ann.get()->getHandle());
  EXPECT_EQ(30, secondsBefore(*ann.get()));

  // The servers of all tagged lines, joined with commas in the order first seen.
  EXPECT_EQ("srv1,srv2", type_.serverListText_);
  // The "lm" line names the licence file and is no feature.
  EXPECT_EQ("lic1", type_.licenseFileText_);
  // Message 42 reports an untagged line, so none are expected from this report.
  EXPECT_TRUE(messages(42).empty());
}

struct MarkerCase {
  const char* name;
  std::string output;
  int code;
};

// Only a tag within the first five lines makes the text a report; in the sixth line it is too late
// and the poll returns code 2.
TEST_F(GreenHillTest, ReportIsRecognisedByATaggedLineAmongItsFirstFiveLines) {
  const std::string tagged = "[G srv1] feat: 1 installed, 0 in use\n";
  const MarkerCase cases[] = {
      {"tagged first line", tagged, 0},
      {"tagged fifth line", "a\nb\nc\nd\n" + tagged, 0},
      {"tagged sixth line", "a\nb\nc\nd\ne\n" + tagged, 2},
      {"empty", "", 2},
      {"error text", "Cannot connect to license server", 2},
      {"another manager's report", report("gns", "two-users.txt"), 2},
      {"tag without a name", "[G srv1] \n", 2},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, type_.pollCode(c.output));
    // statusFailed_ is set exactly when the poll returns a non-zero code.
    EXPECT_EQ(c.code != 0, type_.statusFailed_);
  }
  // The text shown is the last token read.
  EXPECT_TRUE(
      debugged("GreenHill: Got output \"Cannot connect to license server\", expected "
               "something matching this pattern: \"[G ?*] ?*\"."));
}

TEST_F(GreenHillTest, RejectedReportKeepsThePreviousServersAndLicenceFile) {
  ASSERT_EQ(0, type_.pollCode(report("greenhill", "features.txt")));
  // Code 2 marks an unrecognised report; the state from the earlier good poll must survive it.
  EXPECT_EQ(2, type_.pollCode("Cannot connect to license server\n"));
  EXPECT_EQ("srv1,srv2", type_.serverListText_);
  EXPECT_EQ("lic1", type_.licenseFileText_);
}

// A negative count left its feature out with a warning, and the feature was logged missing
// though the server still listed it. A negative count fails the poll.
TEST_F(GreenHillTest, NegativeCountFailsThePoll) {
  for (const char* report : {"[G s] gone: -1 installed, 0 in use << joe@pc1 5m{1} >>\n",
                             "[G s] back: 3 installed, -2 in use << kim@pc3 5m{3} >>\n"}) {
    SCOPED_TRACE(report);
    // Code 3 marks a negative installed or in-use count.
    EXPECT_EQ(3, type_.pollCode(report));
    EXPECT_TRUE(type_.statusFailed_);
  }
  // After two failed polls, a good report is read normally and the feature holds its single user.
  EXPECT_EQ(0, type_.pollCode("[G s] back: 3 installed, 2 in use << kim@pc3 5m{3} >>\n"));
  EXPECT_EQ(1u, type_.feature("back")->getEntries().size());
}

TEST_F(GreenHillTest, LineWithoutInstalledCountKeepsTheDefaultCountAndItsUsers) {
  ASSERT_EQ(0, type_.pollCode("[G s] feat: 1 in use << joe@pc1 2h{9} >>\n"));
  const auto feat = type_.feature("feat");
  ASSERT_TRUE(feat.isLive());
  // Without an "installed" count the licence count stays at -1, but the user list is still read.
  EXPECT_EQ(-1, feat->getLicenses());
  EXPECT_EQ(1u, feat->getEntries().size());
}

TEST_F(GreenHillTest, UntaggedLinesAreReportedAndBlankLinesPassSilently) {
  ASSERT_EQ(0, type_.pollCode("[G s] feat: 1 installed\n"
                              "   \n"
                              "GreenHill licence status\n"
                              "[G s] more: 2 installed\n"));
  EXPECT_EQ((std::vector<std::string>{"feat", "more"}), type_.featureNames());
  const auto untagged = messages(42);
  ASSERT_EQ(1u, untagged.size());
  // The first parameter is the untagged line's text, the second is the type's name; the blank line
  // raises nothing.
  EXPECT_EQ("GreenHill licence status", untagged[0].params.at(0));
  EXPECT_EQ("GreenHill", untagged[0].params.at(1));
}

struct UserCase {
  const char* name;
  const char* users;                  // the text between "<<" and ">>"
  std::vector<std::string> expected;  // user/host/handle/seconds before the poll
};
// Worked values: "1d 2h 30m 5s" is 86400+7200+1800+5 = 95405; in "2h 3h" the later 3h wins, giving
// 10800; a bare "10" after "5m" adds nothing, leaving 300.
const UserCase kUsers[] = {
    {"two items", "joe@pc1 1h 5m{77}, ann@pc2 30s{78}", {"joe/pc1/77/3900", "ann/pc2/78/30"}},
    {"days and every unit", "a@h 1d 2h 30m 5s{1}", {"a/h/1/95405"}},
    {"later unit value wins", "a@h 2h 3h{1}", {"a/h/1/10800"}},
    {"digits after the last unit count nothing", "a@h 5m 10{1}", {"a/h/1/300"}},
    {"no '{': all of it is elapsed", "a@h 2m}", {"a/h/0/120"}},
    {"text after the last '}' is ignored", "a@h 1s{1} b@h 2s", {"a/h/1/1"}},
    {"no users", "", {}},
};

TEST_F(GreenHillTest, UserItemsGiveUserHostHandleAndStart) {
  for (const UserCase& c : kUsers) {
    SCOPED_TRACE(c.name);
    // Each case polls the same fixture again, so a case's expectations also show that entries from
    // the previous poll are gone.
    ASSERT_EQ(0, type_.pollCode(std::string("[G s] feat: 9 installed << ") + c.users + " >>\n"));
    std::vector<std::string> got;
    for (const auto& entry : type_.feature("feat")->getEntries()) {
      got.push_back(entry.get()->getUser() + "/" + entry.get()->getHost() + "/" +
                    entry.get()->getHandle() + "/" + std::to_string(secondsBefore(*entry.get())));
    }
    EXPECT_EQ(c.expected, got);
  }
}

// Two lines of the same feature (a feature served by two servers) used to lose the users of
// the second line with its feature.
TEST_F(GreenHillTest, EqualFeatureLinesKeepTheUsersOfBoth) {
  // Two servers report the same feature; the result is one feature with both users and the first
  // line's count of 5.
  ASSERT_EQ(0, type_.pollCode("[G srv1] feat: 5 installed << joe@pc1 1m{1} >>\n"
                              "[G srv2] feat: 3 installed << ann@pc2 1m{2} >>\n"));
  EXPECT_EQ((std::vector<std::string>{"feat"}), type_.featureNames());
  const auto feat = type_.feature("feat");
  EXPECT_EQ(2u, feat->getEntries().size());
  EXPECT_EQ(5, feat->getLicenses());
  EXPECT_EQ("srv1,srv2", type_.serverListText_);
}

TEST_F(GreenHillTest, ElapsedTextIsReadUnitByUnit) {
  // 2h 30m is 7200 + 1800 = 9000 seconds; a leading non-digit such as the "x" in "x5m" is skipped.
  EXPECT_EQ(9000, GreenHill::parseElapsed("2h 30m").getSeconds());
  EXPECT_EQ(0, GreenHill::parseElapsed("").getSeconds());
  EXPECT_EQ(300, GreenHill::parseElapsed("x5m").getSeconds());
  // Far too many digits are held at a bound instead of overflowing.
  EXPECT_LT(0, GreenHill::parseElapsed("99999999999999999999999d").getSeconds());
}

TEST_F(GreenHillTest, CopyReadsReportsAlike) {
  // Building first gives the original its features; the copy then polls on its own.
  ASSERT_TRUE(type_.build(report("greenhill", "features.txt")));
  FedGreenHill copy(type_);
  ASSERT_EQ(0, copy.pollCode(report("greenhill", "features.txt")));
  EXPECT_EQ(type_.featureNames(true), copy.featureNames());
  // The copy's poll must not put entries into the original's features.
  for (auto& feature : type_.features(true)) EXPECT_TRUE(feature->getEntries().empty());
}

TEST_F(GreenHillTest, StatusCommandReportBuildsTheDataStructure) {
  // A local subclass, so that products_ can be inspected after a real build.
  struct Run : GreenHill {
    using GreenHill::products_;
  } type;
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setStatusArguments(SeatrakTest::toolArguments("greenhill_status.sh", "idle.txt"));
  // Gives the status tool twenty seconds to finish.
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  // Builds by running the script on the idle report, so the feature "other" must be found among
  // the products.
  ASSERT_TRUE(type.buildDataStructure());
  ASSERT_FALSE(type.products_.isNull());
  EXPECT_TRUE(type.products_.get()->findFeature("other").isLive());
}

}  // namespace
