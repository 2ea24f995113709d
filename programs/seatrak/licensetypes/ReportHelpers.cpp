/*
 * Carries out the build and parse steps shared by report-reading licence types. buildDataStructure
 * runs beginBuildFromReport, then the class's prepareBuild, then pollAndAdopt, which polls once,
 * checks the resulting status and copies it into products_. The parse helpers add this class's
 * source file to any SeatrakException that leaves a parser, and wrap every other exception as one.
 * Small static helpers read numbers, search text regardless of case, keep the comma-separated
 * server list and find the first report line. addOrJoin keeps equal features of a product as one
 * while keeping all their entries.
 */
#include "seatrak/licensetypes/ReportHelpers.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <utility>

#include "common/HostEnv.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"

namespace Zorvat {

ReportHelpers::ReportHelpers(const std::string& typeName, const char* sourceFile)
    : sourceFile_(sourceFile) {
  // typeName_ is not declared by this class, so it is assigned in the body rather than
  // initialised. The debug line and the "type" attribute of productNames_ both read it after that
  // assignment.
  typeName_ = typeName;
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
  productNames_.setAttribute("type", typeName_);
}

ReportHelpers::ReportHelpers(const ReportHelpers& other)
    : LicenseType(other),
      sourceFile_(other.sourceFile_),
      forgetPollOnFailedBuild_(other.forgetPollOnFailedBuild_),
      growsWithReports_(other.growsWithReports_) {
  // The base copy brings the settings; the type name is assigned again here for the same reason as
  // in the other constructor.
  typeName_ = other.typeName_;
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

ReportHelpers::~ReportHelpers() = default;

bool ReportHelpers::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  // prepareBuild runs after beginBuildFromReport and before any poll, so whatever a class sets up
  // is in place when the preliminary report is parsed.
  beginBuildFromReport();
  prepareBuild();
  return pollAndAdopt();
}

bool ReportHelpers::pollAndAdopt() {
  // The status is checked only after a poll that did not throw. Either failure returns false and
  // leaves products_ as it was.
  if (!preliminaryPoll() || !acceptPreliminaryStatus()) {
    if (forgetPollOnFailedBuild_) hasPolled_ = false;
    return false;
  }
  // The copy is taken before clearPreliminaryEntries runs.
  adoptDataStructure();
  clearPreliminaryEntries();
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  return true;
}

bool ReportHelpers::acceptPreliminaryStatus() {
  // Without growsWithReports_ the base's acceptBuildReport decides. With it, any product is
  // enough, even one without features.
  if (!growsWithReports_) return acceptBuildReport(latestStatus_);
  if (!latestStatus_.isNull()) return true;
  logger().warning(25, LoggerUnit::params() << typeName_ << "Missing output");
  return false;
}

bool ReportHelpers::preliminaryPoll() {
  try {
    poll(false);
    return true;
  } catch (const SeatrakException& caught) {
    // caught is const, so the location is added to a copy. The copy is only logged and never
    // leaves this method.
    SeatrakException copy(caught);
    copy.addLocation(sourceFile_, __LINE__);
    logger().warning(25, LoggerUnit::params() << typeName_ << copy.getDetailedCode());
    logger().debug(1, copy.getDetailedMessage());
  } catch (...) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Unknown");
  }
  return false;
}

void ReportHelpers::adoptDataStructure() {
  if (latestStatus_.isNull()) {
    products_.setNull();
    return;
  }
  // A null status leaves products_ null rather than holding an empty product.
  products_ = Product::clone(*latestStatus_.get());
}

void ReportHelpers::logParsing() const {
  logger().debug(2, "Parsing %s status output...", LoggerUnit::params() << typeName_);
}

void ReportHelpers::logProductStart(const Product& product) const {
  logger().debug(1, "Parsing product %s...", LoggerUnit::params() << product.getName());
}

void ReportHelpers::ensureCurrentProduct() {
  if (!latestStatus_.isNull()) return;
  // A product is made only when none exists, so one left by an earlier parse is reused and keeps
  // its name.
  latestStatus_ = SmartPointer<Product>(new Product());
  latestStatus_.get()->setName(getServerList(false));
}

void ReportHelpers::rejectReport(const char* format, const std::string& got,
                                 const std::string& expected, int line) const {
  logger().debug(1, format, LoggerUnit::params() << got << expected);
  // line comes from the caller, so the exception's location points at the failed check rather than
  // here.
  throw SeatrakException(ST_WRONG_LM, "", sourceFile_, line);
}

void ReportHelpers::rethrowFromParse() const {
  try {
    // This rethrows the exception currently being handled. Without one in flight, the bare throw
    // ends the program.
    throw;
  } catch (const SeatrakException& caught) {
    SeatrakException copy(caught);
    copy.addLocation(sourceFile_, __LINE__);
    throw copy;
  } catch (...) {
    throw SeatrakException(ST_UNKNOWN, "Parsing", sourceFile_, __LINE__);
  }
}

int ReportHelpers::toInt(const std::string& text) {
  const long long value = toInt64(text);
  // Clamps strtoll's result to an int: "9999999999" gives INT_MAX and "-9999999999" gives INT_MIN.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

long long ReportHelpers::toInt64(const std::string& text) {
  // strtoll holds an overflowing number at its limits.
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool ReportHelpers::containsIgnoringCase(const std::string& text, const std::string& part) {
  // An empty part is always found. A part longer than the text never is.
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  // The parts searched for are a few bytes long: the plain scan is linear in the text.
  for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < part.size() && lower(text[start + i]) == lower(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

bool ReportHelpers::hasListItem(const std::string& list, const std::string& item) {
  std::size_t start = 0;
  // The bound is <= so the segment after the last comma is compared too. For "srv1,srv10" and
  // "srv10", the first segment "srv1" fails, then start is 5, end is 11 and "srv10" matches.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (list.compare(start, end - start, item) == 0) return true;
    start = end + 1;
  }
  return false;
}

void ReportHelpers::appendServerListItem(const std::string& item) {
  if (!serverListText_.empty()) {
    // Duplicates are skipped: appending "a", "b", "a" leaves "a,b". The first item never needs a
    // comma.
    if (hasListItem(serverListText_, item)) return;
    serverListText_ += ',';
  }
  serverListText_ += item;
}

std::string ReportHelpers::localHostName() {
  std::string domain;
  std::string host;
  std::string arch;
  std::string os;
  InventoryOps::getStaticInfo(domain, host, arch, os);
  // The host from the static inventory wins whenever it is not empty.
  if (!host.empty()) return host;
  // The name does not resolve: the node name alone still names this machine.
  HostEnv::Identity identity;
  // When the identity cannot be read either, the result is "".
  if (!HostEnv::current().identify(&identity)) return std::string();
  // A name without a '.' is kept whole, because find gives npos; "build7.local" gives "build7".
  return identity.nodeName.substr(0, identity.nodeName.find('.'));
}

std::string ReportHelpers::firstReportLine() const {
  std::size_t start = 0;
  while (start < statusOutput_.size()) {
    std::size_t end = statusOutput_.find('\n', start);
    if (end == std::string::npos) end = statusOutput_.size();
    std::string line = statusOutput_.substr(start, end - start);
    StringTools::trimSpace(line);
    // Blank lines before the text are skipped: "\n   \n  SPLM v1 \n" gives "SPLM v1".
    if (!line.empty()) return line;
    start = end + 1;
  }
  return std::string();
}

SmartComparisonPointer<Feature> ReportHelpers::addOrJoin(
    Product& product, const SmartComparisonPointer<Feature>& feature) {
  // A true result means feature itself now stands in the set.
  if (product.addFeature(feature)) return feature;
  SmartComparisonPointer<Feature> stored = product.findFeature(feature);
  // With no live stored feature, or one that equals feature, there is nothing to join into.
  if (!stored.isLive() || stored.equals(feature)) return feature;
  for (const SmartPointer<Entry>& entry : feature->getEntries()) stored->addEntry(entry);
  // The entries are cleared from feature so that only stored holds them.
  feature->clearEntries();
  return stored;
}

}  // namespace Zorvat
