/*
 * Tests how features are ordered and how shared pointers to them own and release them. The
 * `kOrder` table pairs two sets of feature keys with the expected three-way result, once with the
 * vendor counted and once without. That result is checked through every `Feature` comparison
 * method and every `ComparisonPointer` operator. Further tests cover a component that takes its
 * version from its package, locks that play no part in comparison, and a `std::set` that refuses
 * equal features. The last tests use `CountedFeature` to show when `kill`, `setNull` and
 * assignment destroy the held feature.
 */
#include <gtest/gtest.h>

#include <set>

#include "seatrak/model/Component.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/ModelTestSupport.h"

namespace {

using SeatrakTest::FeatureKeys;
using SeatrakTest::makeFeature;
using Zorvat::ComparisonPointer;
using Zorvat::Feature;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;

// The keys are listed in the order shown in the cases; `order` and `orderIgnoringVendor` are -1, 0
// or 1.
struct OrderCase {
  const char* what;
  FeatureKeys a;
  FeatureKeys b;
  int order;                // compare(a, b), vendor included
  int orderIgnoringVendor;  // compare(a, b, ignoreVendor)
};

// A wrong answer here makes the data log see a feature end and a new one begin, or two
// features melt into one.
const OrderCase kOrder[] = {
    {"same keys", {"solver", "2.5", "Acme"}, {"solver", "2.5", "Acme"}, 0, 0},
    {"name case ignored", {"Solver"}, {"SOLVER"}, 0, 0},
    {"prefix name first", {"solve"}, {"solver"}, -1, -1},
    {"name bytes unsigned", {"\xe9tude"}, {"zeta"}, 1, 1},
    {"vendor case ignored", {"solver", "1", "ACME"}, {"solver", "1", "acme"}, 0, 0},
    {"vendor before name", {"zeta", "1", "a"}, {"alpha", "1", "b"}, -1, 1},
    {"vendor only", {"solver", "1", "A"}, {"solver", "1", "B"}, -1, 0},
    {"cmp before vendor", {"x", "1", "Z", 0, "a"}, {"x", "1", "A", 0, "b"}, -1, -1},
    {"cmp case ignored", {"x", "1", "A", 0, "Grp"}, {"x", "1", "A", 0, "gRP"}, 0, 0},
    {"cmp unset before set", {"x", "1", "A", 0, ""}, {"x", "1", "A", 0, "a"}, -1, -1},
    {"customer id", {"x", "1", "A", 0, "", "c1"}, {"x", "1", "A", 0, "", "C2"}, -1, -1},
    {"customer id case ignored", {"x", "1", "A", 0, "", "c1"}, {"x", "1", "A", 0, "", "C1"}, 0, 0},
    {"token pool", {"x", "1", "A", 0, "", "c", ""}, {"x", "1", "A", 0, "", "c", "p"}, -1, -1},
    {"kind", {"x", "1", "A", 0}, {"x", "1", "A", 1}, -1, -1},
    {"kind 9 matches any", {"x", "1", "A", 9}, {"x", "1", "A", 2}, 0, 0},
    {"kind before version", {"x", "9", "A", 0}, {"x", "1", "A", 2}, -1, -1},
    {"version 10 before 9", {"x", "10"}, {"x", "9"}, -1, -1},
    {"version case counts", {"x", "A1"}, {"x", "a1"}, -1, -1},
    {"unknown version matches any", {"x", "-1"}, {"x", "7.2"}, 0, 0},
};

// Swapping the operands must negate the result. Each boolean method must agree with the sign of
// `compare`.
TEST(FeatureOrder, EveryComparisonFollowsTheKeysInTheirOrder) {
  for (const OrderCase& c : kOrder) {
    SCOPED_TRACE(c.what);
    const SmartComparisonPointer<Feature> a = makeFeature(c.a);
    const SmartComparisonPointer<Feature> b = makeFeature(c.b);
    EXPECT_EQ(c.order, a->compare(*b, false));
    EXPECT_EQ(-c.order, b->compare(*a, false));
    EXPECT_EQ(c.orderIgnoringVendor, a->compare(*b, true));
    EXPECT_EQ(c.order < 0, a->isLess(*b));
    EXPECT_EQ(c.order <= 0, a->isLessOrEqual(*b));
    EXPECT_EQ(c.order > 0, a->isGreater(*b));
    EXPECT_EQ(c.order >= 0, a->isGreaterOrEqual(*b));
    EXPECT_EQ(c.order == 0, a->isEqual(*b));
    EXPECT_EQ(c.order != 0, a->isNotEqual(*b));
  }
}

// Through `ComparisonPointer` the operators compare the pointed-to features, so two distinct
// objects with equal keys compare equal.
TEST(FeatureOrder, ComparisonPointersCompareTheFeatures) {
  for (const OrderCase& c : kOrder) {
    SCOPED_TRACE(c.what);
    const SmartComparisonPointer<Feature> a = makeFeature(c.a);
    const SmartComparisonPointer<Feature> b = makeFeature(c.b);
    const ComparisonPointer<Feature>& pa = a;
    const ComparisonPointer<Feature>& pb = b;
    EXPECT_EQ(c.order, pa.compare(pb));
    EXPECT_EQ(c.order < 0, pa < pb);
    EXPECT_EQ(c.order <= 0, pa <= pb);
    EXPECT_EQ(c.order > 0, pa > pb);
    EXPECT_EQ(c.order >= 0, pa >= pb);
    EXPECT_EQ(c.order == 0, pa == pb);
    EXPECT_EQ(c.order != 0, pa != pb);
  }
}

// Without a package the component's version is open and matches "2.0". Once it is added to the
// package it answers with "3.1", and "2.0" sorts first.
TEST(FeatureOrder, ComponentOrdersByThePackageVersionItAnswersWith) {
  const SmartComparisonPointer<Feature> package(new Zorvat::Package(nullptr));
  std::string packageVersion = "3.1";
  package->setVersion(packageVersion);
  const SmartComparisonPointer<Feature> component(new Zorvat::Component(nullptr));
  component->setName("part");
  const SmartComparisonPointer<Feature> other(new Zorvat::Component(nullptr));
  other->setName("part");
  std::string otherVersion = "2.0";
  other->setVersion(otherVersion);
  EXPECT_TRUE(component->isEqual(*other)) << "without package both versions are open";
  Zorvat::addComponentToPackage(package, component);
  EXPECT_TRUE(other->isLess(*component)) << "2 orders before the package's 3.1";
}

// Locks are not part of the keys; features that differ only in locks compare as 0.
TEST(FeatureOrder, PlainFeaturesWithDifferentLocksAreEqual) {
  const SmartComparisonPointer<Feature> a = makeFeature({"x", "1"});
  const SmartComparisonPointer<Feature> b = makeFeature({"x", "1"});
  a->addLock(6, "ws1");
  b->addLock(7, "abc");
  EXPECT_EQ(0, a->compare(*b, false));
}

// The set orders by feature comparison. "SOLVER" matches by name case, and version "-1" matches
// version "2", so both are refused; version "3" is new, leaving 2 entries.
TEST(FeatureOrder, SetRefusesAFeatureEqualToOneItHolds) {
  std::set<SmartComparisonPointer<Feature>> features;
  EXPECT_TRUE(features.insert(makeFeature({"solver", "2"})).second);
  EXPECT_FALSE(features.insert(makeFeature({"SOLVER", "2"})).second);
  EXPECT_FALSE(features.insert(makeFeature({"solver", "-1"})).second);
  EXPECT_TRUE(features.insert(makeFeature({"solver", "3"})).second);
  EXPECT_EQ(2u, features.size());
}

// Counts its destructions, so that a test sees a feature freed too early, twice or never.
class CountedFeature : public Feature {
 public:
  // `deaths_` points at a counter owned by the test, which must outlive the feature.
  explicit CountedFeature(int* deaths) : Feature(nullptr), deaths_(deaths) {}
  ~CountedFeature() override { ++*deaths_; }

 private:
  int* deaths_;
};

// `kill` destroys the feature at once for every holder. The other holder keeps its raw pointer,
// but the shared state marks it dead.
TEST(SmartComparisonPointer, KilledFeatureIsGoneForAllButStillSetForTheOtherHolder) {
  int deaths = 0;
  SmartComparisonPointer<Feature> a(new CountedFeature(&deaths));
  SmartComparisonPointer<Feature> b(a);
  a.kill();
  EXPECT_EQ(1, deaths);
  EXPECT_TRUE(a.isNull());
  EXPECT_FALSE(b.isNull()) << "its feature pointer is still set";
  // The qualified call reaches the `SmartPointer` base, whose `isNull` reads the shared killed
  // state rather than the raw pointer.
  EXPECT_TRUE(b.SmartPointer<Feature>::isNull()) << "the shared count says killed";
  EXPECT_FALSE(b.isLive());
  b.setNull();
  EXPECT_EQ(1, deaths) << "releasing the last holder frees only the count";
  EXPECT_TRUE(b.isNull());
}

// `setNull` only drops this holder's share; the feature lives while `b` holds it. Self-assignment
// at `b = same` must not release it.
TEST(SmartComparisonPointer, SetNullOnOneHolderLeavesTheFeatureToTheOther) {
  int deaths = 0;
  SmartComparisonPointer<Feature> a(new CountedFeature(&deaths));
  SmartComparisonPointer<Feature> b;
  b = a;
  a.setNull();
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(0, deaths);
  b->setName("still here");
  const SmartComparisonPointer<Feature>& same = b;
  b = same;
  EXPECT_EQ("still here", b->getName());
  // Assigning a new feature releases the old one, which `b` held alone, so it is destroyed.
  b = SmartComparisonPointer<Feature>(new CountedFeature(&deaths));
  EXPECT_EQ(1, deaths) << "assignment lets go of the old feature";
  b.setNull();
  EXPECT_EQ(2, deaths);
}

// `==` compares features by their keys, while `equals` is true only when both holders point at the
// same object, as `c`, the copy of `a`, does.
TEST(SmartComparisonPointer, EqualFeaturesAreEqualButNotTheSame) {
  const SmartComparisonPointer<Feature> a = makeFeature({"solver", "2"});
  const SmartComparisonPointer<Feature> b = makeFeature({"solver", "2"});
  const SmartComparisonPointer<Feature> c(a);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.equals(b));
  EXPECT_TRUE(a.equals(c));
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(a >= b);
  EXPECT_FALSE(a < b);
  const SmartComparisonPointer<Feature> later = makeFeature({"solver", "3"});
  EXPECT_TRUE(a <= later);
  EXPECT_FALSE(a > later);
  EXPECT_TRUE(SmartComparisonPointer<Feature>().isNull());
}

}  // namespace
