// The report side of the DSLS type: the marker test, the product of a poll and the licence
// table that the data structure is built from.

#include <cstddef>
#include <string_view>

#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "common/TzDef.h"
#include "logconf/CodePage.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// The marker must stand within this many tokens (lines and line-break runs) of the start.
constexpr int kMarkerTokens = 10;
// Pattern for a mode that is neither table nor usage; only a token that is exactly this text
// matches it, so such a parse normally fails verification.
constexpr const char* kInvalidMode = "NOT VALID MODE";
// A feature line of the usage report; a report without one is no usage report.
constexpr const char* kFeatureLinePattern =
    "*?* maxReleaseNumber: ?* type: ?* count: ?* inuse: ?* customerId: ?*";
// Lower-cased header words that every table row must have; hasColumns logs each one that is
// missing.
constexpr const char* kRequiredColumns[] = {"editor",   "enddate",   "feature",
                                            "quantity", "startdate", "status"};
// Marks a table date as UTC, e.g. "2030-12-31.00:00.UTC".
constexpr std::string_view kUtcSuffix = ".UTC";

// The key under which table rows of one feature and licence id are summed.
std::string rowKey(const DSLS::TableRow& row) {
  const auto feature = row.find("feature");
  const auto licenseId = row.find("licenseid");
  // Lower-cased and joined by '\n', which cannot occur inside a line. Example: SOLVER and L1 give
  // "solver\nl1"; a row without a licence id gives "solver\n".
  std::string key = feature == row.end() ? "" : StringTools::getLower(feature->second);
  key += '\n';
  if (licenseId != row.end()) key += StringTools::getLower(licenseId->second);
  return key;
}

const std::string& cell(const DSLS::TableRow& row, const char* column) {
  // A static empty string lets a missing column still be returned by reference.
  static const std::string kEmpty;
  const auto found = row.find(column);
  return found == row.end() ? kEmpty : found->second;
}

}  // namespace

void DSLS::parseStatusOutput() {
  logParsing();
  // Verifying first means a wrong answer throws before any product is made or changed.
  verifyOutput();
  ensureProduct();
  if (!latestStatus_.isNull()) parseProduct();
}

void DSLS::verifyOutput() {
  const std::string pattern = mode_ == kModeLicenseInfo ? tablePattern_
                              : mode_ == kModeUsage     ? usagePattern_
                                                        : std::string(kInvalidMode);
  tokenizer_.setPosition(0);
  Token token;
  bool passed = false;
  // Only word tokens among the first ten are compared; line-break tokens use up the count too.
  for (int read = 0; read < kMarkerTokens && tokenizer_.next(token); ++read) {
    if (token.isWord && !token.text.empty() && StringTools::patternMatch(pattern, token.text)) {
      passed = true;
      break;
    }
  }
  // The last token read is logged as what was got.
  std::string got = token.text;
  std::string expected = pattern;
  // A line with a parenthesis is no usage report yet: error texts have them too. The report
  // is recognised by its feature lines.
  if (passed && mode_ == kModeUsage) {
    passed = false;
    tokenizer_.setPosition(0);
    Token line;
    while (!passed && tokenizer_.nextWord(line)) {
      passed = StringTools::patternMatch(kFeatureLinePattern, line.text);
    }
    got = firstLine();
    expected = kFeatureLinePattern;
  }
  // Rewound so that each parser starts at the top.
  tokenizer_.setPosition(0);
  if (passed) {
    logger().debug(2, "DSLS LM status output verified.");
    return;
  }
  logger().debug(1, "DSLS: Got output \"%s\", expected something matching this pattern: \"%s\".",
                 LoggerUnit::params() << got << expected);
  // SeatrakException::ST_WRONG_LM leaves the data structure as it was.
  throw SeatrakException(SeatrakException::ST_WRONG_LM, "", sourceFile_, __LINE__);
}

void DSLS::ensureProduct() {
  // An existing product is kept and filled again.
  if (!latestStatus_.isNull()) return;
  latestStatus_ = SmartPointer<Product>(new Product());
  latestStatus_.get()->setName(productName());
}

std::string DSLS::productName() const {
  std::string name = licenseServer_;
  // Example: "lic1 4085" becomes "lic1:4085".
  StringTools::searchAndReplace(name, ' ', ':');
  return name;
}

void DSLS::parseProduct() {
  ParseContext context;
  context.product = latestStatus_;
  // The configured server, as the logs show it (in UTF-8) rather than as the tool got it.
  const std::string server = CodePage::toUtf8(licenseServer_);
  // The host alone, the part before the first blank, e.g. "lic1".
  serverListText_ = server.substr(0, server.find(' '));
  tableRows_.clear();
  usageRecords_.clear();
  try {
    runGuarded([this, &context] {
      if (mode_ == kModeLicenseInfo) {
        parseLicenseInfo(context);
      } else if (mode_ == kModeUsage) {
        parseLicenseUsage(context);
      }
    });
  } catch (...) {
    tableRows_.clear();
    usageRecords_.clear();
    throw;
  }
}

void DSLS::parseLicenseInfo(ParseContext& context) {
  logger().debug(1, "Parsing information about product %s...",
                 LoggerUnit::params() << context.product.get()->getName());
  serverListText_.clear();
  tokenizer_.setPosition(0);
  Token token;
  while (tokenizer_.nextWord(token)) {
    // Swap moves the line into the context without copying it.
    context.line.swap(token.text);
    if (StringTools::patternMatch(tablePattern_, context.line)) {
      readColumns(context);
    } else if (!parseTableRow(context)) {
      break;
    }
  }
  buildTableFeatures(context);
}

void DSLS::readColumns(ParseContext& context) {
  const std::string& line = context.line;
  const std::size_t size = line.size();
  std::size_t start = 0;
  while (start < size) {
    const std::size_t blank = line.find(' ', start);
    std::size_t next = blank == std::string::npos ? size : line.find_first_not_of(' ', blank);
    if (next == std::string::npos) next = size;
    Column column;
    column.name = StringTools::getSpaceTrimmed(line.substr(start, next - start));
    column.start = start;
    // A cell runs to the next header word minus one blank. Example: "Status  Editor" gives Status
    // start 0 and width 7.
    column.width = next - start - 1;
    context.columns.push_back(std::move(column));
    start = next;
  }
  // The header's last word is often shorter than the values under it (customer and licence
  // ids): its cells take the rest of their row.
  if (!context.columns.empty()) context.columns.back().width = std::string::npos;
}

bool DSLS::parseTableRow(ParseContext& context) {
  TableRow row;
  for (const Column& column : context.columns) {
    row[StringTools::getLower(column.name)] =
        StringTools::getSpaceTrimmed(context.line.substr(column.start, column.width));
  }
  if (!hasColumns(row, context.line)) return false;
  // Rows whose status is not exactly "active" are skipped, but reading goes on.
  if (cell(row, "status") != "active") return true;
  const auto [kept, added] = context.rowIndex.emplace(rowKey(row), tableRows_.size());
  if (added) {
    tableRows_.push_back(std::move(row));
    return true;
  }
  // Later rows of a kept feature and licence id add their quantity, e.g. 10 and 5 give "15".
  std::string& quantity = tableRows_[kept->second]["quantity"];
  quantity =
      StringTools::toString(static_cast<long long>(ReportNumbers::count(quantity, "quantity")) +
                            ReportNumbers::count(cell(row, "quantity"), "quantity"));
  return true;
}

bool DSLS::hasColumns(const TableRow& row, const std::string& line) {
  bool complete = true;
  // All columns are checked, so every missing one is logged, not just the first.
  for (const char* column : kRequiredColumns) {
    if (row.count(column) != 0) continue;
    logger().error(43, LoggerUnit::params() << column << line << typeName_ << licenseServer_);
    complete = false;
  }
  return complete;
}

void DSLS::buildTableFeatures(ParseContext& context) {
  for (const TableRow& row : tableRows_) {
    SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
    // The licence id becomes the version, so one feature name with two ids gives two features.
    std::string version = cell(row, "licenseid");
    feature->setVersion(version);
    feature->setCustomerId(cell(row, "customerid"));
    feature->setVendor(cell(row, "editor"));
    feature->setName(cell(row, "feature"));
    feature->setLicenses(ReportNumbers::count(cell(row, "quantity"), "quantity"));
    DateTime date(std::int64_t{0});
    // An unreadable date stops the loop: this row and all later rows add no feature, while earlier
    // ones stay.
    if (!parseTableDate(cell(row, "startdate"), date)) break;
    feature->setIssued(date);
    if (!parseTableDate(cell(row, "enddate"), date)) break;
    feature->setExpiry(date);
    addOrJoin(*context.product.get(), feature);
  }
  tableRows_.clear();
}

bool DSLS::parseTableDate(const std::string& text, DateTime& out) {
  std::string value = text;
  // Example: "2030-12-31.00:00.UTC" becomes "2030-12-31T00:00", read in UTC; without the suffix
  // the local zone applies.
  const bool utc = StringTools::searchAndReplace(value, std::string(kUtcSuffix), "") > 0;
  StringTools::searchAndReplace(value, '.', 'T');
  try {
    DateTimeT fields;
    // Fields start at 1970-01-01 before fromString reads the text.
    fields.date.year = 1970;
    fields.date.month = 1;
    fields.date.day = 1;
    fields.zone = utc ? TzDef() : DateTime::getCurrentTz(false);
    fields.fromString(value);
    // Set again after reading, so UTC holds for a suffixed date whatever fromString left in zone.
    if (utc) fields.zone = TzDef();
    out.set(fields);
    return true;
  } catch (TimeException& caught) {
    logger().debug(1,
                   "Format of date-time string \"%s\" does not conform to expected "
                   "\"YYYY-MM-DD.HH:MM[.UTC]\" (%s)",
                   LoggerUnit::params() << text << caught.getDetailedMessage());
  } catch (...) {
    logger().debug(1, "Unknown exception when trying to parse date-time string \"%s\"",
                   LoggerUnit::params() << text);
  }
  return false;
}

}  // namespace Zorvat
