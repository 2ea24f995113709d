/*
 * Checks how the ClearCase licence type reads reports made of sections, each opened by "Licensing
 * information for <name>". A section holds a server line, a LICENSES block whose line gives the
 * maximum users, expiry date and key, an ACTIVE users block, and a "License Usage Statistics:"
 * line that hands the section to the product as a feature. The section helper builds one such
 * section around the licence line and user lines a case gives. Tests check expiry forms, marker
 * matching, the server list, where the users block ends, and the state a truncated block leaves
 * for the next poll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::ClearCase;
using Zorvat::DateTime;

class ClearCaseReport : public SeatrakTest::ParserFixture {};

// A one-section report whose licence line and users the cases give.
std::string section(const std::string& licenseLine, const std::string& users = "") {
  // The server is always alpha, and the maximum active users is 25.
  return "Licensing information for ClearCase\n"
         "License server on host \"alpha\".\n"
         "LICENSES:\n"
         "Max-Users  Expires   Password [status]\n" +
         licenseLine +
         "\n"
         "Maximum active users allowed: 25\n"
         "ACTIVE users:\n"
         "User     Priority  Time-out in\n" +
         users + "\nLicense Usage Statistics:\n";
}

TEST_F(ClearCaseReport, ReadsEverySectionWithCountExpiryKeyAndUsers) {
  Fed<ClearCase> type;
  ASSERT_EQ(0, type.pollCode(report("clearcase", "two-sections.txt")));
  EXPECT_EQ((std::vector<std::string>{"ClearCase", "MultiSite"}), type.featureNames());

  auto clearCase = type.feature("ClearCase");
  ASSERT_TRUE(clearCase.isLive());
  EXPECT_EQ(25, clearCase->getLicenses());
  // The key is the Password column of the licence line.
  EXPECT_EQ("3a7b9c2d", clearCase->getKey());
  // Valid through 12/31/15: the licence ends when the next day begins.
  EXPECT_EQ("2016-01-01T00:00:00", clearCase->getExpiry().toStringLocal());
  EXPECT_EQ("alpha", clearCase->getNameGenerator().getAttribute("server"));
  // The server host fills both the server and cmp attributes.
  EXPECT_EQ("alpha", clearCase->getNameGenerator().getAttribute("cmp"));
  ASSERT_EQ(2u, clearCase->getEntries().size());
  auto jdoe = entryOf(*clearCase, "jdoe");
  ASSERT_FALSE(jdoe.isNull());
  EXPECT_EQ(1, jdoe.get()->getLicenses());
  EXPECT_EQ("alpha", jdoe.get()->getServerHost());
  // ClearCase users carry no client host.
  EXPECT_EQ("", jdoe.get()->getHost());
  // Today's date at the clock time, less the minutes.
  const std::string today = DateTime().toStringGmt().substr(0, 10);
  EXPECT_EQ(today + "T09:45:30Z", jdoe.get()->getStartTime().toStringGmt());

  auto multiSite = type.feature("MultiSite");
  ASSERT_TRUE(multiSite.isLive());
  EXPECT_EQ(5, multiSite->getLicenses());
  ASSERT_EQ(1u, multiSite->getEntries().size());
  EXPECT_EQ(today + "T06:00:00Z", entryOf(*multiSite, "bwong").get()->getStartTime().toStringGmt());

  EXPECT_EQ("alpha", type.serverListText_);
  EXPECT_EQ(std::vector<std::string>{"alpha"}, type.serverStatus_);
}

TEST_F(ClearCaseReport, ReadsExpiryDatesOfEveryYearForm) {
  // Dates are month/day/year. The expiry is the start of the day after, so 1/2/3 gives
  // 2003-01-03T00:00:00. A date without a year, or a word, leaves the expiry unset, but the key is
  // still read.
  struct Case {
    const char* date;
    const char* expiry;  // local time; "" for none set
  };
  const Case kCases[] = {
      {"12/31/15", "2016-01-01T00:00:00"},
      {"02/28/2031", "2031-03-01T00:00:00"},
      // A full year before 2000 is no two-digit year.
      {"06/30/1999", "1999-07-01T00:00:00"},
      {"1/2/3", "2003-01-03T00:00:00"},
      {"12/31", ""},
      {"never", ""},
  };
  // The expiry of a feature made with no product is taken as the unset value.
  const std::string unset = Zorvat::Feature(nullptr).getExpiry().toStringLocal();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.date);
    Fed<ClearCase> type;
    ASSERT_EQ(0, type.pollCode(section(std::string("25  ") + c.date + "  key77 [Valid]")));
    auto feature = type.feature("ClearCase");
    ASSERT_TRUE(feature.isLive());
    EXPECT_EQ(*c.expiry == '\0' ? unset : std::string(c.expiry),
              feature->getExpiry().toStringLocal());
    EXPECT_EQ("key77", feature->getKey());
  }
}

TEST_F(ClearCaseReport, MarkerIsTheFirstThreeWordsWhateverTheBlanks) {
  // The marker is matched on its first three words with the blanks removed. Two words fail the
  // poll with 2, and the log shows them run together.
  Fed<ClearCase> type;
  EXPECT_EQ(0, type.pollCode("Licensing    information \t for ClearCase\n"));

  Fed<ClearCase> refused;
  EXPECT_EQ(2, refused.pollCode("Licensing information\n"));
  EXPECT_TRUE(debugged(
      "ClearCase: Got output \"Licensinginformation\", expected \"Licensinginformationfor\"."));
}

TEST_F(ClearCaseReport, ServerListKeepsEveryServerThatIsOnlyPartOfAnother) {
  // Quotes and a trailing period are stripped from the host. Repeats are skipped by whole name, so
  // srv1 stays next to srv10 and alpha next to alpha2.
  Fed<ClearCase> type;
  ASSERT_EQ(0, type.pollCode("Licensing information for A\n"
                             "License server on host srv10.\n"
                             "License server on host srv1.\n"
                             "License server on host \"alpha2\".\n"
                             "License server on host alpha\n"
                             "License server on host srv1\n"));
  EXPECT_EQ("srv10,srv1,alpha2,alpha", type.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"srv10", "srv1", "alpha2", "alpha"}), type.serverStatus_);
}

TEST_F(ClearCaseReport, SectionReachesTheProductOnlyThroughItsStatisticsLine) {
  // Cut has no statistics line, so it never becomes a feature.
  Fed<ClearCase> type;
  ASSERT_EQ(0, type.pollCode("Licensing information for Done\n"
                             "Maximum active users allowed:\n"
                             "License Usage Statistics:\n"
                             "Licensing information for Cut\n"
                             "Maximum active users allowed: 9\n"));
  EXPECT_EQ(std::vector<std::string>{"Done"}, type.featureNames());
  // Nothing after the text reads as 0.
  EXPECT_EQ(0, type.feature("Done")->getLicenses());
}

TEST_F(ClearCaseReport, UsersBlockEndsAtALineTooShortForAClockTime) {
  // The jdoe line, whose time-out holds no clock time, ends the users block. No entry is made from
  // it or from the asmith line after it.
  Fed<ClearCase> type;
  ASSERT_EQ(0, type.pollCode(section("25  12/31/30  k [Valid]",
                                     "jdoe     1         35 minutes\n"
                                     "asmith   1         5 minutes (at 11:02:00)\n")));
  auto feature = type.feature("ClearCase");
  ASSERT_TRUE(feature.isLive());
  // The short line ends the block; the next one is no user to the main loop.
  EXPECT_TRUE(feature->getEntries().empty());
}

TEST_F(ClearCaseReport, LicenceBlockCutShortEndsTheParseAndTheNextPollReadsAlike) {
  // The second section stops inside its LICENSES block, so the parse stops there. The poll still
  // returns 0, and the completed first section is kept.
  const std::string text =
      "Licensing information for First\n"
      "License Usage Statistics:\n"
      "Licensing information for Second\n"
      "LICENSES:\n"
      "Max-Users  Expires   Password [status]\n";
  Fed<ClearCase> type;
  ASSERT_EQ(0, type.pollCode(text));
  EXPECT_TRUE(debugged("ERROR in input. 269"));
  EXPECT_EQ(std::vector<std::string>{"First"}, type.featureNames());
  // The tokenizer got its searcher back: the marker is read by words again.
  ASSERT_EQ(0, type.pollCode(text));
  EXPECT_EQ(std::vector<std::string>{"First"}, type.featureNames());
}

}  // namespace
