/*
 * Tests how the SlickEdit licence type reads its status report into one product of features and
 * user entries, rejects output from other tools, reads start times and builds or copies itself.
 * Each test makes a fresh probe, feeds it a report through parse or parseCode, and reads back the
 * product's features. The fixture fixes the time zone and the clock, so start times that borrow
 * today's time of day compare exactly. summary flattens each feature to one string, so a whole
 * parse result is checked in one expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"

namespace {

using ParsersTest::gmt;

using SlickEditProbe = ParsersTest::Probe<Zorvat::SlickEdit>;

class SlickEditTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The features as "name version licences entries vendor".
  std::vector<std::string> summary(SlickEditProbe& slick) {
    std::vector<std::string> lines;
    // Fields are joined with single spaces, so an empty name, version or vendor leaves doubled or
    // trailing spaces. A totals line with no product line gives "  3 0 ": empty name and version,
    // 3 licences, 0 entries and an empty vendor.
    for (const auto& feature : ParsersTest::featuresOf(slick.product())) {
      lines.push_back(feature->getName() + " " + feature->getVersion() + " " +
                      std::to_string(feature->getLicenses()) + " " +
                      std::to_string(feature->getEntries().size()) + " " + feature->getVendor());
    }
    return lines;
  }

  ParsersTest::GmtZone zone_;
  // The clock stands at 03:00 GMT on 31 March 2024. A start given only as a date keeps that time
  // of day, so "2024-03-30" reads as 03:00 on 30 March.
  ParsersTest::StillClock clock_{gmt(2024, 3, 31, 3, 0)};
};

// Every record test starts with this line, because without a server= line parseCode answers
// ST_WRONG_LM.
const std::string kServer = "server=\"27100@slick01\"\n";

TEST_F(SlickEditTest, JoinsProductsWithTheirUsers) {
  SlickEditProbe slick;
  slick.parse(ParsersTest::fixture("slickedit", "status.txt"));
  SeatrakTest::expectInOrderAndFindable(slick.product());
  EXPECT_EQ("27100@slick01", slick.serverListText_);
  // alice names the product "se2015": users match products ignoring case.
  EXPECT_EQ((std::vector<std::string>{"SE2015 20 10 2 SlickEdit", "SEPRO 21 5 0 SlickEdit"}),
            summary(slick));
  // Features come in report order: SE2015 first, then SEPRO.
  const auto features = ParsersTest::featuresOf(slick.product());
  EXPECT_EQ("27100@slick01", features[0]->getNameGenerator().getAttribute("server"));
  EXPECT_EQ("SlickEdit", features[0]->getNameGenerator().getAttribute("vendor"));
  const Zorvat::Entry& alice = *features[0]->getEntries()[0].get();
  EXPECT_EQ("alice", alice.getUser());
  EXPECT_EQ("ws1", alice.getHost());
  EXPECT_EQ("c1", alice.getHandle());
  EXPECT_EQ("slick01", alice.getServerHost());
  EXPECT_EQ(27100, alice.getServerPort());
  EXPECT_EQ("20.0", alice.getVersion());
  EXPECT_EQ(1, alice.getLicenses());
  EXPECT_EQ(gmt(2024, 3, 28, 9, 15), alice.getStartTime().getInternalTime());
  EXPECT_EQ("bob", features[0]->getEntries()[1].get()->getUser());
}

TEST_F(SlickEditTest, IdleReportIsValidPollWithoutUsers) {
  SlickEditProbe slick;
  ASSERT_NO_THROW(slick.parse(ParsersTest::fixture("slickedit", "idle.txt")));
  EXPECT_EQ(std::vector<std::string>{"SE2015 20 10 0 SlickEdit"}, summary(slick));
}

struct ForeignRow {
  const char* name;
  const char* text;
  const char* shown;
};

TEST_F(SlickEditTest, RejectsOutputWithoutServerLine) {
  const ForeignRow rows[] = {
      {"empty", "", ""},
      {"tool error", "rlmstat: error: bad option\n", "rlmstat: error: bad option"},
      {"server down", "Cannot connect to license server slick01\n",
       "Cannot connect to license server slick01"},
      {"RLM report", "rlm status on lic01 (port 5053)\nProductID=X Version=1\n",
       "rlm status on lic01 (port 5053)"},
      {"Vector report", "# dll=vlib.dll\nserial=1;license=A\n", "# dll=vlib.dll"},
  };
  for (const ForeignRow& row : rows) {
    SCOPED_TRACE(row.name);
    messenger_->records.clear();
    SlickEditProbe slick;
    // Every row is judged to come from the wrong licence manager, including the empty text. The
    // debug message quotes only the first line of the output, as the RLM row shows.
    EXPECT_EQ(Zorvat::ST_WRONG_LM, slick.parseCode(row.text));
    EXPECT_FALSE(slick.hasProduct());
    EXPECT_TRUE(debugged(std::string("SlickEdit: Got output \"") + row.shown +
                         "\", expected a line matching \"server=\"*\"."));
  }
}

struct RecordRow {
  const char* name;
  std::string records;
  std::vector<std::string> features;
};

TEST_F(SlickEditTest, BuildsFeaturesFromRecords) {
  // A product whose totals claim use but has no matching user line yields no feature at all. This
  // holds both when the user line is missing and when the user names another version. With Vendor
  // placed before Version, the feature keeps its name and version but loses its vendor.
  const std::vector<RecordRow> rows = {
      {"used product without user line",
       "ProductID=A Version=1 Vendor=V Serial=S\nTotal Licenses=3 Used=1\n",
       {}},
      {"keys out of order lose their values",
       "ProductID=A Vendor=V Version=1 Serial=S\nTotal Licenses=3 Used=0\n",
       {"A 1 3 0 "}},
      {"totals line without product line", "Total Licenses=3 Used=0\n", {"  3 0 "}},
      {"user of another version",
       "ProductID=A Version=1 Vendor=V Serial=S\nTotal Licenses=3 Used=1\n"
       "User=u Host=h CheckoutID=1 ProductID=A Version=2\nStart=2024-03-30 10:00:00 Platform=X\n",
       {}},
      {"unknown lines are passed over",
       "ProductID=A Version=1 Vendor=V Serial=S\nnoise\nTotal Licenses=3 Used=0\n",
       {"A 1 3 0 V"}},
  };
  for (const RecordRow& row : rows) {
    SCOPED_TRACE(row.name);
    SlickEditProbe slick;
    slick.parse(kServer + row.records);
    EXPECT_EQ(row.features, summary(slick));
  }
}

TEST_F(SlickEditTest, OnlyTheLastServerBlockCounts) {
  SlickEditProbe slick;
  // A second server= line discards the features read before it and replaces the server list text.
  slick.parse(kServer + "ProductID=A Version=1 Vendor=V Serial=S\nTotal Licenses=3 Used=0\n" +
              "server=\"27200@slick02\"\nProductID=B Version=1 Vendor=V Serial=S\n" +
              "Total Licenses=4 Used=0\n");
  EXPECT_EQ(std::vector<std::string>{"B 1 4 0 V"}, summary(slick));
  EXPECT_EQ("27200@slick02", slick.serverListText_);
}

struct StartRow {
  const char* start;
  std::int64_t seconds;
};

TEST_F(SlickEditTest, ReadsStartTimesOrMarksThemUnknown) {
  // A start time of 0 marks it as unknown. The second word is read as the time of day whatever it
  // holds, and a date the parser cannot read also gives 0.
  const StartRow rows[] = {
      {"2024-03-30 10:00:00 Platform=X", gmt(2024, 3, 30, 10, 0)},
      // One word: the time of day stays today's.
      {"2024-03-30", gmt(2024, 3, 30, 3, 0)},
      {"20240330  10:00:00", gmt(2024, 3, 30, 3, 0)},
      // The second word is taken whatever it is.
      {"2024-03-30 Platform=X", 0},
      {"yesterday noon Platform=X", 0},
  };
  for (const StartRow& row : rows) {
    SCOPED_TRACE(row.start);
    SlickEditProbe slick;
    slick.parse(kServer +
                "ProductID=A Version=1 Vendor=V Serial=S\nTotal Licenses=3 Used=1\n"
                "User=u Host=h CheckoutID=1 ProductID=A Version=1\nStart=" +
                row.start + "\n");
    const auto features = ParsersTest::featuresOf(slick.product());
    ASSERT_EQ(1u, features.size());
    ASSERT_EQ(1u, features[0]->getEntries().size());
    EXPECT_EQ(row.seconds, features[0]->getEntries()[0].get()->getStartTime().getInternalTime());
  }
}

TEST_F(SlickEditTest, BuildPutsTrimmedLicenseServerIntoArguments) {
  SlickEditProbe slick;
  slick.setServer("SlickEdit");
  slick.setStatusCommand(SeatrakTest::toolCommand());
  slick.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
  // At build time the $license-server placeholder is replaced by the licence server with its
  // spaces trimmed. statusArguments_ then keeps the replaced text.
  slick.setStatusArguments(
      SeatrakTest::toolArguments("slickedit_status.sh", "status.txt -s $license-server"));
  slick.setLicenseServer("  27100@slick01 ");
  ASSERT_TRUE(slick.buildDataStructure());
  EXPECT_EQ(SeatrakTest::toolArguments("slickedit_status.sh", "status.txt -s 27100@slick01"),
            slick.statusArguments_);
  const auto features = ParsersTest::featuresOf(*slick.products_.get());
  ASSERT_EQ(2u, features.size());
  // The built data structure holds both features but none of the report's users.
  for (const auto& feature : features) EXPECT_TRUE(feature->getEntries().empty());
}

TEST_F(SlickEditTest, CopyReadsReportsLikeTheOriginal) {
  SlickEditProbe slick;
  slick.setServer("SlickEdit");
  // The cast makes the copy from the SlickEdit part of the probe. The test therefore shows that
  // the licence type's own copy carries what it needs to read reports.
  SlickEditProbe copy(static_cast<const Zorvat::SlickEdit&>(slick));
  copy.parse(ParsersTest::fixture("slickedit", "status.txt"));
  EXPECT_EQ(2u, ParsersTest::featuresOf(copy.product()).size());
}

}  // namespace
