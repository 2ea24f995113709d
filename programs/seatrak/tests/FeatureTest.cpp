/*
 * Unit tests of Feature, the record for one licence feature. They cover the values of a new
 * feature, how versions are normalised, which setters raise the changed flag, licence sums with
 * the uncounted value, lock lists, entry lookup with the current and previous entry lists, and
 * three ways of duplicating a feature: the copy constructor, clone and merge. Features are built
 * with a null name generator or with a local ProductNameGenerator as parent. Ids increase by one
 * for each feature created, so the tests compare ids with each other and never with fixed numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "seatrak/model/Feature.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/ModelTestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::Entry;
using Zorvat::EntryList;
using Zorvat::Feature;
using Zorvat::ProductNameGenerator;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;

// Used both as an operand and as an expected result in the licence-sum tables.
constexpr int kUncounted = Feature::kUncounted;

// Builds an Entry from the four values that findEntry matches on, plus a licence count. An empty
// handle tests how a missing handle is read.
SmartPointer<Entry> makeEntry(const std::string& user, const std::string& display,
                              const std::string& host, const std::string& handle, int licenses) {
  SmartPointer<Entry> entry(new Entry);
  entry.get()->setUser(user);
  entry.get()->setDisplay(display);
  entry.get()->setHost(host);
  entry.get()->setHandle(handle);
  entry.get()->setLicenses(licenses);
  return entry;
}

// Unknown values are placeholders: "undef", "-1", "N/A" or "NA" for strings, -1 for licences, and
// 2147483647 as the expiry's internal time. A new feature already counts as changed. "99" is the
// lock string when there are no locks, and the unknown version "-1" shows as a blank.
TEST(Feature, NewFeatureSaysNothingIsKnownAndTakesTheNextId) {
  ProductNameGenerator typeNames;
  const Feature before(&typeNames);
  const Feature feature(&typeNames);
  EXPECT_EQ(before.getId() + 1, feature.getId());
  EXPECT_EQ("", feature.getName());
  EXPECT_EQ("undef", feature.getDaemon());
  EXPECT_EQ("-1", feature.getVersion());
  EXPECT_EQ("-1", feature.getOldVersion());
  EXPECT_EQ("undef", feature.getKey());
  EXPECT_EQ("N/A", feature.getVendor());
  EXPECT_EQ("N/A", feature.getCustomerId());
  EXPECT_EQ("NA", feature.getEi());
  EXPECT_EQ("", feature.getTokenPool());
  EXPECT_EQ(1, feature.getTokenCost());
  EXPECT_EQ(0, feature.getPpu());
  EXPECT_EQ(-1, feature.getLicenses());
  EXPECT_EQ(0, feature.getKind());
  EXPECT_EQ(2147483647, feature.getExpiry().getInternalTime());
  EXPECT_TRUE(feature.isChanged());
  EXPECT_FALSE(feature.isReported() || feature.isForceReport() || feature.isExcluded());
  EXPECT_FALSE(feature.isSupersede() || feature.isIncrement() || feature.isTokenBased());
  EXPECT_EQ(0, feature.getMissingState());
  EXPECT_EQ("99", feature.getLockString());
  EXPECT_EQ(" ", feature.getVersionOrBlank());
  EXPECT_TRUE(feature.getNextFeature().isNull());
  EXPECT_EQ(&typeNames, feature.getNameGenerator().getParent());
}

struct VersionCase {
  const char* given;
  const char* stored;
};

// Traced: " v12.500 " is trimmed to "v12.500", loses its one lower-case v to give "12.500", loses
// its trailing zeros to give "12.5". "3.00" becomes "3." and then "3" once the bare point goes.
// "V2.0" and "vv1.0" keep their zeros, and "10" keeps its 0 because it has no point.
TEST(FeatureVersion, IsTrimmedLosesOneLowerCaseVAndTrailingZeros) {
  const VersionCase cases[] = {
      {" v12.500 ", "12.5"}, {"\t3.00\n", "3"}, {"4.", "4"},        {".00", "0"},
      {"V2.0", "V2.0"},      {"v", ""},         {"vv1.0", "v1.0"},  {"2.0a", "2.0a"},
      {"10", "10"},          {"2.50", "2.5"},   {"1.10.0", "1.10"}, {"-1", "-1"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.given);
    // A null name generator parent is enough here, because only the version setters are used.
    Feature feature(nullptr);
    std::string version = c.given;
    feature.setVersion(version);
    EXPECT_EQ(c.stored, feature.getVersion());
    EXPECT_EQ(c.stored, version) << "the argument is normalised in place";
    std::string oldVersion = c.given;
    // setOldVersion normalises by the same rules as setVersion.
    feature.setOldVersion(oldVersion);
    EXPECT_EQ(c.stored, feature.getOldVersion());
  }
}

TEST(FeatureVersion, NormalisedEqualVersionIsNoChange) {
  Feature feature(nullptr);
  std::string version = "12.5";
  feature.setVersion(version);
  feature.clearChanged();
  std::string same = " v12.500";
  // " v12.500" normalises to the stored "12.5", so the setter reports no change and leaves the
  // flag clear.
  EXPECT_FALSE(feature.setVersion(same));
  EXPECT_FALSE(feature.isChanged());
}

// A parser with versions of its own (RLM's "1.10" is later than "1.9") sets them as they are;
// the data structure's clone kept them only as setVersion would have made them.
TEST(FeatureVersion, VersionSetAsGivenStaysSoInAClone) {
  ProductNameGenerator typeNames;
  for (const char* given : {"1.10", "2024.0100", "v1.0"}) {
    SCOPED_TRACE(given);
    SmartComparisonPointer<Feature> feature(new Feature(&typeNames));
    feature->clearChanged();
    // The first call returns true and raises the changed flag. The same value again returns false.
    // Nothing is trimmed, so "2024.0100" keeps its zeros and "v1.0" keeps its v, in the feature
    // and in a clone.
    EXPECT_TRUE(feature->setVersionAsGiven(given));
    EXPECT_TRUE(feature->isChanged());
    EXPECT_FALSE(feature->setVersionAsGiven(given));
    EXPECT_EQ(given, feature->getVersion());
    EXPECT_EQ(given, Feature::clone(*feature)->getVersion());
  }
}

struct TrackedSetter {
  const char* name;
  // The values for n = 1 and n = 2 differ for every setter, so each setter meets both an equal and
  // a different value.
  std::function<bool(Feature&, int)> set;  // sets the value number n stands for
};

// The data-log header is rewritten for changed features only: a setter that forgets the
// flag loses a header change, one that sets it for an equal value rewrites every poll.
TEST(FeatureChange, SettersFlagADifferentValueButNotAnEqualOne) {
  const auto text = [](int n) { return "value" + std::to_string(n); };
  // Strings become "value1" and "value2", counts become 6 and 7, dates 1001 and 1002, and versions
  // "1.5" and "2.5", which normalisation leaves as they are.
  const TrackedSetter setters[] = {
      {"name", [&](Feature& f, int n) { return f.setName(text(n)); }},
      {"daemon", [&](Feature& f, int n) { return f.setDaemon(text(n)); }},
      {"vendor", [&](Feature& f, int n) { return f.setVendor(text(n)); }},
      {"token pool", [&](Feature& f, int n) { return f.setTokenPool(text(n)); }},
      {"key", [&](Feature& f, int n) { return f.setKey(text(n)); }},
      {"customer id", [&](Feature& f, int n) { return f.setCustomerId(text(n)); }},
      {"version",
       [](Feature& f, int n) {
         std::string v = std::to_string(n) + ".5";
         return f.setVersion(v);
       }},
      {"old version",
       [](Feature& f, int n) {
         std::string v = std::to_string(n) + ".5";
         return f.setOldVersion(v);
       }},
      {"token cost", [](Feature& f, int n) { return f.setTokenCost(n + 5); }},
      {"licences", [](Feature& f, int n) { return f.setLicenses(n + 5); }},
      {"issued", [](Feature& f, int n) { return f.setIssued(DateTime(1000 + n)); }},
      {"start", [](Feature& f, int n) { return f.setStart(DateTime(1000 + n)); }},
      {"expiry", [](Feature& f, int n) { return f.setExpiry(DateTime(1000 + n)); }},
  };
  for (const TrackedSetter& setter : setters) {
    SCOPED_TRACE(setter.name);
    Feature feature(nullptr);
    // The first call only puts value 1 in place. Both flags are cleared afterwards, so the checks
    // below see only what the equal and different calls do.
    setter.set(feature, 1);
    feature.clearChanged();
    feature.clearLicensesChanged();
    EXPECT_FALSE(setter.set(feature, 1));
    EXPECT_FALSE(feature.isChanged());
    EXPECT_FALSE(feature.isLicensesChanged());
    EXPECT_TRUE(setter.set(feature, 2));
    EXPECT_TRUE(feature.isChanged());
    // The data log writes a changed licence count on its own; a changed date or version
    // alone is no reason to write a record.
    EXPECT_EQ(std::string(setter.name) == "licences", feature.isLicensesChanged());
  }
}

// These values change from poll to poll and are not part of the header, so none of these calls may
// set the changed flag. With this feature's values addLicenses reports that the sum fits.
TEST(FeatureChange, PerPollValuesLeaveTheChangedFlagAlone) {
  Feature feature(nullptr);
  feature.clearChanged();
  feature.setKind(1);
  feature.setPrimeTime(2);
  feature.setMissingState(2);
  feature.setMissingSuppressed(1);
  feature.setTokenBased(1);
  feature.addPpu(3);
  feature.setEi("ei");
  feature.setSupersede(true);
  feature.setExcluded(true);
  feature.setForceReport(true);
  EXPECT_TRUE(feature.addLicenses(4));
  feature.addLock(6, "host");
  feature.addEntry(makeEntry("u", "d", "h", "1", 1));
  EXPECT_FALSE(feature.isChanged());
}

TEST(FeatureChange, NameWithColonIsStoredWithUnderscoreAndCountsAsChangeEveryTime) {
  ProductNameGenerator typeNames;
  Feature feature(&typeNames);
  // The stored name has ':' replaced by '_', and the name generator keeps the name as it was
  // given.
  EXPECT_TRUE(feature.setName("cad:solver"));
  EXPECT_EQ("cad_solver", feature.getName());
  EXPECT_EQ("cad:solver", feature.getNameGenerator().getName());
  feature.clearChanged();
  // "cad:solver" is compared with the stored "cad_solver", so it counts as a change on every call.
  // Only the underscore form is an equal value.
  EXPECT_TRUE(feature.setName("cad:solver"));
  EXPECT_TRUE(feature.isChanged());
  feature.clearChanged();
  EXPECT_FALSE(feature.setName("cad_solver"));
  EXPECT_FALSE(feature.isChanged());
}

TEST(Feature, ReportingClearsTheForcedReport) {
  Feature feature(nullptr);
  feature.setForceReport(true);
  // setReported clears the force-report flag; clearReported below only clears the reported flag.
  feature.setReported();
  EXPECT_TRUE(feature.isReported());
  EXPECT_FALSE(feature.isForceReport());
  feature.clearReported();
  EXPECT_FALSE(feature.isReported());
}

struct LicenceSum {
  int stored;
  int added;
  int result;
  bool fits;
};

// Traced: 3 + 5 = 8. Uncounted on either side gives uncounted. 0 + -2 = -2, so negative counts are
// added as they are. kUncounted - 5 + 4 = kUncounted - 1, which is still a count.
TEST(FeatureLicences, UncountedOnEitherSideStaysUncounted) {
  const LicenceSum sums[] = {
      {3, 5, 8, true},
      {kUncounted, 5, kUncounted, true},
      {3, kUncounted, kUncounted, true},
      {kUncounted, kUncounted, kUncounted, true},
      {0, -2, -2, true},
      {kUncounted - 5, 4, kUncounted - 1, true},
  };
  for (const LicenceSum& sum : sums) {
    SCOPED_TRACE(std::to_string(sum.stored) + " + " + std::to_string(sum.added));
    Feature feature(nullptr);
    feature.setLicenses(sum.stored);
    EXPECT_EQ(sum.fits, feature.addLicenses(sum.added));
    EXPECT_EQ(sum.result, feature.getLicenses());
  }
}

// Two pools of 1,500,000,000 licences were held at 2147483647 and written as "uncounted": a
// sum past the largest count is refused, and the count stays as it was.
TEST(FeatureLicences, SumBeyondTheLargestCountIsRefusedAndLeavesTheCount) {
  const LicenceSum sums[] = {
      {1500000000, 1500000000, 1500000000, false},
      {kUncounted - 1, 5, kUncounted - 1, false},
      {kUncounted - 1, kUncounted - 1, kUncounted - 1, false},
  };
  // Each refused sum returns false and keeps the stored count: 1500000000 + 1500000000 and
  // kUncounted - 1 + 5 both pass the largest count.
  for (const LicenceSum& sum : sums) {
    SCOPED_TRACE(std::to_string(sum.stored) + " + " + std::to_string(sum.added));
    Feature feature(nullptr);
    feature.setLicenses(sum.stored);
    EXPECT_EQ(sum.fits, feature.addLicenses(sum.added));
    EXPECT_EQ(sum.result, feature.getLicenses());
  }
}

struct LockTypeCase {
  const char* name;
  int type;
};

// Names are matched exactly. "ID" and "HOSTID" both give 7, while "hostid", the empty name and any
// unlisted name give 11.
TEST(FeatureLocks, LockTypeNamesAreCaseSensitiveAndUnknownOnesAreEleven) {
  const LockTypeCase cases[] = {
      {"ANY", 1},      {"DEMO", 2},       {"DISK_SERIAL_NUM", 3},
      {"DISPLAY", 4},  {"FLEXID", 5},     {"HOSTNAME", 6},
      {"ID", 7},       {"HOSTID", 7},     {"IDSTRING", 8},
      {"INTERNET", 9}, {"USER", 10},      {"hostid", 11},
      {"", 11},        {"COMPOSITE", 11},
  };
  for (const LockTypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type, Feature::getLockType(c.name));
  }
}

// Locks are joined by commas in the order they were added. A lock shows as "type=value" when it
// has a value and as the bare type otherwise. The "99" of a feature without locks is replaced once
// a lock is added.
TEST(FeatureLocks, LockStringListsLocksInOrderWithValuesWhereGiven) {
  Feature feature(nullptr);
  EXPECT_EQ("99", feature.getLockString());
  feature.addLock(Feature::getLockType("HOSTNAME"), "");
  EXPECT_EQ("6", feature.getLockString());
  Feature two(nullptr);
  two.addLock(Feature::getLockType("FLEXID"), "9-abc");
  two.addLock(Feature::getLockType("ANY"), "");
  EXPECT_EQ("5=9-abc,1", two.getLockString());
}

// holdsLocksOf is true when every lock of the argument appears in the holder with the same type
// and the same value, compared case-sensitively. An argument without locks is held by any feature.
TEST(FeatureLocks, HoldsLocksOfComparesTypeAndExactValue) {
  Feature holder(nullptr);
  holder.addLock(7, "abc");
  holder.addLock(6, "ws1");
  Feature none(nullptr);
  Feature subset(nullptr);
  subset.addLock(6, "ws1");
  Feature otherCase(nullptr);
  otherCase.addLock(7, "ABC");
  Feature otherType(nullptr);
  otherType.addLock(5, "abc");
  EXPECT_TRUE(holder.holdsLocksOf(none));
  EXPECT_TRUE(holder.holdsLocksOf(subset));
  EXPECT_FALSE(holder.holdsLocksOf(otherCase));
  EXPECT_FALSE(holder.holdsLocksOf(otherType));
  EXPECT_FALSE(subset.holdsLocksOf(holder));

  Feature copy(nullptr);
  copy.addLock(1, "");
  // copyLocks replaces the locks already there, so the "1" lock is gone.
  copy.copyLocks(holder);
  EXPECT_EQ("7=abc,6=ws1", copy.getLockString());
  // Adding a feature's own locks appends one copy of each lock, which doubles the list once.
  copy.addLocksOf(copy);
  EXPECT_EQ("7=abc,6=ws1,7=abc,6=ws1", copy.getLockString());
}

struct EntryQuery {
  const char* what;
  const char* user;
  const char* display;
  const char* host;
  const char* handle;
  // found is checked with equals, so it must be the same Entry object as the one in the list, not
  // just an equal one.
  int found;  // index into the list, -1 for none
};

// Traced: the query with handle "0" finds entry 0, whose empty handle is read as 0. The "17" query
// finds entry 1 and not entry 3, because the first match is returned. The user comparison is
// case-sensitive, and a query with an empty handle finds nothing.
TEST(FeatureEntries, FindEntryNeedsAllFourValuesAndReadsAMissingHandleAsZero) {
  const EntryList entries = {
      makeEntry("anna", "d1", "ws1", "", 1),  makeEntry("anna", "d1", "ws1", "17", 2),
      makeEntry("bob", "d1", "ws1", "17", 3), makeEntry("anna", "d1", "ws1", "17", 4),
      makeEntry("carl", "d2", "ws2", "0", 5),
  };
  const EntryQuery queries[] = {
      {"no handle reads 0", "anna", "d1", "ws1", "0", 0},
      {"first of two equal entries", "anna", "d1", "ws1", "17", 1},
      {"user differs", "ANNA", "d1", "ws1", "17", -1},
      {"display differs", "anna", "d2", "ws1", "17", -1},
      {"host differs", "anna", "d1", "ws2", "17", -1},
      {"handle differs", "anna", "d1", "ws1", "18", -1},
      {"empty handle never matches", "anna", "d1", "ws1", "", -1},
      {"handle given as 0", "carl", "d2", "ws2", "0", 4},
  };
  for (const EntryQuery& q : queries) {
    SCOPED_TRACE(q.what);
    const SmartPointer<Entry> found =
        Feature::findEntry(entries, q.user, q.display, q.host, q.handle);
    if (q.found < 0) {
      EXPECT_TRUE(found.isNull());
    } else {
      EXPECT_TRUE(found.equals(entries[q.found]));
    }
  }
  EXPECT_TRUE(Feature::findEntry(EntryList(), "anna", "d1", "ws1", "0").isNull());
}

TEST(FeatureEntries, EntriesMoveToPreviousSharedAndComeBack) {
  Feature feature(nullptr);
  const SmartPointer<Entry> shared = makeEntry("anna", "", "ws1", "1", 1);
  // addEntry keeps the given Entry, while addEntryCopy stores a new Entry with the same values, as
  // the equals checks below show.
  feature.addEntry(shared);
  feature.addEntryCopy(shared);
  ASSERT_EQ(2u, feature.getEntries().size());
  EXPECT_TRUE(feature.getEntries()[0].equals(shared));
  EXPECT_FALSE(feature.getEntries()[1].equals(shared));
  EXPECT_EQ("anna", feature.getEntries()[1].get()->getUser());

  // Moving empties the current list into the previous one.
  feature.moveEntriesToPrevious();
  EXPECT_TRUE(feature.getEntries().empty());
  ASSERT_EQ(2u, feature.getPreviousEntries().size());
  EXPECT_TRUE(feature.getPreviousEntries()[0].equals(shared));

  // Restoring refills the current list from the previous one and keeps the previous one as well,
  // so both hold two entries until they are cleared.
  feature.restoreEntriesFromPrevious();
  ASSERT_EQ(2u, feature.getEntries().size());
  EXPECT_TRUE(feature.getEntries()[0].equals(shared));
  EXPECT_EQ(2u, feature.getPreviousEntries().size());
  feature.clearPreviousEntries();
  feature.clearEntries();
  EXPECT_TRUE(feature.getEntries().empty() && feature.getPreviousEntries().empty());
}

// The copy constructor keeps the id, the values, the locks and the name generator's pattern. It
// starts with no entries, no next feature, no forced report and matched poll 0.
TEST(Feature, CopyKeepsValuesAndIdButStartsWithoutEntriesChainOrPollState) {
  ProductNameGenerator typeNames;
  Feature source(&typeNames);
  SeatrakTest::applyKeys(source, {"solver", "2.5", "Acme", 0, "x", "C1", "pool"});
  source.setDaemon("acmed");
  source.setLicenses(10);
  source.setIncrement(true);
  source.setPpu(4);
  source.addLock(6, "ws1");
  source.addEntry(makeEntry("anna", "", "ws1", "1", 1));
  source.appendFeature(Zorvat::createFeature(&typeNames));
  source.setForceReport(true);
  source.setMatchedPoll(7);
  source.getNameGenerator().setPattern("Flex", "%cmp%");

  const Feature copy(source);
  EXPECT_EQ(source.getId(), copy.getId());
  EXPECT_TRUE(copy.isEqual(source));
  EXPECT_EQ("acmed", copy.getDaemon());
  EXPECT_EQ(10, copy.getLicenses());
  EXPECT_TRUE(copy.isIncrement());
  EXPECT_EQ(4, copy.getPpu());
  EXPECT_EQ("6=ws1", copy.getLockString());
  EXPECT_EQ("x", copy.getNameGenerator().generate("Flex"));
  EXPECT_TRUE(copy.getEntries().empty());
  EXPECT_TRUE(copy.getNextFeature().isNull());
  EXPECT_FALSE(copy.isForceReport());
  EXPECT_EQ(0, copy.getMatchedPoll());
}

struct MergeCase {
  const char* what;
  const char* daemon;
  const char* otherDaemon;
  const char* version;
  const char* otherVersion;
  const char* vendor;
  const char* otherVendor;
  bool merged;
  const char* resultDaemon;
  const char* resultVersion;
  const char* resultVendor;
};

// For daemon, version and vendor, an unknown value on this side ("undef", "-1" or "N/A") takes the
// other's value, and an unknown value on the other side keeps ours. Known values that differ make
// merge return false. An empty daemon agrees with any daemon and stays empty.
TEST(FeatureMerge, KnownValuesMustAgreeAndUnknownOnesAreTaken) {
  const MergeCase cases[] = {
      {"daemons differ", "a", "b", "-1", "-1", "N/A", "N/A", false, "a", "-1", "N/A"},
      {"daemon unknown here", "undef", "b", "-1", "-1", "N/A", "N/A", true, "b", "-1", "N/A"},
      {"daemon unknown there", "a", "undef", "-1", "-1", "N/A", "N/A", true, "a", "-1", "N/A"},
      {"versions differ", "a", "a", "1", "2", "N/A", "N/A", false, "a", "1", "N/A"},
      {"version unknown here", "a", "a", "-1", "2", "N/A", "N/A", true, "a", "2", "N/A"},
      {"vendors differ", "a", "a", "1", "1", "X", "Y", false, "a", "1", "X"},
      {"vendor unknown here", "a", "a", "1", "1", "N/A", "Y", true, "a", "1", "Y"},
      {"empty daemon agrees with any", "", "b", "1", "1", "X", "X", true, "", "1", "X"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Feature line(nullptr);
    Feature other(nullptr);
    SeatrakTest::applyKeys(line, {"solver", c.version, c.vendor});
    SeatrakTest::applyKeys(other, {"solver", c.otherVersion, c.otherVendor});
    line.setDaemon(c.daemon);
    other.setDaemon(c.otherDaemon);
    EXPECT_EQ(c.merged, line.merge(other));
    EXPECT_EQ(c.resultDaemon, line.getDaemon());
    EXPECT_EQ(c.resultVersion, line.getVersion());
    EXPECT_EQ(c.resultVendor, line.getVendor());
  }
}

// Traced: issued becomes min(2000, 1000) = 1000, start min(1500, 2500) = 1500, expiry max(5000,
// 9000) = 9000 and licences 6. The empty key and token pool take the other's values, and the token
// cost ends as the other's 3. The changed flag stays clear.
TEST(FeatureMerge, EarliestDatesLatestExpiryLargestCountAndAllEntriesWin) {
  Feature line(nullptr);
  Feature other(nullptr);
  line.setName("solver");
  other.setName("solver");
  line.setIssued(DateTime(2000));
  other.setIssued(DateTime(1000));
  line.setStart(DateTime(1500));
  other.setStart(DateTime(2500));
  line.setExpiry(DateTime(5000));
  other.setExpiry(DateTime(9000));
  line.setLicenses(4);
  other.setLicenses(6);
  line.setKey("");
  other.setKey("K2");
  other.setTokenPool("pool");
  other.setTokenCost(3);
  const SmartPointer<Entry> entry = makeEntry("anna", "", "ws1", "1", 1);
  other.addEntry(entry);
  line.clearChanged();

  ASSERT_TRUE(line.merge(other));
  EXPECT_EQ(1000, line.getIssued().getInternalTime());
  EXPECT_EQ(1500, line.getStart().getInternalTime());
  EXPECT_EQ(9000, line.getExpiry().getInternalTime());
  EXPECT_EQ(6, line.getLicenses());
  EXPECT_EQ("K2", line.getKey());
  EXPECT_EQ("pool", line.getTokenPool());
  EXPECT_EQ(3, line.getTokenCost());
  ASSERT_EQ(1u, line.getEntries().size());
  EXPECT_FALSE(line.getEntries()[0].equals(entry)) << "merge copies the entries";
  EXPECT_EQ("anna", line.getEntries()[0].get()->getUser());
  EXPECT_FALSE(line.isChanged());
}

TEST(FeatureMerge, DifferentNamesChangeNothingButAFailedMatchKeepsTheTokenPool) {
  Feature line(nullptr);
  Feature other(nullptr);
  line.setName("solver");
  other.setName("SOLVER");
  other.setTokenPool("pool");
  // Names are compared case-sensitively. "solver" against "SOLVER" returns false before any value
  // is taken.
  EXPECT_FALSE(line.merge(other));
  EXPECT_EQ("", line.getTokenPool());

  other.setName("solver");
  line.setDaemon("a");
  other.setDaemon("b");
  // With equal names the token pool is taken even though the daemons then clash and merge returns
  // false.
  EXPECT_FALSE(line.merge(other));
  EXPECT_EQ("pool", line.getTokenPool());
}

TEST(FeatureMerge, MergingAFeatureWithItselfDoublesItsEntries) {
  Feature line(nullptr);
  line.setName("solver");
  line.addEntry(makeEntry("anna", "", "ws1", "1", 1));
  line.addEntry(makeEntry("bob", "", "ws2", "2", 1));
  // Merging with itself appends copies of its own two entries in order, so index 3 is the copy of
  // the second entry.
  ASSERT_TRUE(line.merge(line));
  ASSERT_EQ(4u, line.getEntries().size());
  EXPECT_EQ("bob", line.getEntries()[3].get()->getUser());
}

// The clone gets a larger new id and the values, locks, attributes and parent of the name
// generator, and it is marked changed. PPU, supersede, excluded and token-based go back to their
// new-feature values. Current and previous entries are copied as new Entry objects.
TEST(FeatureClone, CloneIsADeepCopyWithANewId) {
  ProductNameGenerator typeNames;
  SmartComparisonPointer<Feature> source = Zorvat::createFeature(&typeNames);
  SeatrakTest::applyKeys(*source, {"cad:solver", "2.5", "Acme", 0, "x", "C1", "pool"});
  source->setDaemon("acmed");
  source->setKey("K1");
  source->setTokenCost(4);
  source->setLicenses(10);
  source->setIssued(DateTime(1000));
  source->setStart(DateTime(2000));
  source->setExpiry(DateTime(3000));
  source->setPrimeTime(2);
  source->setMissingState(2);
  source->setMissingSuppressed(1);
  source->addLock(6, "ws1");
  source->setEi("e1");
  source->setPpu(3);
  source->setSupersede(true);
  source->setExcluded(true);
  source->setTokenBased(1);
  source->getNameGenerator().setAttribute("vendor", "acme");
  const SmartPointer<Entry> current = makeEntry("anna", "", "ws1", "1", 1);
  const SmartPointer<Entry> previous = makeEntry("bob", "", "ws2", "2", 2);
  source->addEntry(current);
  source->addPreviousEntry(previous);
  source->clearChanged();

  const SmartComparisonPointer<Feature> clone = Feature::clone(*source);
  EXPECT_GT(clone->getId(), source->getId());
  EXPECT_TRUE(clone->isEqual(*source));
  EXPECT_EQ("cad_solver", clone->getName());
  EXPECT_EQ("acmed", clone->getDaemon());
  EXPECT_EQ("K1", clone->getKey());
  EXPECT_EQ(4, clone->getTokenCost());
  EXPECT_EQ(10, clone->getLicenses());
  EXPECT_EQ(1000, clone->getIssued().getInternalTime());
  EXPECT_EQ(2000, clone->getStart().getInternalTime());
  EXPECT_EQ(3000, clone->getExpiry().getInternalTime());
  EXPECT_EQ(2, clone->getPrimeTime());
  EXPECT_EQ(2, clone->getMissingState());
  EXPECT_EQ(1, clone->isMissingSuppressed());
  EXPECT_EQ("6=ws1", clone->getLockString());
  EXPECT_EQ("C1", clone->getCustomerId());
  EXPECT_EQ("e1", clone->getEi());
  EXPECT_EQ("acme", clone->getNameGenerator().getAttribute("vendor"));
  EXPECT_EQ(&typeNames, clone->getNameGenerator().getParent());
  EXPECT_TRUE(clone->isChanged());
  // These keep the values of a new feature.
  EXPECT_EQ(0, clone->getPpu());
  EXPECT_FALSE(clone->isSupersede() || clone->isExcluded() || clone->isTokenBased());

  ASSERT_EQ(1u, clone->getEntries().size());
  ASSERT_EQ(1u, clone->getPreviousEntries().size());
  EXPECT_FALSE(clone->getEntries()[0].equals(current));
  EXPECT_FALSE(clone->getPreviousEntries()[0].equals(previous));
  EXPECT_EQ("bob", clone->getPreviousEntries()[0].get()->getUser());

  // Changing the clone's entry and its count leaves the source's Entry and count as they were.
  clone->getEntries()[0].get()->setLicenses(9);
  clone->setLicenses(1);
  EXPECT_EQ(1, current.get()->getLicenses());
  EXPECT_EQ(10, source->getLicenses());
}

// Clone follows the chain from the first feature. Each link becomes a new object, and the ids run
// on from the clone's id.
TEST(FeatureClone, WholeChainIsClonedInChainOrder) {
  SmartComparisonPointer<Feature> first = SeatrakTest::makeFeature({"a"});
  first->appendFeature(SeatrakTest::makeFeature({"b"}));
  first->appendFeature(SeatrakTest::makeFeature({"c"}));
  ASSERT_EQ("c", first->getNextFeature()->getNextFeature()->getName());

  const SmartComparisonPointer<Feature> clone = Feature::clone(*first);
  const SmartComparisonPointer<Feature> second = clone->getNextFeature();
  ASSERT_FALSE(second.isNull());
  const SmartComparisonPointer<Feature> third = second->getNextFeature();
  ASSERT_FALSE(third.isNull());
  EXPECT_EQ("b", second->getName());
  EXPECT_EQ("c", third->getName());
  EXPECT_TRUE(third->getNextFeature().isNull());
  EXPECT_FALSE(second.equals(first->getNextFeature()));
  EXPECT_EQ(clone->getId() + 1, second->getId());
  EXPECT_EQ(clone->getId() + 2, third->getId());
}

TEST(FeatureClone, CloneOfAPackageIsAPlainFeatureOfKindOne) {
  ProductNameGenerator typeNames;
  SmartComparisonPointer<Feature> package(new Zorvat::Package(&typeNames));
  package->setName("suite");
  static_cast<Zorvat::Package&>(*package).addComponent(SeatrakTest::makeFeature({"part"}));

  // The clone is a plain Feature, not a Package, but it keeps kind kKindPackage.
  const SmartComparisonPointer<Feature> clone = Feature::clone(*package);
  EXPECT_EQ(nullptr, dynamic_cast<Zorvat::Package*>(clone.get()));
  EXPECT_EQ(Feature::kKindPackage, clone->getKind());
  EXPECT_NE(package->getId(), clone->getId());
}

TEST(Feature, PlainFeatureFactoryGivesKindZeroAndVersionOrBlankTheVersion) {
  // A plain feature has kind kKindFeature, and getVersionOrBlank gives the version once one is
  // set.
  const SmartComparisonPointer<Feature> feature = Zorvat::createPlainFeature(nullptr);
  EXPECT_EQ(Feature::kKindFeature, feature->getKind());
  std::string version = "3.1";
  feature->setVersion(version);
  EXPECT_EQ("3.1", feature->getVersionOrBlank());
}

}  // namespace
