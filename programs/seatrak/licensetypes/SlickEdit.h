#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "seatrak/licensetypes/ReportHelpers.h"

namespace Zorvat {

// The licence type "SlickEdit": its status tool, given the configured licence server (the
// placeholder "$license-server" of the status arguments), prints lines of keys and values:
//
//   server="27100@slick01"
//   ProductID=SE2015 Version=20.0 Vendor=SlickEdit Serial=A1B2C3
//   Total Licenses=10 Used=2
//   User=alice Host=ws1 CheckoutID=c1 ProductID=SE2015 Version=20.0
//   Start=2024-03-28 09:15:00 Platform=Linux x86_64
//
// Each product with licences in use gives one feature per user line of its product and
// version (letter case ignored), with that user's entry; an idle product gives one feature
// without usage. Features of one product and version are one feature in the result, which
// then holds the entries of all its users. A report without a "server=" line is no report
// and fails the poll; so does one without a product completed by its totals line that holds
// a line of no known kind: a server without licences is believed only from a report read in
// full.
//
// The server host and port, and a record not completed by its last line, carry over to the
// next parse until a "server=" line replaces them.
//
// Everything runs in the poller's one thread.
class SlickEdit : public ReportHelpers {
 public:
  // A product record joined with one of its user records.
  struct UsageRow {
    std::string serverHost;
    std::string serverPort;
    std::string productId;
    std::string version;
    std::string vendor;
    std::string serial;
    std::int64_t totalLicenses = 0;
    std::int64_t used = 0;
    std::string user;
    std::string host;
    std::string checkoutId;
    DateTime start{std::int64_t{0}};
    std::string platform;
  };
  using Record = std::map<std::string, std::string>;

  SlickEdit();
  // The settings of other; the licence server, the server texts and the records start empty.
  SlickEdit(const SlickEdit& other);
  ~SlickEdit() override;

  // The factory passes the value of the type's ".license-server" key.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  void parseStatusOutput() override;

 protected:
  // Puts the trimmed licence server in place of "$license-server" in the arguments.
  void prepareBuild() override;
  void parseLines(ParseState& state);
  void parseServerLine(const std::string& line);
  void parseProductLine(const std::string& line);
  void parseTotalsLine(const std::string& line);
  void parseUserLine(const std::string& line);
  void parseStartLine(const std::string& line);
  void joinRecords();
  void buildFeatures(ParseState& state);

  CharSearcher lineSearcher_;
  std::string licenseServer_;
  std::string serverHost_;
  std::string serverPort_;
  Record productRecord_;
  std::vector<Record> productRecords_;
  Record userRecord_;
  std::vector<Record> userRecords_;
  std::vector<UsageRow> rows_;
};

}  // namespace Zorvat
