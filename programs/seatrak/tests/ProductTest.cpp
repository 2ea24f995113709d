/*
 * Tests of Product, covering the feature set, lookups, removal, chains, clone, components, set
 * order and memory. Names in the set are matched without regard to case. Lookups by name, and by
 * name and exact version, go through an index, and randomised runs check it against a plain walk
 * in set order. Features are removed through the last found position (removeFound) or through the
 * walk cursor (removeCurrent), which is set by resetFeatures and advanced by nextFeature. The
 * tests also cover products linked with append/getNext and copied by clone, component lookups, and
 * a check that merges and package moves keep the set ordered. Destructor counters show that a
 * large product and all its entries are freed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <vector>

#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"
#include "seatrak/model/Product.h"
#include "seatrak/tests/ModelTestSupport.h"

namespace {

using SeatrakTest::expectInOrderAndFindable;
using SeatrakTest::FeatureKeys;
using SeatrakTest::makeFeature;
using Zorvat::Entry;
using Zorvat::Feature;
using Zorvat::Package;
using Zorvat::Product;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;

using FeaturePointer = SmartComparisonPointer<Feature>;

// Resets the cursor, then collects features until nextFeature gives null, which leaves the cursor
// at the end of the set.
std::vector<FeaturePointer> walk(Product& product) {
  std::vector<FeaturePointer> features;
  product.resetFeatures();
  for (FeaturePointer f = product.nextFeature(); !f.isNull(); f = product.nextFeature()) {
    features.push_back(f);
  }
  return features;
}

// Names in walk order, which is the set order and not the order of adding.
std::vector<std::string> names(Product& product) {
  std::vector<std::string> result;
  for (const FeaturePointer& f : walk(product)) result.push_back(f->getName());
  return result;
}

// addFeature returns false for a duplicate. Name and version equal up to case make "SOLVER" 2 a
// duplicate of "Solver" 2, while "solver" 3 is a separate feature, so two remain.
TEST(Product, NamesThatDifferOnlyInCaseAreOneProductFeature) {
  Product product;
  EXPECT_TRUE(product.addFeature(makeFeature({"Solver", "2"})));
  EXPECT_FALSE(product.addFeature(makeFeature({"SOLVER", "2"})));
  EXPECT_TRUE(product.addFeature(makeFeature({"solver", "3"})));
  EXPECT_EQ(2u, walk(product).size());
}

// Every colon is replaced, not only the first.
TEST(Product, NameWithColonIsStoredWithUnderscore) {
  Product product;
  product.setName("cad:suite:2");
  EXPECT_EQ("cad_suite_2", product.getName());
}

// With a version, the lookup compares the version exactly as bytes, so a "-1" feature is not
// returned for "2" and "2.5" does not match "2.50". Without a version, it matches the whole name
// up to case: "mesh" misses "mesher".
TEST(ProductLookup, NameAndVersionLookupWantsTheExactVersion) {
  Product product;
  const FeaturePointer open = makeFeature({"solver", "-1"});
  const FeaturePointer other = makeFeature({"mesher", "2.5"});
  product.addFeature(open);
  product.addFeature(other);
  EXPECT_TRUE(product.findFeature("solver", "2").isNull()) << "the set order would match it";
  EXPECT_TRUE(product.findFeature("SOLVER", "-1").equals(open));
  EXPECT_TRUE(product.findFeature("Mesher", "2.5").equals(other));
  EXPECT_TRUE(product.findFeature("mesher", "2.50").isNull()) << "bytes, not numbers";
  EXPECT_TRUE(product.findFeature("mesh").isNull());
  EXPECT_TRUE(product.findFeature("MESHER").equals(other));
}

// fromA was added last yet is found first, so the set order and not insertion order decides. Among
// the two version-"1" features, fromB comes before fromC.
TEST(ProductLookup, NameLookupGivesTheFirstInSetOrder) {
  Product product;
  const FeaturePointer fromB = makeFeature({"solver", "1", "B"});
  const FeaturePointer fromA = makeFeature({"solver", "2", "A"});
  const FeaturePointer fromC = makeFeature({"solver", "1", "C"});
  product.addFeature(fromB);
  product.addFeature(fromC);
  product.addFeature(fromA);
  EXPECT_TRUE(product.findFeature("solver").equals(fromA));
  EXPECT_TRUE(product.findFeature("solver", "1").equals(fromB));
}

// The lookups by name use an index; a walk of the set is what they must agree with, also
// after features were removed through the found position and the cursor.
TEST(ProductLookup, IndexedLookupsAgreeWithAWalkOfTheSet) {
  // Fixed seed, so a failing run can be repeated exactly.
  std::mt19937 random(20240611);
  const std::vector<std::string> baseNames = {"solver", "mesher", "post", "pre", "viewer"};
  const std::vector<std::string> versions = {"-1", "1", "1.5", "10", "2", "9"};
  const std::vector<std::string> vendors = {"N/A", "Acme", "acme", "Beta"};
  // Picks an element uniformly; from must not be empty, or size() - 1 wraps around.
  const auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // Random upper-casing, so each lookup also tests that names match regardless of case.
  const auto withRandomCase = [&random](std::string text) {
    for (char& c : text) {
      if (random() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
  };
  // Reference comparison for the check: equal length, then byte-wise tolower on each character.
  const auto sameName = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };

  Product product;
  // 400 features drawn from only 35 names (5 bases × i % 7), 6 versions and 4 vendors, so many
  // collide. addFeature's result is ignored, and rejected duplicates are simply left out.
  for (int i = 0; i < 400; ++i) {
    FeatureKeys keys{withRandomCase(pick(baseNames)) + std::to_string(i % 7), pick(versions),
                     pick(vendors)};
    keys.kind = static_cast<int>(random() % 2);
    keys.cmp = random() % 5 == 0 ? "grp" : "";
    product.addFeature(makeFeature(keys));
  }

  // Six rounds. Each round checks all 35 names, bare and with each of the 6 versions, against a
  // linear search of a fresh walk, then removes features before the next round.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<FeaturePointer> inOrder = walk(product);
    for (const std::string& base : baseNames) {
      for (int n = 0; n < 7; ++n) {
        const std::string name = withRandomCase(base + std::to_string(n));
        // Stays null when the walk has no match, so a lookup must then give null as well.
        FeaturePointer expected;
        for (const FeaturePointer& f : inOrder) {
          if (sameName(f->getName(), name)) {
            expected = f;
            break;
          }
        }
        EXPECT_TRUE(product.findFeature(name).equals(expected)) << name;
        for (const std::string& version : versions) {
          FeaturePointer expectedVersion;
          for (const FeaturePointer& f : inOrder) {
            if (sameName(f->getName(), name) && f->getVersion() == version) {
              expectedVersion = f;
              break;
            }
          }
          EXPECT_TRUE(product.findFeature(name, version).equals(expectedVersion))
              << name << " v" << version;
        }
      }
    }
    // Drop some features through each removal path before the next round.
    for (int i = 0; i < 20; ++i) {
      // removeFound is called only after a hit. A miss leaves the previous found position in
      // place, and that feature may already be gone.
      if (!product.findFeature(withRandomCase(pick(baseNames)) + std::to_string(random() % 7))
               .isNull()) {
        product.removeFound();
      }
    }
    // The second removal path: removeCurrent during a walk, on about one feature in nine.
    product.resetFeatures();
    for (FeaturePointer f = product.nextFeature(); !f.isNull(); f = product.nextFeature()) {
      if (random() % 9 == 0) product.removeCurrent();
    }
  }
  // Final check that set order and findability survived every round.
  expectInOrderAndFindable(product);
}

// The lookup finds "b" through "B". The miss on "x" must not move the found position. A second
// removeFound must not remove another feature.
TEST(ProductRemoval, RemoveFoundRemovesExactlyTheFoundFeatureOnce) {
  Product product;
  for (const char* name : {"a", "b", "c"}) product.addFeature(makeFeature({name}));
  ASSERT_FALSE(product.findFeature("B").isNull());
  EXPECT_TRUE(product.findFeature("x").isNull()) << "a miss keeps the found position";
  product.removeFound();
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), names(product));
  product.removeFound();
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), names(product));
  EXPECT_TRUE(product.findFeature("b").isNull());
}

TEST(ProductRemoval, RemoveCurrentDropsWhatTheWalkJustGave) {
  Product product;
  for (const char* name : {"a", "drop1", "b", "drop2", "c"})
    product.addFeature(makeFeature({name}));
  product.resetFeatures();
  product.removeCurrent();  // on the first feature: nothing
  for (FeaturePointer f = product.nextFeature(); !f.isNull(); f = product.nextFeature()) {
    // A prefix test: rfind from position 0 only matches at the start.
    if (f->getName().rfind("drop", 0) == 0) product.removeCurrent();
  }
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), names(product));
  EXPECT_TRUE(product.findFeature("drop1").isNull());
  // After the walk the cursor is at the end, where removeCurrent takes the last feature.
  product.removeCurrent();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(product));
}

// Every operation on an empty product must be a no-op and not fail.
TEST(ProductRemoval, EmptyProductWalksNothingAndRemovesNothing) {
  Product product;
  product.resetFeatures();
  EXPECT_TRUE(product.nextFeature().isNull());
  product.removeCurrent();
  product.removeFound();
  EXPECT_TRUE(names(product).empty());
}

// The cursor sits on "a" while "b" is removed through the found position; the walk must continue
// with "c" and then end.
TEST(ProductRemoval, RemovingTheFeatureUnderTheCursorLetsTheWalkGoOn) {
  Product product;
  for (const char* name : {"a", "b", "c"}) product.addFeature(makeFeature({name}));
  product.resetFeatures();
  EXPECT_EQ("a", product.nextFeature()->getName());
  product.findFeature("b");
  product.removeFound();
  const FeaturePointer next = product.nextFeature();
  ASSERT_FALSE(next.isNull());
  EXPECT_EQ("c", next->getName());
  EXPECT_TRUE(product.nextFeature().isNull());
}

// append is always called on the first product, yet each new product ends up after the previous
// one, not right after p1.
TEST(ProductChain, AppendGoesToTheEndOfTheChain) {
  SmartPointer<Product> first(new Product);
  first.get()->setName("p1");
  for (const char* name : {"p2", "p3", "p4"}) {
    SmartPointer<Product> product(new Product);
    product.get()->setName(name);
    first.get()->append(product);
  }
  std::vector<std::string> chain;
  for (SmartPointer<Product> p = first; !p.isNull(); p = p.get()->getNext()) {
    chain.push_back(p.get()->getName());
  }
  EXPECT_EQ((std::vector<std::string>{"p1", "p2", "p3", "p4"}), chain);
}

// clone copies the missing flag, each product of the chain and each feature, but not components.
TEST(ProductChain, CloneCopiesEveryProductAndFeatureOfTheChain) {
  SmartPointer<Product> first(new Product);
  first.get()->setName("first");
  first.get()->setMissing(true);
  SmartPointer<Product> second(new Product);
  second.get()->setName("second");
  first.get()->append(second);
  const FeaturePointer solver = makeFeature({"solver", "2"});
  first.get()->addFeature(solver);
  first.get()->addFeature(makeFeature({"mesher", "1"}));
  second.get()->addFeature(makeFeature({"viewer", "3"}));
  first.get()->addComponent(makeFeature({"part"}));
  first.get()->resetFeatures();

  const SmartPointer<Product> copy = Product::clone(*first.get());
  // clone walks the source with its cursor, so the source's cursor ends up at the end.
  EXPECT_TRUE(first.get()->nextFeature().isNull()) << "the source's cursor is left at the end";
  Product& copyFirst = *copy.get();
  EXPECT_EQ("first", copyFirst.getName());
  EXPECT_TRUE(copyFirst.isMissing());
  EXPECT_EQ((std::vector<std::string>{"mesher", "solver"}), names(copyFirst));
  EXPECT_TRUE(copyFirst.findComponent("part", "-1").isNull()) << "components are not copied";
  const SmartPointer<Product> copySecond = copyFirst.getNext();
  ASSERT_FALSE(copySecond.isNull());
  // The second product of the copy is a new object, not the source's second.
  EXPECT_FALSE(copySecond.equals(second));
  EXPECT_EQ((std::vector<std::string>{"viewer"}), names(*copySecond.get()));
  EXPECT_TRUE(copySecond.get()->getNext().isNull());
  // The rest of the chain is cloned before the features of this product.
  EXPECT_LT(copySecond.get()->findFeature("viewer")->getId(),
            copyFirst.findFeature("mesher")->getId());

  // The copied feature is a separate object: setting 99 licences on it leaves the original at its
  // initial -1.
  const FeaturePointer copiedSolver = copyFirst.findFeature("solver");
  ASSERT_FALSE(copiedSolver.equals(solver));
  copiedSolver->setLicenses(99);
  EXPECT_EQ(-1, solver->getLicenses());
}

// Component names match regardless of case and versions exactly. Of two matching components, the
// one added first is returned, so "Part" 2 wins over "part" 2.
TEST(ProductComponents, ComponentLookupTakesTheFirstAddedMatch) {
  Product product;
  const FeaturePointer first = makeFeature({"Part", "2"});
  const FeaturePointer duplicate = makeFeature({"part", "2"});
  const FeaturePointer other = makeFeature({"part", "3"});
  product.addComponent(first);
  product.addComponent(duplicate);
  product.addComponent(other);
  product.findFeature("nothing");
  EXPECT_TRUE(product.findComponent("PART", "2").equals(first));
  EXPECT_TRUE(product.findComponent("part", "3").equals(other));
  EXPECT_TRUE(product.findComponent("part", "4").isNull());
  EXPECT_TRUE(product.findComponent("par", "2").isNull());
}

// Features in a set must not change the values the order reads; the operations of the
// model that a parser runs on features while they are in sets keep to that.
TEST(ProductOrder, OrderStaysIntactThroughMergesAndPackageMoves) {
  // 60 keys over 20 names, with versions "-1" or 0–3 and vendors "N/A" or "Acme", shuffled with a
  // fixed seed. Repeated keys are then merged into the feature already stored.
  Product product;
  std::mt19937 random(7);
  std::vector<FeatureKeys> keys;
  for (int i = 0; i < 60; ++i) {
    keys.push_back({"f" + std::to_string(i % 20), i % 3 == 0 ? "-1" : std::to_string(i % 4),
                    i % 5 == 0 ? "N/A" : "Acme"});
  }
  std::shuffle(keys.begin(), keys.end(), random);
  for (const FeatureKeys& k : keys) {
    const FeaturePointer line = makeFeature(k);
    line->setDaemon(k.vendor == "N/A" ? "undef" : "acmed");
    // Lookup by the feature itself, the way a reader checks whether it already holds this line.
    const FeaturePointer stored = product.findFeature(line);
    // As a licence-file reader does with a second line of a feature it holds.
    if (!stored.isNull()) {
      stored->merge(*line);
    } else {
      product.addFeature(line);
    }
  }
  expectInOrderAndFindable(product);

  // Five parts are put into an unversioned package named "suite"; a new version-7 "suite" then
  // adopts them before it goes into the set.
  const FeaturePointer oldPackage(new Package(nullptr));
  oldPackage->setName("suite");
  for (int i = 0; i < 5; ++i) {
    const FeaturePointer part(new Zorvat::Component(nullptr));
    part->setName("part" + std::to_string(i));
    Zorvat::addComponentToPackage(oldPackage, part);
  }
  std::string version = "7";
  const FeaturePointer newPackage(new Package(nullptr));
  newPackage->setName("suite");
  newPackage->setVersion(version);
  static_cast<Package&>(*newPackage)
      .adoptComponents(newPackage, static_cast<Package&>(*oldPackage));
  product.addFeature(newPackage);
  expectInOrderAndFindable(product);
  Package& adopted = static_cast<Package&>(*newPackage);
  adopted.resetComponents();
  FeaturePointer previous;
  // After adoption, the components must come out in strictly increasing order, and each must be
  // found again by its own lookup.
  for (FeaturePointer c = adopted.nextComponent(); !c.isNull(); c = adopted.nextComponent()) {
    if (!previous.isNull()) {
      EXPECT_TRUE(previous->isLess(*c));
    }
    EXPECT_TRUE(adopted.findComponent(c).equals(c));
    previous = c;
  }
}

// Adds one to a shared counter when destroyed, so a test can count how many entries were freed.
class CountedEntry : public Entry {
 public:
  explicit CountedEntry(int* deaths) : deaths_(deaths) {}
  ~CountedEntry() override { ++*deaths_; }

 private:
  int* deaths_;
};

// The same counter scheme for features.
class CountedFeature : public Feature {
 public:
  explicit CountedFeature(int* deaths) : Feature(nullptr), deaths_(deaths) {}
  ~CountedFeature() override { ++*deaths_; }

 private:
  int* deaths_;
};

// A parse builds a product like this at every poll; anything it leaves behind adds up.
TEST(ProductMemory, LargeProductIsFreedCompletely) {
  // 10,000 features of 10 entries each, so 100,000 entries must be destroyed when the product
  // goes.
  constexpr int kFeatures = 10000;
  constexpr int kEntries = 10;
  int featureDeaths = 0;
  int entryDeaths = 0;
  {
    SmartPointer<Product> product(new Product);
    for (int i = 0; i < kFeatures; ++i) {
      FeaturePointer feature(new CountedFeature(&featureDeaths));
      feature->setName("feature" + std::to_string(i));
      for (int e = 0; e < kEntries; ++e) {
        SmartPointer<Entry> entry(new CountedEntry(&entryDeaths));
        entry.get()->setUser("user" + std::to_string(e));
        feature->addEntry(entry);
      }
      ASSERT_TRUE(product.get()->addFeature(feature));
    }
    // A lookup is run first, so whatever the lookup builds is also freed with the product.
    ASSERT_FALSE(product.get()->findFeature("feature9999").isNull());
    // The clone lives in the same scope, and no original may be destroyed while it and the product
    // exist.
    const SmartPointer<Product> copy = Product::clone(*product.get());
    EXPECT_EQ(0, featureDeaths);
  }
  // The counts equal exactly the counted objects created, so each original feature and entry is
  // destroyed once.
  EXPECT_EQ(kFeatures, featureDeaths);
  EXPECT_EQ(kFeatures * kEntries, entryDeaths);
}

}  // namespace
