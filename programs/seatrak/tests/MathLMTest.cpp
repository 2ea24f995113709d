/*
 * Tests how the MathLM licence type reads a text status report into features, entries, start times
 * and a server list, and how it fails on bad input. Each test feeds report text to pollCode, which
 * returns 0 on success and a nonzero code with lastDescription on failure. Some tests then call
 * update to move the polled status into the data structure that build created. OpenMathLM makes
 * protected members readable, and the helpers below render features as one-line summaries and
 * build in-use rows at fixed column positions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/FakeHostEnv.h"
#include "seatrak/licensetypes/MathLM.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::DateTime;
using Zorvat::MathLM;

// Makes knownVersions_ and pollTime_ readable from the tests through using declarations.
class OpenMathLM : public Fed<MathLM> {
 public:
  using MathLM::knownVersions_;
  using MathLM::pollTime_;
};

// Builds the expected timestamp with the same DateTime local-time formatting used for entry start
// times, so comparisons hold in any host time zone.
std::string local(int year, int month, int day, int hour, int minute, int second) {
  return DateTime(std::int64_t{0})
      .set(year, month, day, hour, minute, second, false)
      .toStringLocal();
}

// "<name> v<version> x<licences> [<users>]" for every feature of the latest status.
std::vector<std::string> summary(OpenMathLM& type, bool dataStructure = false) {
  std::vector<std::string> lines;
  for (auto& feature : type.features(dataStructure)) {
    std::string line = feature->getName() + " v" + feature->getVersion() + " x" +
                       std::to_string(feature->getLicenses()) + " [";
    // Users are appended in entry order, so the expected strings also fix the order in which
    // entries were read.
    for (const auto& entry : feature->getEntries()) line += " " + entry.get()->getUser();
    lines.push_back(line + " ]");
  }
  return lines;
}

// The header has a summary of two Site programs with 10 and 4 licences and no in-use rows, so
// tests append rows made by inUse. Features are named "<Program>_class-<Class>", and a feature
// with no users keeps version -1.
const std::string kHead =
    "MathLM Version: 12.0\n"
    "License Usage Summary:\n"
    "License    Program       Total\n"
    "Class                    Authorized\n"
    "---------- ------------- ----------\n"
    "Site       Calc          10\n"
    "Site       Plot          4\n"
    "Licenses in Use:\n"
    "License    Program       Version   Username  Hostname  Duration\n"
    "Class\n"
    "---------- ------------- --------- --------- --------- --------\n";

std::string inUse(const std::string& program, const std::string& version, const std::string& user,
                  const std::string& duration = "0:01:00") {
  // "Site" plus padding is 11 characters, so the program starts at column 11, under the second
  // dash group of kHead.
  std::string line = "Site       " + program;
  // Each resize pads the line to the start of the next dash group (25, 35, 45, 55). A field longer
  // than its group is cut off.
  line.resize(25, ' ');
  line += version;
  line.resize(35, ' ');
  line += user;
  line.resize(45, ' ');
  line += "host";
  line.resize(55, ' ');
  return line + duration + "\n";
}

class MathLMReport : public SeatrakTest::ParserFixture {};

TEST_F(MathLMReport, ReadsTheReportIntoOneFeaturePerProgramClassAndVersion) {
  OpenMathLM type;
  ASSERT_EQ(0, type.pollCode(report("mathlm", "report.txt")));
  EXPECT_EQ(
      (std::vector<std::string>{
          "Kernel_class-Site v13 x20 [ jdoe ]", "Notebook_class-Network v-1 x5 [ ]",
          "Notebook_class-Site v12 x10 [ bwong ]", "Notebook_class-Site v13 x10 [ jdoe asmith ]"}),
      summary(type));
  // Features come back sorted, so index 3 is the v13 Notebook Site feature that holds jdoe and
  // asmith.
  auto site = type.features()[3];
  EXPECT_EQ("17=Site", site->getLockString());
  const Zorvat::Entry& jdoe = *entryOf(*site, "jdoe").get();
  EXPECT_EQ("pc1.example.org", jdoe.getHost());
  EXPECT_EQ(1, jdoe.getLicenses());
  EXPECT_EQ("0", jdoe.getLockString());
  // 14:05:59 less 1:02:03; 26 hours reach back into the day before.
  EXPECT_EQ(local(2015, 6, 30, 13, 3, 56), jdoe.getStartTime().toStringLocal());
  EXPECT_EQ(local(2015, 6, 29, 12, 5, 59),
            entryOf(*type.features()[2], "bwong").get()->getStartTime().toStringLocal());

  EXPECT_EQ("mlm1", type.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"mlm1"}), type.serverStatus_);
  EXPECT_EQ("11", type.productNames_.getAttribute("server-version"));
  EXPECT_EQ("mlm1", type.productNames_.getAttribute("cluster"));
}

TEST_F(MathLMReport, LinesOfAnotherVersionNeverChangeAStoredFeature) {
  OpenMathLM type;
  // "13" and "13.0" count as one version, so b joins a. "12" starts a feature of its own.
  ASSERT_EQ(0, type.pollCode(kHead + inUse("Calc", "13", "a") + inUse("Calc", "13.0", "b") +
                             inUse("Calc", "12", "c")));
  EXPECT_EQ(
      (std::vector<std::string>{"Calc_class-Site v12 x10 [ c ]", "Calc_class-Site v13 x10 [ a b ]",
                                "Plot_class-Site v-1 x4 [ ]"}),
      summary(type));
  // Versions are recorded per feature name in normalised form, without the ".0".
  EXPECT_EQ((std::set<std::string>{"12", "13"}), type.knownVersions_["Calc_class-Site"]);
}

TEST_F(MathLMReport, DataStructureTakesTheVersionWhileItIsTheOnlyOneSeen) {
  OpenMathLM type;
  // A header-only build gives one feature per summary program, still at version -1.
  ASSERT_TRUE(type.build(kHead));
  ASSERT_EQ((std::vector<std::string>{"Calc_class-Site v-1 x10 [ ]", "Plot_class-Site v-1 x4 [ ]"}),
            summary(type, true));

  // After the first poll and update, the only version seen (13) becomes the version of the Calc
  // feature.
  ASSERT_EQ(0, type.pollCode(kHead + inUse("Calc", "13", "a")));
  type.update();
  EXPECT_EQ(
      (std::vector<std::string>{"Calc_class-Site v13 x10 [ a ]", "Plot_class-Site v-1 x4 [ ]"}),
      summary(type, true));

  // A second version: the feature keeps the version it took, and the other version joins
  // as a feature of its own, as the build makes one per program, class and version (its users
  // were once dropped).
  ASSERT_EQ(0, type.pollCode(kHead + inUse("Calc", "13", "a") + inUse("Calc", "12", "b")));
  type.update();
  EXPECT_EQ(
      (std::vector<std::string>{"Calc_class-Site v12 x10 [ b ]", "Calc_class-Site v13 x10 [ a ]",
                                "Plot_class-Site v-1 x4 [ ]"}),
      summary(type, true));
}

TEST_F(MathLMReport, StartTimesCountBackFromThePollTimeUntilADateLineIsSeen) {
  OpenMathLM type;
  ASSERT_EQ(0, type.pollCode(kHead + inUse("Calc", "13", "a", "1:00:00")));
  // With no Date line, the start is the poll time less the duration: 1:00:00 is 3600 seconds.
  EXPECT_EQ(type.pollTime_.getInternalTime() - 3600,
            entryOf(*type.features()[0], "a").get()->getStartTime().getInternalTime());

  const std::string dated = "MathLM Version: 12.0\nDate: Tue, June 30 2015 14:05:59\n" +
                            kHead.substr(kHead.find('\n') + 1);
  ASSERT_EQ(0, type.pollCode(dated + inUse("Calc", "13", "a", "1:00:00")));
  // The Date line sets the server time, 14:05:59 less 1:00:00.
  EXPECT_EQ(local(2015, 6, 30, 13, 5, 59),
            entryOf(*type.features()[0], "a").get()->getStartTime().toStringLocal());
  // A later report without a date line keeps the server's time of the last one.
  ASSERT_EQ(0, type.pollCode(kHead + inUse("Calc", "13", "a", "2:00:00")));
  // 14:05:59 less 2:00:00.
  EXPECT_EQ(local(2015, 6, 30, 12, 5, 59),
            entryOf(*type.features()[0], "a").get()->getStartTime().toStringLocal());
}

TEST_F(MathLMReport, ColumnsComeFromThePositionsTheHeaderLeavesBlank) {
  OpenMathLM type;
  // "License Class" on one line with one blank is two columns; a tab in a row moves the text
  // behind it to the next multiple of 8.
  const std::string report =
      "MathLM Version: 12\nLicense Usage Summary:\n"
      "License Class   Program Total\n"
      "                        Authorized\n"
      "------- -----   ------- ----------\n"
      "Site    Pro\tCalc    7\n"
      "Licenses in Use:\n"
      "License Class   Program Version\n"
      "-------\n";
  ASSERT_EQ(0, type.pollCode(report));
  // "Site    Pro" is 11 characters, so the tab pads to column 16 where "Program" starts, which
  // makes Calc the program with 7 licences. The merged "License Class" heading then shows up in
  // the class part as the unknown-column marker.
  EXPECT_EQ(
      (std::vector<std::string>{"Calc_class-[UNKNOWN TABLE COLUMN_ License Class] v-1 x7 [ ]"}),
      summary(type));

  struct TabCase {
    const char* line;
    const char* expanded;
  };
  // A tab at column 8 still moves a full 8 places, to 16. A line without tabs is returned
  // unchanged.
  const TabCase kTabs[] = {{"a\tb", "a       b"},
                           {"12345678\tx", "12345678        x"},
                           {"\t", "        "},
                           {"ab", "ab"}};
  for (const TabCase& c : kTabs) EXPECT_EQ(c.expanded, MathLM::expandTabs(c.line)) << c.line;
}

TEST_F(MathLMReport, DurationsReadHoursMinutesAndSeconds) {
  struct DurationCase {
    const char* text;
    long seconds;
  };
  // Fields are hours, minutes, seconds in that order: "5" is 5 hours (18000), "1:2" is 3600 + 120
  // = 3720, trailing text after the time is ignored, and empty input gives 0.
  const DurationCase kCases[] = {{"1:02:03", 3723}, {"26:00:00", 93600}, {"5", 18000},
                                 {"1:2", 3720},     {"0:10:00 x", 600},  {"", 0}};
  for (const DurationCase& c : kCases)
    EXPECT_EQ(c.seconds, MathLM::parseDuration(c.text)) << c.text;
}

TEST_F(MathLMReport, ServerLinesMakeTheServerList) {
  OpenMathLM two;
  // Blanks after the colon are dropped, and the servers are joined with commas in report order.
  ASSERT_EQ(0, two.pollCode("MathLM Version: 12\nMathLM Server: a\nMathLM Server:   b\n" +
                            kHead.substr(kHead.find('\n') + 1)));
  EXPECT_EQ("a,b", two.serverListText_);
  OpenMathLM none;
  ASSERT_EQ(0, none.pollCode(kHead));
  // With no server line, the list text is a fixed placeholder.
  EXPECT_EQ("{no server list}", none.serverListText_);
}

TEST_F(MathLMReport, BrokenReportsFailThePollWithTheirCode) {
  OpenMathLM type;
  // An in-use program missing from the summary fails with code 4 and names the missing feature.
  EXPECT_EQ(4, type.pollCode(kHead + inUse("Draw", "1", "a")));
  EXPECT_EQ("Found \"Draw_class-Site\" in use but not in summary", type.lastDescription);
  // A version line with no tables fails with code 3.
  EXPECT_EQ(3, type.pollCode("MathLM Version: 12\nMathLM Server: a\n"));
  EXPECT_EQ("Metadata", type.lastDescription);
}

TEST_F(MathLMReport, OutputOfAnotherKindFailsThePollAndKeepsThePreviousState) {
  // Covers empty output, a connection error and another licence manager's report. None of these
  // has the version line.
  const std::string kOthers[] = {"", "Cannot connect to license server\n",
                                 report("lum", "status.txt")};
  for (const std::string& text : kOthers) {
    SCOPED_TRACE(text.substr(0, 40));
    OpenMathLM type;
    ASSERT_TRUE(type.build(report("mathlm", "report.txt")));
    ASSERT_EQ(0, type.pollCode(report("mathlm", "report.txt")));
    type.update();
    const std::vector<std::string> before = summary(type, true);
    // Checks the setup before the failing poll: the third feature holds bwong.
    ASSERT_NE(std::string::npos, before[2].find("bwong"));

    // Code 2 marks input of the wrong kind. The status is flagged as failed instead of replacing
    // what was read before.
    EXPECT_EQ(2, type.pollCode(text));
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_TRUE(
        debugged("MathLM: Could not find \"MathLM Version: *\" line in output - assuming "
                 "wrong input data"));
    EXPECT_TRUE(loggedAnywhere("MathLM: Got output \""));
    // Because the failed status is not applied, the features and server list stay as they were.
    type.update();
    EXPECT_EQ(before, summary(type, true));
    EXPECT_EQ("mlm1", type.serverListText_);
  }
}

TEST_F(MathLMReport, FailedPollIsWrittenAsNineInTheDataLog) {
  // Points the data log into the fixture's temporary directory, so only this test's files are read
  // back.
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    OpenMathLM type;
    const std::string busy = report("mathlm", "report.txt");
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(
        type, "mathlm", busy, busy, "Cannot connect to license server\n", 2));
  }
  EXPECT_TRUE(SeatrakTest::holdsOneFailedPoll(SeatrakTest::filesText(dir_.path())));
}

TEST_F(MathLMReport, LicenceServerDefaultsToTheHostName) {
  struct ServerCase {
    const char* configured;  // nullptr: none configured
    bool resolves;
    const char* arguments;
  };
  // With no server configured, $license-server becomes the short host name whether or not it
  // resolves. A configured value is inserted as given, blanks included.
  const ServerCase kCases[] = {
      {nullptr, true, "-s alpha -x"},
      {nullptr, false, "-s alpha -x"},
      {" srv ", true, "-s  srv  -x"},
  };
  for (const ServerCase& c : kCases) {
    SCOPED_TRACE(c.configured == nullptr ? "none" : c.configured);
    ZorvatTest::FakeHostEnv host;
    host.identity = Zorvat::HostEnv::Identity{"alpha.example.org", "Linux", "6.1", "x86_64"};
    if (c.resolves) host.hosts["alpha"] = Zorvat::HostEnv::HostAnswer{"alpha.example.org", {}};
    OpenMathLM type;
    if (c.configured != nullptr) type.setLicenseServer(c.configured);
    type.setStatusArguments("-s $license-server -x");
    ASSERT_TRUE(type.build(report("mathlm", "report.txt")));
    EXPECT_EQ(c.arguments, type.statusArguments_);
  }
}

}  // namespace
