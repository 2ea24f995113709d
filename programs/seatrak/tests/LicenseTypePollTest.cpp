#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::FeatureSpec;
using SeatrakTest::makeEntry;
using SeatrakTest::makeFeature;
using SeatrakTest::makeProduct;
using SeatrakTest::TestType;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::LicenseType;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;
using Zorvat::TimeSpan;

// ---- Poll times.

struct ScheduleCase {
  const char* name;
  int hour, minute;
  std::int64_t interval, offset;
  int nextHour, nextMinute;
};
const ScheduleCase kSchedules[] = {
    {"less than half an interval past rounds down", 10, 2, 300, 0, 10, 0},
    {"more than half an interval past rounds up", 10, 3, 300, 0, 10, 5},
    {"offset counts from the boundary", 10, 2, 300, 60, 10, 1},
    {"past the offset by half an interval", 10, 4, 300, 60, 10, 6},
    {"hourly", 10, 40, 3600, 0, 11, 0},
};

TEST(LicenseTypeSchedule, FirstPollFallsOnTheNearestBoundary) {
  ZorvatTest::ScopedZone zone("UTC", std::nullopt);
  for (const ScheduleCase& c : kSchedules) {
    SCOPED_TRACE(c.name);
    ZorvatTest::FakeClock clock(ZorvatTest::gmt(2024, 6, 15, c.hour, c.minute));
    TestType type;
    type.setInterval(TimeSpan(c.interval));
    type.setOffset(TimeSpan(c.offset));
    EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, c.nextHour, c.nextMinute),
              type.getNextPollTime().getInternalTime());
  }
}

TEST(LicenseTypeSchedule, NextPollTimeMovesPastNowInWholeIntervals) {
  ZorvatTest::ScopedZone zone("UTC", std::nullopt);
  ZorvatTest::FakeClock clock(ZorvatTest::gmt(2024, 6, 15, 10, 7));
  TestType type;
  type.setInterval(TimeSpan(std::int64_t{300}));
  type.setNextPollTime(DateTime(ZorvatTest::gmt(2024, 6, 14, 10, 0)));
  type.advanceNextPollTime();
  EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, 10, 10), type.getNextPollTime().getInternalTime());
  // Exactly now is not after now.
  clock.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 10));
  type.advanceNextPollTime();
  EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, 10, 15), type.getNextPollTime().getInternalTime());

  type.setInterval(TimeSpan(std::int64_t{5}));
  clock.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 11, 3));
  type.advanceNextPollTime();
  EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, 10, 11, 3), type.getNextPollTime().getInternalTime());
}

// ---- Reusing the status read while building.

class PollCycle : public SeatrakTest::LicenseTypeFixture {
 protected:
  void useCounter(TestType& type) {
    type.setStatusCommand(SeatrakTest::toolCommand());
    type.setStatusArguments(SeatrakTest::toolArguments("count_runs.sh", counter_ + " \"report\""));
    type.setTimeout(TimeSpan(std::int64_t{5}));
  }
  std::size_t runs() const {
    const std::string text = ZorvatTest::readFile(counter_);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  std::string counter_ = dir_.file("runs");
};

TEST_F(PollCycle, BuildThenPollRunsTheStatusCommandOnce) {
  TestType type;
  useCounter(type);
  // Due now: a first poll time at the next interval boundary, minutes away, would make the
  // status of the build too old to stand for it.
  type.setNextPollTime(DateTime());
  ASSERT_TRUE(type.buildDataStructure());
  EXPECT_EQ(type.getNextPollTime(), type.lastStatusTime_);
  type.poll(true);
  EXPECT_EQ(1u, runs());
  EXPECT_EQ(1, type.parses);
  EXPECT_TRUE(debugged("POLLING OLD"));

  // The next due poll reads afresh.
  type.setNextPollTime(type.lastStatusTime_ + type.getInterval());
  type.poll(true);
  EXPECT_EQ(2u, runs());
  EXPECT_EQ(2, type.parses);
}

TEST_F(PollCycle, TestRunAndDialogueTypesNeverReuseTheBuildStatus) {
  for (const bool testRun : {true, false}) {
    SCOPED_TRACE(testRun ? "test run" : "no reuse allowed");
    std::filesystem::remove(counter_);
    TestType type;
    useCounter(type);
    type.setTestRun(testRun);
    type.mayReuseStructure_ = testRun;
    ASSERT_TRUE(type.buildDataStructure());
    type.poll(true);
    EXPECT_EQ(2u, runs());
  }
}

TEST_F(PollCycle, RejectedReportFailsThePollAndStillMovesTheSchedule) {
  TestType type;
  useCounter(type);
  type.parser = [](TestType&) {
    throw Zorvat::SeatrakException(Zorvat::ST_WRONG_LM, "not a report", __FILE__, __LINE__);
  };
  EXPECT_THROW(type.poll(true), Zorvat::SeatrakException);
  EXPECT_TRUE(type.statusFailed_);
  EXPECT_GT(type.getNextPollTime(), DateTime());
}

TEST_F(PollCycle, MissingWriterIsReportedWhenOutputIsDue) {
  LicenseType::setWorkingDir(dir_.path());
  TestType type;
  type.setStatusLogBase(dir_.file("status"));
  type.generateOutput();
  const auto warnings = messages(17);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"Test", "12.7"}), warnings[0].params);
}

TEST_F(PollCycle, DataLogIsNamedAfterRunTypeProcessAndCounter) {
  LicenseType::setWorkingDir(dir_.path());
  {
    TestType type;
    useCounter(type);
    type.setStatusLogBase(dir_.file("status"));
    type.parser = [](TestType& self) {
      self.latestStatus_ = makeProduct("cad");
      self.latestStatus_.get()->addFeature(makeFeature(&self.productNames_, {"solver"}));
    };
    ASSERT_TRUE(type.createOutputWriter("Seatrak"));
    ASSERT_TRUE(type.buildDataStructure());
    type.poll(true);
    type.update();
    type.generateOutput();
    EXPECT_TRUE(type.outputText_.empty());
  }
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("Seatrak.")) logs.push_back(name);
  }
  ASSERT_EQ(1u, logs.size());
  EXPECT_TRUE(std::regex_match(
      logs[0],
      std::regex("Seatrak\\.[0-9]+\\.Test\\." + std::to_string(::getpid()) + "\\.[0-9]+\\.data")))
      << logs[0];
}

// A type rejected at its build has polled once but never begun its log: it has nothing to
// close, and its end is no error.
TEST_F(PollCycle, TypeRejectedAtItsBuildEndsWithoutAnError) {
  LicenseType::setWorkingDir(dir_.path());
  {
    TestType type;
    useCounter(type);
    type.parser = [](TestType&) {
      throw Zorvat::SeatrakException(Zorvat::ST_WRONG_LM, "not a report", __FILE__, __LINE__);
    };
    ASSERT_TRUE(type.createOutputWriter("Seatrak"));
    EXPECT_THROW(type.poll(false), Zorvat::SeatrakException);
  }
  EXPECT_TRUE(messages(18).empty());
}

// The update adds up the report lines of one user, display, host and handle on the features
// of one name, each line's count in range: two lines of 2147483647 in use were held at that
// count and written as "2.14748e+09", two queued requests as 2147483647 queued. Such a sum
// fails the poll as a count beyond the range does; lines the update keeps apart (another
// handle, another feature) add up to nothing.
TEST_F(PollCycle, LinesOfOneCheckoutAddingUpBeyondACountFailThePoll) {
  constexpr int kMax = std::numeric_limits<int>::max();
  const auto queued = [](const std::string& user, int count) {
    SmartPointer<Zorvat::Entry> entry = makeEntry(user, Zorvat::Entry::kQueuedRequest, "7");
    entry.get()->setQueued(count);
    return entry;
  };
  struct Case {
    const char* name;
    // The entries of the features "solver" and, in another letter case, "SOLVER".
    std::vector<SmartPointer<Zorvat::Entry>> solver;
    std::vector<SmartPointer<Zorvat::Entry>> upper;
    bool fails;
  };
  const Case cases[] = {
      {"two lines of one feature",
       {makeEntry("anna", kMax, "7"), makeEntry("anna", 1, "7")},
       {},
       true},
      {"one line on each feature",
       {makeEntry("anna", kMax - 5, "7")},
       {makeEntry("anna", 6, "7")},
       true},
      {"queued requests", {queued("anna", kMax)}, {queued("anna", 1)}, true},
      {"the largest count", {makeEntry("anna", kMax - 1, "7")}, {makeEntry("anna", 1, "7")}, false},
      {"two handles", {makeEntry("anna", kMax, "7"), makeEntry("anna", kMax, "8")}, {}, false},
      {"two users", {makeEntry("anna", kMax, "7"), makeEntry("bob", kMax, "7")}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestType type;
    useCounter(type);
    type.parser = [&c](TestType& self) {
      self.latestStatus_ = makeProduct("cad");
      const auto solver = makeFeature(&self.productNames_, {"solver", "1"});
      for (const auto& entry : c.solver) solver->addEntry(entry);
      self.latestStatus_.get()->addFeature(solver);
      const auto upper = makeFeature(&self.productNames_, {"SOLVER", "2"});
      for (const auto& entry : c.upper) upper->addEntry(entry);
      self.latestStatus_.get()->addFeature(upper);
    };
    if (!c.fails) {
      EXPECT_NO_THROW(type.poll(true));
      EXPECT_FALSE(type.statusFailed_);
      continue;
    }
    try {
      type.poll(true);
      ADD_FAILURE() << "the poll stands";
    } catch (const Zorvat::SeatrakException& caught) {
      EXPECT_EQ(Zorvat::ST_BAD_OUTPUT, caught.getCode());
      EXPECT_NE(std::string::npos, caught.getDescription().find(" by anna add up to "))
          << caught.getDescription();
    }
    EXPECT_TRUE(type.statusFailed_);
  }
}

// ---- Matching the latest status against the data structure.
// ---- Matching the latest status against the data structure.

class Update : public SeatrakTest::LicenseTypeFixture {
 protected:
  explicit Update(const std::string& typeName = "Test") : type_(typeName) {}

  SmartComparisonPointer<Feature> add(SmartPointer<Zorvat::Product>& chain,
                                      const std::string& product, const FeatureSpec& spec) {
    SmartPointer<Zorvat::Product> found;
    for (SmartPointer<Zorvat::Product> p = chain; !p.isNull(); p = p.get()->getNext()) {
      if (p.get()->getName() == product) found = p;
    }
    if (found.isNull()) {
      found = makeProduct(product);
      if (chain.isNull()) {
        chain = found;
      } else {
        chain.get()->append(found);
      }
    }
    SmartComparisonPointer<Feature> feature = makeFeature(&type_.productNames_, spec);
    EXPECT_TRUE(found.get()->addFeature(feature));
    return feature;
  }
  SmartComparisonPointer<Feature> known(const std::string& product, const FeatureSpec& spec) {
    return add(type_.products_, product, spec);
  }
  SmartComparisonPointer<Feature> reported(const std::string& product, const FeatureSpec& spec) {
    return add(type_.latestStatus_, product, spec);
  }
  static std::vector<std::string> users(const SmartComparisonPointer<Feature>& feature) {
    std::vector<std::string> names;
    for (const auto& entry : feature->getEntries()) {
      names.push_back(entry.get()->getUser() + "=" + std::to_string(entry.get()->getLicenses()));
    }
    return names;
  }

  TestType type_;
};

TEST_F(Update, MatchingFeatureHandsOverItsEntriesOnce) {
  SmartComparisonPointer<Feature> target = known("cad", {"solver", "2.0"});
  SmartComparisonPointer<Feature> status = reported("cad", {"SOLVER", "2.0"});
  status->setPrimeTime(2);
  status->addEntry(makeEntry("anna", 2));
  status->addEntry(makeEntry("bob", 1));
  status->addEntry(makeEntry("anna", 1));
  status->addEntry(makeEntry("idle", 0));

  type_.update();
  EXPECT_EQ((std::vector<std::string>{"anna=3", "bob=1"}), users(target));
  EXPECT_EQ(2, target->getPrimeTime());
  for (const auto& entry : status->getEntries()) EXPECT_EQ(0, entry.get()->getLicenses());
  EXPECT_EQ(0, target->getMissingState());
  EXPECT_FALSE(type_.problemDetected_);
}

TEST_F(Update, MergedLinesOfOneUserSaturateInsteadOfWrapping) {
  constexpr int kMax = std::numeric_limits<int>::max();
  SmartComparisonPointer<Feature> target = known("cad", {"solver", "2.0"});
  SmartComparisonPointer<Feature> status = reported("cad", {"solver", "2.0"});
  status->addEntry(makeEntry("anna", kMax));
  status->addEntry(makeEntry("anna", kMax));
  status->addEntry(makeEntry("bob", kMax - 1));
  status->addEntry(makeEntry("bob", 1));
  type_.update();
  EXPECT_EQ(
      (std::vector<std::string>{"anna=" + std::to_string(kMax), "bob=" + std::to_string(kMax)}),
      users(target));
}

TEST_F(Update, VersionlessReportOfTheSameNameIsTakenWhenItIsTheOnlyCandidate) {
  SmartComparisonPointer<Feature> target = known("cad", {"mesher", "3.0", 10, "vendorA"});
  SmartComparisonPointer<Feature> status = reported("cad", {"mesher", "-1", 10, "vendorB"});
  status->addEntry(makeEntry("anna", 1));
  type_.update();
  EXPECT_EQ((std::vector<std::string>{"anna=1"}), users(target));

  // Two such candidates in one product: neither is taken.
  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  type_.products_ = SmartPointer<Zorvat::Product>();
  SmartComparisonPointer<Feature> second = known("cad", {"mesher", "3.0", 10, "vendorA"});
  reported("cad", {"mesher", "-1", 10, "vendorB"})->addEntry(makeEntry("anna", 1));
  reported("cad", {"mesher", "-1", 10, "vendorC"})->addEntry(makeEntry("bob", 1));
  type_.update();
  EXPECT_TRUE(users(second).empty());
}

TEST_F(Update, StatusFeatureServesOnlyTheFirstEqualFeature) {
  SmartComparisonPointer<Feature> first = known("cad", {"solver", "2.0"});
  SmartComparisonPointer<Feature> second = known("cam", {"solver", "2.0"});
  reported("any", {"solver", "2.0"})->addEntry(makeEntry("anna", 1));
  type_.update();
  EXPECT_EQ((std::vector<std::string>{"anna=1"}), users(first));
  EXPECT_TRUE(users(second).empty());
  // The second still sees its feature in the report, so it is not missing.
  EXPECT_EQ(0, second->getMissingState());
}

TEST_F(Update, HandleReportedUnderAnotherFeatureIsAProblem) {
  const std::string handle = "handle-moved-1";
  known("cad", {"alpha", "1"});
  known("cad", {"beta", "1"});
  SmartPointer<Zorvat::Entry> entry = makeEntry("anna", 1, handle);
  entry.get()->setFeatureName("alpha");
  reported("cad", {"alpha", "1"})->addEntry(entry);
  reported("cad", {"beta", "1"});
  type_.update();
  EXPECT_TRUE(messages(47).empty());
  EXPECT_FALSE(type_.problemDetected_);

  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  SmartPointer<Zorvat::Entry> moved = makeEntry("anna", 1, handle);
  moved.get()->setFeatureName("beta");
  reported("cad", {"alpha", "1"});
  reported("cad", {"beta", "1"})->addEntry(moved);
  type_.update();
  const auto warnings = messages(47);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(handle, warnings[0].params.at(0));
  EXPECT_EQ("beta", warnings[0].params.at(1));
  EXPECT_EQ("alpha", warnings[0].params.at(4));
  EXPECT_TRUE(type_.problemDetected_);
}

TEST_F(Update, MoreLicencesInUseThanOwnedIsAProblem) {
  SmartComparisonPointer<Feature> target = known("cad", {"solver", "1", 2});
  SmartComparisonPointer<Feature> status = reported("cad", {"solver", "1", 2});
  status->addEntry(makeEntry("anna", 2));
  status->addEntry(makeEntry("bob", 1));
  type_.update();
  const auto warnings = messages(45);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("solver", warnings[0].params.at(0));
  EXPECT_EQ("3", warnings[0].params.at(2));
  EXPECT_EQ("2", warnings[0].params.at(3));
  EXPECT_TRUE(type_.problemDetected_);
}

TEST_F(Update, FailedPollAndExcludedFeaturesLeaveTheDataAlone) {
  SmartComparisonPointer<Feature> excluded = known("cad", {"solver", "1"});
  excluded->setExcluded(true);
  SmartComparisonPointer<Feature> other = known("cad", {"mesher", "1"});
  reported("cad", {"solver", "1"})->addEntry(makeEntry("anna", 1));
  type_.statusFailed_ = true;
  type_.update();
  EXPECT_EQ(0, other->getMissingState());

  type_.statusFailed_ = false;
  type_.update();
  EXPECT_TRUE(users(excluded).empty());
  EXPECT_EQ(2, other->getMissingState());
}

// A feature that one report lacked is present again as soon as a report has it: missing
// for good, it would lose its users for the rest of the run.
TEST_F(Update, FeatureBackInTheReportIsNoLongerMissing) {
  SmartComparisonPointer<Feature> target = known("cad", {"solver", "2.0"});
  reported("cad", {"mesher", "2.0"});
  type_.update();
  ASSERT_EQ(2, target->getMissingState());

  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  reported("cad", {"solver", "2.0"})->addEntry(makeEntry("anna", 1));
  type_.update();
  EXPECT_EQ(0, target->getMissingState());
  EXPECT_EQ((std::vector<std::string>{"anna=1"}), users(target));
}

// ---- Features that a report lists after the build.

// The names of the data structure's features, product by product: "product/feature version".
std::vector<std::string> structureOf(TestType& type) {
  std::vector<std::string> names;
  for (SmartPointer<Zorvat::Product> product = type.products_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (auto feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      names.push_back(product.get()->getName() + "/" + feature->getName() + " " +
                      feature->getVersion() + (feature->isExcluded() ? " (excluded)" : ""));
    }
  }
  return names;
}

// A feature that the report of the build did not list never joined the data structure: its
// users were dropped for the rest of the run.
TEST_F(Update, FeatureFirstListedAfterTheBuildJoinsWithItsUsers) {
  known("cad", {"solver", "2.0"});
  reported("cad", {"solver", "2.0"});
  reported("cad", {"mesher", "1.0"})->addEntry(makeEntry("anna", 1));
  // A product the report names first comes behind the known ones.
  reported("cam", {"viewer", "3.0"});
  type_.update();
  EXPECT_EQ((std::vector<std::string>{"cad/mesher 1", "cad/solver 2", "cam/viewer 3"}),
            structureOf(type_));
  const auto mesher = type_.products_.get()->findFeature("mesher");
  ASSERT_TRUE(mesher.isLive());
  EXPECT_EQ((std::vector<std::string>{"anna=1"}), users(mesher));
  EXPECT_EQ(0, mesher->getMissingState());
  // The data-log generator writes it as a feature that comes back.
  EXPECT_NE(0, mesher->isMissingSuppressed());

  // Known from now on: the next report adds nothing and hands its users over as to any other.
  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  reported("cad", {"mesher", "1.0"})->addEntry(makeEntry("bob", 2));
  mesher->clearEntries();
  type_.update();
  EXPECT_EQ(3u, structureOf(type_).size());
  EXPECT_EQ((std::vector<std::string>{"bob=2"}), users(mesher));
}

// What a known feature takes, or keeps out, is no new feature: the versionless status feature
// that the only feature of its name matched, and the report's feature of an excluded one.
TEST_F(Update, StatusFeatureOfAKnownFeatureIsNotTakenIn) {
  SmartComparisonPointer<Feature> versioned = known("cad", {"mesher", "3.0", 10, "vendorA"});
  reported("cad", {"mesher", "-1", 10, "vendorB"})->addEntry(makeEntry("anna", 1));
  known("cad", {"solver", "1"})->setExcluded(true);
  reported("cad", {"solver", "1"})->addEntry(makeEntry("bob", 1));
  type_.update();
  EXPECT_EQ((std::vector<std::string>{"cad/solver 1 (excluded)", "cad/mesher 3"}),
            structureOf(type_));
  EXPECT_EQ((std::vector<std::string>{"anna=1"}), users(versioned));
}

// The include and exclude rules decide on a feature taken in as on those of the build.
TEST_F(Update, FeatureTakenInFollowsTheExcludeRules) {
  const std::string rules = dir_.file("rules");
  ASSERT_TRUE(ZorvatTest::writeFile(rules, "*:mesher exclude\n"));
  LicenseType::setIncludeExcludeFile(rules);
  known("cad", {"solver", "2.0"});
  reported("cad", {"mesher", "1.0"})->addEntry(makeEntry("anna", 1));
  reported("cad", {"viewer", "1.0"})->addEntry(makeEntry("bob", 1));
  type_.update();
  ASSERT_TRUE(ZorvatTest::writeFile(rules, ""));
  LicenseType::setIncludeExcludeFile(rules);
  EXPECT_EQ((std::vector<std::string>{"cad/mesher 1 (excluded)", "cad/solver 2", "cad/viewer 1"}),
            structureOf(type_));
  EXPECT_TRUE(users(type_.products_.get()->findFeature("mesher")).empty());
  EXPECT_EQ((std::vector<std::string>{"bob=1"}),
            users(type_.products_.get()->findFeature("viewer")));
}

// ---- Types whose data structure is a listing that the build reads (LUM, DSLS).

// The listing answers every read with a copy of listing.
void listFrom(TestType& type, const SmartPointer<Zorvat::Product>& listing) {
  type.lister = [listing](TestType&, SmartPointer<Zorvat::Product>& listed) {
    listed = Zorvat::Product::clone(*listing.get());
    return true;
  };
}

// A feature first named after the build never joined a data structure built from a listing:
// the report cannot stand in for the listing, and its users were dropped for the run. The
// listing is read again, once for the poll, and each feature of it that the structure lacks
// joins it as the listing gives it, under the rules; the report's users of it are this poll's.
TEST_F(Update, FeatureFirstNamedAfterTheBuildIsTakenFromTheListingReadAgain) {
  const std::string rules = dir_.file("rules");
  ASSERT_TRUE(ZorvatTest::writeFile(rules, "*:plotter exclude\n"));
  LicenseType::setIncludeExcludeFile(rules);
  SmartPointer<Zorvat::Product> listing;
  add(listing, "srv", {"solver", "2.0"});
  add(listing, "srv", {"mesher", "1.0", 4});
  add(listing, "srv", {"viewer", "3.0", 5});
  add(listing, "srv", {"plotter", "1.0"});
  listFrom(type_, listing);
  known("srv", {"solver", "2.0"});
  reported("srv", {"solver", "2.0"})->addEntry(makeEntry("bob", 1));
  reported("srv", {"mesher", "1.0", 6})->addEntry(makeEntry("anna", 1));
  reported("srv", {"plotter", "1.0"})->addEntry(makeEntry("carl", 1));
  type_.update();
  ASSERT_TRUE(ZorvatTest::writeFile(rules, ""));
  LicenseType::setIncludeExcludeFile(rules);

  EXPECT_EQ(1, type_.listingReads);
  EXPECT_EQ((std::vector<std::string>{"srv/mesher 1", "srv/plotter 1 (excluded)", "srv/solver 2",
                                      "srv/viewer 3"}),
            structureOf(type_));
  const auto mesher = type_.products_.get()->findFeature("mesher");
  ASSERT_TRUE(mesher.isLive());
  EXPECT_EQ((std::vector<std::string>{"anna=1"}), users(mesher));
  // The listing's count, not the report's: the feature is the one the build would have made.
  EXPECT_EQ(4, mesher->getLicenses());
  EXPECT_NE(0, mesher->isMissingSuppressed());
  EXPECT_TRUE(users(type_.products_.get()->findFeature("plotter")).empty());
  // Not in the report: taken in all the same, and missing, as a feature of the build's listing
  // that the first report lacks.
  const auto viewer = type_.products_.get()->findFeature("viewer");
  ASSERT_TRUE(viewer.isLive());
  EXPECT_EQ(2, viewer->getMissingState());
  EXPECT_EQ(0, viewer->isMissingSuppressed());

  // Known from now on: the next report reads no listing.
  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  reported("srv", {"mesher", "1.0"})->addEntry(makeEntry("bob", 2));
  reported("srv", {"viewer", "3.0"});
  mesher->clearEntries();
  type_.update();
  EXPECT_EQ(1, type_.listingReads);
  EXPECT_EQ((std::vector<std::string>{"bob=2"}), users(mesher));
}

// An expired licence that every report names, and that the listing leaves out, ran the
// listing tool at every poll. It is remembered with its report's count; a report that gives
// another count tells that the server's licences of it changed, and the listing is read again.
TEST_F(Update, FeatureTheListingLacksIsAskedForOnlyWhenItsReportedCountChanges) {
  SmartPointer<Zorvat::Product> listing;
  add(listing, "srv", {"solver", "2.0"});
  listFrom(type_, listing);
  known("srv", {"solver", "2.0"});
  const auto poll = [this](int expiredCount) {
    type_.latestStatus_ = SmartPointer<Zorvat::Product>();
    reported("srv", {"solver", "2.0"});
    reported("srv", {"expired", "1.0", expiredCount})->addEntry(makeEntry("carl", 1));
    reported("srv", {"retired", "1.0"});
    type_.update();
  };
  poll(3);
  EXPECT_EQ(1, type_.listingReads);
  poll(3);
  poll(3);
  EXPECT_EQ(1, type_.listingReads);
  EXPECT_EQ(std::vector<std::string>{"srv/solver 2"}, structureOf(type_));

  // Renewed: the listing gives it again, and the report another count.
  add(listing, "srv", {"expired", "1.0", 8});
  poll(8);
  EXPECT_EQ(2, type_.listingReads);
  EXPECT_EQ((std::vector<std::string>{"srv/expired 1", "srv/solver 2"}), structureOf(type_));
  EXPECT_EQ((std::vector<std::string>{"carl=1"}),
            users(type_.products_.get()->findFeature("expired")));
  poll(8);
  EXPECT_EQ(2, type_.listingReads);
}

// The listing read again for a new feature gave features the structure knew other counts (the
// licence file the server took in adds licences to one), and the structure kept those of the
// build for the run, with warning 45 at every poll that used more. It takes over every count the
// listing gives, a changed one flagged for the data log; one the listing no longer gives stays.
// Warning 45 judges the licences in use by the counts the update ends with, the listing's.
TEST_F(Update, ListingReadAgainGivesKnownFeaturesItsCounts) {
  SmartPointer<Zorvat::Product> listing;
  add(listing, "srv", {"solver", "2.0", 5});
  add(listing, "srv", {"mesher", "1.0", 4});
  add(listing, "srv", {"viewer", "1.0", 6});
  listFrom(type_, listing);
  const auto solver = known("srv", {"solver", "2.0", 2});
  const auto mesher = known("srv", {"mesher", "1.0", 4});
  const auto plotter = known("srv", {"plotter", "1.0", 3});
  for (const auto& feature : {solver, mesher, plotter}) feature->clearLicensesChanged();
  const auto poll = [this](int solverUsers) {
    type_.latestStatus_ = SmartPointer<Zorvat::Product>();
    const auto used = reported("srv", {"solver", "2.0", 9});
    for (int i = 0; i < solverUsers; ++i) used->addEntry(makeEntry("user" + std::to_string(i), 2));
    reported("srv", {"mesher", "1.0"});
    reported("srv", {"plotter", "1.0"});
    reported("srv", {"viewer", "1.0"})->addEntry(makeEntry("carl", 1));
    type_.update();
  };
  poll(2);
  EXPECT_EQ(1, type_.listingReads);
  EXPECT_EQ(5, solver->getLicenses());
  EXPECT_TRUE(solver->isLicensesChanged());
  EXPECT_EQ(4, mesher->getLicenses());
  EXPECT_FALSE(mesher->isLicensesChanged());
  EXPECT_EQ(3, plotter->getLicenses());
  EXPECT_FALSE(plotter->isLicensesChanged());
  EXPECT_TRUE(messages(45).empty());

  // More in use than the listing gives is still told, once.
  solver->clearEntries();
  poll(3);
  EXPECT_EQ(1, type_.listingReads);
  const auto warnings = messages(45);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("solver", warnings[0].params.at(0));
  EXPECT_EQ("6", warnings[0].params.at(2));
  EXPECT_EQ("5", warnings[0].params.at(3));
}

// A listing that cannot be read must cost the poll nothing: the users of the known features
// are taken over, the poll has not failed, warning 58 says why, and a later poll that names
// the feature tries again. A listing read again that listed no feature (one read in no part,
// its lines run into one; a server whose licences were not loaded yet) had every feature of
// the report remembered as one the listing does not give: their users were never logged, and
// no warning said so. It is a listing that cannot be read as well.
struct UnreadableListingCase {
  const char* name;
  bool (*lister)(TestType&, SmartPointer<Zorvat::Product>&);
  const char* reason;
};

// Names the case in test listings (instead of its bytes).
void PrintTo(const UnreadableListingCase& c, std::ostream* out) { *out << c.name; }

const UnreadableListingCase kUnreadableListings[] = {
    {"ToolFailed",
     [](TestType& type, SmartPointer<Zorvat::Product>&) {
       type.statusFailure_ = "\"lumstat\" ended with exit status 3";
       return false;
     },
     "\"lumstat\" ended with exit status 3"},
    {"NoFeatureListed",
     [](TestType&, SmartPointer<Zorvat::Product>& listed) {
       listed = SmartPointer<Zorvat::Product>(new Zorvat::Product());
       return true;
     },
     "it lists no feature"},
};

class UnreadableListing : public Update,
                          public testing::WithParamInterface<UnreadableListingCase> {};

TEST_P(UnreadableListing, LeavesThePollAndIsReadAgainAtTheNextPoll) {
  type_.lister = GetParam().lister;
  const auto solver = known("srv", {"solver", "2.0"});
  const auto poll = [this, &solver] {
    type_.latestStatus_ = SmartPointer<Zorvat::Product>();
    solver->clearEntries();
    reported("srv", {"solver", "2.0"})->addEntry(makeEntry("bob", 1));
    reported("srv", {"mesher", "1.0"})->addEntry(makeEntry("anna", 1));
    type_.update();
  };
  poll();
  EXPECT_FALSE(type_.statusFailed_);
  EXPECT_TRUE(type_.statusFailure_.empty());
  EXPECT_EQ((std::vector<std::string>{"bob=1"}), users(solver));
  ASSERT_EQ(1u, messages(58).size());
  EXPECT_EQ((std::vector<std::string>{"Test", GetParam().reason, "mesher"}),
            messages(58)[0].params);

  SmartPointer<Zorvat::Product> listing;
  add(listing, "srv", {"solver", "2.0"});
  add(listing, "srv", {"mesher", "1.0"});
  listFrom(type_, listing);
  poll();
  EXPECT_EQ(2, type_.listingReads);
  EXPECT_EQ((std::vector<std::string>{"anna=1"}),
            users(type_.products_.get()->findFeature("mesher")));
  EXPECT_EQ(1u, messages(58).size());
}

INSTANTIATE_TEST_SUITE_P(Update, UnreadableListing, testing::ValuesIn(kUnreadableListings),
                         [](const testing::TestParamInfo<UnreadableListingCase>& param) {
                           return std::string(param.param.name);
                         });

// A listing whose parse throws (a count that does not fit) left the update by its exception,
// past the run's loop, and the run ended without its logs: it is a listing that cannot be read.
TEST_F(Update, ListingWhoseParseFailsIsAListingThatCannotBeRead) {
  type_.lister = [](TestType&, SmartPointer<Zorvat::Product>&) -> bool {
    throw Zorvat::SeatrakException(Zorvat::ST_BAD_OUTPUT, "count beyond 2147483647", __FILE__,
                                   __LINE__);
  };
  const auto solver = known("srv", {"solver", "2.0"});
  reported("srv", {"solver", "2.0"})->addEntry(makeEntry("bob", 1));
  reported("srv", {"mesher", "1.0"})->addEntry(makeEntry("anna", 1));
  EXPECT_NO_THROW(type_.update());
  EXPECT_FALSE(type_.statusFailed_);
  EXPECT_EQ((std::vector<std::string>{"bob=1"}), users(solver));
  ASSERT_EQ(1u, messages(58).size());
  EXPECT_TRUE(loggedAnywhere("mesher"));
}

bool stopNow(int& code) {
  code = 15;
  return true;
}

// A stop that ended the run of the listing read again left the poll as a whole one: the run
// wrote its block ("nothing changed") though the report named a new feature and user. The
// update ends there, the poll is failed (the run drops it unrecorded), no warning tells of a
// listing that could not be read, and nothing is remembered of the feature.
TEST_F(Update, StopDuringTheListingReadAgainEndsTheUpdateAndFailsThePoll) {
  struct StopGuard {
    ~StopGuard() { LicenseType::setStopQuery(nullptr); }
  } guard;
  type_.lister = [](TestType& type, SmartPointer<Zorvat::Product>&) {
    LicenseType::setStopQuery(stopNow);
    type.statusFailure_ = "\"lumstat\" was stopped";
    return false;
  };
  const auto solver = known("srv", {"solver", "2.0"});
  const auto poll = [this, &solver] {
    type_.latestStatus_ = SmartPointer<Zorvat::Product>();
    type_.statusFailed_ = false;
    solver->clearEntries();
    reported("srv", {"solver", "2.0"})->addEntry(makeEntry("bob", 1));
    reported("srv", {"mesher", "1.0"})->addEntry(makeEntry("anna", 1));
    type_.update();
  };
  poll();
  EXPECT_TRUE(type_.statusFailed_);
  EXPECT_TRUE(messages(58).empty());
  EXPECT_FALSE(loggedAnywhere("is not in the listing"));
  EXPECT_FALSE(loggedAnywhere("data updated"));

  // A later run reads the listing for the feature again.
  LicenseType::setStopQuery(nullptr);
  SmartPointer<Zorvat::Product> listing;
  add(listing, "srv", {"solver", "2.0"});
  add(listing, "srv", {"mesher", "1.0"});
  listFrom(type_, listing);
  poll();
  EXPECT_FALSE(type_.statusFailed_);
  EXPECT_EQ(2, type_.listingReads);
  EXPECT_EQ((std::vector<std::string>{"anna=1"}),
            users(type_.products_.get()->findFeature("mesher")));
}

// A target takes over one status feature per user in some reports: the licences in use are
// counted along the matches (those it held already, new users, users seen again), and warning
// 45 comes with the match that passes the feature's count.
TEST_F(Update, LicencesInUseAreCountedAcrossTheStatusFeaturesOfATarget) {
  SmartComparisonPointer<Feature> target = known("cad", {"solver", "1", 3});
  target->addEntry(makeEntry("held", 1));
  reported("cad", {"solver", "1", 3})->addEntry(makeEntry("anna", 1));
  SmartComparisonPointer<Feature> second = reported("cam", {"solver", "1", 3});
  second->addEntry(makeEntry("bob", 1));
  second->addEntry(makeEntry("held", 1));
  type_.update();
  EXPECT_EQ((std::vector<std::string>{"held=2", "anna=1", "bob=1"}), users(target));
  const auto warnings = messages(45);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("4", warnings[0].params.at(2));
  EXPECT_EQ("3", warnings[0].params.at(3));
}

// A server that took in another licence file reports a new count for the same users: the
// data structure kept the count of the build for the whole run, but for SimpleFlex. It takes
// the count of the first status feature it matches, as the build took that of the first of
// equal features; a report that gives no count leaves it, and a type built from a listing
// keeps the listing's.
TEST_F(Update, LicenceCountOfTheReportIsTakenOver) {
  SmartComparisonPointer<Feature> target = known("cad", {"solver", "1", 50});
  target->clearLicensesChanged();
  reported("cad", {"solver", "1", 60})->addEntry(makeEntry("anna", 1));
  // An equal feature of a second product: the build would have kept the first.
  reported("cam", {"solver", "1", 70})->addEntry(makeEntry("bob", 1));
  type_.update();
  EXPECT_EQ(60, target->getLicenses());
  EXPECT_TRUE(target->isLicensesChanged());
  EXPECT_EQ((std::vector<std::string>{"anna=1", "bob=1"}), users(target));

  target->clearEntries();
  target->clearLicensesChanged();
  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  reported("cad", {"solver", "1", Feature::kNotReported});
  type_.update();
  EXPECT_EQ(60, target->getLicenses());
  EXPECT_FALSE(target->isLicensesChanged());

  type_.lister = [](TestType&, SmartPointer<Zorvat::Product>&) { return false; };
  type_.latestStatus_ = SmartPointer<Zorvat::Product>();
  reported("cad", {"solver", "1", 80});
  type_.update();
  EXPECT_EQ(60, target->getLicenses());
}

struct MissingCase {
  const char* name;
  const char* type;
  bool package;
  bool suite;
  int missingState;
};
const MissingCase kMissing[] = {
    {"plain feature", "Test", false, false, 2},
    {"suite package", "Test", true, true, 2},
    {"ordinary package", "Test", true, false, 0},
    {"simple flex feature", "SimpleFlex", false, false, 0},
};

TEST_F(Update, FeatureAbsentFromTheReportIsMarkedMissing) {
  for (const MissingCase& c : kMissing) {
    SCOPED_TRACE(c.name);
    TestType type(c.type);
    SmartComparisonPointer<Feature> target;
    if (c.package) {
      auto* package = new Zorvat::Package(&type.productNames_);
      package->setSuite(c.suite);
      target = SmartComparisonPointer<Feature>(package);
    } else {
      target = Zorvat::createFeature(&type.productNames_);
    }
    target->setName("gone");
    type.products_ = makeProduct("cad");
    type.products_.get()->addFeature(target);
    type.latestStatus_ = makeProduct("cad");
    type.latestStatus_.get()->addFeature(makeFeature(&type.productNames_, {"other"}));
    type.update();
    EXPECT_EQ(c.missingState, target->getMissingState());
    EXPECT_EQ(c.missingState != 0, type.problemDetected_);
  }
}

}  // namespace
