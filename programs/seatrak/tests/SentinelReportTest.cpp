// The Sentinel report: the contact line, feature blocks with their labels, user blocks with
// shared tokens, and the dates of the tool.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "seatrak/licensetypes/Sentinel.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using Strings = std::vector<std::string>;
using Zorvat::DateTime;

// Makes Sentinel's protected currentServer_ and sharedTokens_ visible to the tests; the other
// parse state they read (serverListText_, serverStatus_, statusFailed_) and the pollCode, feature
// and featureNames helpers come through SeatrakTest::Fed.
class SentinelProbe : public SeatrakTest::Fed<Zorvat::Sentinel> {
 public:
  using Zorvat::Sentinel::currentServer_;
  using Zorvat::Sentinel::sharedTokens_;
};

// A local time of the report.
DateTime local(int year, int month, int day, int hour, int minute, int second) {
  DateTime time(std::int64_t{0});
  // Expected times are built with the same set call the parser's results are compared against, so
  // a case checks the reading of the text rather than a conversion worked out by hand.
  time.set(year, month, day, hour, minute, second, false);
  return time;
}

// The users of a feature's entries with host, display, licences and start: "ann@ws1:_0:2:<t>".
Strings usersOf(const Zorvat::Feature& feature) {
  // One string per entry, in the feature's entry order, so one vector comparison checks the count,
  // the order, duplicates and every field at once.
  Strings users;
  for (const auto& entry : feature.getEntries()) {
    const Zorvat::Entry& e = *entry.get();
    users.push_back(e.getUser() + "@" + e.getHost() + ":" + e.getDisplay() + ":" +
                    std::to_string(e.getLicenses()) + ":" +
                    std::to_string(e.getStartTime().getInternalTime()));
  }
  return users;
}

// Builds an expected entry in the same form as usersOf; the defaults (one licence, host ws1, no
// display) match what client() writes. For example, user("ann", t) gives "ann@ws1::1:" followed by
// t's internal time.
std::string user(const std::string& name, const DateTime& start, int licenses = 1,
                 const std::string& host = "ws1", const std::string& display = "") {
  return name + "@" + host + ":" + display + ":" + std::to_string(licenses) + ":" +
         std::to_string(start.getInternalTime());
}

// The contact line every parsed report needs: without it pollCode gives ST_WRONG_LM, as the test
// of foreign output shows. Its quoted host becomes currentServer_ and the server host of entries
// ("lic9").
const char* const kContact = " [Contacting Sentinel LM server on host \"lic9\"]\n\n";

// A report of one feature block with the given header and client lines.
std::string oneFeature(const std::string& header, const std::string& clients = "") {
  // The feature is always "cad" with version "5.0", which the header cases expect read as "5". The
  // client section is added only when clients are given, and the report ends with the tool's
  // prompt.
  return std::string(kContact) +
         " |- Feature Information\n"
         "   |- Feature name                   : \"cad\"\n"
         "   |- Feature version                : \"5.0\"\n" +
         header + (clients.empty() ? "" : "\n   |- Client Information\n" + clients) +
         "\n Press Enter to continue . . .";
}

// Each block is followed by a fresh client heading, so calls concatenate into consecutive user
// blocks; more goes after the status line and carries share or token labels.
std::string client(const std::string& name, const std::string& since,
                   const std::string& more = "") {
  return "     |- User name                    : " + name +
         "\n     |- Host name                    : ws1\n"
         "     |- Status                       : Running since " +
         since + "\n" + more + "\n   |- Client Information\n";
}

class SentinelReportTest : public SeatrakTest::ParserFixture {
 protected:
  // An empty result (no shared reports directory) makes the captured-report test skip instead of
  // fail.
  static std::string capture(const std::string& file) {
    const std::string dir = ZorvatTest::sharedReportsDir();
    if (dir.empty()) return "";
    return ZorvatTest::readFile(dir + "/sentinel-rms/AmberDante__lsmon-to-json__main_test-" + file);
  }

  SentinelProbe type_;
};

// One date text of the tool and the time parseDate must give for it.
struct DateCase {
  const char* text;
  DateTime expected;
};

TEST_F(SentinelReportTest, ReadsTheDatesOfTheTool) {
  // Days padded with a blank must read like two-digit days. The 2038 and 2040 dates, the word
  // "never", text without a time of day, and empty text all give DateTime::Max.
  const DateCase cases[] = {
      {"Tue Nov 03 11:34:40 2020", local(2020, 11, 3, 11, 34, 40)},
      // Days 1 to 9 padded with a blank, as ctime prints them, used to read as day 0 with
      // the day as the hour.
      {"Tue Dec  3 10:06:18 2024", local(2024, 12, 3, 10, 6, 18)},
      {"Sat Jan  4 23:59:59 2031", local(2031, 1, 4, 23, 59, 59)},
      {"Sat Nov 19 23:59:59 2022", local(2022, 11, 19, 23, 59, 59)},
      {"Fri Jan 19 03:14:08 2038", DateTime(DateTime::Max)},
      {"Mon Dec 31 00:00:00 2040", DateTime(DateTime::Max)},
      {"never", DateTime(DateTime::Max)},
      {"Tue Nov 03 2020", DateTime(DateTime::Max)},
      {"", DateTime(DateTime::Max)},
  };
  for (const DateCase& c : cases) {
    // Names the text in a failure, since every case of the loop fails at the same line.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected.getInternalTime(), Zorvat::Sentinel::parseDate(c.text).getInternalTime());
  }
}

TEST_F(SentinelReportTest, CapturedReportsGiveTheirFeaturesAndUsers) {
  // Three captures of the same tool: the full output, a trimmed one, and one cut at the border
  // between two blocks.
  const std::string full = capture("getFeturesInfo-full_without_cuts.txt");
  const std::string trimmed = capture("getFeturesInfo-full_trimmed.txt");
  const std::string border = capture("getFeturesInfo-border_trim.txt");
  if (full.empty() || trimmed.empty() || border.empty()) GTEST_SKIP() << "no captures";
  const std::string host = "999385-pc.samba.gazpromproject.ru";
  const Strings users = {
      user("enssap", local(2020, 11, 3, 11, 34, 40), 1, "OENS-1-8222", "local"),
      user("akotovskii", local(2020, 11, 3, 11, 19, 9), 1, "CIM-1-8303", "local"),
      user("NikishinAV", local(2020, 11, 3, 10, 6, 18), 1, "aso-34", "local"),
  };

  // A return of 0 is a good poll; the contact host fills currentServer_, the server list text and
  // the only server status.
  ASSERT_EQ(0, type_.pollCode(full));
  EXPECT_EQ(host, type_.currentServer_);
  EXPECT_EQ(host, type_.serverListText_);
  EXPECT_EQ(Strings{host}, type_.serverStatus_);
  // In product order: every block has the server as vendor, also one without a client
  // section that the next block ends.
  EXPECT_EQ((Strings{"ARMS_ID", "AVEVA201"}), type_.featureNames());
  // ARMS_ID has no client section, so it has no entries; its count of 99999 is the value an
  // unlimited count takes in the header cases.
  auto arms = type_.feature("ARMS_ID");
  EXPECT_EQ(host, arms->getVendor());
  EXPECT_EQ("1", arms->getVersion());
  EXPECT_EQ(99999, arms->getLicenses());
  EXPECT_EQ(local(2022, 11, 19, 23, 59, 59), arms->getExpiry());
  EXPECT_TRUE(arms->getEntries().empty());
  auto aveva = type_.feature("AVEVA201");
  EXPECT_EQ("1", aveva->getVersion());
  // The inactive licence's own limit of 5 does not count.
  EXPECT_EQ(130, aveva->getLicenses());
  EXPECT_EQ(host, aveva->getVendor());
  EXPECT_EQ(local(2022, 11, 19, 23, 59, 59), aveva->getExpiry());
  EXPECT_EQ(users, usersOf(*aveva));
  // Entries take the server host from the contact line, not from the user block.
  EXPECT_EQ(host, aveva->getEntries().front().get()->getServerHost());

  // In the trimmed capture AVEVA201 keeps its users but loses its count; -1 is what a feature
  // without a count label gets, as the header cases without one also show.
  SentinelProbe shortened;
  ASSERT_EQ(0, shortened.pollCode(trimmed));
  EXPECT_EQ((Strings{"ARMS_ID", "AVEVA201"}), shortened.featureNames());
  EXPECT_EQ(-1, shortened.feature("AVEVA201")->getLicenses());
  EXPECT_EQ(users, usersOf(*shortened.feature("AVEVA201")));

  // The cut capture ends before the AVEVA201 block, so only ARMS_ID is read.
  SentinelProbe cut;
  ASSERT_EQ(0, cut.pollCode(border));
  EXPECT_EQ(Strings{"ARMS_ID"}, cut.featureNames());
  EXPECT_EQ(99999, cut.feature("ARMS_ID")->getLicenses());
}

TEST_F(SentinelReportTest, SharedTokenCountsOnceForTheUserWhoCompletesIt) {
  // In this report ann's share is completed by a later user, so cad lists only cid and dee.
  ASSERT_EQ(0, type_.pollCode(SeatrakTest::report("sentinel", "shared-tokens.txt")));
  EXPECT_EQ((Strings{"cad", "viewer"}), type_.featureNames());
  auto cad = type_.feature("cad");
  EXPECT_EQ("5", cad->getVersion());
  EXPECT_EQ(20, cad->getLicenses());
  EXPECT_EQ("99", cad->getLockString());
  EXPECT_EQ(local(2031, 1, 4, 23, 59, 59), cad->getExpiry());
  EXPECT_EQ((Strings{user("cid", local(2025, 1, 2, 10, 30, 0), 1, "ws3"),
                     user("dee", local(2025, 1, 10, 7, 0, 0), 1, "ws4")}),
            usersOf(*cad));
  EXPECT_EQ(99999, type_.feature("viewer")->getLicenses());
  // No held-back share outlives the poll that read it.
  EXPECT_TRUE(type_.sharedTokens_.empty());
}

TEST_F(SentinelReportTest, ShareThatNobodyCompletesCountsAsItsFirstUser) {
  // ann announces a share by two other users, but only bob's block names the same ID, so the share
  // is never completed. It is then written as ann at her own start, and bob is not written at all.
  const std::string share =
      "     |- Token shared by              : 2 other user(s)\n"
      "     |- ID for token sharing         : p1\n";
  const std::string second = "     |- ID for token sharing         : p1\n";
  ASSERT_EQ(0,
            type_.pollCode(oneFeature("", client("ann", "Thu Jan  2 08:05:09 2025", share) +
                                              client("bob", "Thu Jan  2 09:00:00 2025", second))));
  EXPECT_EQ(Strings{user("ann", local(2025, 1, 2, 8, 5, 9))}, usersOf(*type_.feature("cad")));
}

// Held-back shares used to stay in the object after their client section and became users
// of the next feature, or of the next poll.
TEST_F(SentinelReportTest, HeldBackSharesStayWithTheirFeatureAndPoll) {
  // The share waits for three other users; none of them comes before the next feature heading.
  const std::string share =
      "     |- Token shared by              : 3 other user(s)\n"
      "     |- ID for token sharing         : p1\n";
  // The share's client section ends at a heading that is no user block.
  const std::string first = std::string(kContact) +
                            " |- Feature Information\n"
                            "   |- Feature name                   : \"cad\"\n"
                            "   |- Client Information\n" +
                            client("ann", "Thu Jan  2 08:05:09 2025", share) +
                            " |- Feature Information\n"
                            "   |- Feature name                   : \"cam\"\n"
                            "   |- Client Information\n" +
                            client("bob", "Thu Jan  2 09:00:00 2025");
  // The held-back share is settled at the end of cad's client section: ann goes to cad, and cam
  // gets only bob.
  ASSERT_EQ(0, type_.pollCode(first));
  EXPECT_EQ(Strings{user("ann", local(2025, 1, 2, 8, 5, 9))}, usersOf(*type_.feature("cad")));
  EXPECT_EQ(Strings{user("bob", local(2025, 1, 2, 9, 0, 0))}, usersOf(*type_.feature("cam")));

  // A second poll of cad shows only dee, so nothing of the first poll's share is left over.
  ASSERT_EQ(0, type_.pollCode(oneFeature("", client("dee", "Thu Jan  2 11:00:00 2025"))));
  EXPECT_EQ(Strings{user("dee", local(2025, 1, 2, 11, 0, 0))}, usersOf(*type_.feature("cad")));
}

TEST_F(SentinelReportTest, SameUserTwiceIsOneEntry) {
  // The two identical ann blocks become one entry; the third, with a later start, is a second
  // entry, kept in report order.
  const std::string twice = client("ann", "Thu Jan  2 08:05:09 2025") +
                            client("ann", "Thu Jan  2 08:05:09 2025") +
                            client("ann", "Thu Jan  2 08:06:00 2025");
  ASSERT_EQ(0, type_.pollCode(oneFeature("", twice)));
  EXPECT_EQ(
      (Strings{user("ann", local(2025, 1, 2, 8, 5, 9)), user("ann", local(2025, 1, 2, 8, 6, 0))}),
      usersOf(*type_.feature("cad")));
}

TEST_F(SentinelReportTest, UserValuesOfTheBlock) {
  const std::string tokens =
      "     |- X display name               : :0\n"
      "     |- Number of tokens used        : 3\n";
  // bob's labels have no padding before the colon; they must still be read as user and status
  // labels.
  ASSERT_EQ(0, type_.pollCode(oneFeature("", client("ann", "Thu Jan  2 08:05:09 2025", tokens) +
                                                 "     |- User name : bob\n"
                                                 "     |- Status : running since Thu Jan  2 "
                                                 "09:00:00 2025\n")));
  auto cad = type_.feature("cad");
  ASSERT_EQ(2u, cad->getEntries().size());
  const Zorvat::Entry& ann = *cad->getEntries()[0].get();
  // The display ":0" is stored as "_0", and "Number of tokens used" gives the licence count.
  EXPECT_EQ("_0", ann.getDisplay());
  EXPECT_EQ(3, ann.getLicenses());
  EXPECT_EQ(Zorvat::Feature::kNoLock, ann.getLockType());
  EXPECT_EQ("lic9", ann.getServerHost());
  // "running since" in lower case: the label matches, the exact cut does not.
  EXPECT_EQ(DateTime::Max, cad->getEntries()[1].get()->getStartTime().getInternalTime());
}

// A feature header and the licences, version, expiry (as internal time) and lock string expected
// from it.
struct HeaderCase {
  const char* name;
  std::string header;
  int licenses;
  std::string version;
  std::int64_t expiry;
  std::string locks;
};

TEST_F(SentinelReportTest, ReadsTheLabelsOfAFeatureBlock) {
  const std::int64_t never = DateTime::Max;
  const std::int64_t jan4 = local(2031, 1, 4, 23, 59, 59).getInternalTime();
  // The first count label is kept (7, not 9), but UNLIMITED overrides it with 99999. A licence
  // section's count is used only when it is Active and the header has none, and only the header's
  // expiry counts. A label wrapped over two lines is joined, a version on the name line is read,
  // and every case keeps lock string "99", including the floating one.
  const HeaderCase cases[] = {
      {"first count wins",
       "   |- Max concurrent user(s) : 7\n   |- Maximum concurrent user(s) : 9\n", 7, "5", never,
       "99"},
      {"unlimited after a count",
       "   |- Max concurrent user(s) : 7\n   |- Available unreserved : UNLIMITED keys\n", 99999,
       "5", never, "99"},
      {"count of an active licence section when the header has none",
       "   |- License Information\n     |- License Hash : 2D29\n     |- License status : Active\n"
       "     |- Maximum concurrent user(s) : 4\n",
       4, "5", never, "99"},
      {"inactive licence does not count",
       "   |- Max concurrent user(s) : 7\n   |- License Information\n"
       "   |- License status : Inactive\n",
       7, "5", never, "99"},
      {"expiry of the header only",
       "   |- Expiration date : Sat Jan  4 23:59:59 2031\n   |- License Information\n"
       "   |- Expiration date : Sun Jan  5 23:59:59 2031\n",
       -1, "5", jan4, "99"},
      {"floating lock", "   |- Application-server locking : Floating license.\n", -1, "5", never,
       "99"},
      {"wrapped label", "   |- Maximum concurrent\n   user(s) : 12\n", 12, "5", never, "99"},
      {"version beside the name", "   |- Feature name : \"cad\" Feature version : \"7.1\"\n", -1,
       "7.1", never, "99"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh probe for each case, so that no count or expiry carries over from the previous
    // header.
    SentinelProbe type;
    ASSERT_EQ(0, type.pollCode(oneFeature(c.header)));
    auto cad = type.feature("cad");
    ASSERT_TRUE(cad.isLive());
    EXPECT_EQ(c.licenses, cad->getLicenses());
    EXPECT_EQ(c.version, cad->getVersion());
    EXPECT_EQ(c.expiry, cad->getExpiry().getInternalTime());
    EXPECT_EQ(c.locks, cad->getLockString());
  }
}

TEST_F(SentinelReportTest, UnquotedNameGivesAnEmptyName) {
  // Without quotes the name reads as empty, and the next heading does not end that block, so its
  // values end up under the name "cam" and only one feature is listed.
  ASSERT_EQ(0, type_.pollCode(std::string(kContact) +
                              " |- Feature Information\n   |- Feature name : cad\n"
                              " |- Feature Information\n   |- Feature name : \"cam\"\n"));
  // The unnamed feature is not ended by the next heading: its block takes cam's name.
  EXPECT_EQ(Strings{"cam"}, type_.featureNames());
}

// A label for the trace and a tool output that lacks a complete contact line.
struct ForeignCase {
  const char* name;
  std::string text;
};

TEST_F(SentinelReportTest, OutputWithoutContactLineFailsThePollAndKeepsTheState) {
  // Builds, polls and updates first, so there is a known state that each failed poll must leave as
  // it was.
  ASSERT_TRUE(type_.build(SeatrakTest::report("sentinel", "shared-tokens.txt")));
  ASSERT_EQ(0, type_.pollCode(SeatrakTest::report("sentinel", "shared-tokens.txt")));
  type_.update();
  const Strings before = usersOf(*type_.features(true).front());
  ASSERT_FALSE(before.empty());
  const std::string servers = type_.serverListText_;
  const Strings statuses = type_.serverStatus_;

  const ForeignCase cases[] = {
      {"empty output", ""},
      {"tool error", "Cannot connect to license server\n"},
      {"other manager", "lmutil - Copyright\nFlexible License Manager status on Tue\n"},
      {"contact line cut at its end", " [Contacting Sentinel LM server on host"},
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each failure must return ST_WRONG_LM and set statusFailed_, while update keeps the users,
    // server list, statuses and current server of the good poll.
    EXPECT_EQ(Zorvat::ST_WRONG_LM, type_.pollCode(c.text));
    EXPECT_TRUE(type_.statusFailed_);
    type_.update();
    EXPECT_EQ(before, usersOf(*type_.features(true).front()));
    EXPECT_EQ(servers, type_.serverListText_);
    EXPECT_EQ(statuses, type_.serverStatus_);
    EXPECT_EQ("lic9", type_.currentServer_);
  }
  // The unrecognised output must be logged.
  EXPECT_TRUE(loggedAnywhere("Sentinel: Got output \""));
}

TEST_F(SentinelReportTest, ReportWithoutFeaturesIsAPollWithoutUsers) {
  // A contact line followed directly by the prompt is a good poll with no features, not a failure.
  ASSERT_EQ(0, type_.pollCode(std::string(kContact) + " Press Enter to continue . . ."));
  EXPECT_FALSE(type_.statusFailed_);
  EXPECT_TRUE(type_.featureNames().empty());
}

TEST_F(SentinelReportTest, FailedPollIsWrittenAsNineInTheDataLog) {
  // The data logs go to the fixture's directory; the files are read only after the inner scope has
  // destroyed the type.
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    SentinelProbe type;
    const std::string busy = SeatrakTest::report("sentinel", "shared-tokens.txt");
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(
        type, "test", busy, busy, "Cannot connect to license server\n", Zorvat::ST_WRONG_LM));
  }
  const std::string log = SeatrakTest::filesText(dir_.path());
  ASSERT_TRUE(SeatrakTest::holdsOneFailedPoll(log));
  // The good poll's users (cid) must stay in the log next to the failed poll.
  EXPECT_NE(std::string::npos, log.find(":cid:")) << log;
}

// The server list compared hosts by substring: a host that is part of a listed longer name
// was never listed.
TEST_F(SentinelReportTest, ServerListComparesWholeHosts) {
  // This uses the other marker spelling. The preset "srv10" contains "srv1", yet after two polls
  // "srv1" is appended exactly once.
  const std::string report = std::string(" [Contacting SentinelLM server on host \"srv1\"]\n");
  type_.serverListText_ = "srv10";
  ASSERT_EQ(0, type_.pollCode(report));
  ASSERT_EQ(0, type_.pollCode(report));
  EXPECT_EQ("srv10,srv1", type_.serverListText_);
  EXPECT_EQ(Strings{"srv1"}, type_.serverStatus_);
}

TEST_F(SentinelReportTest, ContactMarkersAreTriedInTheirOrder) {
  // With both marker spellings in the output, currentServer_ ends as the host of the second line.
  ASSERT_EQ(0, type_.pollCode(" [Contacting Sentinel LM server on host \"first\"]\n"
                              " [Contacting SentinelLM server on host \"second\"]\n"));
  EXPECT_EQ("second", type_.currentServer_);
}

struct EndCase {
  const char* name;
  std::string tail;
  Strings users;
};

// A user block that the text ends in gave its last line back to the client section, which
// read it again without end.
TEST_F(SentinelReportTest, UserBlockAtTheEndOfTheTextEndsTheParse) {
  // The client section is opened and then the text ends inside or right after a user block; each
  // case must return 0 rather than loop, and the blocks have no host, display or status.
  const std::string head = std::string(kContact) +
                           " |- Feature Information\n   |- Feature name : \"cad\"\n"
                           "   |- Client Information\n";
  const EndCase cases[] = {
      {"lone user line", "     |- User name : ann", {"ann@:"}},
      {"lone user line with line end", "     |- User name : ann\n\n", {"ann@:"}},
      {"heading after the user", "     |- User name : ann\n   |- Client Information", {"ann@:"}},
      {"two blocks", "     |- User name : ann\n     |- User name : bob", {"ann@:", "bob@:"}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    SentinelProbe type;
    ASSERT_EQ(0, type.pollCode(head + c.tail));
    Strings users;
    // Only user, host and display are compared, because these blocks give no start time.
    for (const auto& entry : type.feature("cad")->getEntries()) {
      users.push_back(entry.get()->getUser() + "@" + entry.get()->getHost() + ":" +
                      entry.get()->getDisplay());
    }
    EXPECT_EQ(c.users, users);
  }
}

TEST_F(SentinelReportTest, QuoteLeftOpenJoinsTheLinesUpToTheNextQuote) {
  // The quote opened at "Normal" closes only at "x\"", so the count of 7 on the line between is
  // part of that value, and the later count of 9 is the one read.
  ASSERT_EQ(0, type_.pollCode(oneFeature("   |- License type : \"Normal\n"
                                         "   |- Max concurrent user(s) : 7\n"
                                         "   |- Trial period : x\"\n"
                                         "   |- Maximum concurrent user(s) : 9\n")));
  // The count of 7 stood inside the quoted value.
  EXPECT_EQ(9, type_.feature("cad")->getLicenses());
}

TEST_F(SentinelReportTest, BuildDropsTheUsersOfThePreliminaryPoll) {
  // The features that build gives have no entries, while feature() still shows cad's two users
  // from the poll that build made.
  ASSERT_TRUE(type_.build(SeatrakTest::report("sentinel", "shared-tokens.txt")));
  for (const auto& feature : type_.features(true)) {
    EXPECT_TRUE(feature->getEntries().empty()) << feature->getName();
  }
  EXPECT_EQ(2u, type_.feature("cad")->getEntries().size());
}

// A feature block without clients that the next block ended had no vendor, so the feature
// of the data structure built from it never matched the same feature once it had clients.
TEST_F(SentinelReportTest, FeatureIdleAtTheBuildTakesTheClientsOfLaterReports) {
  // In idle.txt cad has no clients; after a poll of the busy report every built feature must carry
  // vendor lic9, and cad must take cid and dee.
  ASSERT_TRUE(type_.build(SeatrakTest::report("sentinel", "idle.txt")));
  ASSERT_EQ(0, type_.pollCode(SeatrakTest::report("sentinel", "shared-tokens.txt")));
  type_.update();
  Strings users;
  for (const auto& feature : type_.features(true)) {
    EXPECT_EQ("lic9", feature->getVendor()) << feature->getName();
    for (const auto& entry : feature->getEntries()) {
      users.push_back(feature->getName() + ":" + entry.get()->getUser());
    }
  }
  EXPECT_EQ((Strings{"cad:cid", "cad:dee"}), users);
}

TEST_F(SentinelReportTest, CopyStartsWithoutParsingState) {
  // The source has parsed a report with host lic9, yet the copy keeps only the type and starts
  // with an empty current server.
  ASSERT_EQ(0, type_.pollCode(SeatrakTest::report("sentinel", "shared-tokens.txt")));
  SentinelProbe copy(type_);
  EXPECT_EQ("Sentinel", copy.getType());
  EXPECT_EQ("", copy.currentServer_);
}

}  // namespace
