/*
 * Table-driven checks of how ProductNameGenerator builds a product name. Each case makes a fresh
 * three-level chain linked by setParent, with the global generator at the top, then the type's,
 * then the feature's. It puts patterns and attributes on chosen levels, asks one level for
 * generate("Flex"), and compares the result. The other tests check three things: getAttribute
 * reads only the generator itself, copy assignment carries patterns, attributes, name and the
 * parent pointer, and findOrderAttribute keeps pointing at the generator's own current "cmp" value
 * through copies, self-assignment and reassignment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "seatrak/model/ProductNameGenerator.h"

namespace {

using Zorvat::ProductNameGenerator;

// The chain of the poller: a feature's generator below its licence type's, below the global
// one. Rows name a generator by its level.
enum Level { kGlobal, kType, kFeature };

// One call on the generator at level: setPattern when the row is in a case's patterns,
// setAttribute when it is in its attributes.
struct Setting {
  Level level;
  const char* name;  // attribute name, or pattern key
  const char* value;
};

// what labels the case in the trace. All patterns are set before any attributes, in list order, so
// a later row with the same level and key replaces an earlier one. askedAt picks the generator
// whose generate result must equal expected.
struct GenerateCase {
  const char* what;
  std::vector<Setting> patterns;
  std::vector<Setting> attributes;
  Level askedAt;
  const char* expected;
};

// As the cases show, colons split a pattern into alternatives, tried left to right, and %name% is
// replaced by an attribute. The first alternative whose references all resolve to non-empty values
// gives the name. For example, "%cluster%:%server%" with only server=lic1 drops the first
// alternative and yields "lic1". When no alternative works, the parent's pattern for the key is
// tried, and "UnknownProduct" results when none is left.
const GenerateCase kCases[] = {
    {"pattern in the type, attributes from type and feature",
     {{kType, "Flex", "%server%-%vendor%"}},
     {{kType, "server", "lic1"}, {kFeature, "vendor", "vend"}},
     kFeature,
     "lic1-vend"},
    {"second alternative when the first lacks an attribute",
     {{kType, "Flex", "%cluster%:%server%"}},
     {{kType, "server", "lic1"}},
     kFeature,
     "lic1"},
    {"first alternative when it can be filled",
     {{kType, "Flex", "%cluster%:%server%"}},
     {{kType, "server", "lic1"}, {kType, "cluster", "c1"}},
     kFeature,
     "c1"},
    {"colon from an attribute becomes underscore",
     {{kType, "Flex", "%server%"}},
     {{kType, "server", "27000@lic1:27001@lic2"}},
     kFeature,
     "27000@lic1_27001@lic2"},
    {"key nobody knows", {{kType, "RLM", "x"}}, {}, kFeature, "UnknownProduct"},
    {"every alternative fails at the top",
     {{kGlobal, "Flex", "%a%:%b%"}},
     {},
     kGlobal,
     "UnknownProduct"},
    {"literal only", {{kGlobal, "Flex", "Fixed Name"}}, {}, kFeature, "Fixed Name"},
    {"unterminated reference stays text", {{kGlobal, "Flex", "ab%cd"}}, {}, kFeature, "ab%cd"},
    {"reference then unterminated text",
     {{kGlobal, "Flex", "%a%-%b"}},
     {{kGlobal, "a", "x"}},
     kFeature,
     "x-%b"},
    {"empty pieces between colons are no alternatives",
     {{kGlobal, "Flex", "::%a%::lit:"}},
     {},
     kFeature,
     "lit"},
    {"%% names the attribute with the empty name",
     {{kType, "Flex", "x%%y"}},
     {{kType, "", "E"}},
     kType,
     "xEy"},
    {"global pattern sees its own attributes first",
     {{kGlobal, "Flex", "%host%"}},
     {{kGlobal, "host", "g"}, {kType, "host", "t"}, {kFeature, "host", "f"}},
     kFeature,
     "g"},
    {"then those of the generators passed, nearest first",
     {{kGlobal, "Flex", "%server%"}},
     {{kType, "server", "t"}, {kFeature, "server", "f"}},
     kFeature,
     "t"},
    {"an empty value found first abandons the alternative",
     {{kGlobal, "Flex", "%server%:none"}},
     {{kType, "server", ""}, {kFeature, "server", "f"}},
     kFeature,
     "none"},
    {"a failed pattern hands on without the attributes below",
     {{kType, "Flex", "%missing%"}, {kGlobal, "Flex", "%vendor%:fallback"}},
     {{kFeature, "vendor", "vend"}},
     kFeature,
     "fallback"},
    {"the feature's own pattern comes first",
     {{kFeature, "Flex", "own"}, {kType, "Flex", "type"}},
     {},
     kFeature,
     "own"},
    {"a pattern below is not seen from above",
     {{kFeature, "Flex", "own"}},
     {},
     kType,
     "UnknownProduct"},
    {"a later pattern replaces the earlier one",
     {{kType, "Flex", "first"}, {kType, "Flex", "second"}},
     {},
     kType,
     "second"},
    {"a pattern of colons only changes nothing",
     {{kType, "Flex", "first"}, {kType, "Flex", ":::"}, {kType, "Flex", ""}},
     {},
     kType,
     "first"},
    {"keys are separate", {{kType, "RLM", "rlm"}, {kType, "Flex", "flex"}}, {}, kType, "flex"},
};

TEST(ProductNameGenerator, GeneratesAlongTheChain) {
  for (const GenerateCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // Indexed by Level, so a row's level addresses generators[0], [1] or [2] directly; the chain
    // is rebuilt for every case so that no setting leaks between cases.
    ProductNameGenerator generators[3];
    // The parents are elements of the same local array, so the pointers stay valid for the whole
    // case.
    generators[kType].setParent(&generators[kGlobal]);
    generators[kFeature].setParent(&generators[kType]);
    for (const Setting& s : c.patterns) generators[s.level].setPattern(s.name, s.value);
    for (const Setting& s : c.attributes) generators[s.level].setAttribute(s.name, s.value);
    // Only the key "Flex" is ever asked for, so rows keyed "RLM" check only that patterns of other
    // keys are kept apart and ignored.
    EXPECT_EQ(c.expected, generators[c.askedAt].generate("Flex"));
  }
}

// getAttribute does not look up the chain; setting a name again replaces its value; lookups
// compare names exactly, so "Server" misses.
TEST(ProductNameGenerator, AttributesAreReadFromTheGeneratorItselfOnly) {
  ProductNameGenerator parent;
  ProductNameGenerator child;
  child.setParent(&parent);
  parent.setAttribute("server", "lic1");
  EXPECT_EQ("", child.getAttribute("server"));
  EXPECT_EQ("lic1", parent.getAttribute("server"));
  child.setAttribute("server", "a");
  child.setAttribute("server", "b");
  EXPECT_EQ("b", child.getAttribute("server"));
  EXPECT_EQ("", child.getAttribute("Server")) << "names are case-sensitive";
}

// The copy shares the same parent rather than copying it. "acme@lic1" takes vendor from the copy's
// own attributes and server from the shared parent. Changing vendor on the copy afterwards leaves
// the source's name unchanged, so the attributes were copied, not shared.
TEST(ProductNameGenerator, CopyTakesPatternsAttributesAndTheSameParent) {
  ProductNameGenerator parent;
  parent.setAttribute("server", "lic1");
  parent.setPattern("Flex", "%vendor%@%server%");
  ProductNameGenerator source;
  source.setParent(&parent);
  source.setName("solver");
  source.setPattern("RLM", "%vendor%");
  source.setAttribute("vendor", "acme");
  ProductNameGenerator copy;
  copy = source;
  EXPECT_EQ(&parent, copy.getParent());
  EXPECT_EQ("solver", copy.getName());
  EXPECT_EQ("acme@lic1", copy.generate("Flex"));
  EXPECT_EQ("acme", copy.generate("RLM"));
  copy.setAttribute("vendor", "other");
  EXPECT_EQ("acme@lic1", source.generate("Flex"));
}

// The feature order reads "cmp" through a pointer kept beside the attributes: every way a
// generator gets its attributes must leave it pointing into its own, current ones.
TEST(ProductNameGenerator, OrderAttributeFollowsCopiesAndChanges) {
  // On the heap so that reset() can free the source while its copies live on; every later check
  // then reads a copy's pointer after the source's attributes are gone.
  auto source = std::make_unique<ProductNameGenerator>();
  EXPECT_EQ(nullptr, source->findOrderAttribute());
  source->setAttribute("cmp", "grp1");
  ProductNameGenerator constructed(*source);
  ProductNameGenerator assigned;
  assigned.setAttribute("cmp", "mine");
  assigned = *source;
  ProductNameGenerator selfAssigned(*source);
  // Self-assignment through *& must keep its own "cmp" reachable.
  selfAssigned = *&selfAssigned;
  // Changed after the copies were made, so each copy must still see "grp1" and not this value.
  source->setAttribute("cmp", "grp2");
  EXPECT_EQ("grp2", *source->findOrderAttribute());
  source.reset();
  for (ProductNameGenerator* generator : {&constructed, &assigned, &selfAssigned}) {
    ASSERT_NE(nullptr, generator->findOrderAttribute());
    EXPECT_EQ(generator->findAttribute("cmp"), generator->findOrderAttribute());
    EXPECT_EQ("grp1", *generator->findOrderAttribute());
  }
  // Assigning a generator that has no "cmp" must clear the pointer to null.
  assigned = ProductNameGenerator();
  EXPECT_EQ(nullptr, assigned.findOrderAttribute());
}

}  // namespace
