/*
 * Tests how the EOD licence type reads a report: a line "ecsinfo: product version", a rule of '=',
 * session lines "user@host Mon DD hh:mm state a b" and a "Licenses: total: N, in use: M" line.
 * Each test feeds text to a Fed<EOD>, whose pollCode the tests expect to give 0 for a read poll
 * and 2 for a failed one. The test then checks the features, their entries and the messages the
 * ParserFixture caught. The static helpers parseKeyValues and trimFields are tested alone, and
 * build is checked for naming the polling host as the server.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/EOD.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::DateTime;
using Zorvat::EOD;

class EODReport : public SeatrakTest::ParserFixture {};

// Product line and rule; the session lines of each test follow these two lines.
const std::string kHead = "ecsinfo: My Product 12.5\n===========================\n";

TEST_F(EODReport, ReadsProductSessionsAndTotals) {
  Fed<EOD> type;
  ASSERT_EQ(0, type.pollCode(report("eod", "sessions.txt")));
  ASSERT_EQ(std::vector<std::string>{"My Product"}, type.featureNames());
  auto feature = type.feature("My Product");
  EXPECT_EQ("12.5", feature->getVersion());
  EXPECT_EQ(10, feature->getLicenses());
  // Two sessions of jdoe on pc7 hold one licence; bwong's session is not running.
  ASSERT_EQ(2u, feature->getEntries().size());
  const Zorvat::Entry& jdoe = *entryOf(*feature, "jdoe").get();
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ(1, jdoe.getLicenses());
  EXPECT_EQ("0", jdoe.getHandle());
  EXPECT_EQ(Zorvat::Feature::kNoLock, jdoe.getLockType());
  EXPECT_EQ("My Product", jdoe.getFeatureName());
  // substr(5) drops the year and its dash, so the check holds in whatever year the parser places
  // the session.
  EXPECT_EQ("07-15T10:20:00", jdoe.getStartTime().toStringLocal().substr(5));
  // The start must not lie after the present time, which a default DateTime holds.
  EXPECT_FALSE(DateTime() < jdoe.getStartTime());
  EXPECT_EQ("07-14T09:05:00",
            entryOf(*feature, "asmith").get()->getStartTime().toStringLocal().substr(5));
  EXPECT_TRUE(debugged("Not a running session for EOD usage: \"bwong@pc3 Jul14 09:05 S 7 8\""));
  EXPECT_FALSE(loggedAnywhere("did not match"));
}

TEST_F(EODReport, ProductTextWithoutBlankIsAllNameWithTheVersionUnknown) {
  Fed<EOD> type;
  // With no blank in "Exceed", the whole text is the name and the version stays "-1".
  ASSERT_EQ(0, type.pollCode("ecsinfo: Exceed\n===\nLicenses: total: 3, in use: 0\n"));
  ASSERT_EQ(std::vector<std::string>{"Exceed"}, type.featureNames());
  EXPECT_EQ("-1", type.feature("Exceed")->getVersion());
  EXPECT_EQ(3, type.feature("Exceed")->getLicenses());
}

TEST_F(EODReport, ReportWithoutProductLineFailsThePoll) {
  Fed<EOD> type;
  // The leading blanks keep the line from starting with "ecsinfo", so the poll fails and is marked
  // as failed.
  EXPECT_EQ(2, type.pollCode("  ecsinfo: indented\n===\nLicenses: total: 3, in use: 0\n"));
  EXPECT_TRUE(type.statusFailed_);
  EXPECT_TRUE(debugged("EOD: Got output \"ecsinfo: indented\", expected \"ecsinfo*\"."));
  EXPECT_TRUE(loggedAnywhere("Invalid EOD data - missing product info line:\n  ecsinfo"));
}

TEST_F(EODReport, ServerThatCannotBeReachedFailsThePoll) {
  Fed<EOD> type;
  EXPECT_EQ(2, type.pollCode("ecsinfo: My Product 12.5\nCould not connect to server\n"));
  EXPECT_TRUE(debugged(" Exceed on Server seems to be down "));
}

TEST_F(EODReport, SessionLinesOfTheWrongShapeAreSkippedWithTheirReason) {
  struct Case {
    const char* line;
    const char* logged;  // "" when the line makes an entry
  };
  // Cases: fewer than six fields; a state other than a capital 'R'; a running session with fewer
  // than seven fields; extra blanks, which are passed over; and a user without "@host", which is
  // still read.
  const Case kCases[] = {
      {"jdoe@pc7 Jul15 10:20", "Required number of parametere is less for EOD usage: "},
      {"jdoe@pc7 Jul15 10:20 r 1 2", "Not a running session for EOD usage: "},
      {"jdoe@pc7 Jul15 10:20 R 1",
       "Required number of parameters is less for EOD running session: "},
      {"   jdoe@pc7   Jul15   10:20   R   1   2   ", ""},
      {"jdoe Jul15 10:20 R 1 2", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Fed<EOD> type;
    ASSERT_EQ(0, type.pollCode(kHead + c.line + "\nLicenses: total: 5, in use: 1\n"));
    auto feature = type.feature("My Product");
    ASSERT_TRUE(feature.isLive());
    // An empty logged text means the line must make exactly one entry.
    if (*c.logged != '\0') {
      EXPECT_TRUE(feature->getEntries().empty());
      EXPECT_TRUE(
          debugged(std::string(c.logged) + "\"" + Zorvat::StringTools::getTrimmed(c.line) + "\""));
    } else {
      EXPECT_EQ(1u, feature->getEntries().size());
    }
  }
}

TEST_F(EODReport, SessionStartNeverLiesInTheFuture) {
  const DateTime now;
  const DateTime tomorrow = now + Zorvat::TimeSpan(std::int64_t{86400});
  const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Zorvat::DateTimeT day = tomorrow.getDateTimeLocal();
  // The date has the report's form, such as "Jul15", built from tomorrow's month (1 to 12) and
  // day.
  const std::string date = std::string(kMonths[day.date.month - 1]) + std::to_string(day.date.day);

  Fed<EOD> type;
  // A one-digit hour is no "hh:mm": the present hour and minute stand.
  ASSERT_EQ(0, type.pollCode(kHead + "jdoe@pc7 " + date + " 9:05 R 1 2\n"));
  const DateTime start = entryOf(*type.feature("My Product"), "jdoe").get()->getStartTime();
  // The month and day stay tomorrow's, yet the start is no later than now, so the parser must move
  // the start into an earlier year.
  EXPECT_FALSE(now < start);
  const Zorvat::DateTimeT fields = start.getDateTimeLocal();
  EXPECT_EQ(day.date.month, fields.date.month);
  EXPECT_EQ(day.date.day, fields.date.day);
  EXPECT_EQ(now.getDateTimeLocal().time.hour, fields.time.hour);
}

TEST_F(EODReport, TotalsAreReadAlsoFromAnIndentedLastLine) {
  Fed<EOD> type;
  // The totals line is read even with leading blanks and without its "in use" part.
  ASSERT_EQ(0, type.pollCode(kHead + "jdoe@pc7 Jul15 10:20 R 1 2\n  Licenses: total: 7\n"));
  auto feature = type.feature("My Product");
  EXPECT_EQ(7, feature->getLicenses());
  // No "in use": none in use, against one entry.
  EXPECT_TRUE(debugged("Number of feature entries 1 did not match that of licenses used 0"));
}

TEST_F(EODReport, ReportWithoutRuleHasNoSessionsAndNoMismatch) {
  Fed<EOD> type;
  // Without the rule line the session line is not read, and the licence count stays at -1.
  ASSERT_EQ(0, type.pollCode("ecsinfo: My Product 12.5\njdoe@pc7 Jul15 10:20 R 1 2\n"));
  auto feature = type.feature("My Product");
  EXPECT_TRUE(feature->getEntries().empty());
  EXPECT_EQ(-1, feature->getLicenses());
  EXPECT_FALSE(loggedAnywhere("did not match"));
}

TEST_F(EODReport, KeyValuesSplitAtColonsAndCommas) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    const char* text;
    Map values;
  };
  // A later duplicate key replaces the earlier value, and a piece without a colon gets an empty
  // value. Only the first colon of a piece splits it, so "10:20" stays whole. The empty text gives
  // an empty map.
  const Case kCases[] = {
      {" total: 10, in use: 1", Map{{"total", "10"}, {"in use", "1"}}},
      {"at: 10:20, flag, total: 3", Map{{"at", "10:20"}, {"flag", ""}, {"total", "3"}}},
      {", x: 1", Map{{", x", "1"}}},
      {"total: 3, total,", Map{{"total", ""}}},
      {"lonely ", Map{{"lonely ", ""}}},
      {"", Map{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.values, EOD::parseKeyValues(c.text));
  }
  // Each field is trimmed, and fields that are empty after trimming are dropped.
  std::vector<std::string> fields{" a ", "", " \t ", "b"};
  EOD::trimFields(fields);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), fields);
}

TEST_F(EODReport, BuildNamesThePollingHostAsServer) {
  std::string domain;
  std::string host;
  std::string arch;
  std::string os;
  Zorvat::InventoryOps::getStaticInfo(domain, host, arch, os);
  Fed<EOD> type;
  // The cluster attribute, the server list text and the server status all hold the host name that
  // getStaticInfo reports.
  ASSERT_TRUE(type.build(report("eod", "sessions.txt")));
  EXPECT_EQ(host, type.serverListText_);
  EXPECT_EQ(std::vector<std::string>{host}, type.serverStatus_);
  EXPECT_EQ(host, type.productNames_.getAttribute("cluster"));
  // The data structure keeps the feature, without the preliminary sessions.
  auto features = type.features(true);
  ASSERT_EQ(1u, features.size());
  EXPECT_TRUE(features[0]->getEntries().empty());
}

}  // namespace
