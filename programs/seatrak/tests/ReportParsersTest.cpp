// What every report parser of the first group shares: reports of other kinds fail the poll
// and leave the data structure as it was, idle reports are valid polls, carriage returns
// change nothing, builds drop the preliminary entries, and the fake status commands of the
// end-to-end tests build each type.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/TimeSpan.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/EOD.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Fed;
using SeatrakTest::report;

// Per type: its fixtures, and a report of another manager.
template <typename T>
struct Reports;
// Each type's other() report is the busy fixture of another type in the group (Beta to ClearCase,
// ClearCase to Abaqus, Abaqus to Altair, Altair to EOD, EOD to Beta), so every parser is fed a
// report that some parser in the group accepts.
template <>
struct Reports<Zorvat::ClearCase> {
  static constexpr const char* kFolder = "clearcase";
  static constexpr const char* kBusy = "two-sections.txt";
  static std::string other() { return report("beta", "users-and-packages.txt"); }
};
template <>
struct Reports<Zorvat::Abaqus> {
  static constexpr const char* kFolder = "abaqus";
  static constexpr const char* kBusy = "users-and-features.txt";
  static std::string other() { return report("clearcase", "two-sections.txt"); }
};
template <>
struct Reports<Zorvat::Altair> {
  static constexpr const char* kFolder = "altair";
  static constexpr const char* kBusy = "two-features.txt";
  static std::string other() { return report("abaqus", "users-and-features.txt"); }
};
template <>
struct Reports<Zorvat::EOD> {
  static constexpr const char* kFolder = "eod";
  static constexpr const char* kBusy = "sessions.txt";
  static std::string other() { return report("altair", "two-features.txt"); }
};
template <>
struct Reports<Zorvat::Beta> {
  static constexpr const char* kFolder = "beta";
  static constexpr const char* kBusy = "users-and-packages.txt";
  static std::string other() { return report("eod", "sessions.txt"); }
};

template <typename T>
class ReportParser : public SeatrakTest::ParserFixture {
 protected:
  using R = Reports<T>;
  // Every folder holds its idle report under the same name, idle.txt; only the busy fixture's name
  // differs per type.
  static std::string busy() { return report(R::kFolder, R::kBusy); }
  static std::string idle() { return report(R::kFolder, "idle.txt"); }

  // Feature names with their entry counts: what a poll made of a report.
  static std::vector<std::string> summary(Fed<T>& type, bool dataStructure = false) {
    // One line per feature, such as "name v1 x10 entries 2", so two polls compare as plain string
    // vectors.
    std::vector<std::string> lines;
    for (auto& feature : type.features(dataStructure)) {
      lines.push_back(feature->getName() + " v" + feature->getVersion() + " x" +
                      std::to_string(feature->getLicenses()) + " entries " +
                      std::to_string(feature->getEntries().size()));
    }
    return lines;
  }
  // Adds up the entries over all features; a poll with no features gives 0.
  static std::size_t entries(Fed<T>& type, bool dataStructure) {
    std::size_t count = 0;
    for (auto& feature : type.features(dataStructure)) count += feature->getEntries().size();
    return count;
  }
};

using FirstGroup =
    testing::Types<Zorvat::ClearCase, Zorvat::Abaqus, Zorvat::Altair, Zorvat::EOD, Zorvat::Beta>;
// Each TYPED_TEST below runs once for every type of FirstGroup.
TYPED_TEST_SUITE(ReportParser, FirstGroup);

TYPED_TEST(ReportParser, OutputOfAnotherKindFailsThePollAndKeepsThePreviousState) {
  // Three kinds of foreign output: empty text, a one-line connection error, and a report another
  // parser in the group reads.
  const std::string kOthers[] = {"", "Cannot connect to license server\n",
                                 Reports<TypeParam>::other()};
  for (const std::string& text : kOthers) {
    SCOPED_TRACE(text.substr(0, 40));
    // A fresh type on each pass, so that one foreign report's failure does not carry into the next
    // pass.
    Fed<TypeParam> type;
    // A build and a good poll first, so that there is a data structure and server list for the
    // failed poll to leave alone.
    ASSERT_TRUE(type.build(this->busy()));
    ASSERT_EQ(0, type.pollCode(this->busy()));
    const std::vector<std::string> before = this->summary(type, true);
    const std::string servers = type.serverListText_;

    // Each foreign output ends the poll with code 2, where the good poll gave 0.
    EXPECT_EQ(2, type.pollCode(text));
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_TRUE(this->loggedAnywhere(": Got output \""));
    // An update after the failed poll must still leave the features, licence counts, entry counts
    // and server list of the good poll.
    type.update();
    EXPECT_EQ(before, this->summary(type, true));
    EXPECT_EQ(servers, type.serverListText_);
  }
}

TYPED_TEST(ReportParser, FailedPollIsWrittenAsNineInTheDataLog) {
  ZorvatTest::TempDir dir;
  // The data log goes into the temporary folder, whose files are read once the type is gone.
  Zorvat::LicenseType::setWorkingDir(dir.path());
  {
    // The inner block ends the type's life before the log files are read.
    Fed<TypeParam> type;
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(
        type, "test", this->busy(), this->busy(), "Cannot connect to license server\n", 2));
  }
  // The failed poll is one record "9", after the header and records of the good one.
  const std::string log = SeatrakTest::filesText(dir.path());
  ASSERT_TRUE(SeatrakTest::holdsOneFailedPoll(log));
  EXPECT_NE(std::string::npos, log.find("@polling.start="));
}

TYPED_TEST(ReportParser, IdleReportIsAValidPollWithoutUsers) {
  Fed<TypeParam> type;
  // An idle report polls with code 0 and leaves no entry on any feature.
  ASSERT_EQ(0, type.pollCode(this->idle()));
  EXPECT_FALSE(type.statusFailed_);
  EXPECT_EQ(0u, this->entries(type, false));
}

TYPED_TEST(ReportParser, CarriageReturnsAtLineEndsChangeNothing) {
  std::string crlf;
  // A '\r' goes before each '\n', so "a\nb\n" becomes "a\r\nb\r\n"; both polls must then give the
  // same summary and server list.
  for (const char c : this->busy()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Fed<TypeParam> plain;
  Fed<TypeParam> windows;
  ASSERT_EQ(0, plain.pollCode(this->busy()));
  ASSERT_EQ(0, windows.pollCode(crlf));
  EXPECT_EQ(this->summary(plain), this->summary(windows));
  EXPECT_EQ(plain.serverListText_, windows.serverListText_);
}

TYPED_TEST(ReportParser, BuildKeepsTheFeaturesWithoutTheirPreliminaryEntries) {
  Fed<TypeParam> type;
  // The build's preliminary poll had entries, and the data structure keeps its feature names but
  // drops every entry.
  ASSERT_TRUE(type.build(this->busy()));
  ASSERT_GT(this->entries(type, false), 0u);
  EXPECT_EQ(type.featureNames(false), type.featureNames(true));
  EXPECT_EQ(0u, this->entries(type, true));
  EXPECT_TRUE(this->debugged("Now removing all entries from preliminary polling..."));
}

TYPED_TEST(ReportParser, BuildFailsWithTheReasonOfItsPreliminaryPoll) {
  Fed<TypeParam> silent;
  // Empty output fails the build just as a failed command does.
  ASSERT_FALSE(silent.build(""));
  Fed<TypeParam> failing;
  ASSERT_FALSE(failing.buildDataStructure());  // no output queued: the command fails
  // Both builds warn with message 25: its first parameter names the type, the second gives the
  // reason, in the order of the builds.
  const auto warnings = this->messages(25);
  ASSERT_EQ(2u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{silent.getType(), "12.2"}), warnings[0].params);
  EXPECT_EQ((std::vector<std::string>{failing.getType(), "Missing output"}), warnings[1].params);
}

TYPED_TEST(ReportParser, CopyReadsTheReportAsTheOriginalDoes) {
  Fed<TypeParam> original;
  ASSERT_EQ(0, original.pollCode(this->busy()));
  // The copy is made after the original has polled, and it must read the same report into the same
  // summary.
  Fed<TypeParam> copy(original);
  EXPECT_EQ(original.getType(), copy.getType());
  ASSERT_EQ(0, copy.pollCode(this->busy()));
  EXPECT_EQ(this->summary(original), this->summary(copy));
}

TYPED_TEST(ReportParser, FakeStatusCommandBuildsTheType) {
  TypeParam type;
  // A real type object runs the fake tool script <folder>_status.sh, which is handed the name of
  // the busy fixture.
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setStatusArguments(SeatrakTest::toolArguments(
      std::string(Reports<TypeParam>::kFolder) + "_status.sh", Reports<TypeParam>::kBusy));
  // The command is given 20 seconds before the build counts it as failed.
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  EXPECT_TRUE(type.buildDataStructure());
  EXPECT_FALSE(type.hasStatusFailed());
}

}  // namespace
