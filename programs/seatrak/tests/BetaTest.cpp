/*
 * Checks how the Beta licence type reads reports that begin with "Trying port@host" lines naming
 * daemons. A users table follows, with rows of user@host(display) | feature | pid | start. After
 * it comes a STATUS REPORT table, whose package rows give dates and counts, and whose PKG:feature
 * rows give a feature's count and a ratio applied to that feature's entries. Most tests run
 * Fed<Beta>::pollCode on a stored report or on text built from kUsers and userRow. The last test
 * calls the static date parsers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::Beta;
using Zorvat::DateTime;

class BetaReport : public SeatrakTest::ParserFixture {};

// The title and header that open the users table.
const std::string kUsers =
    "Usage Report for users:\n"
    "   USER NAME@HOST           |  FEATURE   |      PID   |       START\n";

// Builds one users-table row with pid 4711 and a start of the form weekday month day time year.
std::string userRow(const std::string& who, const std::string& feature,
                    const std::string& start = "Mon Jan 12 10:20:30 2015") {
  return who + " | " + feature + " | 4711 | " + start + "\n";
}

TEST_F(BetaReport, ReadsUsersPackagesAndFeatureRows) {
  Fed<Beta> type;
  ASSERT_EQ(0, type.pollCode(report("beta", "users-and-packages.txt")));
  // The first package goes once its table is read.
  EXPECT_EQ((std::vector<std::string>{"mesh", "solve"}), type.featureNames());
  // The server list keeps port@host, while the server-status list keeps only the host.
  EXPECT_EQ("7070@lic01", type.serverListText_);
  EXPECT_EQ(std::vector<std::string>{"lic01"}, type.serverStatus_);

  auto solve = type.feature("solve");
  ASSERT_TRUE(solve.isLive());
  EXPECT_EQ(5, solve->getLicenses());
  EXPECT_EQ("0", solve->getVersion());
  // The issue and expiry dates come from the package row of the feature's package.
  EXPECT_EQ("2015-01-01T00:00:00", solve->getIssued().toStringLocal());
  EXPECT_EQ("2030-12-31T00:00:00", solve->getExpiry().toStringLocal());
  // "server+" gives port@host and "server-port" gives only the port.
  EXPECT_EQ("7070@lic01", solve->getNameGenerator().getAttribute("server+"));
  EXPECT_EQ("7070", solve->getNameGenerator().getAttribute("server-port"));
  ASSERT_EQ(1u, solve->getEntries().size());
  const Zorvat::Entry& jdoe = *entryOf(*solve, "jdoe").get();
  // Two rows of jdoe on pc7, each counting 10 / 4 = 2 licences.
  EXPECT_EQ(4, jdoe.getLicenses());
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ("lic01", jdoe.getServerHost());
  EXPECT_EQ(7070, jdoe.getServerPort());
  EXPECT_EQ("2015-01-12T10:20:30", jdoe.getStartTime().toStringLocal());

  auto mesh = type.feature("mesh");
  ASSERT_TRUE(mesh.isLive());
  EXPECT_EQ(3, mesh->getLicenses());
  EXPECT_EQ(1, entryOf(*mesh, "asmith").get()->getLicenses());
}

TEST_F(BetaReport, FirstLineMustNameADaemonTried) {
  // Empty output fails with 2. A lower-case "trying" is accepted, and the host keeps its capitals.
  Fed<Beta> empty;
  EXPECT_EQ(2, empty.pollCode(""));
  EXPECT_TRUE(debugged("Beta: Got output \"\", expected \"Trying *@*\"."));

  Fed<Beta> lower;
  EXPECT_EQ(0, lower.pollCode("trying 7070@LIC01\n"));
  EXPECT_EQ("7070@LIC01", lower.serverListText_);
  EXPECT_EQ(std::vector<std::string>{"LIC01"}, lower.serverStatus_);
}

TEST_F(BetaReport, EveryDaemonIsOneWholeItemOfTheServerList) {
  // Each daemon is compared as a whole item, so srv1 stays next to srv10 and lic0 next to lic01.
  // The domain after the first dot is dropped, and a name already listed is skipped. The
  // comparison is case-sensitive, so lic01 and LIC01 are both kept. Text in parentheses and blanks
  // around the port and '@' go too. The host list holds each host once, even when it has two
  // ports.
  struct Case {
    const char* trace;
    const char* list;
    const char* hosts;  // the server-status list, joined by " "
  };
  const Case kCases[] = {
      {"Trying 7070@srv10\nTrying 7070@srv1\n", "7070@srv10,7070@srv1", "srv10 srv1"},
      {"Trying 17070@lic01\nTrying 7070@lic0\n", "17070@lic01,7070@lic0", "lic01 lic0"},
      {"Trying 7070@lic01\nTrying 7070@LIC01.example.com\nTrying 7070@lic01\n",
       "7070@lic01,7070@LIC01", "lic01 LIC01"},
      {"Trying 7070@192.0.2.7\nTrying 7071@192.0.2.7 (backup)\n", "7070@192.0.2.7,7071@192.0.2.7",
       "192.0.2.7"},
      {"Trying  7070 @ lic01.example.com \n", "7070@lic01", "lic01"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.trace);
    Fed<Beta> type;
    ASSERT_EQ(0, type.pollCode(c.trace));
    EXPECT_EQ(c.list, type.serverListText_);
    std::string hosts;
    for (const std::string& host : type.serverStatus_) hosts += (hosts.empty() ? "" : " ") + host;
    EXPECT_EQ(c.hosts, hosts);
  }
}

TEST_F(BetaReport, UsersTableEndsOnlyAtTheStatusReportTitle) {
  // Only the STATUS REPORT title ends the users table. The jdoe row with "(a)" keeps pc7 as its
  // host.
  Fed<Beta> type;
  ASSERT_EQ(0, type.pollCode("Trying 7070@lic01\n" + kUsers + userRow("jdoe@pc7(a)", "solve") +
                             "Trying 7071@lic02\n" + userRow("asmith@pc9", "solve") +
                             "STATUS REPORT\n"
                             "PKG | Thu Jan 01 2015 | Tue Dec 31 2030 | 10\n"
                             "Q | Thu Jan 01 2015 | Tue Dec 31 2030 | 20\n"));
  // The "Trying" line inside the users table is no daemon.
  EXPECT_EQ("7070@lic01", type.serverListText_);
  auto solve = type.feature("solve");
  ASSERT_TRUE(solve.isLive());
  ASSERT_EQ(2u, solve->getEntries().size());
  // Without '(' the host keeps the blanks before the bar.
  EXPECT_EQ("pc9 ", entryOf(*solve, "asmith").get()->getHost());
  // The package table was read after the users table handed its title back: of its two
  // packages the first in feature order went again.
  EXPECT_EQ((std::vector<std::string>{"Q", "solve"}), type.featureNames());
}

TEST_F(BetaReport, FeatureRowsCountTheEntriesOfTheirFeature) {
  struct Case {
    const char* name;
    std::string rows;  // package table rows after the package row of PKG
    int licenses;      // of feat; -2 when feat is not made
    int entryLicenses;
  };
  // Two jdoe rows on pc7 for one feature merge into a single entry.
  const std::string users =
      kUsers + userRow("jdoe@pc7(a)", "feat") + userRow("jdoe@pc7(b)", "feat");
  // The entry's licences are the third column divided by the fifth, with integer division, once
  // per row: 10 / 4 = 2, twice gives 4. A fifth column of 0 gives 0. A row under another package
  // leaves the feature's count unset, and each user row then counts 1. A row that names the
  // feature as its package applies the ratio, 6 / 3 = 2 twice, but sets no count.
  const Case kCases[] = {
      {"ratio 10/4", "PKG:feat | 5 | 10 | x | 4\n", 5, 4},
      {"last column 0", "PKG:feat | 5 | 10 | x | 0\n", 5, 0},
      {"package of another name", "OTHER:feat | 5 | 10 | x | 4\n", -1, 2},
      {"row naming the feature as package", "feat | 1 | 6 | x | 3\n", -1, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fed<Beta> type;
    ASSERT_EQ(0, type.pollCode("Trying 7070@lic01\n" + users + "STATUS REPORT\n" +
                               "PKG | Thu Jan 01 2015 | Tue Dec 31 2030 | 10\n" + c.rows));
    auto feat = type.feature("feat");
    ASSERT_TRUE(feat.isLive());
    EXPECT_EQ(c.licenses, feat->getLicenses());
    ASSERT_EQ(1u, feat->getEntries().size());
    EXPECT_EQ(c.entryLicenses, feat->getEntries()[0].get()->getLicenses());
    Zorvat::Product& product = *type.latestStatus_.get();
    SeatrakTest::expectInOrderAndFindable(product);
  }
  // A negative ratio gave the entry -6 licences in use; a negative count fails the poll, and
  // so does a ratio that makes the licences in use more than a count can hold.
  for (const char* rows : {"PKG:feat | 5 | -9 | x | 3\n", "PKG:feat | 5 | 2147483647 | x | 1\n"}) {
    SCOPED_TRACE(rows);
    Fed<Beta> type;
    EXPECT_EQ(3, type.pollCode("Trying 7070@lic01\n" + users + "STATUS REPORT\n" +
                               "PKG | Thu Jan 01 2015 | Tue Dec 31 2030 | 10\n" + rows));
  }
}

TEST_F(BetaReport, PackageTableRowsNeedTheirPackageFirst) {
  // A feature row before its package row is ignored. After a "Trying" line, rows are ignored
  // again, so only late is made, with no entries.
  Fed<Beta> type;
  ASSERT_EQ(0, type.pollCode("Trying 7070@lic01\nSTATUS REPORT\n"
                             "PKG:early | 5 | 1 | x | 1\n"
                             "PKG | Thu Jan 01 2015 | Tue Dec 31 2030 | 10\n"
                             "PKG:late | 5 | 1 | x | 1\n"
                             "Trying 7071@lic02\n"
                             "PKG:after | 5 | 1 | x | 1\n"));
  EXPECT_EQ(std::vector<std::string>{"late"}, type.featureNames());
  EXPECT_TRUE(type.feature("late")->getEntries().empty());
  // The "Trying" line ended the table; it registers no daemon.
  EXPECT_EQ("7070@lic01", type.serverListText_);
}

TEST_F(BetaReport, PackageNamedLikeAUsersFeatureMakesNoPackage) {
  // SOLVE meets the users' feature solve regardless of case, so no package is made and solve stays
  // a plain feature.
  Fed<Beta> type;
  ASSERT_EQ(0, type.pollCode("Trying 7070@lic01\n" + kUsers + userRow("jdoe@pc7", "solve") +
                             "STATUS REPORT\n"
                             "SOLVE | Thu Jan 01 2015 | Tue Dec 31 2030 | 10\n"));
  ASSERT_EQ(std::vector<std::string>{"solve"}, type.featureNames());
  EXPECT_EQ(Zorvat::Feature::kKindFeature, type.feature("solve")->getKind());
}

TEST_F(BetaReport, DatesReadMonthsAsNumbersOrNames) {
  // parseDateTime needs weekday, month, day, h:m:s and year. parseDate needs weekday, month, day
  // and year. The month may be a number or a name in any case, with an optional dot, and "dic"
  // reads as December.
  struct Case {
    const char* text;
    bool withTime;
    const char* local;  // "" when the text is refused
  };
  const Case kCases[] = {
      {"Mon Jan 12 10:20:30 2015", true, "2015-01-12T10:20:30"},
      {"  Mon JAN. 12 10:20:30 2015 ", true, "2015-01-12T10:20:30"},
      {"Mon 01 12 10:20:30 2015", true, "2015-01-12T10:20:30"},
      {"Mon Jan 12 10:20 2015", true, ""},
      {"Jan 12 10:20:30 2015", true, ""},
      {"Mon Jan 12 2015", false, "2015-01-12T00:00:00"},
      {"Mon dic 24 2020", false, "2020-12-24T00:00:00"},
      {"Jan 12 2015", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // The value is seeded with 12345 so that a refused text can be shown to leave it unchanged.
    DateTime out(std::int64_t{12345});
    const bool read = c.withTime ? Beta::parseDateTime(c.text, out) : Beta::parseDate(c.text, out);
    EXPECT_EQ(*c.local != '\0', read);
    EXPECT_EQ(
        *c.local != '\0' ? std::string(c.local) : DateTime(std::int64_t{12345}).toStringLocal(),
        out.toStringLocal());
  }
}

}  // namespace
