#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/ProcessInstance.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "DSLS": drives the DSLS licence administration tool, an interactive
// program that answers commands on its standard input with text ending in a prompt (" >"):
//
//   License Administration Tool Version 6.218.0 Built on Mar 12, 2015 10:00:00 AM.
//   Admin >                                   <- banner; the session sends
//   connect lic1 4085                         <- "connect " and the licence server
//   Enter password >                          <- only then the password is sent
//   Connected to server lic1:4085.
//   Build date: Mar 12, 2015 10:00:00 AM      <- gives the order in which dates are written
//   Ready: yes
//   Admin >                                   <- "gli" while the data structure is built,
//   ...report...                                 "glu" at every later poll, then "exit"
//
// One session per poll, bounded as a whole by the type's time-out: an answer that the time-out
// or the tool's end cuts before its prompt fails the poll. A poll whose usage report
// names a feature the data structure lacks asks for the licence table once more, in a session
// of its own. The answer to "gli" is a fixed-width table of the licences (parseLicenseInfo),
// the answer to "glu" lists each feature with its users (parseLicenseUsage):
//
//   Status  Editor  Model  Feature  Quantity  StartDate         EndDate           LicenseID
//   active  ACME    CFG    SOLVER   10        2015-01-01.00:00  2030-12-31.00:00  L1
//
//   ACME Software (CUST-000123)
//     SOLVER maxReleaseNumber: 20 type: ConcurrentUser count: 10 inuse: 1 customerId: C1
//       internal Id: 12  granted since: Mar 12, 2015 10:00:00 AM  last used at: Mar 12,
//       2015 10:05:00 AM  by user: jdoe  on host: pc7 (10.0.0.7)    <- one line, cut here
//
// Keys of several words ("granted since") need two blanks before them. Dates are read in
// the order the tool's build date shows.
//
// Output that is no such report fails the poll with SeatrakException code 2 and leaves the
// data structure as it was; a usage report whose features nobody uses is a valid poll.
//
// The licence server ("lic1 4085") and the password are set by the factory; both are copied
// with the type. The password is never logged: "<password>" stands in its place, also where
// the tool echoes it. A server or password holding a line break would let the configuration
// add commands to the session; such a type is refused when it is built.
class DSLS : public ParserFrame {
 public:
  // One line of the usage report as the usage parser regroups it.
  struct UsageRecord {
    std::string featureName;
    std::string line;
    std::string header;
    std::string featureType;
    std::string customerId;
    // A feature line; else a user's line.
    bool isFeature = false;
  };
  // A column of the licence table: its header word and where it stands in the header line.
  struct Column {
    std::string name;
    std::size_t start = 0;
    // Characters of a row that belong to the cell; npos for the last column, whose cells
    // run to the end of their row.
    std::size_t width = 0;
  };
  // What one parse fills.
  struct ParseContext {
    SmartPointer<Product> product;
    std::string line;
    std::string featureType;
    std::vector<Column> columns;
    std::string vendor;
    SmartComparisonPointer<Feature> currentFeature;
    // Where in tableRows_ the kept row of a feature and licence id (both lower-cased) is.
    std::unordered_map<std::string, std::size_t> rowIndex;
  };
  // One session with the tool.
  struct Session {
    SmartPointer<ProcessInstance> process;
    // The answer being read, without its prompt line once the prompt came.
    std::string buffer;
    // Answers by command: "init" (banner), "connect" (with the password's answer), "status"
    // (the report) and "exit".
    std::map<std::string, std::string> outputs;
    std::time_t deadline = 0;
    std::size_t startLength = 0;
    bool promptSeen = false;
    // The prompt line without its final " >".
    std::string prompt;
  };
  using TableRow = std::map<std::string, std::string>;

  // What a session asks for: nothing yet, the licence table, the usage report.
  static constexpr int kModeNone = 0;
  static constexpr int kModeLicenseInfo = 1;
  static constexpr int kModeUsage = 2;

  DSLS();
  // Copies the licence server and the password; the date order and the mode start afresh.
  DSLS(const DSLS& other);
  ~DSLS() override;

  // Both as the tool's connect command and password prompt take them.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  void setPassword(const std::string& password) { password_ = password; }

  // The licence table of a first session becomes the data structure, with the features'
  // counts and dates; every later poll reads the usage report. False (catalogue message 25)
  // when the server or the password holds a line break, or when the first session fails,
  // prints a table the parser refuses or lists no feature (the status is then marked
  // unreadable, as for a failed session).
  bool buildDataStructure() override;
  // One session; true with the report when the tool reported the server connected and every
  // answer reached its prompt.
  bool runStatusCommand(std::string& output) override;
  void parseStatusOutput() override;

 protected:
  // The data structure is the licence table, which the usage report cannot stand in for (it
  // gives no licence ID and no dates, and lists licences the build leaves out): a feature the
  // structure lacks is looked up in the table read again.
  bool hasListing() const override { return true; }
  // The licence counts are the table's, one for each licence ID; the usage report counts a
  // feature's licences of every ID together.
  bool takesCountsFromReports() const override { return false; }
  // A session that asks for the licence table, read as the build reads it; false when the
  // session fails or its answer is no such table.
  bool readListing(SmartPointer<Product>& listed) override;

  // ---- The session.
  // Writes one line; a secret one is logged as "<password>". A failed write stops the tool.
  bool setProcInput(SmartPointer<ProcessInstance>& process, const std::string& text, bool hide);
  // Reads the answer to command until the prompt, the end of the output or the deadline,
  // and files it under command.
  void getProcOutput(Session& session, const std::string& command);
  // Ends a session whose answer did not reach its prompt (awaited names the prompt): the
  // answer may stop at any line, so the tool is stopped and the poll fails as a cut session
  // does (LicenseType::failCutSession). Gives false.
  bool failCutAnswer(Session& session, const std::string& awaited);
  void checkPrompt(Session& session);
  // Judges the connect answer; on success output becomes the report and the date order is
  // read.
  bool connectServer(Session& session, std::string& output);
  static bool isConnected(const std::string& connectAnswer);
  // The date order from the build date in the second or third line of the connect answer;
  // the order stays when there is none.
  void readBuildDate(Session& session);
  // text with every occurrence of the password replaced, for logs.
  std::string hidePassword(const std::string& text) const;
  // Why the server or password cannot be sent to the tool; empty when they can.
  std::string unsafeSetting() const;

  // ---- The report.
  void verifyOutput();
  // Makes the product of the poll, named after the licence server, unless there is one.
  void ensureProduct();
  // The licence server with ':' for its blank.
  std::string productName() const;
  void parseProduct();
  void parseLicenseInfo(ParseContext& context);
  void readColumns(ParseContext& context);
  bool parseTableRow(ParseContext& context);
  bool hasColumns(const TableRow& row, const std::string& line);
  void buildTableFeatures(ParseContext& context);
  bool parseTableDate(const std::string& text, DateTime& out);

  void parseLicenseUsage(ParseContext& context);
  static std::string mergeFeatureLines(std::string& first, std::string& second);
  bool parseFeatureLine(ParseContext& context);
  void parseUsageLine(ParseContext& context);
  static void normaliseUsageKeys(ParseContext& context);
  static std::map<std::string, std::string> parseKeyValues(ParseContext& context);
  static std::vector<std::string> splitWords(const std::string& text);
  static std::size_t findValueEnd(const std::vector<std::string>& tokens, std::size_t start);
  bool hasKeys(ParseContext& context, const std::map<std::string, std::string>& values,
               const std::string& keys);
  bool parseUsageDate(const std::string& text, DateTime& out);
  static void parseYearFirst(std::string text, std::string& yearText, DateTimeT& out);
  static void parseDayFirst(std::string text, std::string& yearText, DateTimeT& out);
  static void parseMonthFirst(std::string text, std::string& yearText, DateTimeT& out);
  static void parseTime(std::string& text, DateTimeT& out);
  // A month number, or a month name in English, French or Italian.
  static int monthOf(const std::string& text);

  // The order in which the tool writes dates; month first until a session read a build date.
  bool yearFirst_ = false;
  bool dayFirst_ = false;
  bool monthFirst_ = true;
  CharSearcher lineSearcher_;
  std::string tablePattern_;
  std::string usagePattern_;
  int mode_ = kModeNone;
  std::string licenseServer_;
  std::string password_;
  std::vector<UsageRecord> usageRecords_;
  std::vector<TableRow> tableRows_;

 private:
  // What both constructors set up.
  void setUp();
};

}  // namespace Zorvat
