/*
 * Tests for the include/exclude rule language and for lists of selected features. parseFeatureRule
 * turns one text line into a FeatureRule. The Selection fixture writes rule text to a file and
 * points LicenseType at it, and isIncluded then decides from those rules. LicenseType holds its
 * rules and lists in static state, so the fixture installs an empty rules file when it is built
 * and again when it is torn down. The last tests cover markExcluded on a package and component
 * tree, and the lists that loadSelectedFeatures keeps under a name.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "seatrak/licensetype/FeatureSelection.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FeatureRule;
using Zorvat::LicenseType;

using FeaturePatterns = std::vector<std::pair<std::string, std::string>>;
using Patterns = std::vector<std::string>;

// The expected parse of one line. Each feature is a name and version pair, and the version is
// empty when the line gives none.
struct RuleCase {
  const char* line;
  Patterns products;
  FeaturePatterns features;
  Patterns components;
  bool exclude;
};
// Names, and versions given in a rule, are lowered, '#' starts a comment, and a backslash keeps a
// comma inside a pattern. In these cases only "include" in any case, and "1", give an include;
// "exclude", "yes", "0" and a missing word all exclude.
const RuleCase kRules[] = {
    {"cad*:solver;2.*,mesher exclude", {"cad*"}, {{"solver", "2.*"}, {"mesher", ""}}, {}, true},
    {"*:suite:viewer exclude", {"*"}, {{"suite", ""}}, {"viewer"}, true},
    {"*:suite include", {"*"}, {{"suite", ""}}, {}, false},
    {"a\\,b:x 1", {"a,b"}, {{"x", ""}}, {}, false},
    {" CAD , Cam :Mesher INCLUDE # back again", {"cad", "cam"}, {{"mesher", ""}}, {}, false},
    {"*:Solver;2.5A\tInclude", {"*"}, {{"solver", "2.5a"}}, {}, false},
    {"*:suite:A,B exclude", {"*"}, {{"suite", ""}}, {"a", "b"}, true},
    {"*:x yes", {"*"}, {{"x", ""}}, {}, true},
    {"*:x 0", {"*"}, {{"x", ""}}, {}, true},
    {"*:x ", {"*"}, {{"x", ""}}, {}, true},
    // No blank after the feature: it has no end, so the rule has no feature at all.
    {"cad:solver", {"cad"}, {}, {"olver"}, true},
};

TEST(FeatureRuleLine, ReadsEveryField) {
  // SCOPED_TRACE labels each failure with the rule line. ASSERT_TRUE stops at the first line that
  // does not parse, so the field checks never read a rule that was not filled.
  for (const RuleCase& c : kRules) {
    SCOPED_TRACE(c.line);
    FeatureRule rule;
    ASSERT_TRUE(Zorvat::parseFeatureRule(c.line, rule));
    EXPECT_EQ(c.products, rule.productPatterns);
    EXPECT_EQ(c.features, rule.featurePatterns);
    EXPECT_EQ(c.components, rule.componentPatterns);
    EXPECT_EQ(c.exclude, rule.exclude);
  }
}

TEST(FeatureRuleLine, BlankAndCommentLinesHoldNoRule) {
  for (const char* line : {"", "   ", "\r", "# all of cad", "   # indented", "\t"}) {
    SCOPED_TRACE(line);
    FeatureRule rule;
    // exclude starts out false, so a parser that wrote the field before rejecting the line would
    // show up in the check below.
    rule.exclude = false;
    EXPECT_FALSE(Zorvat::parseFeatureRule(line, rule));
    EXPECT_FALSE(rule.exclude);
  }
}

// LicenseTypeFixture supplies dir_ for temporary files and messages() for reported messages.
class Selection : public SeatrakTest::LicenseTypeFixture {
 protected:
  Selection() { useRules(""); }
  ~Selection() override { useRules(""); }

  // Each call writes to a new numbered file, rules1, rules2 and so on, counted by files_, before
  // handing the path to LicenseType.
  void useRules(const std::string& text) {
    const std::string path = dir_.file("rules" + std::to_string(++files_));
    ZorvatTest::writeFile(path, text);
    LicenseType::setIncludeExcludeFile(path);
  }
  // Takes copies, because isIncluded lowers the caller's strings in place.
  static bool included(std::string product, std::string feature, std::string version,
                       std::string component = "") {
    return LicenseType::isIncluded(product, feature, version, component);
  }

  int files_ = 0;
};

struct DecisionCase {
  const char* name;
  const char* rules;
  const char* product;
  const char* feature;
  const char* version;
  const char* component;
  bool included;
};
// Traced for "other": the component does not match lic*, so the last rule that applies is "*:*:*
// exclude" and the result is false. For "licx" the later include applies and wins. A rule's
// version is lowered when it is parsed, but the queried version keeps its case, so "2.5A" misses
// "2.5a" and stays included.
const DecisionCase kDecisions[] = {
    {"no rules include all", "", "cad", "solver", "1", "", true},
    {"package tested without component", "*:*:* exclude\n*:suite:lic* include\n", "p", "suite", "1",
     "", true},
    {"component of a later include", "*:*:* exclude\n*:suite:lic* include\n", "p", "suite", "1",
     "licx", true},
    {"other component", "*:*:* exclude\n*:suite:lic* include\n", "p", "suite", "1", "other", false},
    {"plain feature", "*:*:* exclude\n*:suite:lic* include\n", "p", "solver", "1", "", false},
    {"versions keep their case", "*:solver;2.5a exclude\n", "p", "solver", "2.5A", "", true},
    {"lower-case version matches", "*:solver;2.5a exclude\n", "p", "solver", "2.5a", "", false},
    {"version wildcard", "*:solver;2.* exclude\n", "p", "solver", "2.5", "", false},
    {"version outside wildcard", "*:solver;2.* exclude\n", "p", "solver", "3.0", "", true},
    {"names ignore case", "*:solver;2.* exclude\n", "P", "SOLVER", "2.5", "", false},
    {"later include for some products", "*:mesher exclude\ncad,cam:mesher include\n", "cam",
     "mesher", "1", "", true},
    {"earlier exclude for the others", "*:mesher exclude\ncad,cam:mesher include\n", "cae",
     "mesher", "1", "", false},
    {"escaped comma", "a\\,b:* exclude\n", "a,b", "x", "1", "", false},
    {"escaped comma is no separator", "a\\,b:* exclude\n", "a", "x", "1", "", true},
    {"rule without decision end", "cad:solver\n", "cad", "solver", "1", "", true},
    {"rule without component never applies to one", "*:suite exclude\n", "p", "suite", "1", "licx",
     true},
    {"decision 0 excludes", "*:x 0\n", "p", "x", "1", "", false},
    {"comments and blank lines", "# head\n\n  \n*:x exclude # why\n", "p", "x", "1", "", false},
    // As Notepad saves UTF-8; the mark made the first rule's product "\xEF\xBB\xBF*".
    {"byte-order mark before the first rule", "\xEF\xBB\xBF*:mesher exclude\n", "p", "mesher", "1",
     "", false},
};

TEST_F(Selection, LastApplicableRuleDecides) {
  for (const DecisionCase& c : kDecisions) {
    SCOPED_TRACE(c.name);
    useRules(c.rules);
    // The rules are replaced before each case, so no case sees the rules of the one before.
    EXPECT_EQ(c.included, included(c.product, c.feature, c.version, c.component));
  }
}

TEST_F(Selection, DecisionLowersTheNamesOfTheCaller) {
  useRules("*:x exclude\n");
  std::string product = "CAD";
  std::string feature = "Solver";
  std::string version = "2.5A";
  std::string component = "LicX";
  // Product, feature and component come back lowered; the version keeps its case.
  LicenseType::isIncluded(product, feature, version, component);
  EXPECT_EQ("cad", product);
  EXPECT_EQ("solver", feature);
  EXPECT_EQ("2.5A", version);
  EXPECT_EQ("licx", component);
}

TEST_F(Selection, MissingRulesFileIsReportedAndChangesNothing) {
  useRules("*:x exclude\n");
  // Loading fails, so the "*:x exclude" rule loaded above stays in force and the check below still
  // finds x excluded.
  LicenseType::setIncludeExcludeFile(dir_.file("missing"));
  // One message with id 13 is expected, and its first parameter is the missing path.
  const auto warnings = messages(13);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(dir_.file("missing"), warnings[0].params.at(0));
  EXPECT_FALSE(included("p", "x", "1"));
}

TEST_F(Selection, MarksExcludedFeaturesAndComponentsOfTheDataStructure) {
  // Traced: suite is tested without a component, so the include applies and suite stays. licx
  // matches lic*. other and solver only meet "*:*:* exclude", which is the two the debug line
  // counts.
  useRules("*:*:* exclude\n*:suite:lic* include\n");
  SeatrakTest::TestType type;
  type.setProductName("Test", "cad");
  type.products_ = SeatrakTest::makeProduct("cad");
  Zorvat::SmartComparisonPointer<Zorvat::Feature> suite(new Zorvat::Package(&type.productNames_));
  suite->setName("suite");
  Zorvat::SmartComparisonPointer<Zorvat::Feature> licx(new Zorvat::Component(&type.productNames_));
  licx->setName("licx");
  Zorvat::SmartComparisonPointer<Zorvat::Feature> other(new Zorvat::Component(&type.productNames_));
  other->setName("other");
  Zorvat::addComponentToPackage(suite, licx);
  Zorvat::addComponentToPackage(suite, other);
  Zorvat::SmartComparisonPointer<Zorvat::Feature> solver =
      SeatrakTest::makeFeature(&type.productNames_, {"solver"});
  type.products_.get()->addFeature(suite);
  type.products_.get()->addFeature(solver);

  type.markExcluded();
  EXPECT_FALSE(suite->isExcluded());
  EXPECT_FALSE(licx->isExcluded());
  EXPECT_TRUE(other->isExcluded());
  EXPECT_TRUE(solver->isExcluded());
  EXPECT_TRUE(debugged("   2 feature(s) were excluded."));
}

// The second list loaded for a name is dropped for that name, but its features still go into
// allSelectedFeatures_. Each line is trimmed of blanks and "\r", and blank lines are skipped.
TEST_F(Selection, FirstListOfANameIsKeptAndEveryListCounts) {
  const std::string first = dir_.file("first");
  const std::string second = dir_.file("second");
  ZorvatTest::writeFile(first, "  solver \r\n\nmesher\n");
  ZorvatTest::writeFile(second, "viewer\n");
  LicenseType::loadSelectedFeatures("selection-kept", first);
  LicenseType::loadSelectedFeatures("selection-kept", second);
  LicenseType::loadSelectedFeatures("selection-missing", dir_.file("none"));

  std::vector<std::string> features;
  ASSERT_TRUE(LicenseType::getSelectedFeatures("selection-kept", features));
  EXPECT_EQ((std::vector<std::string>{"solver", "mesher"}), features);
  // A list that could not be read leaves no entry under its name and reports one message with id
  // 1.
  EXPECT_FALSE(LicenseType::getSelectedFeatures("selection-missing", features));
  EXPECT_EQ(1u, messages(1).size());
  for (const char* name : {"solver", "mesher", "viewer"}) {
    EXPECT_EQ(1u, SeatrakTest::TestType::allSelectedFeatures_.count(name)) << name;
  }
}

TEST_F(Selection, ByteOrderMarkBeforeTheFirstSelectedFeatureIsPassedOver) {
  const std::string list = dir_.file("marked");
  // The mark sits only before the first name, and the lines end in CRLF; both must be gone from
  // the names that are read back.
  ZorvatTest::writeFile(list, "\xEF\xBB\xBFsolver\r\nmesher\r\n");
  LicenseType::loadSelectedFeatures("selection-marked", list);
  std::vector<std::string> features;
  ASSERT_TRUE(LicenseType::getSelectedFeatures("selection-marked", features));
  EXPECT_EQ((std::vector<std::string>{"solver", "mesher"}), features);
}

}  // namespace
