#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::report;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::GenericLicense;
using Zorvat::SmartComparisonPointer;
using ZorvatTest::gmt;

class GenericLicenseTest : public SeatrakTest::ParserFixture {
 protected:
  // Local time of the reports is central European time; "now" is 2024-06-15 14:00 there.
  ZorvatTest::ScopedZone zone_{"UTC", ZorvatTest::kEurope};
  ZorvatTest::FakeClock clock_{ZorvatTest::kNow};
  SeatrakTest::Fed<GenericLicense> type_;

  // The names of the features of the latest status (or of the data structure), sorted.
  std::vector<std::string> sortedNames(bool dataStructure = false) {
    std::vector<std::string> names = type_.featureNames(dataStructure);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The features of the latest status called name, in set order.
  std::vector<SmartComparisonPointer<Feature>> named(const std::string& name) {
    std::vector<SmartComparisonPointer<Feature>> found;
    for (auto& feature : type_.features()) {
      if (feature->getName() == name) found.push_back(feature);
    }
    return found;
  }
};

TEST_F(GenericLicenseTest, ExampleReportMakesAFeaturePerUsageRecordAndPerLoneFeatureRecord) {
  ASSERT_EQ(0, type_.pollCode(report("genericlicense", "example.txt")));

  EXPECT_EQ((std::vector<std::string>{"Solver", "Solver", "Viewer"}), sortedNames());
  std::vector<std::string> users;
  for (auto& solver : named("Solver")) {
    SCOPED_TRACE(solver->getEntries().empty() ? "" : solver->getEntries()[0].get()->getUser());
    EXPECT_EQ("3.1", solver->getVersion());
    EXPECT_EQ(20, solver->getLicenses());
    EXPECT_EQ("vendorA", solver->getVendor());
    EXPECT_EQ(gmt(2030, 12, 31, 23), solver->getExpiry().getInternalTime());
    EXPECT_EQ("lichost1;floating", solver->getNameGenerator().getAttribute("hosttype"));
    ASSERT_EQ(1u, solver->getEntries().size());
    users.push_back(solver->getEntries()[0].get()->getUser());
  }
  EXPECT_EQ((std::vector<std::string>{"user1", "user2"}), users);

  const auto first = entryOf(*named("Solver")[0], "user1");
  EXPECT_EQ(1, first.get()->getLicenses());
  EXPECT_EQ("101", first.get()->getHandle());
  EXPECT_EQ("ws12", first.get()->getHost());
  EXPECT_EQ("ws12_0", first.get()->getDisplay());
  EXPECT_EQ("lichost1", first.get()->getServerHost());
  EXPECT_EQ("Solver", first.get()->getFeatureName());
  EXPECT_EQ(gmt(2024, 5, 2, 6, 15), first.get()->getStartTime().getInternalTime());
  const auto second = entryOf(*named("Solver")[1], "user2");
  EXPECT_EQ(2, second.get()->getLicenses());
  EXPECT_EQ("102", second.get()->getHandle());
  EXPECT_EQ(ZorvatTest::kNow, second.get()->getStartTime().getInternalTime());

  EXPECT_TRUE(type_.feature("Viewer")->getEntries().empty());
  EXPECT_EQ("@lichost1", type_.serverListText_);
}

// Features used to enter the product's ordered set while they held the defaults of a new
// feature and got their names afterwards: the set was out of order, and a record whose
// feature equalled a nameless earlier one was refused together with its entry.
TEST_F(GenericLicenseTest, FeaturesEnterTheProductWithTheirValuesAndNoRecordIsRefused) {
  ASSERT_EQ(0, type_.pollCode("feature: version=1;\n"
                              "usage: id=1; user=ann; licenses=1;\n"
                              "usage: id=2; user=bob; licenses=1;\n"
                              "feature: name=Zeta;\n"
                              "feature: name=Alpha;\n"
                              "feature: name=Mid;\n"));
  const auto features = type_.features();
  ASSERT_EQ(5u, features.size());
  for (std::size_t i = 1; i < features.size(); ++i) {
    EXPECT_FALSE(features[i]->isLess(*features[i - 1]))
        << features[i]->getName() << " after " << features[i - 1]->getName();
  }
  std::vector<std::string> users;
  for (auto& feature : named("")) {
    for (auto& entry : feature->getEntries()) users.push_back(entry.get()->getUser());
  }
  EXPECT_EQ((std::vector<std::string>{"ann", "bob"}), users);
  for (const char* name : {"Zeta", "Alpha", "Mid"}) {
    EXPECT_TRUE(type_.latestStatus_.get()->findFeature(name).isLive()) << name;
  }
}

TEST_F(GenericLicenseTest, DataStructureFeatureCollectsTheEntriesOfEveryRecordOfItsName) {
  ASSERT_TRUE(type_.build(report("genericlicense", "example.txt")));
  EXPECT_EQ((std::vector<std::string>{"Solver", "Viewer"}), sortedNames(true));
  for (auto& feature : type_.features(true)) EXPECT_TRUE(feature->getEntries().empty());

  type_.pollText(report("genericlicense", "example.txt"));
  type_.update();
  std::vector<std::string> users;
  for (auto& feature : type_.features(true)) {
    for (auto& entry : feature->getEntries()) users.push_back(entry.get()->getUser());
  }
  EXPECT_EQ((std::vector<std::string>{"user1", "user2"}), users);
}

bool stopNow(int& code) {
  code = 15;
  return true;
}

// The parse and the update of a report with many users ran to their end whatever a stop said.
// A stop ends either: the poll fails as one whose status could not be read, and the run drops
// it.
TEST_F(GenericLicenseTest, StopEndsTheParseAndTheUpdateOfAReportOfManyUsers) {
  std::string many = "feature: name=Solver; version=3.1; licenses=20;\n";
  for (int i = 0; i < 5000; ++i) {
    many += "usage: id=" + std::to_string(i) + "; user=u" + std::to_string(i) + "; licenses=1;\n";
  }
  ASSERT_TRUE(type_.build(report("genericlicense", "example.txt")));
  struct StopGuard {
    ~StopGuard() { Zorvat::LicenseType::setStopQuery(nullptr); }
  } guard;
  Zorvat::LicenseType::setStopQuery(stopNow);
  type_.clearStatusUnreadable();
  EXPECT_EQ(1, type_.pollCode(many));
  EXPECT_TRUE(type_.statusFailed_);
  EXPECT_TRUE(type_.isStatusUnreadable());

  Zorvat::LicenseType::setStopQuery(nullptr);
  ASSERT_EQ(0, type_.pollCode(many));
  Zorvat::LicenseType::setStopQuery(stopNow);
  type_.update();
  EXPECT_TRUE(type_.statusFailed_);
  std::size_t users = 0;
  for (auto& feature : type_.features(true)) users += feature->getEntries().size();
  EXPECT_LT(users, 5000u);
}

// Feature records of one name and version are pools of one feature. The data structure holds
// them as one feature, which kept the count of the first pool alone.
TEST_F(GenericLicenseTest, PoolsOfOneFeatureAddUpEachCountedOnce) {
  struct PoolCase {
    const char* name;
    std::string report;
    std::vector<std::pair<std::string, int>> licences;  // version, licences
  };
  const std::string first = "feature: name=Solver; version=3.1; licenses=20;\n";
  const std::string second = "feature: name=Solver; version=3.1; licenses=5;\n";
  const std::string usage =
      "usage: id=1; user=ann; licenses=1;\nusage: id=2; user=bob; licenses=2;\n";
  const PoolCase kCases[] = {
      {"both pools used", first + usage + second + usage, {{"3.1", 25}}},
      {"second pool idle", first + usage + second, {{"3.1", 25}}},
      {"first pool idle", first + second + usage + usage, {{"3.1", 25}}},
      {"one pool, many users", first + usage + usage + usage, {{"3.1", 20}}},
      {"three pools on two servers",
       "product: host=lic1;\n" + first + usage + "product: host=lic2;\n" + second + second,
       {{"3.1", 30}}},
      {"another version is another feature",
       first + usage + "feature: name=Solver; version=3.2; licenses=5;\n" + usage,
       {{"3.1", 20}, {"3.2", 5}}},
      {"pool without a count",
       first + "feature: name=Solver; version=3.1;\n" + usage,
       {{"3.1", 20}}},
  };
  for (const PoolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SeatrakTest::Fed<GenericLicense> type;
    ASSERT_TRUE(type.build(c.report));
    std::vector<std::pair<std::string, int>> held;
    for (const auto& [version, licences] : c.licences) {
      int count = 0;
      for (auto& feature : type.features(true)) {
        if (feature->getVersion() == version) count = feature->getLicenses();
      }
      held.emplace_back(version, count);
      // Every status feature of the version carries the total.
      for (auto& feature : type.features()) {
        if (feature->getVersion() == version) {
          EXPECT_EQ(licences, feature->getLicenses());
        }
      }
    }
    EXPECT_EQ(c.licences, held);
  }
}

struct ValueCase {
  const char* name;
  const char* field;  // the text after "name=" up to ';'
  const char* expected;
};
const ValueCase kValues[] = {
    {"double quotes go", R"("Sol ver")", "Sol ver"},
    {"single quotes go", R"('Sol ver')", "Sol ver"},
    {"escaped quote stays, backslash goes", R"("say \"hi\"")", R"(say "hi")"},
    {"one escaped quote takes every backslash", R"(a\b\"c)", R"(ab"c)"},
    {"bare quote inside is dropped", R"(a"b)", "ab"},
    {"one lone quote is empty", R"(")", ""},
    {"blank after '=' stays", " x", " x"},
    {"mismatched quotes stay but lose the double one", R"("x')", "x'"},
};

TEST_F(GenericLicenseTest, ValuesLoseTheirQuotesAndKeepEscapedQuotes) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, type_.pollCode(std::string("feature: name=") + c.field + "; version=2;\n"));
    ASSERT_EQ(1u, type_.features().size());
    EXPECT_EQ(c.expected, type_.features()[0]->getName());
  }
}

TEST_F(GenericLicenseTest, UnpairedQuoteRunsTheRecordOnToTheNextQuote) {
  ASSERT_EQ(0, type_.pollCode("feature: name=\"Solver; version=1;\n"
                              "feature: name=Viewer\"; version=2;\n"
                              "feature: name=Third; version=3;\n"));
  // The first two lines are one record: its last "name" and "version" win.
  EXPECT_EQ((std::vector<std::string>{"Third", "Viewer"}), type_.featureNames());
  EXPECT_EQ("2", type_.feature("Viewer")->getVersion());
}

TEST_F(GenericLicenseTest, KeysAreTriedInTheirFixedOrder) {
  ASSERT_EQ(0, type_.pollCode("product: license-type=node; hosttype=x; port=7070;\n"
                              "feature: name=Solver; licenses= 12abc;\n"
                              "usage: hostid=7; user=ann; username=bob; licenses=1;\n"
                              "feature: name = Spaced;\n"));
  const auto solver = type_.feature("Solver");
  ASSERT_TRUE(solver.isLive());
  // hosttype= is a "type" of a product record, so the server has no host.
  EXPECT_EQ("node", solver->getNameGenerator().getAttribute("hosttype"));
  EXPECT_EQ(12, solver->getLicenses());
  const auto entry = entryOf(*solver, "ann");
  ASSERT_FALSE(entry.isNull());
  EXPECT_EQ("7", entry.get()->getHandle());
  EXPECT_EQ(7070, entry.get()->getServerPort());
  EXPECT_EQ("7070", type_.serverListText_);
  // A blank before '=' matches no key: the record makes a feature without a name.
  EXPECT_EQ((std::vector<std::string>{"", "Solver"}), type_.featureNames());
}

TEST_F(GenericLicenseTest, RecordKindDecidesHowALineIsRead) {
  ASSERT_EQ(0, type_.pollCode("product: host=h1; license-type=float;\n"
                              "feature: name=A; version=1;\n"
                              "usage: id=1; user=ann; licenses=0;\n"
                              "usage: id=2; user=note product: here; licenses=1;\n"
                              "product: host=h2; license-type=float;\n"
                              "usage: id=3; user=cyd; licenses=1; feature: name=B;\n"
                              "package: name=P;\n"));
  // licenses=0 still makes a feature; the line holding "product:" is a product record only;
  // the usage after the second product record uses the feature record before it and the new
  // server; a usage line that also holds "feature:" makes a feature of its own afterwards.
  EXPECT_EQ((std::vector<std::string>{"A", "A", "B"}), type_.featureNames());
  std::vector<std::string> entries;
  for (auto& feature : type_.features()) {
    for (auto& entry : feature->getEntries()) {
      entries.push_back(entry.get()->getUser() + "@" + entry.get()->getServerHost());
    }
  }
  EXPECT_EQ((std::vector<std::string>{"cyd@h2"}), entries);
  EXPECT_EQ("@h2", type_.serverListText_);
}

TEST_F(GenericLicenseTest, ExpiryIsTheEndOfTheNamedDayInEitherForm) {
  for (const char* expires : {"12/31/2030", "2030-12-31"}) {
    SCOPED_TRACE(expires);
    ASSERT_EQ(0, type_.pollCode(std::string("feature: name=S; expires=") + expires + ";\n"));
    EXPECT_EQ(gmt(2030, 12, 31, 23), type_.feature("S")->getExpiry().getInternalTime());
  }
  ASSERT_EQ(0, type_.pollCode("feature: name=S; issued=2024-03-01;\n"));
  // A date alone keeps the time of day of "now" (14:00 local).
  EXPECT_EQ(gmt(2024, 3, 1, 13), type_.feature("S")->getIssued().getInternalTime());
}

TEST_F(GenericLicenseTest, ReportWithoutUsageIsAValidPollWithoutUsers) {
  ASSERT_EQ(0, type_.pollCode(report("genericlicense", "idle.txt")));
  EXPECT_EQ((std::vector<std::string>{"Solver", "Viewer"}), sortedNames());
  for (auto& feature : type_.features()) EXPECT_TRUE(feature->getEntries().empty());
  EXPECT_EQ("7070@lichost1", type_.serverListText_);
  EXPECT_FALSE(type_.statusFailed_);
}

struct ForeignCase {
  const char* name;
  std::string output;
};

TEST_F(GenericLicenseTest, OutputWithoutAnyRecordFailsThePollAndKeepsThePreviousState) {
  const ForeignCase cases[] = {
      {"empty", ""},
      {"error text", "Cannot connect to license server\n"},
      {"another manager's report", report("greenhill", "features.txt")},
  };
  ASSERT_EQ(0, type_.pollCode(report("genericlicense", "idle.txt")));
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(2, type_.pollCode(c.output));
    EXPECT_TRUE(type_.statusFailed_);
    EXPECT_EQ("7070@lichost1", type_.serverListText_);
  }
  EXPECT_TRUE(
      debugged("GenericLicense: Got output \"Cannot connect to license server\", "
               "expected \"*product:*\" or \"*feature:*\" or \"*usage:*\"."));
}

TEST_F(GenericLicenseTest, BuildKeepsFeaturesWithoutEntriesAndCopiesReadAlike) {
  ASSERT_TRUE(type_.build(report("genericlicense", "example.txt")));
  SeatrakTest::Fed<GenericLicense> copy(type_);
  ASSERT_EQ(0, copy.pollCode(report("genericlicense", "example.txt")));
  EXPECT_EQ(type_.featureNames(), copy.featureNames());
  EXPECT_EQ("GenericLicense", copy.getType());
}

// Real processes read the real clock.
using GenericLicenseRun = SeatrakTest::ParserFixture;

TEST_F(GenericLicenseRun, StatusCommandReportBuildsTheDataStructure) {
  struct Run : GenericLicense {
    using GenericLicense::products_;
  } type;
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setStatusArguments(SeatrakTest::toolArguments("genericlicense_status.sh", "idle.txt"));
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  ASSERT_TRUE(type.buildDataStructure());
  ASSERT_FALSE(type.products_.isNull());
  EXPECT_TRUE(type.products_.get()->findFeature("Viewer").isLive());
}

}  // namespace
