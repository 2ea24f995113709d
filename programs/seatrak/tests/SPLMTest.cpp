/*
 * Tests for the SPLM report parser. Each test feeds report text to a probe of Zorvat::SPLM, taken
 * from the splm fixtures or built by report(). The tests run under a GMT zone and a still clock.
 * They then check the features, entries, expiry, server text and the messages the parser logged.
 * Only tags that appear in both the summary and the key section become features, and broken lines
 * are skipped with a warning instead of failing the parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exception.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"

namespace {

using ParsersTest::gmt;
using Zorvat::Feature;
using Zorvat::SmartComparisonPointer;

using SPLMProbe = ParsersTest::Probe<Zorvat::SPLM>;

class SPLMTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  ParsersTest::GmtZone zone_;
  // The clock stands at 2024-03-31 03:00 GMT. The expiry test expects this instant as the expiry
  // whenever the expiry line cannot be read.
  ParsersTest::StillClock clock_{gmt(2024, 3, 31, 3, 0)};
};

// A report around the given summary and key lines.
std::string report(const std::string& seats, const std::string& summary, const std::string& keys,
                   const std::string& expiry = "Expires After -> 31-Dec-25\n") {
  return "SPLM: Displaying seat usage\n" + seats + "Seat Usage Summary\n" + summary +
         "Node: splm01\nAddress: 10.1.2.1\nKey Type\n" + keys + expiry;
}

// A seat row with every column filled: user alice on host ws-alice for tag NX100. The tests use it
// wherever a well-formed row is needed next to a broken line.
const std::string kAliceRow =
    "   1 15-Mar-20 13:02:47 No      4711 NX100 No      alice      10.1.2.3        ws-alice\n";

TEST_F(SPLMTest, ReadsSeatsSummaryAndKey) {
  SPLMProbe splm;
  splm.parse(ParsersTest::fixture("splm", "seats.txt"));
  SeatrakTest::expectInOrderAndFindable(splm.product());
  // The server text joins the Node and Address values with "@".
  EXPECT_EQ("splm01@10.1.2.1", splm.serverListText_);
  const auto features = ParsersTest::featuresOf(splm.product());
  ASSERT_EQ(3u, features.size());

  // Reserved 0: the licensed seats, no usage.
  EXPECT_EQ("DES", features[0]->getName());
  EXPECT_EQ(4, features[0]->getLicenses());
  EXPECT_TRUE(features[0]->getEntries().empty());
  // The key ends on 31-Dec-25: the licences expire as 2026 begins.
  EXPECT_EQ(gmt(2026, 1, 1), features[0]->getExpiry().getInternalTime());
  EXPECT_EQ("splm01@10.1.2.1", features[0]->getNameGenerator().getAttribute("server"));

  EXPECT_EQ("NX100", features[1]->getName());
  EXPECT_EQ(5, features[1]->getLicenses());
  ASSERT_EQ(2u, features[1]->getEntries().size());
  const Zorvat::Entry& alice = *features[1]->getEntries()[0].get();
  EXPECT_EQ("alice", alice.getUser());
  EXPECT_EQ("ws-alice", alice.getHost());
  EXPECT_EQ("10.1.2.1", alice.getServerHost());
  EXPECT_EQ(1, alice.getLicenses());
  // The row's date and time, 15-Mar-20 13:02:47, become that minute in GMT plus 47 seconds.
  EXPECT_EQ(gmt(2020, 3, 15, 13, 2) + 47, alice.getStartTime().getInternalTime());
  EXPECT_EQ("bob", features[1]->getEntries()[1].get()->getUser());

  // Summary "SPPD" pairs with key "SPP"; the row has no client name.
  EXPECT_EQ("SPP", features[2]->getName());
  ASSERT_EQ(1u, features[2]->getEntries().size());
  EXPECT_EQ("", features[2]->getEntries()[0].get()->getUser());
  EXPECT_EQ("ws-batch", features[2]->getEntries()[0].get()->getHost());
}

TEST_F(SPLMTest, IdleReportIsValidPollWithoutUsers) {
  SPLMProbe splm;
  ASSERT_NO_THROW(splm.parse(ParsersTest::fixture("splm", "idle.txt")));
  const auto features = ParsersTest::featuresOf(splm.product());
  ASSERT_EQ(1u, features.size());
  EXPECT_EQ(5, features[0]->getLicenses());
  EXPECT_TRUE(features[0]->getEntries().empty());
}

struct ForeignRow {
  const char* name;
  const char* text;
  const char* shown;
};

TEST_F(SPLMTest, RejectsOutputWithoutSplmText) {
  const ForeignRow rows[] = {
      {"empty", "", ""},
      {"tool error", "rlmstat: error: no such server\n", "rlmstat: error: no such server"},
      {"server down", "\nCannot connect to license server lic01\n",
       "Cannot connect to license server lic01"},
      {"RLM report", "rlm status on lic01 (port 5053)\nacme license pool status on lic01\n",
       "rlm status on lic01 (port 5053)"},
  };
  for (const ForeignRow& row : rows) {
    SCOPED_TRACE(row.name);
    messenger_->records.clear();
    SPLMProbe splm;
    // Each text lacks the SPLM markers, so the parse returns ST_WRONG_LM, builds no product and
    // logs message 46 exactly once. The message quotes the first non-empty line, so the "server
    // down" row shows its second line.
    EXPECT_EQ(Zorvat::ST_WRONG_LM, splm.parseCode(row.text));
    EXPECT_FALSE(splm.hasProduct());
    EXPECT_EQ(1u, messages(46).size());
    EXPECT_TRUE(loggedAnywhere(std::string("SPLM: Got output \"") + row.shown + "\""));
  }
}

struct ExpiryRow {
  const char* line;
  std::int64_t expiry;
};

// A two-digit year is read as 20xx, and the licences expire on the day after the given date. For
// example, 31-Dec-20 gives 2021-01-01, and 15-jun-2027, with a four-digit year and a lower-case
// month, gives 2027-06-16.
TEST_F(SPLMTest, ExpiryWithTwoDigitYearIsInThisCentury) {
  const std::int64_t created = gmt(2024, 3, 31, 3, 0);
  const ExpiryRow rows[] = {
      {"Expires After -> 31-Dec-20\n", gmt(2021, 1, 1)},
      {"Expires After -> 15-jun-2027\n", gmt(2027, 6, 16)},
      // Unreadable dates leave the expiry as it was: here the time the type was made.
      {"Expires After -> 31-Dec\n", created},
      {"Expires After -> 31-Foo-25\n", created},
      {"Expires After 31-Dec-25\n", created},
      {"", created},
  };
  for (const ExpiryRow& row : rows) {
    SCOPED_TRACE(row.line);
    SPLMProbe splm;
    // With no seat rows and a single DES tag of 4 seats, the only thing that changes between rows
    // is the expiry line.
    splm.parse(report("", "-> Tag: DES Reserved: 0\n", "-> Tag: DES Seats: 4\n", row.line));
    const auto features = ParsersTest::featuresOf(splm.product());
    ASSERT_EQ(1u, features.size());
    EXPECT_EQ(row.expiry, features[0]->getExpiry().getInternalTime());
  }
}

struct ShortRow {
  const char* name;
  std::string seats;
  std::string summary;
  std::string keys;
  std::size_t features;
  std::size_t entries;
  const char* logged;
};

TEST_F(SPLMTest, IncompleteLinesAreSkippedWithWarning) {
  // Each row breaks a single line and names the warning expected for it. The last row shows that
  // one bad key line does not stop the good NX100 key line from making a feature that carries
  // alice's entry.
  const std::vector<ShortRow> rows = {
      {"row of five columns", "   1 15-Mar-20 13:02:47      10.1.2.3 ws1\n",
       "-> Tag: NX100 Reserved: 1\n", "-> Tag: NX100 Seats: 5\n", 0, 0,
       "Skipping short SPLM seat row"},
      {"row with unknown month", "   1 15-Foo-20 13:02:47 No 4711 NX100 No alice 10.1.2.3 ws1\n",
       "-> Tag: NX100 Reserved: 1\n", "-> Tag: NX100 Seats: 5\n", 0, 0,
       "Skipping SPLM seat row with unreadable date"},
      {"Tag: last on the summary line", kAliceRow, "-> Reserved: 1 Tag:\n",
       "-> Tag: NX100 Seats: 5\n", 0, 0, "Skipping incomplete SPLM summary line"},
      {"summary line without Reserved:", kAliceRow, "-> Tag: NX100 Free: 1\n",
       "-> Tag: NX100 Seats: 5\n", 0, 0, "Skipping incomplete SPLM summary line"},
      {"key line with Seats: last", kAliceRow, "-> Tag: NX100 Reserved: 1\n",
       "-> Tag: NX100 Seats:\n", 0, 0, "Skipping incomplete SPLM key line"},
      {"a good row beside a bad key line", kAliceRow, "-> Tag: NX100 Reserved: 1\n",
       "-> Tag: NX200 Seats:\n-> Tag: NX100 Seats: 5\n", 1, 1, "Skipping incomplete SPLM key line"},
  };
  for (const ShortRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The records are cleared for each row so that loggedAnywhere sees only this row's warnings.
    messenger_->records.clear();
    SPLMProbe splm;
    ASSERT_NO_THROW(splm.parse(report(row.seats, row.summary, row.keys)));
    const auto features = ParsersTest::featuresOf(splm.product());
    ASSERT_EQ(row.features, features.size());
    if (!features.empty()) {
      EXPECT_EQ(row.entries, features[0]->getEntries().size());
    }
    EXPECT_TRUE(loggedAnywhere(row.logged));
  }
}

TEST_F(SPLMTest, ServerLineWithoutValueKeepsTheServer) {
  SPLMProbe splm;
  // Empty Node and Address values are skipped with a warning, so the server text is only the
  // joining "@".
  splm.parse(
      "SPLM report\nSeat Usage Summary\n-> Tag: DES Reserved: 0\nNode:\nAddress:\n"
      "Key Type\n-> Tag: DES Seats: 4\n");
  EXPECT_EQ("@", splm.serverListText_);
  EXPECT_TRUE(loggedAnywhere("Skipping SPLM server line without value"));
}

TEST_F(SPLMTest, OnlyTagsOfBothSummaryAndKeyBecomeFeatures) {
  SPLMProbe splm;
  // SPP in the summary pairs with SPPD in the key section; CAE has no key line, FEA no
  // summary line, and GEO's reserved seat has no row.
  splm.parse(report(kAliceRow,
                    "-> Tag: SPP Reserved: 0\n-> Tag: CAE Reserved: 0\n"
                    "-> Tag: GEO Reserved: 1\n-> Tag: NX100 Reserved: 1\n",
                    "-> Tag: SPPD Seats: 3\n-> Tag: FEA Seats: 2\n-> Tag: GEO Seats: 1\n"
                    "-> Tag: nx100 Seats: 5\n"));
  std::vector<std::string> names;
  for (const auto& feature : ParsersTest::featuresOf(splm.product())) {
    names.push_back(feature->getName() + ":" + std::to_string(feature->getLicenses()) + ":" +
                    std::to_string(feature->getEntries().size()));
  }
  // nx100 keeps the key's spelling and pairs with summary NX100, giving 5 seats and alice's row.
  // SPP takes its 3 seats from key SPPD. CAE, FEA and GEO make no feature.
  EXPECT_EQ((std::vector<std::string>{"nx100:5:1", "SPP:3:0"}), names);
}

TEST_F(SPLMTest, ReportEndingBeforeKeyTypeGivesNoFeature) {
  SPLMProbe splm;
  // The report stops before "Key Type", so no tag has a key line and none becomes a feature, even
  // though a seat row and a summary line are present.
  splm.parse("SPLM: Displaying seat usage\n" + kAliceRow +
             "Seat Usage Summary\n-> Tag: NX100 Reserved: 1\n");
  EXPECT_TRUE(ParsersTest::featuresOf(splm.product()).empty());
}

TEST_F(SPLMTest, CopyReadsReportsLikeTheOriginal) {
  SPLMProbe splm;
  splm.setServer("SPLM");
  // The copy is built from the SPLM base. It keeps the type set by setServer and reads the fixture
  // into the same 3 features as the original.
  SPLMProbe copy(static_cast<const Zorvat::SPLM&>(splm));
  copy.parse(ParsersTest::fixture("splm", "seats.txt"));
  EXPECT_EQ(3u, ParsersTest::featuresOf(copy.product()).size());
  EXPECT_EQ("SPLM", copy.getType());
}

}  // namespace
