/*
 * Package and Component are checked together. A component linked to a package reports the
 * package's daemon, locks and, where its own value is missing, version and licence count, with a
 * suite multiplying the count. A package holds its components in feature order, refuses one equal
 * to a component it holds, and can take or adopt another package's components.
 * Destruction-counting subclasses check that the mutual links between package and components
 * neither keep a dropped pair alive nor free one that is still reachable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"
#include "seatrak/model/Product.h"
#include "seatrak/tests/ModelTestSupport.h"

namespace {

using Zorvat::Component;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::Package;
using Zorvat::Product;
using Zorvat::ProductNameGenerator;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;

using FeaturePointer = SmartComparisonPointer<Feature>;

constexpr int kUncounted = Feature::kUncounted;

// A reference dynamic_cast throws std::bad_cast when the feature is of another class, so a wrong
// kind fails the test instead of corrupting it.
Package& asPackage(const FeaturePointer& feature) { return dynamic_cast<Package&>(*feature); }
Component& asComponent(const FeaturePointer& feature) { return dynamic_cast<Component&>(*feature); }

FeaturePointer makePackage(const std::string& name, const std::string& version, int licenses,
                           bool suite) {
  FeaturePointer package(new Package(nullptr));
  package->setName(name);
  std::string v = version;
  package->setVersion(v);
  package->setLicenses(licenses);
  asPackage(package).setSuite(suite);
  return package;
}

// The defaults are the "no value" forms: version "-1" gives way to the package's version and count
// -1 to the package's count, as the tests below show.
FeaturePointer makeComponent(const std::string& name, const std::string& version = "-1",
                             int licenses = -1) {
  FeaturePointer component(new Component(nullptr));
  component->setName(name);
  std::string v = version;
  component->setVersion(v);
  component->setLicenses(licenses);
  return component;
}

// Walks the package's own cursor from a reset until nextComponent gives null, so the cursor ends
// past the last component.
std::vector<std::string> componentNames(Package& package) {
  std::vector<std::string> names;
  package.resetComponents();
  for (FeaturePointer c = package.nextComponent(); !c.isNull(); c = package.nextComponent()) {
    names.push_back(c->getName());
  }
  return names;
}

struct CountCase {
  const char* what;
  int own;
  bool suite;
  bool usePackageCount;
  int packageCount;
  // The count the component reports once it is linked to the package.
  int reported;
};

// A suite multiplies the component's own count: 2 × 10 = 20. setUsePackageCount gives the
// package's 10, and a plain package leaves the own 2. An own count of -1 takes the package's 10.
// An uncounted suite stays uncounted unless the own count is 0.
TEST(ComponentLicences, SuitesMultiplyAndUnreportedCountsComeFromThePackage) {
  const CountCase cases[] = {
      {"suite multiplies", 2, true, false, 10, 20},
      {"suite with package count", 2, true, true, 10, 10},
      {"plain package", 2, false, false, 10, 2},
      {"own count not reported", -1, true, false, 10, 10},
      {"own count not reported, plain", -1, false, false, 10, 10},
      {"uncounted suite stays uncounted", 2, true, false, kUncounted, kUncounted},
      {"none of an uncounted suite", 0, true, false, kUncounted, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FeaturePointer package = makePackage("suite", "1", c.packageCount, c.suite);
    const FeaturePointer component = makeComponent("part", "1", c.own);
    if (c.usePackageCount) asComponent(component).setUsePackageCount();
    // Before linking, the component reports its own count, -1 included.
    EXPECT_EQ(c.own, component->getLicenses()) << "without a package";
    Zorvat::addComponentToPackage(package, component);
    EXPECT_EQ(c.reported, component->getLicenses());
  }
}

struct VersionCase {
  const char* own;
  const char* reported;
};

// "-1", "-3" and "nan" count as no version and take the package's "3.1", while "2.5", "0" and even
// "abc" are kept as given.
TEST(ComponentVersion, NoOwnNumberTakesThePackageVersion) {
  const VersionCase cases[] = {
      {"-1", "3.1"}, {"2.5", "2.5"}, {"0", "0"}, {"-3", "3.1"}, {"nan", "3.1"}, {"abc", "abc"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.own);
    const FeaturePointer package = makePackage("suite", "3.1", 1, false);
    const FeaturePointer component = makeComponent("part", c.own);
    EXPECT_EQ(c.own, component->getVersion()) << "without a package";
    asComponent(component).setPackage(package);
    EXPECT_EQ(c.reported, component->getVersion());
  }
}

// Once linked, the daemon and locks are the package's: the component's own lock 7 no longer shows.
// The lock string is " " both before and after.
TEST(Component, DaemonAndLocksAreThePackagesAndTheLockStringIsBlank) {
  const FeaturePointer package = makePackage("suite", "1", 1, false);
  package->setDaemon("acmed");
  package->addLock(6, "ws1");
  const FeaturePointer component = makeComponent("part");
  component->setDaemon("own");
  component->addLock(7, "abc");
  EXPECT_EQ("own", component->getDaemon());
  EXPECT_TRUE(component->hasLock(7, "abc"));
  EXPECT_EQ(" ", component->getLockString());
  asComponent(component).setPackage(package);
  EXPECT_EQ("acmed", component->getDaemon());
  EXPECT_TRUE(component->hasLock(6, "ws1"));
  EXPECT_FALSE(component->hasLock(7, "abc"));
  EXPECT_EQ(" ", component->getLockString());
  EXPECT_TRUE(asComponent(component).getPackage().equals(package));
}

// createComponent copies the line's id, name, vendor, key, expiry, prime time, missing state and
// locks. It takes daemon, version and count as the line answers them through its package, 2 × 10 =
// 20 for the suite. It links no package, sets customer id "N/A" and an empty token pool, gives an
// issue time other than the line's, and uses a name generator whose parent is typeNames.
TEST(Component, CreatedFromALicenceLineWithWhatTheLineAnswers) {
  ProductNameGenerator typeNames;
  const FeaturePointer package = makePackage("suite", "3.1", 10, true);
  package->setDaemon("acmed");
  // A line that is itself a component answers daemon, version and count from its package.
  const FeaturePointer line = makeComponent("part", "-1", 2);
  line->setVendor("Acme");
  line->setKey("K1");
  line->setExpiry(DateTime(5000));
  line->setPrimeTime(1);
  line->setMissingState(2);
  line->addLock(6, "ws1");
  line->setCustomerId("C1");
  line->setTokenPool("pool");
  line->setIssued(DateTime(100));
  asComponent(line).setPackage(package);

  const FeaturePointer component = Zorvat::createComponent(&typeNames, line);
  EXPECT_EQ(Feature::kKindComponent, component->getKind());
  EXPECT_EQ(line->getId(), component->getId());
  EXPECT_EQ("part", component->getName());
  EXPECT_EQ("Acme", component->getVendor());
  EXPECT_EQ("acmed", component->getDaemon());
  EXPECT_EQ("3.1", component->getVersion());
  EXPECT_EQ(20, component->getLicenses());
  EXPECT_EQ("K1", component->getKey());
  EXPECT_EQ(5000, component->getExpiry().getInternalTime());
  EXPECT_EQ(1, component->getPrimeTime());
  EXPECT_EQ(2, component->getMissingState());
  EXPECT_TRUE(component->hasLock(6, "ws1"));
  EXPECT_TRUE(asComponent(component).getPackage().isNull());
  EXPECT_EQ("N/A", component->getCustomerId());
  EXPECT_EQ("", component->getTokenPool());
  EXPECT_NE(100, component->getIssued().getInternalTime());
  EXPECT_EQ(&typeNames, component->getNameGenerator().getParent());
}

// "part" and "PART" with the same version count as equal: the second is refused and only the first
// is listed, yet addComponentToPackage still links the second to the package.
TEST(Package, EqualComponentIsRefusedAndTheFirstKept) {
  const FeaturePointer package = makePackage("suite", "1", 1, false);
  const FeaturePointer first = makeComponent("part", "2");
  const FeaturePointer second = makeComponent("PART", "2");
  Zorvat::addComponentToPackage(package, first);
  Zorvat::addComponentToPackage(package, second);
  EXPECT_TRUE(asComponent(second).getPackage().equals(package)) << "the link stays set";
  EXPECT_FALSE(asPackage(package).addComponent(second));
  EXPECT_TRUE(asPackage(package).findComponent(second).equals(first));
  EXPECT_EQ(std::vector<std::string>{"part"}, componentNames(asPackage(package)));
}

TEST(Package, NextComponentOfAnEmptyPackageIsNullEvenWithoutReset) {
  Package package(nullptr);
  EXPECT_TRUE(package.nextComponent().isNull());
  package.resetComponents();
  EXPECT_TRUE(package.nextComponent().isNull());
}

// Added as gamma, Alpha, beta, they come back in the order Alpha, beta, gamma, regardless of
// letter case.
TEST(Package, ComponentsComeInFeatureOrder) {
  const FeaturePointer package = makePackage("suite", "1", 1, false);
  for (const char* name : {"gamma", "Alpha", "beta"}) {
    Zorvat::addComponentToPackage(package, makeComponent(name, "1"));
  }
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}),
            componentNames(asPackage(package)));
}

// "PART" with " v2.00" finds "part" with "2.0", but a version that differs finds nothing. The
// component with a vendor set is not found even though its name and version match.
TEST(Package, LookupByNameAndVersionFindsOnlyComponentsWithDefaultKeys) {
  ProductNameGenerator typeNames;
  const FeaturePointer package = makePackage("suite", "1", 1, false);
  const FeaturePointer plain = makeComponent("part", "2.0");
  const FeaturePointer vendored = makeComponent("tool", "2");
  vendored->setVendor("Acme");
  Zorvat::addComponentToPackage(package, plain);
  Zorvat::addComponentToPackage(package, vendored);
  Package& p = asPackage(package);
  EXPECT_TRUE(p.findComponent(&typeNames, "PART", " v2.00").equals(plain));
  EXPECT_TRUE(p.findComponent(&typeNames, "part", "3").isNull());
  EXPECT_TRUE(p.findComponent(&typeNames, "tool", "2").isNull());
}

TEST(Package, TakeKeepsTheLinksAndAdoptRelinks) {
  const FeaturePointer oldPackage = makePackage("suite", "1", 1, false);
  const FeaturePointer a = makeComponent("a", "1");
  const FeaturePointer b = makeComponent("b", "1");
  Zorvat::addComponentToPackage(oldPackage, a);
  Zorvat::addComponentToPackage(oldPackage, b);
  asPackage(oldPackage).resetComponents();

  const FeaturePointer taker = makePackage("suite", "2", 1, false);
  Zorvat::addComponentToPackage(taker, makeComponent("b", "1"));
  // The taker already holds a "b", so only one "b" remains after the take. The old package is left
  // empty with its cursor at the end, and the taken components still link to the old package.
  asPackage(taker).takeComponents(asPackage(oldPackage));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), componentNames(asPackage(taker)));
  EXPECT_TRUE(asPackage(oldPackage).nextComponent().isNull()) << "emptied, cursor at the end";
  EXPECT_TRUE(asComponent(a).getPackage().equals(oldPackage));

  const FeaturePointer adopter = makePackage("suite", "3", 1, false);
  // Unlike takeComponents, adoptComponents relinks each component to the package given first and
  // leaves the source empty.
  asPackage(adopter).adoptComponents(adopter, asPackage(taker));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), componentNames(asPackage(adopter)));
  EXPECT_TRUE(componentNames(asPackage(taker)).empty());
  EXPECT_TRUE(asComponent(a).getPackage().equals(adopter));

  // A package that takes from or adopts itself keeps its components.
  asPackage(adopter).takeComponents(asPackage(adopter));
  asPackage(adopter).adoptComponents(adopter, asPackage(adopter));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), componentNames(asPackage(adopter)));
}

TEST(Package, CopyIsAnEmptyPackageOfTheSameSuite) {
  const FeaturePointer package = makePackage("suite", "1", 5, true);
  Zorvat::addComponentToPackage(package, makeComponent("a"));
  // The copy keeps kind, suite flag, count and id but holds no components.
  const Package copy(asPackage(package));
  EXPECT_EQ(Feature::kKindPackage, copy.getKind());
  EXPECT_TRUE(copy.isSuite());
  EXPECT_EQ(5, copy.getLicenses());
  EXPECT_EQ(package->getId(), copy.getId());
  // componentNames moves the package's cursor, so it needs a non-const package.
  Package& mutableCopy = const_cast<Package&>(copy);
  EXPECT_TRUE(componentNames(mutableCopy).empty());
}

// Package and components hold each other. These count their destructions, so a test sees a
// pair that keeps itself alive (a leak each poll) or one freed while still reachable.
struct Deaths {
  int packages = 0;
  int components = 0;
};

class CountedPackage : public Package {
 public:
  explicit CountedPackage(Deaths* deaths) : Package(nullptr), deaths_(deaths) {}
  ~CountedPackage() override { ++deaths_->packages; }

 private:
  Deaths* deaths_;
};

class CountedComponent : public Component {
 public:
  CountedComponent(Deaths* deaths, const std::string& name) : Component(nullptr), deaths_(deaths) {
    setName(name);
  }
  ~CountedComponent() override { ++deaths_->components; }

 private:
  Deaths* deaths_;
};

// Built with counting subclasses, so every package and component made here is recorded when
// destroyed.
FeaturePointer packageWithParts(Deaths* deaths, int parts) {
  FeaturePointer package(new CountedPackage(deaths));
  package->setName("suite");
  for (int i = 0; i < parts; ++i) {
    Zorvat::addComponentToPackage(
        package, FeaturePointer(new CountedComponent(deaths, "p" + std::to_string(i))));
  }
  return package;
}

// The product holds the package as a feature and one of its components directly. Nulling the local
// pointer frees nothing, and the product's end frees the package and all 3 components once each.
TEST(PackageLifetime, PackageAndComponentsGoWithTheirProduct) {
  Deaths deaths;
  {
    SmartPointer<Product> product(new Product);
    FeaturePointer package = packageWithParts(&deaths, 3);
    product.get()->addFeature(package);
    asPackage(package).resetComponents();
    product.get()->addComponent(asPackage(package).nextComponent());
    package.setNull();
    EXPECT_EQ(0, deaths.packages) << "the product still holds it";
  }
  EXPECT_EQ(1, deaths.packages);
  EXPECT_EQ(3, deaths.components);
}

TEST(PackageLifetime, DroppedPackageGoesWithItsLastHolder) {
  Deaths deaths;
  // The returned pointer is a temporary dropped at the end of the statement, and the package and
  // both components die with it: the links between them do not keep the pair alive.
  packageWithParts(&deaths, 2);
  EXPECT_EQ(1, deaths.packages);
  EXPECT_EQ(2, deaths.components);
}

TEST(PackageLifetime, ComponentHeldElsewhereKeepsItsPackageAlive) {
  Deaths deaths;
  FeaturePointer part;
  {
    const FeaturePointer package = packageWithParts(&deaths, 2);
    asPackage(package).resetComponents();
    // Only this component outlives the scope. The other one dies with the package's last outside
    // holder, while the package stays reachable through this component's link until the component
    // is dropped.
    part = asPackage(package).nextComponent();
  }
  EXPECT_EQ(0, deaths.packages);
  EXPECT_EQ(1, deaths.components);
  EXPECT_EQ("suite", asComponent(part).getPackage()->getName());
  part.setNull();
  EXPECT_EQ(1, deaths.packages);
  EXPECT_EQ(2, deaths.components);
}

TEST(PackageLifetime, PackageTakenFromKeepsOnlyTheLinks) {
  Deaths deaths;
  {
    const FeaturePointer taker = packageWithParts(&deaths, 0);
    {
      const FeaturePointer old = packageWithParts(&deaths, 2);
      asPackage(taker).takeComponents(asPackage(old));
    }
    // Both the taker and the old package stay alive, the old one through the links of the
    // components that were taken.
    EXPECT_EQ(0, deaths.packages) << "the taken components still link the old package";
    EXPECT_EQ(2u, componentNames(asPackage(taker)).size());
  }
  EXPECT_EQ(2, deaths.packages);
  EXPECT_EQ(2, deaths.components);
}

TEST(PackageLifetime, KilledPackageLeavesItsComponentsWithoutPackage) {
  Deaths deaths;
  FeaturePointer package = packageWithParts(&deaths, 2);
  asPackage(package).resetComponents();
  const FeaturePointer part = asPackage(package).nextComponent();
  package.kill();
  EXPECT_EQ(1, deaths.packages);
  EXPECT_EQ(1, deaths.components) << "the part nobody else held went with the package";
  part->setDaemon("own");
  EXPECT_EQ("own", part->getDaemon()) << "a killed package answers nothing";
}

}  // namespace
