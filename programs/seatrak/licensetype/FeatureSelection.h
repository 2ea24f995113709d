#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Zorvat {

// One line of an include/exclude rules file. A line names products, features (each with an
// optional version) and optionally package components, then the decision:
//
//   cad*:solver;2.*,mesher exclude      # solver 2.x and every mesher of the cad products
//   *:suite:viewer exclude              # component viewer of package suite (and the package)
//   a\,b:*  include                     # the product named "a,b"
//
// Patterns are lower-cased wildcard patterns ('*' any run, '?' one byte) that must match the
// whole name. A decision of "1" or "include" (any case) includes; anything else, nothing
// included, excludes. A plain value.
struct FeatureRule {
  std::vector<std::string> productPatterns;
  // Name pattern and version pattern ("" or "*" for every version).
  std::vector<std::pair<std::string, std::string>> featurePatterns;
  std::vector<std::string> componentPatterns;
  bool exclude = true;

  // Whether the rule speaks about this feature: a product pattern and a feature pattern
  // match, and the component is empty or a component pattern matches it (a rule without
  // component patterns never applies to a component). The names must be lower-cased already;
  // the version is compared as it is.
  bool appliesTo(const std::string& product, const std::string& feature, const std::string& version,
                 const std::string& component) const;
};

// Reads one line of a rules file into rule. False, rule untouched, for a line that holds no
// rule: empty or blank, a lone carriage return, or a comment starting with '#'.
bool parseFeatureRule(const std::string& line, FeatureRule& rule);

}  // namespace Zorvat
