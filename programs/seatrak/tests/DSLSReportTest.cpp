/*
 * Tests the DSLS licence type on report text: the licence table read at build, the usage report
 * read at each poll, and the date and key/value parsers beneath them. Dsls feeds text straight to
 * build, pollCode or poll, and opens the protected parsers to the tests. Its summary flattens each
 * feature into one comparable line. Some tests set mode_ by hand to choose which report kind the
 * next poll expects. Others queue outputs, which poll takes in order, and then call update before
 * reading the poll's state. Failures are checked through logged text and through messages picked
 * out by their number.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using ParsersTest::gmt;
using SeatrakTest::entryOf;
using SeatrakTest::report;
using Zorvat::DateTime;
using Zorvat::DSLS;
using Zorvat::Feature;

// A DSLS type fed with report texts, its parse state opened.
class Dsls : public SeatrakTest::Fed<DSLS> {
 public:
  // Every Dsls reports from server "lic1 4085"; the tests expect this text in message parameters,
  // and with its blank turned into an underscore as the product name "lic1_4085".
  Dsls() { setLicenseServer("lic1 4085"); }

  // Sets exactly one of the three order flags for 'y', 'd' or 'm'; any other letter clears all
  // three.
  void dateOrder(char order) {
    yearFirst_ = order == 'y';
    dayFirst_ = order == 'd';
    monthFirst_ = order == 'm';
  }
  // Gives the parsed time in internal seconds, or nullopt when parseUsageDate refuses the text, so
  // a test compares one optional per case.
  std::optional<std::int64_t> usageDate(const std::string& text) {
    DateTime out(std::int64_t{0});
    if (!parseUsageDate(text, out)) return std::nullopt;
    return out.getInternalTime();
  }
  std::optional<std::int64_t> tableDate(const std::string& text) {
    DateTime out(std::int64_t{0});
    if (!parseTableDate(text, out)) return std::nullopt;
    return out.getInternalTime();
  }
  // A fresh ParseContext holding only this line, so parseKeyValues sees no state from earlier
  // lines.
  std::map<std::string, std::string> keyValues(const std::string& line) {
    ParseContext context;
    context.line = line;
    return parseKeyValues(context);
  }
  // Feature name, version, count, vendor, customer id and entries, as one line each.
  std::vector<std::string> summary(bool dataStructure = false) {
    // With true, as the tests use it, the lines come from the data structure built from the
    // licence table; with false, from the latest poll's usage report.
    std::vector<std::string> lines;
    for (auto& feature : features(dataStructure)) {
      lines.push_back(feature->getName() + " v" + feature->getVersion() + " x" +
                      std::to_string(feature->getLicenses()) + " " + feature->getVendor() + "/" +
                      feature->getCustomerId() + " entries " +
                      std::to_string(feature->getEntries().size()));
    }
    return lines;
  }

  using DSLS::mode_;
};

// Report fixtures come from files under "dsls"; usageOf and userLine build small usage reports
// inline for single-case tests.
class DslsReport : public SeatrakTest::ParserFixture {
 protected:
  static std::string table() { return report("dsls", "licenses.txt"); }
  static std::string usage() { return report("dsls", "usage.txt"); }
  // A usage report of the given lines, behind a vendor header.
  static std::string usageOf(const std::string& lines) {
    // The first line gives the server list text "lic1", and the second is a vendor header line
    // whose name precedes the parenthesis.
    return "Licensing usage of server lic1:\nVendor One (V1)\n" + lines;
  }
  static std::string userLine(const std::string& user, const std::string& granted,
                              const std::string& used) {
    // Only the user and the two times vary; the id and host stay fixed, so a test can check host
    // "pc12" on any user it adds.
    return "    internal Id: 7  granted since: " + granted + "  last used at: " + used +
           "  by user: " + user + "  on host: pc12 (10.0.0.7)\n";
  }

  ParsersTest::GmtZone zone_;
};

TEST_F(DslsReport, LicenceTableKeepsActiveRowsAndSumsRowsOfOneLicence) {
  Dsls type;
  ASSERT_TRUE(type.build(table()));
  // VIEWER is expired and "Active" is no active row; MESHER/L2 and mesher/l2 are one licence.
  EXPECT_EQ((std::vector<std::string>{"MESHER vL2 x6 ACME/CUST-000123 entries 0",
                                      "MESHER vL3 x1 ACME/CUST-000123 entries 0",
                                      "SOLVER vL1 x10 ACME/CUST-000123 entries 0"}),
            type.summary(true));
  // Features come back ordered by name, so the last one is SOLVER.
  auto solver = type.features(true).back();
  EXPECT_EQ(gmt(2015, 1, 1), solver->getIssued().getInternalTime());
  EXPECT_EQ(gmt(2030, 12, 31), solver->getExpiry().getInternalTime());
  EXPECT_EQ("lic1_4085", type.products_.get()->getName());
  // A successful build leaves the type expecting usage reports at later polls.
  EXPECT_EQ(DSLS::kModeUsage, type.mode_);
}

TEST_F(DslsReport, TableDateWithUtcIsGmtWithoutItLocal) {
  // Under the POSIX rule "XXX-2" the zone is two hours east of GMT, so a local midnight is 7200
  // seconds before GMT midnight.
  ZorvatTest::ScopedEnv tz("TZ", std::string("XXX-2"));
  // The zone state is reset before and after the test so the changed TZ reaches neither the
  // earlier cached zone nor the tests that follow.
  DateTime::resetZoneState();
  DateTime::setTZ(false);
  Dsls type;
  EXPECT_EQ(gmt(2015, 1, 1), type.tableDate("2015-01-01.00:00.UTC"));
  EXPECT_EQ(gmt(2015, 1, 1) - 7200, type.tableDate("2015-01-01.00:00"));
  EXPECT_EQ(std::nullopt, type.tableDate("31/12/2030"));
  EXPECT_TRUE(loggedAnywhere("Format of date-time string \"31/12/2030\" does not conform"));
  DateTime::resetZoneState();
}

TEST_F(DslsReport, TableHeaderMayFollowOtherLinesButTheyEndTheTable) {
  const std::string kHeader = table().substr(0, table().find('\n') + 1);
  Dsls type;
  // The table ends before its header: it lists no feature, which fails the build as a status
  // that could not be read.
  EXPECT_FALSE(type.build("one\ntwo\nthree\nfour\n" + table()));
  EXPECT_TRUE(type.isStatusUnreadable());
  EXPECT_TRUE(type.summary(true).empty());
  // Each message with code 43 reports a field that could not be read, with the field name first.
  const auto missing = messages(43);
  ASSERT_EQ(6u, missing.size());
  EXPECT_EQ((std::vector<std::string>{"editor", "one", "DSLS", "lic1 4085"}), missing[0].params);
  EXPECT_EQ("status", missing[5].params[0]);

  // Six lines before it put the header past the tenth token.
  Dsls late;
  // The six one-token lines plus Status, Editor, Model and Feature fill the first ten tokens, so
  // the header pattern is not found at all.
  EXPECT_FALSE(late.build("1\n2\n3\n4\n5\n6\n" + table()));
  EXPECT_TRUE(
      loggedAnywhere("expected something matching this pattern: "
                     "\"Status*Editor*Model*Feature*Quantity*StartDate*\"."));
}

TEST_F(DslsReport, LastColumnKeepsValuesLongerThanItsHeader) {
  // The CustomerID header is 10 characters wide but the value has 18, running past the column's
  // end; it is still read whole.
  Dsls type;
  ASSERT_TRUE(type.build(
      "Status Editor Model Feature Quantity StartDate        EndDate          CustomerID\n"
      "active ACME   CFG   SOLVER  2        2015-01-01.00:00 2030-01-01.00:00 "
      "CUSTOMER-000123456\n"));
  ASSERT_EQ(1u, type.features(true).size());
  EXPECT_EQ("CUSTOMER-000123456", type.features(true)[0]->getCustomerId());
}

TEST_F(DslsReport, UnreadableTableDateEndsTheFeaturesThere) {
  // BETA's EndDate "31/12/2030" is not a table date, so reading stops at BETA. GAMMA after it is
  // lost too, and the build still succeeds on ALPHA alone.
  Dsls type;
  ASSERT_TRUE(type.build(
      "Status Editor Model Feature Quantity StartDate        EndDate          LicenseID\n"
      "active ACME   CFG   ALPHA   2        2015-01-01.00:00 2030-01-01.00:00 L1\n"
      "active ACME   CFG   BETA    2        2015-01-01.00:00 31/12/2030       L2\n"
      "active ACME   CFG   GAMMA   2        2015-01-01.00:00 2030-01-01.00:00 L3\n"));
  EXPECT_EQ(std::vector<std::string>{"ALPHA"}, type.featureNames(true));
}

TEST_F(DslsReport, RowEndingBeforeAColumnFailsTheParse) {
  Dsls type;
  // With the mode forced to the licence table, the appended "Total: 5" line is read as a row that
  // is too short, giving poll code 1 and the description "Parsing".
  type.mode_ = DSLS::kModeLicenseInfo;
  EXPECT_EQ(1, type.pollCode(table() + "Total: 5\n"));
  EXPECT_EQ("Parsing", type.lastDescription);
}

TEST_F(DslsReport, UsageReportGivesFeaturesWithTheirUsers) {
  // Usage lines give no version (-1), and their vendor comes from the usage header rather than the
  // table. VIEWER, dropped from the table as expired, is still listed by the usage report with no
  // users.
  Dsls type;
  ASSERT_TRUE(type.build(table()));
  ASSERT_EQ(0, type.pollCode(usage()));
  EXPECT_EQ((std::vector<std::string>{"MESHER v-1 x6 ACME Software/CUST-000123 entries 1",
                                      "SOLVER v-1 x10 ACME Software/CUST-000123 entries 2",
                                      "VIEWER v-1 x3 ACME Software/CUST-000123 entries 0"}),
            type.summary());
  auto solver = type.feature("SOLVER");
  const Zorvat::Entry& jdoe = *entryOf(*solver, "jdoe").get();
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ(1, jdoe.getLicenses());
  // Concurrent licences start when granted, named-user licences when last used.
  EXPECT_EQ(gmt(2015, 3, 12, 10, 0), jdoe.getStartTime().getInternalTime());
  EXPECT_EQ(gmt(2015, 3, 12, 12, 30),
            entryOf(*solver, "asmith").get()->getStartTime().getInternalTime());
  EXPECT_EQ(gmt(2015, 3, 12, 9, 15),
            entryOf(*type.feature("MESHER"), "bwong").get()->getStartTime().getInternalTime());
  // The server list text is taken from the usage report's first line.
  EXPECT_EQ("lic1", type.serverListText_);
}

TEST_F(DslsReport, RepeatedFeatureLinesAreOneFeatureWithBothCountsAndUsers) {
  Dsls type;
  type.mode_ = DSLS::kModeUsage;
  // "F"/"f" and "C1"/"c1" match without regard to case, so the two lines form one feature with 5 +
  // 3 = 8 licences, and the users under both lines stay under it.
  ASSERT_EQ(0, type.pollCode(
                   usageOf("F maxReleaseNumber: 1 type: TypeA count: 5 inuse: 2 customerId: C1\n" +
                           userLine("ann", "01/05/2016 10:00:00", "01/05/2016 10:00:00") +
                           "f maxReleaseNumber: 1 type: TypeA count: 3 inuse: 1 customerId: c1\n" +
                           userLine("bob", "01/05/2016 11:00:00", "01/05/2016 11:00:00"))));
  ASSERT_EQ(std::vector<std::string>{"F"}, type.featureNames());
  auto feature = type.feature("F");
  EXPECT_EQ(8, feature->getLicenses());
  EXPECT_EQ(2u, feature->getEntries().size());
  EXPECT_EQ("pc12", entryOf(*feature, "bob").get()->getHost());
}

TEST_F(DslsReport, HeaderLineNamesTheVendorOfTheFeaturesAfterIt) {
  Dsls type;
  type.mode_ = DSLS::kModeUsage;
  // No header precedes A, so A and ann's user line have no vendor; the vendor line then applies to
  // B, which follows it.
  ASSERT_EQ(
      0, type.pollCode(
             "A maxReleaseNumber: 1 type: T count: 1 inuse: 0 customerId: C\n" +
             userLine("ann", "01/05/2016 10:00:00", "01/05/2016 10:00:00") +
             "Vendor One (V1)\nB maxReleaseNumber: 1 type: T count: 1 inuse: 0 customerId: C\n"));
  EXPECT_EQ("", type.feature("A")->getVendor());
  EXPECT_EQ("Vendor One", type.feature("B")->getVendor());
}

TEST_F(DslsReport, FeatureWithoutCountHasNoLicenceCountAndItsUsersAreSkipped) {
  Dsls type;
  type.mode_ = DSLS::kModeUsage;
  // The count key is not read from this line, so the licences stay kNotReported and one code-43
  // message names "count". The user line below is dropped rather than kept against an unknown
  // count.
  ASSERT_EQ(0, type.pollCode(
                   usageOf("G maxReleaseNumber: 1 type: T pricing structure: X count: 5 inuse: 1 "
                           "customerId: C\n" +
                           userLine("ann", "01/05/2016 10:00:00", "01/05/2016 10:00:00"))));
  auto feature = type.feature("G");
  EXPECT_EQ(Feature::kNotReported, feature->getLicenses());
  EXPECT_TRUE(feature->getEntries().empty());
  ASSERT_EQ(1u, messages(43).size());
  EXPECT_EQ("count", messages(43)[0].params[0]);
}

TEST_F(DslsReport, UsageDatesFollowTheToolsDateOrder) {
  const struct {
    char order;
    const char* text;
    std::optional<std::int64_t> seconds;
  } kDates[] = {
      {'m', "01/05/2016 10:00:00 PM", gmt(2016, 1, 5, 22, 0)},
      {'d', "01/05/2016 10:00:00 PM", gmt(2016, 5, 1, 22, 0)},
      {'m', "01/05/2016 12:30:00 am", gmt(2016, 1, 5, 0, 30)},
      {'m', "01/05/2016 12:30:00 pm", gmt(2016, 1, 5, 12, 30)},
      {'m', "01/05/16 10:00:00", gmt(2016, 1, 5, 10, 0)},
      {'y', "2016/01/05 10:00:00", gmt(2016, 1, 5, 10, 0)},
      {'y', "2016-01-05 10.20.00", gmt(2016, 1, 5, 10, 20)},
      {'m', "Mar 12, 2015 10:00:00 AM", gmt(2015, 3, 12, 10, 0)},
      {'d', "12-Mar-2015 10:00:00", gmt(2015, 3, 12, 10, 0)},
      {'d', "12-Mar-2015  10:00:00", gmt(2015, 3, 12, 10, 0)},
      {'m', "yesterday", std::nullopt},
  };
  // Each case uses a fresh type and sets one date order. 'm' and 'd' swap month and day, "12:30
  // am" is 00:30, a two-digit year 16 becomes 2016, and dotted times and month names are read too.
  // Only "yesterday" fails, so exactly one code-25 message is expected.
  for (const auto& c : kDates) {
    SCOPED_TRACE(std::string(1, c.order) + " " + c.text);
    Dsls type;
    type.dateOrder(c.order);
    EXPECT_EQ(c.seconds, type.usageDate(c.text));
  }
  ASSERT_EQ(1u, messages(25).size());
  EXPECT_EQ(std::vector<std::string>{"Date/Time format not supported."}, messages(25)[0].params);
}

TEST_F(DslsReport, KeysOfSeveralWordsNeedTwoBlanksBeforeThem) {
  const struct {
    const char* line;
    std::map<std::string, std::string> values;
  } kLines[] = {
      {"granted since: 2016/01/05 10:00:00  last used at: 2016/01/05 11:00:00",
       {{"granted since", "2016/01/05 10:00:00"}, {"last used at", "2016/01/05 11:00:00"}}},
      {"granted since: 2016/01/05 10:00:00 last used at: 2016/01/05 11:00:00",
       {{"granted since", "2016/01/05 10:00:00 last used"}, {"at", "2016/01/05 11:00:00"}}},
      {"  user: jdoe host: pc12 (10.0.0.7)", {{"user", "jdoe"}, {"host", "pc12 (10.0.0.7)"}}},
      {"count: 5 inuse: 1 customerId: C1 pricing structure: yearly",
       {{"count", "5"}, {"inuse", "1"}, {"customerId", "C1"}}},
      {"empty: count: 5", {{"empty", "count: 5"}}},
      {"no keys at all", {}},
  };
  // With a single blank, the words before the colon join the previous value and only the last word
  // becomes the key. A colon right after a key's colon stays in that key's value, as "empty"
  // shows, and a line with no colon gives no pairs.
  for (const auto& c : kLines) {
    SCOPED_TRACE(c.line);
    Dsls type;
    EXPECT_EQ(c.values, type.keyValues(c.line));
  }
}

TEST_F(DslsReport, OutputOfAnotherKindFailsThePollAndKeepsThePreviousState) {
  const std::string kOthers[] = {
      "",
      "Error: cannot connect to server lic1 4085 (connection refused)\n",
      "lmutil - Copyright (c) 1989-2019 the licence maker.\nUsers of solver:  (Total of 4 licenses "
      "issued;  Total of 1 license in use)\n",
      table(),
  };
  // Each text is polled after a good build and usage poll: an empty answer, a connect error,
  // another tool's output, and a licence table while usage is expected.
  for (const std::string& text : kOthers) {
    SCOPED_TRACE(text.substr(0, 40));
    Dsls type;
    ASSERT_TRUE(type.build(table()));
    ASSERT_EQ(0, type.pollCode(usage()));
    // update is called before the snapshot so that before holds the good poll's features, which
    // the failed poll must leave unchanged.
    type.update();
    const std::vector<std::string> before = type.summary(true);

    // Poll code 2 marks output of the wrong kind, unlike code 1 for a report of the right kind
    // that could not be parsed.
    EXPECT_EQ(2, type.pollCode(text));
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_TRUE(loggedAnywhere("DSLS: Got output \""));
    type.update();
    EXPECT_EQ(before, type.summary(true));
    EXPECT_EQ("lic1", type.serverListText_);
  }
  // A usage report is no licence table either.
  Dsls building;
  // Building from a usage report fails and leaves a code-25 message; only its second parameter is
  // checked.
  EXPECT_FALSE(building.build(usage()));
  EXPECT_EQ("12.2", messages(25).back().params[1]);
}

// A licence the server took in after the build (here SOLVER) was in every usage report but
// never in the data structure, which is the licence table of the build: its users were
// dropped for the run. The poll that first names it asks for the table once more and takes
// it in as the build would have (licence id, count and dates of the table); this poll's usage
// report, its users and server list stay the poll's. The expired VIEWER that every report
// names asks for the table once only.
TEST_F(DslsReport, FeatureFirstNamedAfterTheBuildComesFromTheLicenceTableAskedForAgain) {
  std::string before = table();
  // The SOLVER row is cut out, newline included, so the build's table lacks it while the usage
  // report still names it.
  const std::size_t solver = before.find("active   ACME     CFG     SOLVER");
  ASSERT_NE(std::string::npos, solver);
  before.erase(solver, before.find('\n', solver) + 1 - solver);
  Dsls type;
  ASSERT_TRUE(type.build(before));
  // Queued in the order the poll asks for them: the usage report first, then the table fetched
  // because SOLVER is unknown.
  type.outputs.push_back(usage());
  type.outputs.push_back(table());
  type.poll(false);
  ASSERT_FALSE(type.statusFailed_);
  type.update();
  // Both queued answers were consumed, so the poll did ask for the table once more.
  EXPECT_TRUE(type.outputs.empty());
  EXPECT_EQ((std::vector<std::string>{"MESHER vL2 x6 ACME/CUST-000123 entries 1",
                                      "MESHER vL3 x1 ACME/CUST-000123 entries 0",
                                      "SOLVER vL1 x10 ACME/CUST-000123 entries 2"}),
            type.summary(true));
  EXPECT_EQ(gmt(2030, 12, 31), type.features(true).back()->getExpiry().getInternalTime());
  EXPECT_EQ(DSLS::kModeUsage, type.mode_);
  EXPECT_EQ("lic1", type.serverListText_);
  // The poll's own feature list still ends with VIEWER from the usage report, although the
  // structure holds only active rows.
  EXPECT_EQ("VIEWER", type.features().back()->getName());

  // A second poll naming the same VIEWER must not ask for the table again, so no code-58 message
  // appears.
  ASSERT_EQ(0, type.pollCode(usage()));
  type.update();
  EXPECT_TRUE(messages(58).empty());

  // A feature the structure lacks, and a session whose answer is no table.
  type.outputs.push_back(usage() +
                         "  PLOTTER maxReleaseNumber: 20 type: ConcurrentUser count: 3 inuse: 0 "
                         "customerId: CUST-000123\n");
  type.outputs.push_back("Unknown command \"gli\".\n");
  // PLOTTER is unknown, so a table is asked for; the answer is not a table. The poll still
  // succeeds, one code-58 message is left, and the structure keeps its three rows.
  type.poll(false);
  ASSERT_FALSE(type.statusFailed_);
  type.update();
  ASSERT_EQ(1u, messages(58).size());
  EXPECT_TRUE(loggedAnywhere("its licence table could not be read"));
  EXPECT_EQ(3u, type.summary(true).size());
  EXPECT_EQ(DSLS::kModeUsage, type.mode_);
}

TEST_F(DslsReport, IdleUsageReportIsAValidPollWithoutUsers) {
  Dsls type;
  ASSERT_TRUE(type.build(table()));
  // The idle report lists MESHER and SOLVER but no user lines, and it is still a valid poll.
  ASSERT_EQ(0, type.pollCode(report("dsls", "usage-idle.txt")));
  EXPECT_EQ((std::vector<std::string>{"MESHER v-1 x6 ACME Software/CUST-000123 entries 0",
                                      "SOLVER v-1 x10 ACME Software/CUST-000123 entries 0"}),
            type.summary());
}

TEST_F(DslsReport, FailedPollIsWrittenAsNineInTheDataLog) {
  // Data log files go to the fixture's directory; the type is destroyed at the end of the inner
  // scope, before that directory's files are read.
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    Dsls type;
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(type, "test", table(), usage(),
                                                                 "Error: not connected (5)\n", 2));
  }
  EXPECT_TRUE(SeatrakTest::holdsOneFailedPoll(SeatrakTest::filesText(dir_.path())));
}

TEST_F(DslsReport, CopyReadsReportsAsTheOriginalDoes) {
  Dsls original;
  // The copy is taken before either side builds, so each reads its own reports; the copy's status
  // name shows the server setting was carried over.
  Dsls copy(original);
  ASSERT_TRUE(original.build(table()));
  ASSERT_TRUE(copy.build(table()));
  ASSERT_EQ(0, original.pollCode(usage()));
  ASSERT_EQ(0, copy.pollCode(usage()));
  EXPECT_EQ(original.summary(), copy.summary());
  EXPECT_EQ("lic1_4085", copy.latestStatus_.get()->getName());
}

}  // namespace
