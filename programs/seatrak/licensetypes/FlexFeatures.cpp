// From licence lines to product features: which FEATURE line stands in a product, which lines
// only add licences, expired and superseded lines, upgrades and token pools.

#include <algorithm>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

std::string dateText(const DateTime& date) { return date.toStringLocal(false, false); }

// "f1 v1.0 licenses=5 issued=2024-01-01T00:00:00 expires=2025-01-01T00:00:00"
std::string describe(const Feature& line) {
  // Used only in the supersede debug lines.
  return line.getName() + " v" + line.getVersion() +
         " licenses=" + std::to_string(line.getLicenses()) +
         " issued=" + dateText(line.getIssued()) + " expires=" + dateText(line.getExpiry());
}

const char* kindName(int kind) {
  if (kind == Feature::kKindPackage) return "package";
  if (kind == Feature::kKindComponent) return "component";
  return "feature";
}

// The stored feature of product equal to line as a package, else as a plain feature; line's
// kind is left as the last lookup set it (as its place in the product requires).
Flex::FeatureRef findAsPackageOrFeature(Product& product, const Flex::FeatureRef& line) {
  line->setKind(Feature::kKindPackage);
  Flex::FeatureRef found = product.findFeature(line);
  if (found.isLive()) return found;
  line->setKind(Feature::kKindFeature);
  return product.findFeature(line);
}

// Reads one part of a dotted version: its number (leading zeros dropped, so that digit
// strings of any length compare) and the text after the digits.
struct VersionPart {
  std::string_view digits;
  std::string_view rest;
};

// "010b" gives the digits "10" and the rest "b"; an empty part or "b" gives the digits "0", so a
// missing part equals zero.
VersionPart splitPart(std::string_view part) {
  std::size_t end = 0;
  while (end < part.size() && part[end] >= '0' && part[end] <= '9') ++end;
  std::string_view digits = part.substr(0, end);
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (digits.empty()) digits = "0";
  return {digits, part.substr(end)};
}

}  // namespace

// A longer digit string is a larger number and strings of equal length compare as text, so "9" <
// "10" holds without conversion or overflow. Missing parts read as "0": "2" against "2.0" compares
// "0" with "0" in the second round and gives 0, while "2.0a" is above "2.0" by its rest "a".
int Flex::compareVersions(const std::string& a, const std::string& b) {
  std::string_view left = a;
  std::string_view right = b;
  while (!left.empty() || !right.empty()) {
    const std::size_t leftDot = left.find('.');
    const std::size_t rightDot = right.find('.');
    const VersionPart l = splitPart(left.substr(0, leftDot));
    const VersionPart r = splitPart(right.substr(0, rightDot));
    if (l.digits.size() != r.digits.size()) return l.digits.size() < r.digits.size() ? -1 : 1;
    if (const int order = l.digits.compare(r.digits); order != 0) return order < 0 ? -1 : 1;
    if (const int order = l.rest.compare(r.rest); order != 0) return order < 0 ? -1 : 1;
    left = leftDot == std::string_view::npos ? std::string_view() : left.substr(leftDot + 1);
    right = rightDot == std::string_view::npos ? std::string_view() : right.substr(rightDot + 1);
  }
  return 0;
}

SmartPointer<Product> Flex::lineProduct(const Feature& line) {
  SmartPointer<Product> product = productNamed(products_, line.getDaemon());
  if (!product.isNull()) return product;
  if (!products_.isNull()) return products_;
  throw SeatrakException(ST_CORRUPT_LICENSE_FILE, "Flex", __FILE__, __LINE__);
}

SmartPointer<Product> Flex::productNamed(const SmartPointer<Product>& first,
                                         const std::string& name) {
  // Product names hold '_' where a name had ':'.
  std::string stored = name;
  StringTools::searchAndReplace(stored, ':', '_');
  for (SmartPointer<Product> product = first; !product.isNull();
       product = product.get()->getNext()) {
    if (product.get()->getName() == stored) return product;
  }
  return SmartPointer<Product>();
}

// Every FEATURE line, an expired one with zero licences included, is filed by name, issue date and
// version for the later passes. A line of a daemon in featuresAsIncrements_ is only marked as an
// increment; any other line enters its product when no equal package or feature stands there yet.
void Flex::parseFeature(Tokenizer& tokenizer) {
  FeatureRef line = parseFeatureFields(tokenizer, false);
  logger().debug(4, "Created feature %s.", LoggerUnit::params() << line->getName());
  SmartPointer<Product> product = lineProduct(*line);
  const DateTime now;
  bool expired = false;
  if (line->getExpiry() <= now) {
    logger().debug(4, "   Expired %s.", LoggerUnit::params() << dateText(line->getExpiry()));
    line->setLicenses(0);
    expired = true;
  }
  featureLines_[line->getName()][line->getIssued()][line->getVersion()].push_back(line);
  if (featuresAsIncrements_.count(line->getDaemon()) != 0) {
    line->setIncrement(true);
    return;
  }
  FeatureRef existing = findAsPackageOrFeature(*product.get(), line);
  if (!existing.isLive()) {
    featureKeys_[line].insert(line->getKey());
    product.get()->addFeature(line);
    logger().debug(5, "   Feature with %i licenses added to product %s.",
                   LoggerUnit::params() << line->getLicenses() << product.get()->getName());
    return;
  }
  // With an equal feature present, the line becomes an increment, whose licences processIncrements
  // adds later, when it or the stored feature has expired or no key is recorded for it; otherwise
  // it is neither added nor counted.
  const auto keys = featureKeys_.find(line);
  if (expired || existing->getExpiry() < now || keys == featureKeys_.end() ||
      keys->second.empty()) {
    applyToPackage(line);
    line->setIncrement(true);
    featureKeys_[line].insert(line->getKey());
  }
}

// A line not yet started or already expired keeps zero licences but is still applied to a package
// and filed.
void Flex::parseIncrement(Tokenizer& tokenizer) {
  FeatureRef line = parseFeatureFields(tokenizer, false);
  logger().debug(4, "Created increment %s (issued %s)",
                 LoggerUnit::params() << line->getName() << dateText(line->getIssued()));
  const DateTime now;
  if (line->getStart() > now) {
    logger().debug(3, "   Not yet started %s.", LoggerUnit::params() << dateText(line->getStart()));
    line->setLicenses(0);
  }
  if (line->getExpiry() <= now) {
    logger().debug(3, "   Expired %s.", LoggerUnit::params() << dateText(line->getExpiry()));
    line->setLicenses(0);
  }
  applyToPackage(line);
  line->setIncrement(true);
  featureLines_[line->getName()][line->getIssued()][line->getVersion()].push_back(line);
}

// Only a package of that name in the daemon's product is touched: it and its components take the
// line's expiry, and each nonzero component count is multiplied by the line's count, so 2 per
// package times 3 licences gives 6.
void Flex::applyToPackage(const FeatureRef& line) {
  SmartPointer<Product> product = productNamed(products_, line->getDaemon());
  if (product.isNull()) return;
  FeatureRef found = product.get()->findFeature(line->getName());
  auto* package = found.isLive() ? dynamic_cast<Package*>(found.get()) : nullptr;
  if (package == nullptr || found->getKind() != Feature::kKindPackage) return;
  package->setExpiry(line->getExpiry());
  package->resetComponents();
  for (FeatureRef component = package->nextComponent(); component.isLive();
       component = package->nextComponent()) {
    component->setExpiry(line->getExpiry());
    const int count = component->getLicenses();
    if (count != 0) component->setLicenses(FlexText::multiplyCounts(line->getLicenses(), count));
  }
}

// Expired upgrades are kept with zero licences and only collected here; processUpgrades applies
// them.
void Flex::parseUpgrade(Tokenizer& tokenizer) {
  FeatureRef line = parseFeatureFields(tokenizer, true);
  logger().debug(4, "Created upgrade %s.", LoggerUnit::params() << line->getName());
  if (line->getExpiry() <= DateTime()) {
    logger().debug(3, "   Expired %s.", LoggerUnit::params() << dateText(line->getExpiry()));
    line->setLicenses(0);
  }
  upgradeLines_.push_back(line);
}

void Flex::processFeaturesAndIncrements() {
  logger().debug(3, "Processing features and increments...");
  // For each name supersedes run before increments, so superseded lines add zero licences.
  for (auto& [name, dates] : featureLines_) {
    processSupersedes(name, dates);
    processIncrements(name, dates);
  }
}

// The lines of one name are walked newest issue date first, versions in descending text order,
// each list last-read first. Lines met before the first superseding line are left alone; every
// line after it expires at that line's issue date with zero licences. A name with a single issue
// date supersedes nothing.
void Flex::processSupersedes(const std::string& name, DateMap& dates) {
  if (dates.size() < 2) return;
  logger().debug(3, "Processing supersedes for feature %s...", LoggerUnit::params() << name);
  FeatureRef superseding;
  std::vector<FeatureRef> superseded;
  for (auto date = dates.rbegin(); date != dates.rend(); ++date) {
    for (auto version = date->second.rbegin(); version != date->second.rend(); ++version) {
      for (auto line = version->second.rbegin(); line != version->second.rend(); ++line) {
        if (!superseding.isLive()) {
          if ((*line)->isSupersede()) superseding = *line;
          continue;
        }
        (*line)->setExpiry(superseding->getIssued());
        (*line)->setLicenses(0);
        superseded.push_back(*line);
        logger().debug(4, "   Feature supersede:\n      %s\n      %s",
                       LoggerUnit::params() << describe(*superseding) << describe(**line));
      }
    }
  }
  // A superseding increment is counted by processIncrements, so only a FEATURE line may take a
  // place.
  if (!superseding.isLive() || superseding->isIncrement()) return;
  // A superseding FEATURE line that an equal, older line kept out of its product takes that
  // line's place: the superseded line now counts nothing, the superseding one counts.
  SmartPointer<Product> product = lineProduct(*superseding);
  FeatureRef standing = findAsPackageOrFeature(*product.get(), superseding);
  if (!standing.isLive() || standing.equals(superseding)) return;
  const bool standingSuperseded =
      std::any_of(superseded.begin(), superseded.end(),
                  [&](const FeatureRef& line) { return line.equals(standing); });
  if (!standingSuperseded) return;
  // removeFound removes what findAsPackageOrFeature found, the product's last lookup.
  product.get()->removeFound();
  product.get()->addFeature(superseding);
}

// Dates newest first, versions in ascending text order, lines in reading order; only lines marked
// as increments count.
void Flex::processIncrements(const std::string& name, DateMap& dates) {
  logger().debug(3, "Processing increments for feature %s...", LoggerUnit::params() << name);
  for (auto date = dates.rbegin(); date != dates.rend(); ++date) {
    for (auto& [version, lines] : date->second) {
      for (const FeatureRef& line : lines) {
        if (!line->isIncrement()) continue;
        SmartPointer<Product> product = lineProduct(*line);
        FeatureRef existing = findAsPackageOrFeature(*product.get(), line);
        const bool inProduct = existing.isLive();
        if (!inProduct)
          existing = product.get()->findComponent(line->getName(), line->getVersion());
        // The first line with no match enters as a plain-feature copy, so for a daemon in
        // featuresAsIncrements_ that copy stands and later lines of the name add to it.
        if (!existing.isLive()) {
          FeatureRef copy(new Feature(*line));
          copy->setKind(Feature::kKindFeature);
          product.get()->addFeature(copy);
          logger().debug(5, "   No existing feature. Added as feature to product %s.",
                         LoggerUnit::params() << product.get()->getName());
          continue;
        }
        logger().debug(5, "      Incrementing existing %s.",
                       LoggerUnit::params() << kindName(existing->getKind()));
        ReportNumbers::addLicenses(*existing, line->getLicenses(), "Licence count",
                                   ST_CORRUPT_LICENSE_FILE);
        if (line->getExpiry() > existing->getExpiry()) existing->setExpiry(line->getExpiry());
        // Only a feature that stands in the product without a version takes the line's version; a
        // component keeps its own.
        if (existing->getVersion() == Feature::kNoVersion &&
            line->getVersion() != Feature::kNoVersion && inProduct) {
          // The version is an order key: the feature leaves the set while it changes.
          product.get()->removeFound();
          std::string lineVersion = line->getVersion();
          existing->setVersion(lineVersion);
          if (!product.get()->addFeature(existing)) {
            FeatureRef equal = product.get()->findFeature(existing);
            if (equal.isLive()) equal->merge(*existing);
          }
        }
        existing->addPpu(line->getPpu());
      }
    }
  }
}

// For each UPGRADE line the candidates are the features of its product with its name in any case,
// highest getId first and ties in product order. Only the first candidate whose version lies from
// the old version up to, but not including, the new one is upgraded, so one line moves licences
// once.
void Flex::processUpgrades() {
  logger().debug(3, "Processing upgrades...");
  for (const FeatureRef& upgrade : upgradeLines_) {
    logger().debug(4, "Got upgrade: %s, from version %s to %s.",
                   LoggerUnit::params()
                       << upgrade->getName() << upgrade->getOldVersion() << upgrade->getVersion());
    SmartPointer<Product> product = lineProduct(*upgrade);

    std::vector<FeatureRef> candidates;
    product.get()->resetFeatures();
    for (FeatureRef feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      if (FlexText::equalsIgnoreCase(feature->getName(), upgrade->getName())) {
        candidates.push_back(feature);
      }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const FeatureRef& a, const FeatureRef& b) { return a->getId() > b->getId(); });
    if (debugging(5)) {
      std::string list;
      for (const FeatureRef& candidate : candidates) {
        if (!list.empty()) list += ", ";
        list += candidate->getName() + " v" + candidate->getVersion();
      }
      logger().debug(5, "   Candidates for upgrade: %s", LoggerUnit::params() << list);
    }

    bool upgraded = false;
    for (const FeatureRef& candidate : candidates) {
      const std::string& version = candidate->getVersion();
      if (compareVersions(version, upgrade->getOldVersion()) < 0 ||
          compareVersions(version, upgrade->getVersion()) >= 0) {
        continue;
      }
      logger().debug(5, "   Upgrading %s from %s to %s...",
                     LoggerUnit::params() << upgrade->getName() << upgrade->getOldVersion()
                                          << upgrade->getVersion());
      // An uncounted candidate stays uncounted; an uncounted upgrade takes every licence.
      const int have = candidate->getLicenses();
      const int moved = upgrade->getLicenses();
      // A candidate of 5 and an upgrade of 3 leave 2; the difference is taken in 64 bits and
      // clamped to int.
      candidate->setLicenses(have == Feature::kUncounted ? have
                             : moved == Feature::kUncounted
                                 ? 0
                                 : FlexText::clampToInt(std::int64_t{have} - moved));
      FeatureRef upgradedLine;
      // The copy keeps the candidate's dynamic type, so a package copy keeps its components.
      if (auto* package = dynamic_cast<Package*>(candidate.get())) {
        auto* copy = new Package(*package);
        upgradedLine = FeatureRef(copy);
        copy->takeComponents(*package);
      } else if (auto* component = dynamic_cast<Component*>(candidate.get())) {
        upgradedLine = FeatureRef(new Component(*component));
      } else {
        upgradedLine = FeatureRef(new Feature(*candidate));
      }
      std::string newVersion = upgrade->getVersion();
      upgradedLine->setVersion(newVersion);
      upgradedLine->setLicenses(moved);
      // A feature already standing at the new version takes the moved licences instead of a second
      // entry.
      FeatureRef equal = product.get()->findFeature(upgradedLine);
      if (equal.isLive()) {
        ReportNumbers::addLicenses(*equal, moved, "Licence count", ST_CORRUPT_LICENSE_FILE);
      } else {
        product.get()->addFeature(upgradedLine);
      }
      upgraded = true;
      break;
    }

    // Every candidate now at zero licences leaves the product, also one that was at zero before
    // this upgrade.
    for (const FeatureRef& candidate : candidates) {
      if (candidate->getLicenses() != 0) continue;
      product.get()->resetFeatures();
      for (FeatureRef feature = product.get()->nextFeature(); feature.isLive();
           feature = product.get()->nextFeature()) {
        if (feature->isEqual(*candidate)) {
          product.get()->removeCurrent();
          break;
        }
      }
    }
    // An upgrade without a candidate in range only logs an error; no licences move.
    if (!upgraded) {
      logger().error(35, LoggerUnit::params() << upgrade->getName() << upgrade->getVersion()
                                              << upgrade->getNameGenerator().generate(typeName_));
    }
  }
}

// Each feature of a token pool with a base line takes that line's licence count; the others keep
// theirs.
void Flex::processTokenFeatures() {
  logger().debug(3, "Processing token features...");
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (FeatureRef feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      if (feature->getTokenPool().empty()) continue;
      const auto base = tokenBases_.find(feature->getTokenPool());
      if (base == tokenBases_.end()) continue;
      logger().debug(4, "   Licenses for feature \"%s\" has changed from %i to %i (token-based)",
                     LoggerUnit::params() << feature->getName() << feature->getLicenses()
                                          << base->second->getLicenses());
      feature->setLicenses(base->second->getLicenses());
    }
  }
}

}  // namespace Zorvat
