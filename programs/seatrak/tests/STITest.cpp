/*
 * Tests of the STI report parser: a probe around Zorvat::STI reads status texts and the tests
 * check the features, counts, users and start times it yields. The texts come from fixtures or are
 * built inline from a head line, a server line, feature lines and indented entry lines. Entry
 * start times are the poll time minus a parsed age, so every parse relies on the poll time the
 * fixture sets first. Further tests cover the refusal of reports without a proper licence-file
 * line, duration parsing alone, quoting of licence files in command lines, a full build through a
 * status command, and copies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"

namespace {

using ParsersTest::gmt;

using STIProbe = ParsersTest::Probe<Zorvat::STI>;

class STITest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The poll time is set before any parse because each entry's start time is derived from it; with
  // no poll time, ages would count back from another value.
  STITest() { sti_.setPollTime(kPoll); }

  static constexpr std::int64_t kPoll = 1711854000;  // 2024-03-31 03:00 GMT
  STIProbe sti_;
};

// The head line that the format check looks for; kServer gives the server name sti01 and port
// 7070, which later feature lines take as their "server+" (7070@sti01) and "server-port"
// attributes.
const std::string kHead = "Using License File: /opt/sti/license.dat\n";
const std::string kServer = "Server: sti01 (hostid: 0a1b, port: 7070)\n";

TEST_F(STITest, ReadsServersFeaturesAndUsage) {
  sti_.parse(ParsersTest::fixture("sti", "status.txt"));
  SeatrakTest::expectInOrderAndFindable(sti_.product());
  EXPECT_EQ("sti01,sti02", sti_.serverListText_);
  EXPECT_EQ("", sti_.licenseFileText_);
  const auto features = ParsersTest::featuresOf(sti_.product());
  ASSERT_EQ(2u, features.size());

  EXPECT_EQ("mesher", features[0]->getName());
  EXPECT_EQ(2, features[0]->getLicenses());
  EXPECT_TRUE(features[0]->getEntries().empty());

  // "solver" on sti01 and "SOLVER" on sti02 are one feature: counts and users add up.
  const auto& solver = features[1];
  EXPECT_EQ("solver", solver->getName());
  EXPECT_EQ(8, solver->getLicenses());
  EXPECT_EQ("sti01", solver->getDaemon());
  EXPECT_EQ("7070@sti01", solver->getNameGenerator().getAttribute("server+"));
  EXPECT_EQ("7070", solver->getNameGenerator().getAttribute("server-port"));
  ASSERT_EQ(3u, solver->getEntries().size());
  const Zorvat::Entry& alice = *solver->getEntries()[0].get();
  EXPECT_EQ("alice", alice.getUser());
  EXPECT_EQ("ws1", alice.getHost());
  EXPECT_EQ("101", alice.getHandle());
  EXPECT_EQ(1, alice.getLicenses());
  // 93784 seconds is the age 1D2h3m4s, as the duration table below shows: 86400 + 7200 + 180 + 4.
  EXPECT_EQ(kPoll - 93784, alice.getStartTime().getInternalTime());
  // A quantity of 5 still holds one licence; an age without unit counts nothing.
  const Zorvat::Entry& bob = *solver->getEntries()[1].get();
  EXPECT_EQ(1, bob.getLicenses());
  // Bob's age counts nothing, so his start time is the poll time itself.
  EXPECT_EQ(kPoll, bob.getStartTime().getInternalTime());
  EXPECT_EQ("carol", solver->getEntries()[2].get()->getUser());
}

TEST_F(STITest, IdleReportIsValidPollWithoutUsers) {
  ASSERT_NO_THROW(sti_.parse(ParsersTest::fixture("sti", "idle.txt")));
  const auto features = ParsersTest::featuresOf(sti_.product());
  ASSERT_EQ(1u, features.size());
  EXPECT_TRUE(features[0]->getEntries().empty());
}

// One report that the format check must refuse, with the token it quotes in its debug message.
struct ForeignRow {
  const char* name;
  std::string text;
  const char* shown;  // the last token the check read
};

TEST_F(STITest, RejectsReportWithoutLicenseFileLineAtItsHead) {
  // The rows show that the licence-file line must be unindented and near the head: as the sixth
  // line it is refused.
  const std::vector<ForeignRow> rows = {
      {"empty", "", ""},
      {"tool error", "rlmstat: error: bad option\n", "\n"},
      {"server down", "Cannot connect to license server sti01",
       "Cannot connect to license server sti01"},
      {"RLM report", "rlm status on lic01 (port 5053)\n", "\n"},
      {"licence-file line as sixth line", "a\nb\nc\nd\ne\n" + kHead + kServer, "\n"},
      {"indented licence-file line", "  " + kHead + kServer, "\n"},
  };
  for (const ForeignRow& row : rows) {
    SCOPED_TRACE(row.name);
    messenger_->records.clear();
    STIProbe sti;
    // A refused report yields ST_WRONG_LM and creates no product at all.
    EXPECT_EQ(Zorvat::ST_WRONG_LM, sti.parseCode(row.text));
    EXPECT_FALSE(sti.hasProduct());
    EXPECT_TRUE(debugged(std::string("STI: Got output \"") + row.shown +
                         "\", expected something matching this pattern: \"Using?*License File: "
                         "?*\"."));
  }
}

// Once the head line is found, a later indented licence-file line is read and logged, not refused.
TEST_F(STITest, IndentedLicenseFileLineAfterTheHeadIsStillRead) {
  sti_.parse(kHead + "  Using License File: /other.dat\n" + kServer);
  EXPECT_TRUE(debugged("   License file: /other.dat"));
}

struct DurationRow {
  const char* text;
  std::int64_t seconds;
};

// Y is 365 days (31536000 s), M is 30 days and W is 7 days. Lowercase h is hours, but "2H" and a
// bare number give 0. A value too large for 64 bits is clamped to the largest int64_t rather than
// wrapped.
TEST(STIDuration, ReadsEveryUnit) {
  const DurationRow rows[] = {
      {"1D2h3m4s", 93784},
      {"1Y", 31536000},
      {"1M2W", 2592000 + 1209600},
      {"90", 0},
      {"2H", 0},
      {"", 0},
      {"99999999999999999999999Y", std::numeric_limits<std::int64_t>::max()},
  };
  for (const DurationRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.seconds, Zorvat::STI::parseDuration(row.text));
  }
}

// The clamped age is far beyond the poll time; the start time stops at 0 instead of going
// negative.
TEST_F(STITest, AgeBeyondThePollTimeStartsAtZero) {
  sti_.parse(kHead + kServer +
             "tool qty: 1 inuse: 1 checkout: 1 checkin: 0 timeout: 0 deny: 0 maxout: 1\n"
             "  key: 1 user: ann host: ws1 qty: 1 age: 999999999999999999Y expires: 1h\n");
  const auto features = ParsersTest::featuresOf(sti_.product());
  ASSERT_EQ(1u, features.size());
  ASSERT_EQ(1u, features[0]->getEntries().size());
  EXPECT_EQ(0, features[0]->getEntries()[0].get()->getStartTime().getInternalTime());
}

struct CountRow {
  const char* name;
  const char* line;
  int licenses;
};

TEST_F(STITest, ReadsCountsOfFeatureLine) {
  const CountRow rows[] = {
      {"plain", "tool qty: 5 inuse: 2 checkout: 0 checkin: 0 timeout: 0 deny: 0 maxout: 0", 5},
      // The empty piece between two blanks is the value of "qty:".
      {"two blanks", "tool qty:  5 inuse: 2 checkout: 0 checkin: 0 timeout: 0 deny: 0 maxout: 0",
       0},
  };
  // Each row gets a fresh probe, so the features of one row never merge into the next.
  for (const CountRow& row : rows) {
    SCOPED_TRACE(row.name);
    STIProbe sti;
    sti.parse(kHead + kServer + row.line + "\n");
    const auto features = ParsersTest::featuresOf(sti.product());
    ASSERT_EQ(1u, features.size());
    EXPECT_EQ(row.licenses, features[0]->getLicenses());
  }
}

// With no server line read yet, the server name is empty and the port 0, which gives "0@" and "0".
TEST_F(STITest, FeatureBeforeAnyServerHasEmptyServer) {
  sti_.parse(kHead + "tool qty: 1 inuse: 0 checkout: 0 checkin: 0 timeout: 0 deny: 0 maxout: 0\n");
  const auto features = ParsersTest::featuresOf(sti_.product());
  ASSERT_EQ(1u, features.size());
  EXPECT_EQ("0@", features[0]->getNameGenerator().getAttribute("server+"));
  EXPECT_EQ("0", features[0]->getNameGenerator().getAttribute("server-port"));
}

// The unrelated line between the feature and the entry ends the feature's entries, so the indented
// entry is logged as unrecognised and dropped.
TEST_F(STITest, EntryLineAwayFromItsFeatureIsUnrecognised) {
  const std::string entry = "key: 1 user: ann host: ws1 qty: 1 age: 1m expires: 1h";
  sti_.parse(kHead + kServer +
             "tool qty: 1 inuse: 0 checkout: 0 checkin: 0 timeout: 0 deny: 0 "
             "maxout: 0\nsomething else\n  " +
             entry + "\n");
  EXPECT_TRUE(ParsersTest::featuresOf(sti_.product())[0]->getEntries().empty());
  EXPECT_TRUE(debugged("STI::parse: Unrecognized line: \"" + entry +
                       "\" read from status output - ignoring it"));
}

// $license becomes the ';'-joined licence files inside double quotes, so the list stays one
// argument to the shell.
TEST_F(STITest, LicenseFilesReplaceThePlaceholderInDoubleQuotes) {
  ZorvatTest::writeFile(dir_.file("a.lic"), "x");
  ZorvatTest::writeFile(dir_.file("b.lic"), "y");
  sti_.setServer("STI");
  ASSERT_TRUE(sti_.setLicenseFiles(dir_.file("a.lic") + ";" + dir_.file("b.lic")));
  auto process = sti_.createProcessInstance("/bin/sh", "-c $license -v");
  ASSERT_FALSE(process.isNull());
  EXPECT_EQ("/bin/sh -c \"" + dir_.file("a.lic") + ";" + dir_.file("b.lic") + "\" -v",
            process.get()->getCommandLine());
}

// buildDataStructure runs the status tool on status.txt. Its features come out without entries
// even though that report has users.
TEST_F(STITest, BuildThroughStatusCommandDropsPreliminaryUsage) {
  ZorvatTest::writeFile(dir_.file("a.lic"), "x");
  STIProbe sti;
  sti.setServer("STI");
  ASSERT_TRUE(sti.setLicenseFiles(dir_.file("a.lic")));
  sti.setStatusCommand(SeatrakTest::toolCommand());
  sti.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
  sti.setStatusArguments(SeatrakTest::toolArguments("sti_status.sh", "status.txt -c $license"));
  ASSERT_TRUE(sti.buildDataStructure());
  const auto features = ParsersTest::featuresOf(*sti.products_.get());
  ASSERT_EQ(2u, features.size());
  for (const auto& feature : features) EXPECT_TRUE(feature->getEntries().empty());
}

TEST_F(STITest, CopyReadsReportsLikeTheOriginal) {
  sti_.setServer("STI");
  // The cast makes the copy from the const STI base, and the copy then reads the fixture into the
  // same two features.
  STIProbe copy(static_cast<const Zorvat::STI&>(sti_));
  copy.parse(ParsersTest::fixture("sti", "status.txt"));
  EXPECT_EQ(2u, ParsersTest::featuresOf(copy.product()).size());
}

}  // namespace
