// Report checks that the parsers of several managers share: a status tool that could not
// reach its licence server still prints its header, and what follows must not be read as a
// server without features or users; nor may a report without features become a data
// structure.

#include <cctype>
#include <string>
#include <string_view>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetype/LicenseType.h"

namespace Zorvat {

namespace {

constexpr int kMsgNotBuilt = 25;
constexpr int kMsgServerUnreachable = 49;

// Why a build from a report without a feature failed, as the end of the run names it.
constexpr char kNoFeatureFailure[] = "its report lists no feature";

// What the status tools print, in their own words, when they cannot reach a licence server,
// in lower case. A line of a real report may hold one of them about one server of several
// (a triad with one host down); so they decide only for a report that holds no usage.
constexpr std::string_view kUnreachablePhrases[] = {
    "cannot connect",       "can't connect",        "could not connect",
    "unable to connect",    "failed to connect",    "error connecting",
    "connection refused",   "connection timed out", "not responding",
    "no response from",     "cannot contact",       "unable to contact",
    "failed to contact",    "cannot reach",         "unable to reach",
    "no route to host",     "host is unreachable",  "network is unreachable",
    "communications error", "cannot talk to",       "unable to talk to",
    "failed to resolve",    "cannot find server",   "cannot read data from license server",
    "server is down",       "server not running",   "is not running",
};

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

std::string LicenseType::findUnreachableServerLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = lowered(std::string_view(text).substr(start, end - start));
    for (std::string_view phrase : kUnreachablePhrases) {
      if (line.find(phrase) != std::string::npos) {
        return StringTools::getTrimmed(text.substr(start, end - start));
      }
    }
    start = end + 1;
  }
  return "";
}

bool LicenseType::hasStatusFeatures() const { return holdsFeatures(latestStatus_); }

bool LicenseType::holdsFeatures(const SmartPointer<Product>& first) {
  for (SmartPointer<Product> product = first; !product.isNull();
       product = product.get()->getNext()) {
    if (product.get()->hasFeatures()) return true;
  }
  return false;
}

bool LicenseType::acceptBuildReport(const SmartPointer<Product>& read) {
  if (holdsFeatures(read)) return true;
  logger().warning(kMsgNotBuilt, LoggerUnit::params()
                                     << typeName_
                                     << (read.isNull() ? "Missing output" : "No feature"));
  if (read.isNull() && statusFailed_) return false;
  statusFailure_ = kNoFeatureFailure;
  markStatusUnreadable();
  return false;
}

void LicenseType::beginBuildFromReport() {
  products_.setNull();
  latestStatus_.setNull();
  serverStatus_.clear();
  daemons_.clear();
}

void LicenseType::clearPreliminaryEntries() {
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

void LicenseType::rejectUnreachableServer(const std::string& line) const {
  throw SeatrakException(ST_WRONG_LM, noteUnreachableServer(line), __FILE__, __LINE__);
}

std::string LicenseType::noteUnreachableServer(const std::string& line) const {
  if (!readingListingAgain_) {
    logger().warning(kMsgServerUnreachable, LoggerUnit::params() << getDescription() << line);
  }
  return "The licence server could not be reached: " + line;
}

void LicenseType::rejectIfServerUnreachable(bool holdsUsage) const {
  if (holdsUsage) return;
  const std::string line = findUnreachableServerLine(statusOutput_);
  if (!line.empty()) rejectUnreachableServer(line);
}

}  // namespace Zorvat
