#include "seatrak/licensetypes/ParserFrame.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "common/StringTools.h"

namespace Zorvat {

ParserFrame::ParserFrame(const std::string& typeName, const char* sourceFile)
    : sourceFile_(sourceFile) {
  typeName_ = typeName;
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
  productNames_.setAttribute("type", typeName_);
}

ParserFrame::ParserFrame(const ParserFrame& other)
    : LicenseType(other), sourceFile_(other.sourceFile_) {
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

ParserFrame::~ParserFrame() = default;

bool ParserFrame::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  prepareStatusArguments();
  if (!preliminaryPoll()) return false;
  if (latestStatus_.isNull()) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Missing output");
    return false;
  }
  copyToDataStructure();
  clearPreliminaryEntries();
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  return completeBuild();
}

void ParserFrame::insertLicenseServer(const std::string& server) {
  StringTools::searchAndReplace(statusArguments_, "$license-server", server);
}

bool ParserFrame::preliminaryPoll() {
  try {
    poll(false);
    return true;
  } catch (SeatrakException& caught) {
    caught.addLocation(sourceFile_, __LINE__);
    logger().warning(25, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Unknown");
  }
  return false;
}

void ParserFrame::copyToDataStructure() {
  if (products_.equals(latestStatus_)) return;
  if (latestStatus_.isNull()) {
    products_.setNull();
    return;
  }
  products_ = Product::clone(*latestStatus_.get());
}

void ParserFrame::clearPreliminaryEntries() {
  logger().debug(3, "Now removing all entries from preliminary polling...");
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      feature->clearEntries();
    }
  }
}

void ParserFrame::ensureProduct() {
  if (!latestStatus_.isNull()) return;
  latestStatus_ = SmartPointer<Product>(new Product());
  latestStatus_.get()->setName(getServerList(false));
}

void ParserFrame::logParsing() {
  logger().debug(2, "Parsing %s status output...", LoggerUnit::params() << typeName_);
}

void ParserFrame::logProductStart(const Product& product) {
  logger().debug(1, "Parsing product %s...", LoggerUnit::params() << product.getName());
}

void ParserFrame::rejectReport(const std::string& label, const std::string& got,
                               const std::string& expected, int line) const {
  logger().debug(1, label + ": Got output \"%s\", expected %s.",
                 LoggerUnit::params() << got << expected);
  throw SeatrakException(SeatrakException::ST_WRONG_LM, "", sourceFile_, line);
}

void ParserFrame::rethrowGuarded() const {
  try {
    throw;
  } catch (SeatrakException& caught) {
    caught.addLocation(sourceFile_, __LINE__);
    throw;
  } catch (...) {
    throw SeatrakException(SeatrakException::ST_UNKNOWN, "Parsing", sourceFile_, __LINE__);
  }
}

std::string ParserFrame::quoteMarkers(const std::vector<std::string>& markers) {
  std::string text;
  for (const std::string& marker : markers) {
    if (!text.empty()) text += " or ";
    text += "\"" + marker + "\"";
  }
  return text;
}

int ParserFrame::toInt(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ParserFrame::appendServerListItem(const std::string& item) {
  if (serverListText_.size() != indexedLength_ || serverListText_.empty()) {
    serverItems_.clear();
    if (!serverListText_.empty()) {
      std::vector<std::string> items;
      StringTools::split(serverListText_, ",", items, 2147483647);
      serverItems_.insert(items.begin(), items.end());
    }
  }
  if (serverItems_.insert(item).second) {
    if (!serverListText_.empty()) serverListText_ += ',';
    serverListText_ += item;
  }
  indexedLength_ = serverListText_.size();
}

std::string ParserFrame::firstLine() const {
  const std::size_t end = statusOutput_.find('\n');
  return StringTools::getTrimmed(statusOutput_.substr(0, end));
}

SmartComparisonPointer<Feature> ParserFrame::addOrJoin(
    Product& product, const SmartComparisonPointer<Feature>& feature) {
  if (product.addFeature(feature)) return feature;
  SmartComparisonPointer<Feature> stored = product.findFeature(feature);
  if (!stored.isLive() || stored.equals(feature)) return stored.isLive() ? stored : feature;
  for (const SmartPointer<Entry>& entry : feature->getEntries()) stored->addEntry(entry);
  feature->clearEntries();
  return stored;
}

void ParserFrame::takeOut(Product& product, const SmartComparisonPointer<Feature>& stored) {
  const SmartComparisonPointer<Feature> hit = product.findFeature(stored);
  if (hit.isLive() && hit.equals(stored)) {
    product.removeFound();
    return;
  }
  // Another feature that compares equal answered the lookup: find this one by address.
  product.resetFeatures();
  for (SmartComparisonPointer<Feature> feature = product.nextFeature(); feature.isLive();
       feature = product.nextFeature()) {
    if (feature.equals(stored)) {
      product.removeCurrent();
      return;
    }
  }
}

}  // namespace Zorvat
