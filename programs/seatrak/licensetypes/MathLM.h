#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/CharSearcher.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "MathLM": reads the text report of a MathLM licence server, line by line:
//
//   MathLM Version: 11.0
//   MathLM Server: mlm1
//   Date: Tue, June 30 2015 14:05:59
//   License Usage Summary:
//   License                       Total
//   Class    Program              Authorized
//   -------- -------------------- ----------
//   Site     Notebook             10
//   Licenses in Use:
//   License
//   Class    Program       Version  Username  Hostname  Duration
//   -------- ------------- -------- --------- --------- --------
//   Site     Notebook      13.0     jdoe      pc1       1:02:03
//
// Columns are cut at the positions the header lines above the dash line leave blank (tabs
// expanded to stops every 8 characters). Every program and licence class of the summary is
// a feature ("Notebook_class-Site", the class as a lock of type 17); each line in use is
// an entry on the feature of its program, class and version, so that one feature holds one
// version. Output without a "MathLM Version: " line is no report of this manager.
//
// The versions seen in use are kept for the whole run: a data-structure feature without a
// version takes the one version its name has shown, while it has shown only one. The server
// time of the report's "Date: " line is kept from report to report; before the first one,
// usage start times count back from the poll time. The licence server (key
// "<name>.license-server") replaces "$license-server" in the arguments as configured, blanks
// included; without one the host name is taken.
class MathLM : public ParserFrame {
 public:
  // A feature of the summary table, and whether a line in use referred to it.
  struct SummaryEntry {
    SmartComparisonPointer<Feature> feature;
    bool inUse = false;
  };
  // One table column by position in the tab-expanded lines.
  struct Column {
    std::string name;
    std::size_t start = 0;
    std::size_t length = 0;
  };
  // The columns of one table and, by name, the last column of each name.
  struct Table {
    std::vector<Column> columns;
    std::map<std::string, std::size_t> byName;
  };
  // The cells of one row in column order, up to the last column the line reaches; the
  // columns behind it have empty cells.
  struct Row {
    const Table* table = nullptr;
    std::vector<std::string> cells;
  };

  // The lock type that carries a feature's licence class.
  static constexpr int kClassLock = 17;

  MathLM();
  // The licence server and what earlier reports gave start empty in the copy.
  MathLM(const MathLM& other);
  ~MathLM() override;

  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  const std::string& getLicenseServer() const { return licenseServer_; }

  void parseStatusOutput() override;

  // Tabs become blanks up to the next multiple of 8 characters.
  static std::string expandTabs(const std::string& line);
  // "h:mm:ss" (or hours only) in seconds.
  static long parseDuration(const std::string& text);
  // The cell, or "[UNKNOWN TABLE COLUMN: <name>]" for a column the header did not give.
  static std::string getColumn(const std::string& name, const Row& row);

 protected:
  void prepareStatusArguments() override;

  // Reads up to the "MathLM Version: " line; false when there is none.
  bool verifyOutput();
  void parseProduct(Product& product);
  void parseMetadata();
  void parseServerLine(const std::string& line);
  void parseDateLine(std::string line);
  // The header lines up to the dash line, as columns; sets tableWidth_.
  Table readTableHeader();
  static void findColumns(const std::vector<std::string>& header, std::size_t width,
                          std::vector<Column>& columns);
  static void nameColumns(const std::vector<std::string>& header, std::vector<Column>& columns);
  Row splitRow(const std::string& line, const Table& table) const;
  void parseSummaryTable();
  void parseSummaryRow(const std::string& line, const Table& table);
  void parseUsageTable(Product& product);
  void parseUsageRow(const std::string& line, const Table& table, Product& product);
  // Gives the data structure's features without a version the one version seen for them.
  void completeVersions();

  std::string serverName_;
  std::string serverVersion_;
  // The server time of the last "Date: " line, seconds since 1970.
  std::int64_t serverTime_ = 0;
  bool serverTimeKnown_ = false;
  std::size_t tableWidth_ = 0;
  std::map<std::string, SummaryEntry> summaryFeatures_;
  std::map<std::string, std::set<std::string>> knownVersions_;

 private:
  void setUpSearchers();
  bool nextLine(std::string& line);

  CharSearcher lineSearcher_;
  std::string licenseServer_;
  // The features of the lines in use of one parse, by feature name and version.
  std::map<std::pair<std::string, std::string>, SmartComparisonPointer<Feature>> usedFeatures_;
};

}  // namespace Zorvat
