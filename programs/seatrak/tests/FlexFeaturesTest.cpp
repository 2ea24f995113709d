/*
 * Tests how Flex folds the lines of one licence text into feature counts and expiries. Increments
 * add to their feature, and totals beyond the largest int make the file corrupt. Repeated FEATURE
 * lines add only for vendors passed to setFeaturesAsIncrements. Package lines spread their count
 * over their components, SUPERSEDE ends older lines, and UPGRADE moves licences between versions.
 * Each test feeds text to the fixture's FlexProbe with readLicenseText, then looks features up by
 * name, and by stored version where several exist, through structureFeature.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/FlexTestSupport.h"

namespace {

using SeatrakTest::FlexProbe;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::Flex;

class FlexFeaturesTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Midnight of the given day, built the same way each time so it compares equal with the expiries
  // the reader makes. A dated expiry is the midnight after the named day, so 1-jan-2030 is checked
  // against localDay(2030, 1, 2).
  static DateTime localDay(int year, int month, int day) {
    DateTime date(std::int64_t{0});
    date.set(year, month, day, 0, 0, 0, false);
    return date;
  }

  // The licence counts of every component of a package, in component order.
  static std::vector<int> componentCounts(const Flex::FeatureRef& package) {
    std::vector<int> counts;
    // Every caller passes the ref of a PACKAGE line, which this unchecked cast relies on.
    auto* held = static_cast<Zorvat::Package*>(package.get());
    // The component walk must be reset first; nextComponent then hands out components in order
    // until a ref that is not live comes back.
    held->resetComponents();
    for (Flex::FeatureRef c = held->nextComponent(); c.isLive(); c = held->nextComponent()) {
      counts.push_back(c->getLicenses());
    }
    return counts;
  }

  // gtest builds a new fixture for each TEST_F, so every test starts from an empty probe.
  FlexProbe flex_;
};

// 10 + 5 + 20 = 35: each increment adds, also the one expiring before the FEATURE line. The expiry
// kept is the latest, 1-jan-2031, compared as the midnight of 2 January. An INCREMENT with no
// FEATURE line of its name makes a feature of its own.
TEST_F(FlexFeaturesTest, IncrementsAddToTheirFeature) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 1-jan-2030 10 K1\n"
      "INCREMENT f v 1.0 1-jan-2031 5 K2\n"
      "INCREMENT f v 1.0 1-jan-2029 20 K3\n"
      "INCREMENT n v 1.0 permanent 4 K4\n");
  const Flex::FeatureRef f = flex_.structureFeature("f");
  EXPECT_EQ(35, f->getLicenses());
  EXPECT_EQ(localDay(2031, 1, 2), f->getExpiry());
  EXPECT_EQ(4, flex_.structureFeature("n")->getLicenses());
}

// The uncounted mark of the FEATURE line wins over the 5 the increment would add.
TEST_F(FlexFeaturesTest, UncountedLicencesStayUncountedWhenAdded) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent uncounted K1\n"
      "INCREMENT f v 1.0 permanent 5 K2\n");
  EXPECT_EQ(Feature::kUncounted, flex_.structureFeature("f")->getLicenses());
}

// Lines of one feature whose licences added up beyond 2147483647 gave it that count, the mark
// of an uncounted licence: the licence file is refused as one with such a count is.
TEST_F(FlexFeaturesTest, LinesAddingUpBeyondTheLargestCountMakeTheFileCorrupt) {
  // First text: 2147483000 + 1000 = 2147484000. Second text: both upgrades fall in the range 1.0
  // to 2.0, and their 2000000000 + 2000000000 land on the 2.0 feature.
  const char* const kFiles[] = {
      "VENDOR v\n"
      "INCREMENT g v 1.0 permanent 2147483000 K1\n"
      "INCREMENT g v 1.0 permanent 1000 K2\n",
      // The licences of a second upgrade join those of the first.
      "VENDOR v\n"
      "FEATURE f v 1.5 permanent 2000000000 K1\n"
      "FEATURE f v 1.6 permanent 2000000000 K2\n"
      "UPGRADE f v 1.0 2.0 permanent 2000000000 K3\n"
      "UPGRADE f v 1.0 2.0 permanent 2000000000 K4\n",
  };
  for (const char* file : kFiles) {
    SCOPED_TRACE(file);
    // A probe per text, so the first text's counts cannot carry into the second.
    FlexProbe flex;
    try {
      flex.readLicenseText(file);
      // Reached only when readLicenseText returns instead of throwing.
      ADD_FAILURE() << "the file was read";
    } catch (const Zorvat::SeatrakException& caught) {
      EXPECT_EQ(Zorvat::ST_CORRUPT_LICENSE_FILE, caught.getCode());
      EXPECT_NE(std::string::npos, caught.getDescription().find("beyond 2147483647"))
          << caught.getDescription();
    }
  }
}

// Without setFeaturesAsIncrements, a second FEATURE line of the same name and version is dropped:
// the first line's 3 stands and the 7 is lost.
TEST_F(FlexFeaturesTest, SecondEqualFeatureLineAddsNothing) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 3 K1\n"
      "FEATURE f v 1.0 permanent 7 K2\n");
  EXPECT_EQ(3, flex_.structureFeature("f")->getLicenses());
}

TEST_F(FlexFeaturesTest, FeatureLinesOfIncrementVendorsAddUp) {
  // The vendor list is separated by semicolons and v is its second entry, so v's FEATURE lines add
  // like increments: 3 + 7 = 10.
  flex_.setFeaturesAsIncrements("other;v");
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 3 K1\n"
      "FEATURE f v 1.0 permanent 7 K2\n");
  EXPECT_EQ(10, flex_.structureFeature("f")->getLicenses());
}

// Each component gets the package line's count times its own count: 4 × 2 = 8 and 4 × 3 = 12. The
// package keeps the line's 4 and its expiry.
TEST_F(FlexFeaturesTest, FeatureLineOfAPackageSetsItsComponents) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "PACKAGE p v 1.0 KP COMPONENTS=\"a:1.0:2 b:1.0:3\"\n"
      "FEATURE p v 1.0 1-jan-2030 4 K1\n");
  const Flex::FeatureRef p = flex_.structureFeature("p");
  EXPECT_EQ(localDay(2030, 1, 2), p->getExpiry());
  EXPECT_EQ((std::vector<int>{8, 12}), componentCounts(p));
  EXPECT_EQ(4, p->getLicenses());
}

// A long-expired INCREMENT still gives the package its date, but each component count drops to 0.
TEST_F(FlexFeaturesTest, ExpiredIncrementOfAPackageEmptiesItsComponents) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "PACKAGE p v 1.0 KP COMPONENTS=\"a:1.0:2 b:1.0:3\"\n"
      "INCREMENT p v 1.0 1-jan-2001 4 K1\n");
  const Flex::FeatureRef p = flex_.structureFeature("p");
  EXPECT_EQ(localDay(2001, 1, 2), p->getExpiry());
  EXPECT_EQ((std::vector<int>{0, 0}), componentCounts(p));
}

// A START date still ahead counts nothing, just as an expiry already past does.
TEST_F(FlexFeaturesTest, ExpiredAndNotYetStartedLinesCountNothing) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE old v 1.0 1-jan-2001 5 K1\n"
      "INCREMENT later v 1.0 permanent 5 K2 START=1-jan-2037\n");
  EXPECT_EQ(0, flex_.structureFeature("old")->getLicenses());
  EXPECT_EQ(0, flex_.structureFeature("later")->getLicenses());
}

// The later-issued SUPERSEDE line makes f 1.0 expire at its own ISSUED date, 1 January 2021, and
// leaves it with 0 licences. Versions are looked up in their stored form, so 1.0 is found as "1".
TEST_F(FlexFeaturesTest, SupersedingLineEndsTheOlderLines) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 5 K1 ISSUED=1-jan-2020\n"
      "FEATURE f v 2.0 permanent 8 K2 ISSUED=1-jan-2021 SUPERSEDE\n");
  const Flex::FeatureRef older = flex_.structureFeature("f", "1");
  EXPECT_EQ(localDay(2021, 1, 1), older->getExpiry());
  EXPECT_EQ(0, older->getLicenses());
  EXPECT_EQ(8, flex_.structureFeature("f", "2")->getLicenses());
}

// The later line of one version supersedes the earlier one, which stood in the product.
TEST_F(FlexFeaturesTest, SupersedingLineOfTheSameVersionKeepsItsLicences) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 5 K1 ISSUED=1-jan-2020\n"
      "FEATURE f v 1.0 permanent 8 K2 ISSUED=1-jan-2021 SUPERSEDE\n");
  // One feature is left, carrying the later line's count, key and permanent expiry.
  const Flex::FeatureRef f = flex_.structureFeature("f");
  EXPECT_EQ(8, f->getLicenses());
  EXPECT_EQ("K2", f->getKey());
  EXPECT_EQ(DateTime::Max, f->getExpiry().getInternalTime());
}

// SUPERSEDE acts only from the line with the later ISSUED date. For f it sits on the earlier line,
// and for g both dates are equal, so all four counts stand.
TEST_F(FlexFeaturesTest, SupersedeOnTheEarlierLineOnlyChangesNothing) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 5 K1 ISSUED=1-jan-2020 SUPERSEDE\n"
      "FEATURE f v 2.0 permanent 8 K2 ISSUED=1-jan-2021\n"
      "FEATURE g v 1.0 permanent 2 K3 ISSUED=1-jan-2020 SUPERSEDE\n"
      "FEATURE g v 2.0 permanent 4 K4 ISSUED=1-jan-2020\n");
  EXPECT_EQ(5, flex_.structureFeature("f", "1")->getLicenses());
  EXPECT_EQ(8, flex_.structureFeature("f", "2")->getLicenses());
  EXPECT_EQ(2, flex_.structureFeature("g", "1")->getLicenses());
  EXPECT_EQ(4, flex_.structureFeature("g", "2")->getLicenses());
}

// Both 1.0 and 1.5 fall within 1.0 to 2.0. Only the newest, 1.5, gives up the upgrade's 3 (20 − 3
// = 17), and a 2.0 feature of 3 appears while 1.0 keeps 10.
TEST_F(FlexFeaturesTest, UpgradeMovesLicencesOfTheNewestCandidateInRange) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 1.0 permanent 10 K1\n"
      "FEATURE f v 1.5 permanent 20 K2\n"
      "UPGRADE f v 1.0 2.0 permanent 3 K3\n");
  EXPECT_EQ(10, flex_.structureFeature("f", "1")->getLicenses());
  EXPECT_EQ(17, flex_.structureFeature("f", "1.5")->getLicenses());
  EXPECT_EQ(3, flex_.structureFeature("f", "2")->getLicenses());
}

// As numbers, 9.5 lies between 9.0 and 10.0, although as text "10.0" sorts below "9.0". All 4
// licences move, and message 35, logged when an upgrade finds no candidate, stays empty.
TEST_F(FlexFeaturesTest, UpgradeComparesDottedVersionsAsNumbers) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 9.5 permanent 4 K1\n"
      "UPGRADE f v 9.0 10.0 permanent 4 K2\n");
  // Every licence moved: the 9.5 line is gone.
  for (const Flex::FeatureRef& f : flex_.structure()) EXPECT_NE("9.5", f->getVersion());
  EXPECT_EQ(4, flex_.structureFeature("f", "10")->getLicenses());
  EXPECT_TRUE(messages(35).empty());
}

// 3.0 lies outside 1.0 to 2.0, so nothing moves and the 3.0 count stays at 4. Message 35 is logged
// once, with the feature name as its first parameter.
TEST_F(FlexFeaturesTest, UpgradeWithoutCandidateIsLogged) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f v 3.0 permanent 4 K1\n"
      "UPGRADE f v 1.0 2.0 permanent 4 K2\n");
  EXPECT_EQ(4, flex_.structureFeature("f", "3")->getLicenses());
  ASSERT_EQ(1u, messages(35).size());
  EXPECT_EQ("f", messages(35)[0].params.at(0));
}

// A pair whose lower side must compare below higher; each pair is checked in both directions.
struct VersionOrder {
  const char* lower;
  const char* higher;
};

// Covers a longer number, an added part, 9 against 10 within one part, a shorter but larger first
// part, trailing letters, and the empty version below "1".
const VersionOrder kVersionOrders[] = {
    {"9.5", "10.0"}, {"2", "2.1"}, {"1.9", "1.10"}, {"2019.1", "2020"}, {"1.0a", "1.0b"}, {"", "1"},
};

TEST_F(FlexFeaturesTest, VersionsCompareNumberByNumber) {
  for (const VersionOrder& c : kVersionOrders) {
    SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
    EXPECT_LT(Flex::compareVersions(c.lower, c.higher), 0);
    EXPECT_GT(Flex::compareVersions(c.higher, c.lower), 0);
  }
  // A missing part counts as zero, and leading zeros do not change a number.
  EXPECT_EQ(0, Flex::compareVersions("2", "2.0"));
  EXPECT_EQ(0, Flex::compareVersions("010", "10"));
}

// The NOTICE makes pool a token base, and user's vendor string names pool with cost 2. The user
// line then reports the pool's 100 licences instead of its own 1.
TEST_F(FlexFeaturesTest, TokenFeatureReportsThePoolCount) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE pool v 1.0 permanent 100 K1 NOTICE=\"Tokens licenses\"\n"
      "FEATURE user v 1.0 permanent 1 K2 VENDOR_STRING=\"pool 2\"\n");
  const Flex::FeatureRef user = flex_.structureFeature("user");
  EXPECT_EQ("pool", user->getTokenPool());
  EXPECT_EQ(2, user->getTokenCost());
  EXPECT_EQ(100, user->getLicenses());
}

}  // namespace
