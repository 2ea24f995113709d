/*
 * Turns the text report of a MathLM licence server into one product holding features and their
 * usage entries. Every reader pulls lines from one shared tokenizer, cut at newlines. So the steps
 * must run in order: verifyOutput skips ahead to the version line, then parseMetadata,
 * parseSummaryTable and parseUsageTable each take up where the one before stopped. Each table's
 * columns come from the blank positions in its header, and tableWidth_ passes that width from
 * readTableHeader to splitRow. Usage rows copy a summary feature once for each version.
 * knownVersions_ lasts from parse to parse, and completeVersions reads it to give features without
 * a version a version.
 */
#include "seatrak/licensetypes/MathLM.h"

#include <algorithm>

#include "common/DateTime.h"
#include "common/HostEnv.h"
#include "common/InventoryOps.h"
#include "common/SmartPointer.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

const std::string kVersionPattern = "MathLM Version: *";
const std::string kServerLabel = "MathLM Server: ";
const std::string kDateLabel = "Date: ";
const std::string kSummaryTitle = "License Usage Summary:";
const std::string kUsageTitle = "Licenses in Use:";
const std::string kDashLine = "-------";
constexpr std::size_t kTabStop = 8;
// Larger numbers in a report are held here, so that sums of them stay in range.
constexpr long kNumberLimit = 1000000000;

// The value of the leading decimal digits; 0 when text does not begin with one.
long leadingNumber(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Each step is capped at kNumberLimit, so a long run of digits cannot keep growing the value.
    value = std::min(value * 10 + (c - '0'), kNumberLimit);
  }
  return value;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string featureName(const MathLM::Row& row) {
  return MathLM::getColumn("Program", row) + "_class-" + MathLM::getColumn("License Class", row);
}

}  // namespace

MathLM::MathLM() : ParserFrame("MathLM", __FILE__) { setUpSearchers(); }

MathLM::MathLM(const MathLM& other) : ParserFrame(other) { setUpSearchers(); }

MathLM::~MathLM() = default;

void MathLM::setUpSearchers() {
  lineSearcher_.setSeparator('\n');
  // Every nextLine call depends on this link: without it the tokenizer has no separator to cut
  // lines on.
  tokenizer_.setSearcher(&lineSearcher_);
}

void MathLM::prepareStatusArguments() {
  // A server that is already set, by setLicenseServer or by an earlier call, is kept; only an
  // empty one is looked up.
  if (licenseServer_.empty()) {
    std::string domain;
    std::string arch;
    std::string os;
    InventoryOps::getStaticInfo(domain, licenseServer_, arch, os);
    // The host name alone is enough here, also when the host's full name does not resolve.
    HostEnv::Identity id;
    if (licenseServer_.empty() && HostEnv::current().identify(&id)) {
      // Keeps the host name up to its first dot, so "mlm1.example" gives "mlm1"; a name with no
      // dot is kept whole.
      licenseServer_ = id.nodeName.substr(0, id.nodeName.find('.'));
    }
  }
  insertLicenseServer(licenseServer_);
}

bool MathLM::nextLine(std::string& line) {
  Token token;
  if (!tokenizer_.nextWord(token)) return false;
  line = std::move(token.text);
  return true;
}

void MathLM::parseStatusOutput() {
  logParsing();
  if (!verifyOutput()) {
    // rejectReport throws, so nothing below runs for output that is not from this manager.
    rejectReport("MathLM", firstLine(), quoteMarkers({kVersionPattern}), __LINE__);
  }
  // Makes latestStatus_ if there is none yet, so the dereference on the next line has a product.
  ensureProduct();
  runGuarded([this] { parseProduct(*latestStatus_.get()); });
  completeVersions();
}

bool MathLM::verifyOutput() {
  std::string line;
  while (nextLine(line)) {
    StringTools::trimSpace(line);
    if (line.empty() || !StringTools::patternMatch(kVersionPattern, line)) continue;
    // Everything after the 16 characters of "MathLM Version: ", trimmed and cut to its number.
    serverVersion_ = line.substr(16);
    StringTools::trimSpace(serverVersion_);
    StringTools::trimNumber(serverVersion_);
    productNames_.setAttribute("server-version", serverVersion_);
    logger().debug(2, "MathLM status output verified, got version %s",
                   LoggerUnit::params() << serverVersion_);
    return true;
  }
  logger().debug(1,
                 "MathLM: Could not find \"MathLM Version: *\" line in output - assuming wrong "
                 "input data");
  return false;
}

void MathLM::parseProduct(Product& product) {
  logProductStart(product);
  // Clears the state of the previous report, because one object parses report after report.
  serverListText_.clear();
  licenseFileText_.clear();
  summaryFeatures_.clear();
  usedFeatures_.clear();
  parseMetadata();
  parseSummaryTable();
  parseUsageTable(product);
  // Summary features that no usage row used are still added, without a version and without
  // entries.
  for (auto& [name, summary] : summaryFeatures_) {
    if (summary.inUse) continue;
    addOrJoin(product, summary.feature);
    if (debugging(5)) {
      logger().debug(5, "   Added feature \"%s\" with no usage to product \"%s\"",
                     LoggerUnit::params() << summary.feature->getName() << product.getName());
    }
  }
  // Only the product keeps the features from here on; the map is refilled by the next parse.
  usedFeatures_.clear();
  if (serverListText_.empty()) serverListText_ = "{no server list}";
}

void MathLM::parseMetadata() {
  std::string line;
  while (nextLine(line)) {
    StringTools::trimSpace(line);
    if (line == kSummaryTitle) return;
    if (startsWith(line, kServerLabel)) {
      parseServerLine(line);
    } else if (startsWith(line, kDateLabel)) {
      parseDateLine(line);
    }
  }
  // Reached only when the lines run out before the summary title, so a truncated report fails
  // here.
  throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, "Metadata", sourceFile_, __LINE__);
}

void MathLM::parseServerLine(const std::string& line) {
  serverName_ = line.substr(kServerLabel.size());
  StringTools::trimSpaceLeft(serverName_);
  if (!serverListText_.empty()) serverListText_ += ',';
  serverListText_ += serverName_;
  addServerStatus(serverName_);
  productNames_.setAttribute("server", serverName_);
  productNames_.setAttribute("cluster", serverName_);
  logger().debug(4, "Got server %s.", LoggerUnit::params() << serverName_);
}

void MathLM::parseDateLine(std::string line) {
  // "Date: Tue, June 30 2015 14:05:59": the weekday goes, the rest is read field by field.
  StringTools::split(line, ',');
  StringTools::trimSpaceLeft(line);
  const std::string month = StringTools::split(line, ' ');
  const long day = leadingNumber(StringTools::split(line, ' '));
  const long year = leadingNumber(StringTools::split(line, ' '));
  const long hour = leadingNumber(StringTools::split(line, ':'));
  const long minute = leadingNumber(StringTools::split(line, ':'));
  const long second = leadingNumber(StringTools::split(line, ' '));
  const int monthNumber = getMonthNumber(StringTools::getLower(month.substr(0, 3)));
  // The fields are set in the poller's current time zone, so the server's clock is read as local
  // time.
  DateTime time(std::int64_t{0});
  time.set(static_cast<int>(year), monthNumber, static_cast<int>(day), static_cast<int>(hour),
           static_cast<int>(minute), static_cast<int>(second), DateTime::getCurrentTz(false));
  serverTime_ = time.getInternalTime();
  // Stays true from here on, so later reports use the last server time seen, not the poll time.
  serverTimeKnown_ = true;
  logger().debug(4, "Got server poll time: %s.", LoggerUnit::params() << time.toStringLocal(true));
}

std::string MathLM::expandTabs(const std::string& line) {
  std::string expanded;
  expanded.reserve(line.size());
  for (char c : line) {
    if (c != '\t') {
      expanded += c;
      continue;
    }
    // At least one blank, then more up to the next stop: "ab\tc" puts c at position 8, and a tab
    // that starts at a stop adds 8 blanks.
    expanded += ' ';
    while (expanded.size() % kTabStop != 0) expanded += ' ';
  }
  return expanded;
}

MathLM::Table MathLM::readTableHeader() {
  std::vector<std::string> header;
  std::string line;
  while (nextLine(line)) {
    if (StringTools::subMatch(line, kDashLine, 0)) break;
    header.push_back(expandTabs(line));
  }
  // Both tables set this width in turn, so all summary rows are split before the usage header
  // replaces it.
  tableWidth_ = 0;
  for (const std::string& text : header) tableWidth_ = std::max(tableWidth_, text.size());
  Table table;
  findColumns(header, tableWidth_, table.columns);
  nameColumns(header, table.columns);
  for (std::size_t i = 0; i < table.columns.size(); ++i) table.byName[table.columns[i].name] = i;
  return table;
}

// Header lines count as padded with blanks to the table's width; the padding is never made,
// so that one long line costs no more than its own length.
void MathLM::findColumns(const std::vector<std::string>& header, std::size_t width,
                         std::vector<Column>& columns) {
  columns.clear();
  if (header.empty() || width == 0) return;
  // A position is blank only if every header line has a blank there or ends before it.
  std::vector<bool> blank(width, true);
  for (const std::string& text : header) {
    for (std::size_t p = 0; p < text.size() && p < width; ++p) {
      if (text[p] != ' ') blank[p] = false;
    }
  }
  std::size_t start = 0;
  while (start < width && blank[start]) ++start;
  if (start == width) return;
  // A column keeps the blanks behind its text: it ends at the last blank before the next
  // column's text.
  for (std::size_t p = start; p + 1 < width; ++p) {
    // Example: blanks "ab  cd" give the columns {0,4} and {4,2}, and each column keeps its
    // trailing blanks.
    if (blank[p] && !blank[p + 1]) {
      columns.push_back(Column{"", start, p - start + 1});
      start = p + 1;
    }
  }
  columns.push_back(Column{"", start, width - start});
}

void MathLM::nameColumns(const std::vector<std::string>& header, std::vector<Column>& columns) {
  for (Column& column : columns) column.name.clear();
  // Line by line from the top, so that each name takes its pieces top down; a line reaches
  // only the columns that start within it.
  for (const std::string& text : header) {
    for (Column& column : columns) {
      // Columns are in rising order, so once one starts past the end of this line, all the rest do
      // too.
      if (column.start >= text.size()) break;
      std::string piece = text.substr(column.start, column.length);
      StringTools::trimSpace(piece);
      if (piece.empty()) continue;
      // Pieces from stacked lines are joined with a blank: "License" above "Class" gives "License
      // Class".
      if (!column.name.empty()) column.name += ' ';
      column.name += piece;
    }
  }
}

MathLM::Row MathLM::splitRow(const std::string& line, const Table& table) const {
  std::string expanded = expandTabs(line);
  // Text beyond the header's width belongs to no cell.
  if (expanded.size() > tableWidth_) expanded.resize(tableWidth_);
  Row row;
  row.table = &table;
  for (const Column& column : table.columns) {
    // Cells stop at the last column the line reaches; getColumn returns an empty string for the
    // columns after it.
    if (column.start >= expanded.size()) break;
    std::string cell = expanded.substr(column.start, column.length);
    StringTools::trimSpace(cell);
    row.cells.push_back(std::move(cell));
  }
  return row;
}

std::string MathLM::getColumn(const std::string& name, const Row& row) {
  if (row.table != nullptr) {
    const auto found = row.table->byName.find(name);
    if (found != row.table->byName.end()) {
      // A column that the header named but this row is too short to reach reads as empty.
      return found->second < row.cells.size() ? row.cells[found->second] : std::string();
    }
  }
  return "[UNKNOWN TABLE COLUMN: " + name + "]";
}

void MathLM::parseSummaryTable() {
  const Table table = readTableHeader();
  std::string line;
  while (nextLine(line)) {
    // The usage title is matched anywhere in the line; that line is used up and belongs to no
    // table.
    if (line.find(kUsageTitle) != std::string::npos) return;
    // A line of blanks is as empty as one without any.
    if (StringTools::getSpaceTrimmed(line).empty()) continue;
    parseSummaryRow(line, table);
  }
}

void MathLM::parseSummaryRow(const std::string& line, const Table& table) {
  const Row row = splitRow(line, table);
  const std::string name = featureName(row);
  SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
  feature->setName(name);
  feature->setLicenses(
      ReportNumbers::count(getColumn("Total Authorized", row), "Total Authorized"));
  feature->addLock(kClassLock, getColumn("License Class", row));
  // If two rows give the same program and class, the later row replaces the earlier one.
  summaryFeatures_[name] = SummaryEntry{feature, false};
}

void MathLM::parseUsageTable(Product& product) {
  const Table table = readTableHeader();
  std::string line;
  while (nextLine(line)) {
    if (StringTools::getSpaceTrimmed(line).empty()) continue;
    parseUsageRow(line, table, product);
  }
}

void MathLM::parseUsageRow(const std::string& line, const Table& table, Product& product) {
  const Row row = splitRow(line, table);
  const std::string name = featureName(row);
  const auto summary = summaryFeatures_.find(name);
  // Every program and class in use must be in the summary, or the whole parse fails.
  if (summary == summaryFeatures_.end()) {
    throw SeatrakException(SeatrakException::ST_FEATURE_ENTRY_MISMATCH,
                           "Found \"" + name + "\" in use but not in summary", sourceFile_,
                           __LINE__);
  }
  summary->second.inUse = true;
  std::string version = getColumn("Version", row);
  StringTools::trimNumber(version);

  // One feature per program, class and version: a line of another version never changes the
  // version of a feature that is already in the product.
  SmartComparisonPointer<Feature>& feature = usedFeatures_[{name, version}];
  if (feature.isLive()) {
    if (debugging(5)) {
      logger().debug(5, "Found existing feature \"%s\"", LoggerUnit::params() << name);
    }
  } else {
    // A copy, so the summary's feature keeps no version, and each version gets its own feature
    // with the summary's licence count.
    SmartComparisonPointer<Feature> created(new Feature(*summary->second.feature));
    if (debugging(5)) {
      logger().debug(5, "Created feature \"%s\"", LoggerUnit::params() << name);
    }
    std::string featureVersion = version;
    created->setVersion(featureVersion);
    if (debugging(5)) {
      logger().debug(5, "   Set version %s", LoggerUnit::params() << created->getVersion());
    }
    // addOrJoin may hand back a feature the product already holds; later rows then add their
    // entries to that one.
    feature = addOrJoin(product, created);
    if (debugging(5)) {
      logger().debug(5, "   Added feature \"%s\" to product \"%s\"",
                     LoggerUnit::params() << name << product.getName());
    }
  }
  // This map is never cleared in a parse, so the versions seen build up over the whole run.
  knownVersions_[feature->getName()].insert(feature->getVersion());

  SmartPointer<Entry> entry(new Entry());
  Entry& e = *entry.get();
  logger().debug(5, "   Created entry");
  e.setLock(0, "");
  e.setUser(getColumn("Username", row));
  if (debugging(5)) {
    logger().debug(5, "      User\"%s\"", LoggerUnit::params() << e.getUser());
  }
  // Each usage line counts as exactly one licence.
  e.setLicenses(1);
  e.setHost(getColumn("Hostname", row));
  if (debugging(5)) {
    logger().debug(5, "      Host=\"%s\"", LoggerUnit::params() << e.getHost());
  }
  const std::int64_t serverTime = serverTimeKnown_ ? serverTime_ : pollTime_.getInternalTime();
  std::string duration = getColumn("Duration", row);
  // Start is the server time minus the duration: a duration of 1:02:03 is 3723 seconds, so the
  // start is 3723 seconds before the server time.
  const DateTime start(serverTime - parseDuration(duration));
  e.setStartTime(start);
  if (debugging(5)) {
    logger().debug(5, "      Start=%s", LoggerUnit::params() << start.toStringLocal(true));
  }
  feature->addEntry(entry);
  if (debugging(5)) {
    logger().debug(5, "      Added entry to feature \"%s\"", LoggerUnit::params() << name);
  }
}

long MathLM::parseDuration(const std::string& text) {
  std::string rest = text;
  const long hours = leadingNumber(StringTools::split(rest, ':'));
  const long minutes = leadingNumber(StringTools::split(rest, ':'));
  const long seconds = leadingNumber(StringTools::split(rest, ' '));
  // Example: "1:02:03" gives 1*3600 + 2*60 + 3 = 3723.
  return hours * 3600 + minutes * 60 + seconds;
}

void MathLM::completeVersions() {
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    Product& current = *product.get();
    std::vector<SmartComparisonPointer<Feature>> open;
    current.resetFeatures();
    for (SmartComparisonPointer<Feature> feature = current.nextFeature(); feature.isLive();
         feature = current.nextFeature()) {
      // Features without a version are gathered first and changed only after the walk over the
      // product has ended.
      if (feature->getVersion() == Feature::kNoVersion) open.push_back(feature);
    }
    for (const SmartComparisonPointer<Feature>& feature : open) {
      const auto known = knownVersions_.find(feature->getName());
      // Skipped when the name was never seen in use, or was seen with more than one version.
      if (known == knownVersions_.end() || known->second.size() != 1) continue;
      std::string version = *known->second.begin();
      rekey(current, feature, [&version](Feature& changed) { changed.setVersion(version); });
    }
  }
}

}  // namespace Zorvat
