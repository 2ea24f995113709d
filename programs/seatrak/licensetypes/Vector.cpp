/*
 * Turns the Vector status tool's output into one product whose features are the licences named on
 * data lines, each held by the poller's user on this host. parseStatusOutput checks the first line
 * against kFirstLine, fails on an error line, skips other comment lines and hands each data line
 * to parseLine. Once every line is read, addKnownFeaturesToStatus adds a usage-free copy of each
 * known feature that the new result lacks.
 */
#include "seatrak/licensetypes/Vector.h"

#include <climits>
#include <vector>

#include "common/Exception.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"
#include "common/Token.h"

namespace Zorvat {

namespace {

// Matched as a pattern, so any path may follow "# dll="; a first line that does not match,
// including empty output, is handed to rejectReport.
const std::string kFirstLine = "# dll=*";

// Resets the product's feature cursor and collects what nextFeature returns until a pointer is not
// live; the vector holds the same feature pointers, not copies.
std::vector<SmartComparisonPointer<Feature>> featuresOf(Product& product) {
  std::vector<SmartComparisonPointer<Feature>> features;
  product.resetFeatures();
  for (SmartComparisonPointer<Feature> feature = product.nextFeature(); feature.isLive();
       feature = product.nextFeature()) {
    features.push_back(feature);
  }
  return features;
}

// Adds to target a copy, without usage, of every feature of source that target lacks (same
// name ignoring case, same version).
void addMissingCopies(Product& source, Product& target) {
  for (const SmartComparisonPointer<Feature>& feature : featuresOf(source)) {
    if (target.findFeature(feature->getName(), feature->getVersion()).isLive()) continue;
    target.addFeature(SmartComparisonPointer<Feature>(new Feature(*feature)));
  }
}

}  // namespace

// keepDataLog_ starts false and only parseLine turns it on, so a poll with nothing but comment
// lines keeps no data log.
Vector::Vector() : ReportHelpers("Vector", __FILE__), lineSearcher_('\n') {
  keepDataLog_ = false;
  forgetPollOnFailedBuild_ = true;
  growsWithReports_ = true;
}

// The copy starts with the data log off; host_ and user_ stay empty until its own prepareBuild
// fills them.
Vector::Vector(const Vector& other) : ReportHelpers(other), lineSearcher_('\n') {
  typeName_ = "Vector";
  keepDataLog_ = false;
}

Vector::~Vector() = default;

void Vector::prepareBuild() {
  host_ = localHostName();
  user_ = InventoryOps::getUser();
}

void Vector::parseStatusOutput() {
  logParsing();
  tokenizer_.setSearcher(&lineSearcher_);
  tokenizer_.setPosition(0);
  Token token;
  std::string first;
  if (tokenizer_.nextWord(token)) first = token.text;
  if (!StringTools::patternMatch(kFirstLine, first)) {
    rejectReport("Vector: Got output \"%s\", expected \"%s\".", first, kFirstLine, __LINE__);
  }
  // A fresh product for every poll, named by the server list, so features from earlier results
  // never carry over except as the copies added at the end.
  latestStatus_ = SmartPointer<Product>(new Product());
  latestStatus_.get()->setName(getServerList(false));
  while (tokenizer_.nextWord(token)) {
    // Tested before the general comment skip, because error lines also begin with '#'.
    if (StringTools::patternMatch("# Error*", token.text)) {
      throw SeatrakException(ST_BAD_OUTPUT, token.text, sourceFile_, __LINE__);
    }
    if (StringTools::patternMatch("#*", token.text)) continue;
    parseLine(token.text);
  }
  addKnownFeaturesToStatus();
}

// "serial=4711;license=CANoe;license=CANalyzer"
void Vector::parseLine(std::string line) {
  StringTools::trimSpace(line);
  std::vector<std::string> pieces;
  StringTools::split(line, ';', pieces, INT_MAX, true);
  // Set by any data line, even one that names no licence.
  keepDataLog_ = true;
  Product& product = *latestStatus_.get();
  std::string serial;
  std::vector<std::string> parts;
  for (const std::string& piece : pieces) {
    StringTools::split(piece, '=', parts, INT_MAX, true);
    // Example: piece " license = CANoe " gives key "license" and value "CANoe"; a piece with no
    // '=' gives an empty value and is ignored.
    const std::string key = parts.empty() ? std::string() : StringTools::getSpaceTrimmed(parts[0]);
    std::string value = parts.size() < 2 ? std::string() : StringTools::getSpaceTrimmed(parts[1]);
    if (key == "serial") {
      // A serial that names a known product does not become a version.
      if (findProduct(value).isNull()) serial = value;
    } else if (key == "license") {
      // "license=A=B" names the licence "A=B".
      if (parts.size() > 2) value = piece.substr(piece.find('=') + 1);
      // Example: for "license=A=B" the value becomes everything after the first '=', that is
      // "A=B", untrimmed.
      SmartComparisonPointer<Feature> feature = createFeature(&productNames_);
      feature->setKind(Feature::kKindFeature);
      feature->setName(value);
      // The serial seen earlier on the same line; a licence before any serial, or after only
      // serials that name known products, gets an empty version.
      std::string version = serial;
      feature->setVersion(version);
      feature->getNameGenerator().setAttribute("server", host_);
      feature->getNameGenerator().setAttribute("cluster", host_);
      feature->setLicenses(1);
      SmartPointer<Entry> entry(new Entry());
      entry.get()->setLock(Feature::kNoLock, "");
      entry.get()->setFeatureName(value);
      entry.get()->setUser(user_);
      entry.get()->setHost(host_);
      entry.get()->setLicenses(1);
      feature->addEntry(entry);
      // The same licence named twice is held once.
      product.addFeature(feature);
    }
  }
}

void Vector::addKnownFeaturesToStatus() {
  // Every known product is merged into every product of the current result, so N known and M
  // current products give N×M merges.
  for (SmartPointer<Product> known = products_; !known.isNull(); known = known.get()->getNext()) {
    for (SmartPointer<Product> current = latestStatus_; !current.isNull();
         current = current.get()->getNext()) {
      addMissingCopies(*known.get(), *current.get());
    }
  }
}

}  // namespace Zorvat
