/*
 * Tests the LUM licence type's two readers. The licence listing builds the data structure of
 * products, with their counts, locks, expiry dates and servers. At each poll, the status report
 * fills those products with users. Helper functions build both report kinds from blocks framed by
 * 75-character '=' lines, so each test can vary one field at a time. The LUMReport tests hand text
 * straight to the readers, and several of them read a listing before calling pollCode. The LUMRuns
 * tests run the status command through a tool script and record each run's arguments in a file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using SeatrakTest::toolArguments;
using Zorvat::DateTime;
using Zorvat::LUM;
using Zorvat::TimeSpan;

// The length is exact: a longer line of 79 '=' ends the listing, as
// ListEndsAtALineThatIsNoBlockLine shows.
const std::string kBlockLine(75, '=');
// Marks the text as a listing: without this title the listing reader gives an empty data
// structure.
const std::string kListTitle =
    "===                            L i c e n s e s                          ===\n";
// Marks the text as a status report: a listing handed to pollCode lacks this title, and the poll
// fails with code 2.
const std::string kStatusTitle =
    "===                P r o d u c t  S t a t u s  R e p o r t              ===\n";

// A LUM type whose readers the tests call directly.
class OpenLUM : public Fed<LUM> {
 public:
  OpenLUM() = default;
  OpenLUM(const OpenLUM& other) : Fed<LUM>(other) {}
  using LUM::readFields;
  using LUM::readLicenseList;
};

// A LUM type that runs its real status command.
class RunLUM : public LUM {
 public:
  RunLUM() = default;
  // This copy is how the offline companion is made below; its recorded runs show that it keeps the
  // licence arguments and the licence server of the type it was copied from.
  RunLUM(const RunLUM& other) : LUM(other) {}
  using LUM::latestStatus_;
  using LUM::products_;
  using LUM::serverListText_;
  using LUM::statusArguments_;
  using LUM::statusFailed_;
};

// The local text of a date the report writes with the fields given.
std::string local(int year, int month, int day, int hour, int minute, int second) {
  // Expected dates are compared as local text, so the checks hold in whatever time zone the tests
  // run.
  return DateTime(std::int64_t{0})
      .set(year, month, day, hour, minute, second, false)
      .toStringLocal();
}

// A date in the listing's form, days from now.
std::string listingDate(int days) {
  // Counts from the real clock, so a licence can be made to start tomorrow (1) or end yesterday
  // (-1) whenever the test runs; the result is written month, day, year, which is the listing's
  // date form.
  const DateTime at(DateTime().getInternalTime() + std::int64_t{days} * 86400);
  const auto fields = at.getDateTimeLocal();
  return std::to_string(fields.date.month) + " " + std::to_string(fields.date.day) + " " +
         std::to_string(fields.date.year) + " 10:00:00";
}

// One licence block of a listing (without its opening line).
std::string licence(const std::string& name, const std::string& count, const std::string& place,
                    const std::string& start = "1 1 2020 10:00:00",
                    const std::string& end = "12 31 2037 10:00:00") {
  // The count goes before "  Concurrent Access License(s)". The place text holds the server lines,
  // or nothing for a block with neither server nor cluster.
  return "Vendor Name:         Acme\n"
         "Product Name:        " +
         name +
         "\n"
         "Product Version:     1\n"
         "Product Annotation:\n" +
         count + "  Concurrent Access License(s)\n" + place + "Start Date:          " + start +
         "          End Date:  " + end + "\n";
}

// Lays out block line, title, block line, then each block followed by a closing block line; with
// no blocks only the header is left.
std::string listing(const std::vector<std::string>& blocks) {
  std::string text = kBlockLine + "\n" + kListTitle + kBlockLine + "\n";
  for (const std::string& block : blocks) text += block + kBlockLine + "\n";
  return text;
}

// One product block of a status report (without its opening line).
std::string product(const std::string& name, const std::string& type, const std::string& counts,
                    const std::string& users) {
  // The counts text is the row under the usage header, six numbers starting with licences and in
  // use. The users text follows the User Information line.
  return "Vendor Name:         Acme\n"
         "Product Name:        " +
         name +
         "\n"
         "Product Version:     1\n"
         "License Type:        " +
         type +
         "\n\n"
         "------------------------ Usage Information ------------------------\n"
         "                  Concurrent  OffLine\n"
         "Licenses  In-Use  In-Use      Soft-Stop Users   Not Granted  Requests\n"
         "--------  ------  ----------  ---------------   -----------  --------\n" +
         counts +
         "\n\n"
         "----------------------------- User Information ---------------------------\n" +
         users;
}

// Uses the listing's frame under the status title; status({}) is the header alone, which
// ReportWithoutProductsIsAValidPollWithoutUsers accepts as a poll.
std::string status(const std::vector<std::string>& blocks) {
  std::string text = kBlockLine + "\n" + kStatusTitle + kBlockLine + "\n";
  for (const std::string& block : blocks) text += block + kBlockLine + "\n";
  return text;
}

// The Node value is what the reader keeps as the entry's host.
std::string user(const std::string& name, const std::string& when, const std::string& node) {
  return "User:       " + name + "         1 license\nGroup:      eng       Start Time: " + when +
         "\nNode:       " + node + "\n";
}

class LUMReport : public SeatrakTest::ParserFixture {};

TEST_F(LUMReport, ListingBecomesTheDataStructureWithSummedLicencesLocksAndServers) {
  OpenLUM type;
  type.readLicenseList(report("lum", "listing.txt"));
  ASSERT_EQ((std::vector<std::string>{"Mesher", "Solver", "Viewer"}), type.featureNames(true));
  std::vector<Zorvat::SmartComparisonPointer<Zorvat::Feature>> features = type.features(true);

  const Zorvat::Feature& mesher = *features[0];
  EXPECT_EQ(4, mesher.getLicenses());
  EXPECT_EQ("14", mesher.getLockString());
  EXPECT_EQ("10.1.2.3", mesher.getNameGenerator().getAttribute("server"));

  // Listed twice: the counts add up, the earlier end wins, the first block's attributes stay.
  const Zorvat::Feature& solver = *features[1];
  EXPECT_EQ("4.2", solver.getVersion());
  EXPECT_EQ("Acme Inc", solver.getVendor());
  EXPECT_EQ(15, solver.getLicenses());
  EXPECT_EQ(local(2036, 6, 30, 23, 59, 59), solver.getExpiry().toStringLocal());
  EXPECT_EQ("99", solver.getLockString());
  EXPECT_EQ("srv1", solver.getNameGenerator().getAttribute("server"));
  EXPECT_EQ("srv1", solver.getNameGenerator().getAttribute("cluster"));

  const Zorvat::Feature& viewer = *features[2];
  EXPECT_EQ(25, viewer.getLicenses());
  EXPECT_EQ("15", viewer.getLockString());
  EXPECT_EQ("cl1", viewer.getNameGenerator().getAttribute("cluster"));

  // The text list names servers and nodes once each, in the order first met. serverStatus_ leaves
  // out node-a and node-b, which the text list still names.
  EXPECT_EQ("srv1,10.1.2.3,node-a,node-b,srv10", type.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"srv1", "10.1.2.3", "srv10"}), type.serverStatus_);
}

// "Alone" has no server lines, yet keeps its own count and end. "Next" keeps its own end in 2035,
// so the missing lines neither merge nor drop a neighbour.
TEST_F(LUMReport, BlockWithoutServerOrClusterKeepsItsDatesAndTheNextBlock) {
  OpenLUM type;
  type.readLicenseList(
      listing({licence("Alone", "3", "", "1 1 2020 10:00:00", "6 30 2036 10:00:00"),
               licence("Next", "7", "Server:   srv2\nServer Type: x\n", "2 2 2021 10:00:00",
                       "5 5 2035 10:00:00")}));
  ASSERT_EQ((std::vector<std::string>{"Alone", "Next"}), type.featureNames(true));
  const auto features = type.features(true);
  EXPECT_EQ(3, features[0]->getLicenses());
  EXPECT_EQ(local(2036, 6, 30, 10, 0, 0), features[0]->getExpiry().toStringLocal());
  EXPECT_EQ(7, features[1]->getLicenses());
  EXPECT_EQ(local(2035, 5, 5, 10, 0, 0), features[1]->getExpiry().toStringLocal());
  EXPECT_EQ("srv2", type.serverListText_);
}

// Two licences of one product whose counts add up beyond 2147483647 gave the feature that
// count, the mark of an uncounted licence: the listing is refused, as one with such a count.
TEST_F(LUMReport, LicencesAddingUpBeyondTheLargestCountRefuseTheListing) {
  // Each block's count fits, but 2000000000 + 2000000000 = 4000000000 exceeds 2147483647. The
  // reader must throw SeatrakException with ST_BAD_OUTPUT naming the product; ADD_FAILURE fires if
  // it returns.
  OpenLUM type;
  const std::string server = "Server:   srv1\nServer Type: x\n";
  try {
    type.readLicenseList(listing(
        {licence("Solver", "2000000000", server), licence("Solver", "2000000000", server)}));
    ADD_FAILURE() << "the listing was read";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_BAD_OUTPUT, caught.getCode());
    EXPECT_NE(std::string::npos, caught.getDescription().find("Solver")) << caught.getDescription();
  }
}

// "Later" starts tomorrow and "Gone" ended yesterday, so only "Now" stays. srvB, named only by the
// expired licence, still enters the server list.
TEST_F(LUMReport, LicencesNotYetStartedOrExpiredAreDroppedButTheirServersCount) {
  OpenLUM type;
  const std::string server = "Server:   srvA\nServer Type: x\n";
  type.readLicenseList(listing({licence("Later", "1", server, listingDate(1)),
                                licence("Gone", "1", "Server:   srvB\nServer Type: x\n",
                                        "1 1 2020 10:00:00", listingDate(-1)),
                                licence("Now", "1", server)}));
  EXPECT_EQ(std::vector<std::string>{"Now"}, type.featureNames(true));
  EXPECT_EQ("srvA,srvB", type.serverListText_);
  EXPECT_TRUE(loggedAnywhere("License is not yet activated. (Starts on \""));
  EXPECT_TRUE(loggedAnywhere("License has expired. (Expired on \""));
}

// srv1 is listed although srv10 came first, and srv10, named twice, appears once.
TEST_F(LUMReport, ServerListComparesWholeNames) {
  OpenLUM type;
  type.readLicenseList(
      listing({licence("A", "1", "Server:   srv10\nx\n"), licence("B", "1", "Server:   srv1\nx\n"),
               licence("C", "1", "Server:   srv10\nx\n")}));
  EXPECT_EQ("srv10,srv1", type.serverListText_);
}

TEST_F(LUMReport, ListEndsAtALineThatIsNoBlockLine) {
  OpenLUM type;
  const std::string text = listing({licence("First", "1", "Server:   s\nx\n")});
  // Drops the last 76 characters (the closing line of 75 '=' plus its line feed) and puts a
  // 79-character line in its place. Reading stops there, so "Hidden" behind it is never read.
  type.readLicenseList(text.substr(0, text.size() - 76) + std::string(79, '=') + "\n" +
                       licence("Hidden", "1", "Server:   s\nx\n") + kBlockLine + "\n");
  EXPECT_EQ(std::vector<std::string>{"First"}, type.featureNames(true));
}

TEST_F(LUMReport, ListingWithoutTitleGivesAnEmptyDataStructure) {
  OpenLUM type;
  // The block line has no title after it; products_ is still created, but it holds no feature.
  type.readLicenseList(kBlockLine + "\n" + licence("A", "1", "Server:   s\nx\n") + kBlockLine);
  ASSERT_FALSE(type.products_.isNull());
  EXPECT_TRUE(type.featureNames(true).empty());
}

TEST_F(LUMReport, FieldValuesKeepTheirColumns) {
  struct FieldCase {
    const char* text;
    const char* value;  // "" when the field is not found
    bool found;
  };
  // A run of several blanks becomes '\r', the column mark, while single blanks stay. '@' and ','
  // come back with a blank on each side. A label split over a line feed still matches. A value
  // must end in a line feed, and a field behind a block line is not found.
  const FieldCase kCases[] = {
      {"Vendor Name: Acme Inc     Vendor ID: 42\n", "Acme Inc\rVendor ID: 42", true},
      {"Vendor Name:                         Acme\n", "\rAcme", true},
      // ESC, once the column mark, cut a name that began with it down to nothing.
      {"Vendor Name: \x1B"
       "Acme\x1B     ID\n",
       "\x1B"
       "Acme\x1B\rID",
       true},
      {"Vendor Name: a@b,c\n", "a @ b , c", true},
      {"Vendor\nName: split label\n", "split label", true},
      {"Other: x\nVendor Name: second line\n", "second line", true},
      {"----------- Title ---------------------------\nVendor Name: after title\n", "after title",
       true},
      {"Vendor Name: no line end", "", false},
      {"Other: x\n===========================================================================\n"
       "Vendor Name: behind the block line\n",
       "", false},
  };
  for (const FieldCase& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    // The searcher splits on '@', ',' and the line feed, and the field values are rebuilt from
    // those tokens.
    Zorvat::SeatrakSearcher searcher(std::string("@,\n"));
    Zorvat::Tokenizer tokens(text, &searcher);
    LUM::Fields fields{{"Vendor Name:", ""}};
    EXPECT_EQ(c.found, OpenLUM::readFields(tokens, fields));
    EXPECT_EQ(c.value, fields["Vendor Name:"]);
  }
}

TEST_F(LUMReport, DatesReadInTheirOwnFormOnly) {
  struct DateCase {
    const char* text;
    bool read;
    int month, day, hour, minute, second;
  };
  // The month may be a number or a name in any case, with an optional period, followed by day,
  // year, h:mm:ss and an optional AM/PM. 12 AM gives hour 0, 12 PM stays 12, and an unknown marker
  // like XM leaves the hour as written. The ISO form, a missing seconds field and trailing text
  // are refused.
  const DateCase kCases[] = {
      {"Jan. 5 2024 1:02:03 PM", true, 1, 5, 13, 2, 3},
      {"3 5 2024 12:30:00 AM", true, 3, 5, 0, 30, 0},
      {"3 5 2024 12:30:00 PM", true, 3, 5, 12, 30, 0},
      {"mar 5 2024 11:00:00 am", true, 3, 5, 11, 0, 0},
      {"3 5 2024 10:00:00 XM", true, 3, 5, 10, 0, 0},
      {"2024-01-05 10:00:00", false, 0, 0, 0, 0, 0},
      {"Jan 5 2024 10:00", false, 0, 0, 0, 0, 0},
      {"Jan 5 2024 10:00:00 AM extra", false, 0, 0, 0, 0, 0},
  };
  for (const DateCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starting at 1000 shows that a refused date leaves the time untouched.
    DateTime time(std::int64_t{1000});
    EXPECT_EQ(c.read, LUM::parseDate(c.text, time));
    if (c.read) {
      EXPECT_EQ(local(2024, c.month, c.day, c.hour, c.minute, c.second), time.toStringLocal());
    } else {
      EXPECT_EQ(1000, time.getInternalTime());
    }
  }
}

TEST_F(LUMReport, OnlyTheWholeNodeOptionIsRemoved) {
  struct ArgumentCase {
    const char* given;
    const char* kept;
  };
  // Only a standalone "-n" is removed, together with one separating blank or tab. "-ll -nodes 2 -n
  // -f" keeps one of the two blanks, and "--n", "-n-x" and the "x-n" inside a path all stay.
  const ArgumentCase kCases[] = {
      {"-ll -n ", "-ll"},
      {"-n -ll", "-ll"},
      {"-ll -nodes 2 -n  -f /opt/x-n/list", "-ll -nodes 2 -f /opt/x-n/list"},
      {"-ll\t-n\t-x", "-ll\t-x"},
      {"--n -n-x", "--n -n-x"},
  };
  for (const ArgumentCase& c : kCases) {
    std::string arguments = c.given;
    LUM::removeNodeOption(arguments);
    EXPECT_EQ(c.kept, arguments) << c.given;
  }
}

TEST_F(LUMReport, StatusReportGivesUsersOfProductsInUse) {
  OpenLUM type;
  type.readLicenseList(report("lum", "listing.txt"));
  ASSERT_EQ(0, type.pollCode(report("lum", "status.txt")));
  ASSERT_EQ((std::vector<std::string>{"Mesher", "Solver", "Viewer"}), type.featureNames());

  auto solver = type.feature("Solver");
  EXPECT_EQ(15, solver->getLicenses());
  EXPECT_EQ(local(2036, 6, 30, 23, 59, 59), solver->getExpiry().toStringLocal());
  // The listing gives Solver 15 licences and its expiry; the status report adds its two users.
  ASSERT_EQ(2u, solver->getEntries().size());
  const Zorvat::Entry& jdoe = *entryOf(*solver, "jdoe").get();
  EXPECT_EQ(2, jdoe.getLicenses());
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ("99", jdoe.getLockString());
  EXPECT_EQ(local(2024, 3, 5, 10, 0, 0), jdoe.getStartTime().toStringLocal());
  // An unreadable start is the one of the user before; one blank before the serial number
  // stays with the host.
  const Zorvat::Entry& asmith = *entryOf(*solver, "asmith").get();
  EXPECT_EQ(1, asmith.getLicenses());
  EXPECT_EQ("pc9 ", asmith.getHost());
  EXPECT_EQ(jdoe.getStartTime(), asmith.getStartTime());

  // Nothing in use: the users listed are not read.
  EXPECT_TRUE(type.feature("Mesher")->getEntries().empty());
  EXPECT_EQ("14", type.feature("Mesher")->getLockString());
  EXPECT_TRUE(type.feature("Viewer")->getEntries().empty());
}

TEST_F(LUMReport, ShortValueLineTakesItsLastValuesFromTheNextLine) {
  Fed<LUM> type;
  ASSERT_EQ(0, type.pollCode(status({product("P", "Concurrent Access License(s)", "9 2\n0 0 0",
                                             user("u1", "3 5 2024 10:00:00", "h1"))})));
  // Licenses 9, in use 2, then the line feed (0) and 0 0 0.
  auto p = type.feature("P");
  EXPECT_EQ(9, p->getLicenses());
  // The one user is still read after the wrapped row, so the reader took all six counts across the
  // line feed before the user block.
  EXPECT_EQ(1u, p->getEntries().size());
}

// Two blocks for P become one feature holding both users.
TEST_F(LUMReport, EqualProductBlocksKeepTheUsersOfBoth) {
  Fed<LUM> type;
  const std::string counts = "5 1 0 0 0 0";
  ASSERT_EQ(0, type.pollCode(status({product("P", "Concurrent Access License(s)", counts,
                                             user("first", "3 5 2024 10:00:00", "h1")),
                                     product("P", "Concurrent Access License(s)", counts,
                                             user("second", "3 5 2024 10:00:00", "h2"))})));
  ASSERT_EQ(std::vector<std::string>{"P"}, type.featureNames());
  EXPECT_EQ(2u, type.feature("P")->getEntries().size());
}

// B ends the text with no closing block line and is still read. Its node-locked type gives the
// entry the lock string "14".
TEST_F(LUMReport, LastBlockWithoutClosingLineIsStillRead) {
  Fed<LUM> type;
  const std::string text =
      status({product("A", "Concurrent Access License(s)", "1 0 0 0 0 0", "")}) +
      product("B", "Concurrent Node-Locked License(s)", "2 1 0 0 0 0",
              user("u", "3 5 2024 10:00:00", "h") + "\n");
  ASSERT_EQ(0, type.pollCode(text));
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), type.featureNames());
  ASSERT_EQ(1u, type.feature("B")->getEntries().size());
  EXPECT_EQ("14", type.feature("B")->getEntries().front().get()->getLockString());
}

// The unknown type is only logged at debug level. Both the feature and its entry get "99".
TEST_F(LUMReport, UnknownLicenceTypeIsLoggedAndGivesEntriesNoLock) {
  Fed<LUM> type;
  ASSERT_EQ(0, type.pollCode(status({product("P", "Borrowed License(s)", "3 1 0 0 0 0",
                                             user("u", "3 5 2024 10:00:00", "h"))})));
  EXPECT_TRUE(debugged("Encountered unknown license type \"Borrowed License(s)\"."));
  EXPECT_EQ("99", type.feature("P")->getLockString());
  EXPECT_EQ("99", type.feature("P")->getEntries().front().get()->getLockString());
}

// Each text is one the status reader cannot use: empty text, an error line, another manager's
// report, or a listing. For each, pollCode returns 2 and sets statusFailed_, and after update
// Solver (index 1) still has the two users of the last good poll.
TEST_F(LUMReport, OutputOfAnotherKindFailsThePollAndKeepsThePreviousState) {
  const std::string kOthers[] = {"", "Cannot connect to license server\n",
                                 report("mathlm", "report.txt"), report("lum", "listing.txt")};
  for (const std::string& text : kOthers) {
    SCOPED_TRACE(text.substr(0, 40));
    OpenLUM type;
    type.readLicenseList(report("lum", "listing.txt"));
    ASSERT_EQ(0, type.pollCode(report("lum", "status.txt")));
    type.update();
    ASSERT_EQ(2u, type.features(true)[1]->getEntries().size());

    EXPECT_EQ(2, type.pollCode(text));
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_TRUE(loggedAnywhere("LUM: Got output \""));
    type.update();
    EXPECT_EQ(2u, type.features(true)[1]->getEntries().size());
  }
}

// The header alone returns 0 and leaves statusFailed_ false; no feature is named.
TEST_F(LUMReport, ReportWithoutProductsIsAValidPollWithoutUsers) {
  Fed<LUM> type;
  EXPECT_EQ(0, type.pollCode(status({})));
  EXPECT_FALSE(type.statusFailed_);
  EXPECT_TRUE(type.featureNames().empty());
}

// ---- Runs of the fake status command.

class LUMRuns : public SeatrakTest::ParserFixture {
 protected:
  // Both commands run lum_status.sh through the tool command. Its first argument picks the report
  // file to print, and the rest are the options under test. The timeout is 20 seconds.
  void configure(LUM& type, const std::string& licenseArguments,
                 const std::string& statusArguments) {
    type.setStatusCommand(SeatrakTest::toolCommand());
    type.setTimeout(TimeSpan(std::int64_t{20}));
    type.setLicenseArguments(toolArguments("lum_status.sh", "listing.txt " + licenseArguments));
    type.setStatusArguments(toolArguments("lum_status.sh", "status.txt " + statusArguments));
  }
  // Each line of the arguments file holds the options of one run, in the order the runs happened.
  std::vector<std::string> recorded() const {
    std::vector<std::string> lines;
    Zorvat::StringTools::split(ZorvatTest::readFile(argumentsFile_), '\n', lines, 2147483647,
                               false);
    return lines;
  }

  // Built before recordArguments_ because members are initialized in declaration order, and the
  // environment variable needs this path.
  const std::string argumentsFile_ = dir_.file("arguments");
  // Points the tool at argumentsFile_ for as long as the fixture lives.
  ZorvatTest::ScopedEnv recordArguments_{"ZORVAT_FAKE_ARGS", argumentsFile_};
};

// The named type replaces $license-server with " srv1 " trimmed to srv1 in both texts. The unnamed
// type has no server, so "-n" goes from both texts: recorded shows its listing ran with "-ll -f
// /opt/x-n/list".
TEST_F(LUMRuns, LicenceServerOrNodeOptionGoesIntoBothArgumentTexts) {
  RunLUM named;
  configure(named, "-ll -n $license-server", "-p -n $license-server");
  named.setLicenseServer(" srv1 ");
  ASSERT_TRUE(named.buildDataStructure());
  EXPECT_EQ(toolArguments("lum_status.sh", "listing.txt -ll -n srv1"), named.getLicenseArguments());
  EXPECT_EQ(toolArguments("lum_status.sh", "status.txt -p -n srv1"), named.statusArguments_);

  RunLUM unnamed;
  configure(unnamed, "-ll -n $license-server -f /opt/x-n/list", "-p -n $license-server");
  ASSERT_TRUE(unnamed.buildDataStructure());
  EXPECT_EQ((std::vector<std::string>{"-ll -n srv1", "-ll -f /opt/x-n/list"}), recorded());
  EXPECT_EQ(toolArguments("lum_status.sh", "status.txt -p"), unnamed.statusArguments_);
}

// Each buildDataStructure runs the listing and each poll runs the status report, which gives the
// four recorded lines in that order.
TEST_F(LUMRuns, OfflineCompanionPollsWithItsOwnArgumentsAndReadsOfflineUsers) {
  RunLUM online;
  configure(online, "-ll -n $license-server", "-online -n $license-server");
  online.setLicenseServer("srv1");
  // What the factory does for "offline-status": a copy of the configured type.
  RunLUM companion(online);
  companion.setOffline();
  companion.setStatusArguments(
      toolArguments("lum_status.sh", "status.txt -offline -n $license-server"));

  ASSERT_TRUE(online.buildDataStructure());
  online.poll(false);
  ASSERT_FALSE(online.statusFailed_);
  ASSERT_TRUE(companion.buildDataStructure());
  companion.poll(false);
  ASSERT_FALSE(companion.statusFailed_);

  EXPECT_EQ((std::vector<std::string>{"-ll -n srv1", "-online -n srv1", "-ll -n srv1",
                                      "-offline -n srv1"}),
            recorded());
  // getStatusArguments appends the mode to the text given: "-offline" after setOffline, "-online"
  // otherwise.
  EXPECT_EQ("-x-offline", companion.getStatusArguments("-x"));
  EXPECT_EQ("-x-online", online.getStatusArguments("-x"));

  const auto entriesOf = [](RunLUM& type, const std::string& name) {
    std::vector<std::string> users;
    auto feature = type.latestStatus_.get()->findFeature(name);
    if (feature.isLive()) {
      for (const auto& entry : feature->getEntries()) users.push_back(entry.get()->getUser());
    }
    return users;
  };
  EXPECT_EQ((std::vector<std::string>{"jdoe", "asmith"}), entriesOf(online, "Solver"));
  EXPECT_TRUE(entriesOf(online, "Viewer").empty());
  // The offline count decides for the companion: 0 for Solver, 2 for Viewer.
  EXPECT_TRUE(entriesOf(companion, "Solver").empty());
  EXPECT_EQ((std::vector<std::string>{"field1", "field2"}), entriesOf(companion, "Viewer"));
  const auto viewer = companion.latestStatus_.get()->findFeature("Viewer");
  ASSERT_TRUE(viewer.isLive());
  // The offline user's start is read as 12:30 AM, that is 00:30 local time.
  EXPECT_EQ(local(2024, 3, 5, 0, 30, 0),
            viewer->getEntries().front().get()->getStartTime().toStringLocal());
  EXPECT_EQ("15", viewer->getEntries().front().get()->getLockString());
}

// A product of a licence the server took in after the build was in every status report but
// never in the data structure, which is the licence listing of the build: its users were
// dropped for the run. The poll that first names it runs the listing again and takes the
// licence in as the build would have (its server and dates); an expired one that the status
// report names stays out, and costs no further run.
TEST_F(LUMRuns, ProductFirstNamedAfterTheBuildComesFromTheListingRunAgain) {
  const std::string place = "Server:              srv1\nServer Type: Network\n";
  const std::string solver = licence("Solver", "5", place);
  const std::string later = licence("Later", "3", "Server:              srv9\nx\n",
                                    "1 1 2020 10:00:00", "6 30 2036 11:00:00");
  const std::string old = licence("Old", "2", place, "1 1 2020 10:00:00", listingDate(-2));
  // Each busy product has 5 licences, 1 in use, and one user on pc1.
  const auto busy = [](const std::string& name, const std::string& who) {
    return product(name, "Concurrent Access License(s)", "5 1 0 0 0 0",
                   user(who, "3 5 2024 10:00:00", "pc1"));
  };
  // report_sequence.sh gets a counter file and the -0 and -1 report of each kind. The listings
  // counter is read back after the polls.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"listing-0", listing({solver})},
      {"listing-1", listing({solver, later, old})},
      {"status-0", status({busy("Solver", "anna")})},
      {"status-1", status({busy("Solver", "anna"), busy("Later", "bert"), busy("Old", "carl")})}};
  for (const auto& [name, text] : files) ASSERT_TRUE(ZorvatTest::writeFile(dir_.file(name), text));
  const auto sequence = [this](const std::string& counter, const std::string& kind) {
    return toolArguments("report_sequence.sh", "\"" + dir_.file(counter) + "\" \"" +
                                                   dir_.file(kind + "-0") + "\" \"" +
                                                   dir_.file(kind + "-1") + "\"");
  };
  RunLUM type;
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setTimeout(TimeSpan(std::int64_t{20}));
  type.setLicenseArguments(sequence("listings", "listing"));
  type.setStatusArguments(sequence("polls", "status"));
  ASSERT_TRUE(type.buildDataStructure());
  // Three polls, each followed by update. A listings count of 2 means one build run plus a single
  // re-run: the expired "Old", named on every later poll, starts no further run.
  for (int poll = 0; poll < 3; ++poll) {
    type.poll(false);
    ASSERT_FALSE(type.statusFailed_);
    type.update();
  }
  EXPECT_EQ("2", Zorvat::StringTools::getTrimmed(ZorvatTest::readFile(dir_.file("listings"))));
  const auto taken = type.products_.get()->findFeature("Later");
  ASSERT_TRUE(taken.isLive());
  EXPECT_EQ(3, taken->getLicenses());
  EXPECT_EQ(local(2036, 6, 30, 11, 0, 0), taken->getExpiry().toStringLocal());
  ASSERT_FALSE(taken->getEntries().empty());
  EXPECT_EQ("bert", taken->getEntries().front().get()->getUser());
  EXPECT_FALSE(type.products_.get()->findFeature("Old").isLive());
  EXPECT_EQ("srv1,srv9", type.serverListText_);
}

TEST_F(LUMRuns, FailedPollIsWrittenAsNineInTheDataLog) {
  // Sends the data log into the test directory, where holdsOneFailedPoll reads it.
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    RunLUM type;
    configure(type, "-ll", "");
    ASSERT_TRUE(type.createOutputWriter("lum"));
    ASSERT_TRUE(type.buildDataStructure());
    type.poll(false);
    ASSERT_FALSE(type.statusFailed_);
    type.update();
    type.generateOutput();
    // Status arguments that print a listing make the next poll throw and set statusFailed_; the
    // update and generateOutput after it write the failed poll into the log.
    type.setStatusArguments(toolArguments("lum_status.sh", "listing.txt"));
    EXPECT_THROW(type.poll(false), Zorvat::SeatrakException);
    ASSERT_TRUE(type.statusFailed_);
    type.update();
    type.generateOutput();
  }
  // The block above ends the type's life before the log files are read.
  EXPECT_TRUE(SeatrakTest::holdsOneFailedPoll(SeatrakTest::filesText(dir_.path())));
}

}  // namespace
