/*
 * Decides which features and package components a licence type counts, from a rules file of lines
 * "products:features[:components] decision", and keeps per-name lists of selected features read
 * from plain files. loadRules parses every line with parseFeatureRule into the static rules_
 * shared by all licence types. isIncluded asks the rules from the last to the first, and
 * markExcluded walks every product's features and flags those the rules exclude through
 * markExcludedByRules. An empty rule set includes everything, so a missing or unreadable rules
 * file excludes nothing. Selected-feature lists go by name into selectedFeatures_ and, merged,
 * into allSelectedFeatures_.
 */
#include "seatrak/licensetype/FeatureSelection.h"

#include "common/BasicFile.h"
#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/StringTools.h"
#include "common/UnescapedCharSearcher.h"
#include "common/WhitespaceSearcher.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

// Static, so one rules file, one rule set and one set of selected lists serve every licence type
// in the process.
std::string LicenseType::rulesFile_;
std::vector<FeatureRule> LicenseType::rules_;
std::map<std::string, std::vector<std::string>> LicenseType::selectedFeatures_;
std::set<std::string> LicenseType::allSelectedFeatures_;

namespace {

// The pieces of a lower-cased field cut at every ',' that no backslash escapes, each trimmed.
std::vector<std::string> splitField(std::string field, bool unescapeCommas) {
  // Lowered first, so matching ignores case for texts that are lowered too, as isIncluded does
  // with its arguments.
  StringTools::makeLower(field);
  std::vector<std::string> pieces;
  UnescapedCharSearcher commas(",");
  // The limit is the largest int, so a field is cut at every unescaped comma.
  StringTools::split(field, commas, pieces, 2147483647);
  for (std::string& piece : pieces) {
    if (unescapeCommas) StringTools::unescape(piece, ',', ',', '\\');
    StringTools::trim(piece);
  }
  return pieces;
}

// False for an empty list, so a rule without component patterns never matches a non-empty
// component.
bool anyMatches(const std::vector<std::string>& patterns, const std::string& text) {
  for (const std::string& pattern : patterns) {
    if (StringTools::patternMatch(pattern, text)) return true;
  }
  return false;
}

}  // namespace

bool FeatureRule::appliesTo(const std::string& product, const std::string& feature,
                            const std::string& version, const std::string& component) const {
  if (!anyMatches(productPatterns, product)) return false;
  bool featureMatches = false;
  // The version pattern is checked only when it is neither empty nor "*": ("feat1","2.*") matches
  // feature "feat1" only in versions that "2.*" matches, ("feat2","") matches it in any version.
  for (const auto& [name, versionPattern] : featurePatterns) {
    if (StringTools::patternMatch(name, feature) &&
        (versionPattern.empty() || versionPattern == "*" ||
         StringTools::patternMatch(versionPattern, version))) {
      featureMatches = true;
      break;
    }
  }
  if (!featureMatches) return false;
  // An empty component skips the component patterns, so a rule that names components also decides
  // the package as a whole when it is asked without one.
  return component.empty() || anyMatches(componentPatterns, component);
}

bool parseFeatureRule(const std::string& line, FeatureRule& rule) {
  const std::string trimmed = StringTools::getTrimmed(line);
  // Blank lines, lines holding only a carriage return and '#' comments yield no rule, and the
  // caller skips them.
  if (line == "\r" || trimmed.empty() || trimmed[0] == '#') return false;

  FeatureRule parsed;
  std::string rest = line;
  // The product field is cut from rest; commas escaped with a backslash stay part of a product
  // name.
  parsed.productPatterns = splitField(StringTools::split(rest, ':'), true);

  // The feature field ends at a ':' (a component field follows) or at the first blank (the
  // decision follows). A ':' in the very first place does not end it.
  std::size_t end = std::string::npos;
  bool atColon = false;
  // Trace: for "proda:feat1;2.*,feat2 include", rest is "feat1;2.*,feat2 include"; the blank at
  // index 15 ends the field, so there is no component field and rest becomes "include".
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == ':' && i > 0) {
      end = i;
      atColon = true;
      break;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      end = i;
      break;
    }
  }
  std::string featureField;
  bool componentField = true;
  if (end == std::string::npos) {
    // No end: no feature patterns, so the rule never applies.
    rest.erase(0, 1);
  } else if (atColon) {
    featureField = rest.substr(0, end);
    rest.erase(0, end + 1);
  } else {
    // The blank is taken along with the field; splitField trims it away.
    featureField = rest.substr(0, end + 1);
    rest.erase(0, end + 1);
    componentField = false;
  }
  for (const std::string& piece : splitField(featureField, false)) {
    // A piece splits at its first ';' into a name and a version pattern; without a ';' the version
    // pattern is empty and any version matches.
    const std::size_t semicolon = piece.find(';');
    if (semicolon == std::string::npos) {
      parsed.featurePatterns.emplace_back(piece, "");
    } else {
      parsed.featurePatterns.emplace_back(piece.substr(0, semicolon), piece.substr(semicolon + 1));
    }
  }
  if (componentField) {
    WhitespaceSearcher blanks;
    // The component field is cut from rest at whitespace; what remains holds the decision.
    parsed.componentPatterns = splitField(StringTools::split(rest, blanks), false);
  }

  const std::size_t comment = rest.find('#');
  if (comment != std::string::npos) rest.erase(comment);
  StringTools::trim(rest);
  // Only "1" or "include", in any case, includes; any other word, such as "0", "exclude" or an
  // empty decision, excludes.
  parsed.exclude = !(rest == "1" || StringTools::iCompare(rest, "include") == 0);
  rule = std::move(parsed);
  return true;
}

void LicenseType::setIncludeExcludeFile(const std::string& path) {
  // A missing file only warns and keeps the rules file and the rules already loaded.
  if (!FileOps::exists(path)) {
    logger().warning(13, LoggerUnit::params() << path);
    return;
  }
  rulesFile_ = path;
  loadRules();
}

void LicenseType::loadRules() {
  rules_.clear();
  try {
    FilePlain file(rulesFile_);
    file.open(FM_READ);
    // The byte order mark is dropped from the first line only.
    for (bool first = true; !file.atEOF(); first = false) {
      std::string line = file.readLine();
      if (first) StringTools::dropUtf8Bom(line);
      FeatureRule rule;
      if (parseFeatureRule(line, rule)) rules_.push_back(std::move(rule));
    }
    file.close();
  } catch (FileException& caught) {
    // Half a rule set would decide otherwise than the file says: none at all includes all.
    rules_.clear();
    caught.addLocation(__FILE__, __LINE__);
    logger().warning(13, LoggerUnit::params() << rulesFile_);
    logger().debug(1, caught.getDetailedMessage());
  }
}

bool LicenseType::isIncluded(std::string& product, std::string& feature, std::string& version,
                             std::string& component) {
  if (rules_.empty()) return true;
  // The arguments are lowered in place, so callers see them changed; the version is left as given.
  StringTools::makeLower(product);
  StringTools::makeLower(feature);
  StringTools::makeLower(component);
  // The last rule that applies decides, so a later line overrides an earlier one; when no rule
  // applies, the feature is included.
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (!rule->appliesTo(product, feature, version, component)) continue;
    if (!rule->exclude) return true;
    if (debugging(5)) {
      if (component.empty()) {
        logger().debug(5, "   Feature \"%s\" in product \"%s\" was excluded.",
                       LoggerUnit::params() << feature << product);
      } else {
        logger().debug(5, "   Component \"%s\" in package \"%s\" in product \"%s\" was excluded.",
                       LoggerUnit::params() << component << feature << product);
      }
    }
    return false;
  }
  return true;
}

void LicenseType::markExcluded() {
  logger().debug(3, "Pruning excluded features...");
  int count = 0;
  // products_ is a list linked through getNext; resetFeatures restarts each product's feature
  // iteration before nextFeature walks it.
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      // Sums excluded features and the excluded components of included packages.
      count += markExcludedByRules(feature);
    }
  }
  logger().debug(3, "   %i feature(s) were excluded.", LoggerUnit::params() << count);
}

int LicenseType::markExcludedByRules(const SmartComparisonPointer<Feature>& feature) {
  // decide takes copies, so the lowering in isIncluded leaves the features' own names alone.
  const auto decide = [](std::string product, std::string name, std::string version,
                         std::string component) {
    return isIncluded(product, name, version, component);
  };
  const std::string productName = productNameOf(*feature);
  const int kind = feature->getKind();
  // An excluded package counts once and its components are not visited; only in an included
  // package is each component asked with the package's name and version.
  if (kind == Feature::kKindPackage) {
    if (!decide(productName, feature->getName(), feature->getVersion(), "")) {
      feature->setExcluded(true);
      return 1;
    }
    auto* package = dynamic_cast<Package*>(feature.get());
    if (package == nullptr) return 0;
    int count = 0;
    package->resetComponents();
    for (SmartComparisonPointer<Feature> component = package->nextComponent(); component.isLive();
         component = package->nextComponent()) {
      if (!decide(productName, feature->getName(), feature->getVersion(), component->getName())) {
        component->setExcluded(true);
        ++count;
      }
    }
    return count;
  }
  if (kind == Feature::kKindComponent) {
    const auto* component = dynamic_cast<const Component*>(feature.get());
    // A component is judged under its package's name and version; without a package, under an
    // empty feature name, which only feature patterns that match "" accept.
    const SmartComparisonPointer<Feature> package =
        component == nullptr ? SmartComparisonPointer<Feature>() : component->getPackage();
    const bool included = package.isLive() ? decide(productName, package->getName(),
                                                    package->getVersion(), feature->getName())
                                           : decide(productName, "", "", feature->getName());
    if (included) return 0;
    feature->setExcluded(true);
    return 1;
  }
  // Any other kind is decided by its own name and version, with no component.
  if (decide(productName, feature->getName(), feature->getVersion(), "")) return 0;
  feature->setExcluded(true);
  return 1;
}

void LicenseType::loadSelectedFeatures(const std::string& name, const std::string& path) {
  BasicFile file;
  // An unreadable file logs an error and leaves no entry for name, so getSelectedFeatures later
  // returns false for it.
  if (!file.open(path, FAM_READ)) {
    logger().error(1, LoggerUnit::params() << path);
    return;
  }
  std::vector<std::string> features;
  for (bool first = true; !file.atEof(FOP_TEXT); first = false) {
    std::string line = file.readLine();
    // A read error ends the list with the lines read so far.
    if (file.getLastError() != 0) break;
    if (first) StringTools::dropUtf8Bom(line);
    StringTools::trim(line);
    if (line.empty()) continue;
    // Each non-empty line also joins allSelectedFeatures_, the union of all lists.
    allSelectedFeatures_.insert(line);
    features.push_back(std::move(line));
  }
  file.close();
  // emplace keeps an existing entry: a name loaded twice keeps its first list, while the second
  // file's lines are already in allSelectedFeatures_.
  selectedFeatures_.emplace(name, std::move(features));
}

bool LicenseType::getSelectedFeatures(const std::string& name, std::vector<std::string>& features) {
  const auto found = selectedFeatures_.find(name);
  if (found == selectedFeatures_.end()) return false;
  // Copies the list; an unknown name leaves features untouched.
  features = found->second;
  return true;
}

}  // namespace Zorvat
