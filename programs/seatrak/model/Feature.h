#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/SmartPointer.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/ProductNameGenerator.h"
#include "seatrak/model/SmartComparisonPointer.h"

namespace Zorvat {

// The usage entries of one feature, in the order they were added.
using EntryList = std::vector<SmartPointer<Entry>>;

// One licence lock of a feature: a lock-type number (Feature::getLockType) and its value.
struct FeatureLock {
  int type;
  std::string value;
};

// One licensed feature (a licence line, or an increment of a product) as a report or licence
// file describes it: name, vendor daemon, version, licence count, dates, locks and the usage
// entries of the current and the previous poll. Parsers create features (createFeature),
// fill them through the setters and add them to products; the licence-type base matches the
// features of a new poll against those of its data structure; the data-log generator reads
// the values, the change flags and the entries.
//
// Features are held by SmartComparisonPointer<Feature>, which orders them with compare():
// the "cmp" attribute of the feature's own name generator, vendor, name, customer id and
// token pool (all ignoring case), kind (9 matches any), version (as getVersion() answers;
// "-1" matches any), then packages are equal and lockDiffers() decides. Once a feature is in
// an ordered set (a product's features, a package's components), the values this order
// reads must not change while it is there: take it out, change it, put it back.
//
// A feature owns its name generator (whose parent, the licence type's generator, must
// outlive it), its locks and its two entry lists; entries are shared with whoever else
// holds them, and so is the next feature of the chain.
//
// The setters of the values written to the data-log header set the changed flag when the
// stored value changes (the comparison is made before ':' becomes '_', so setting a value
// that holds ':' counts as a change every time). setLicenses sets a flag of its own as well,
// so that a licence count a report changed can be written apart from other changes. The
// feature counter that gives each new feature its id, and the data model as a whole, belong
// to one thread.
class Feature {
 public:
  static constexpr int kKindFeature = 0;
  static constexpr int kKindPackage = 1;
  static constexpr int kKindComponent = 2;
  // Matches every kind in comparisons.
  static constexpr int kKindAny = 9;
  // Licence counts: not reported, and uncounted (no limit).
  static constexpr int kNotReported = -1;
  static constexpr int kUncounted = 2147483647;
  // Expiry of a licence that never expires: 2038-01-19 03:14:07 GMT.
  static constexpr std::int64_t kNoExpiry = 2147483647;
  // Lock types: one whose name the lock-type map lacks, and no lock at all.
  static constexpr int kOtherLock = 11;
  static constexpr int kNoLock = 99;
  // Values that mean "not known".
  static constexpr const char* kNoVersion = "-1";
  static constexpr const char* kUndefined = "undef";
  static constexpr const char* kNotAvailable = "N/A";

  // A feature with the defaults of a licence line that says nothing; its name generator's
  // parent is parentNames (may be null). Takes the next id of the feature counter.
  explicit Feature(ProductNameGenerator* parentNames);
  // Copies the values, locks, flags and name generator, keeping the id; the entry lists and
  // the next feature start empty, and the per-poll flags (force-report, reported, matched
  // poll) cleared.
  Feature(const Feature& other);
  Feature& operator=(const Feature&) = delete;
  virtual ~Feature();

  // A deep copy of source as a plain Feature (also for a package or a component, whose kind
  // number it keeps; a package's components are not copied) with a new id: the values, the
  // name generator, the locks, clones of the rest of the chain and copies of every entry.
  static SmartComparisonPointer<Feature> clone(const Feature& source);

  // --- Values that a component answers from its package (see Component).
  virtual const std::string& getDaemon() const;
  virtual const std::string& getVersion() const;
  // The version text as a number (strtod: 0 for a text that does not begin with one).
  virtual double getVersionNumber() const;
  virtual const std::string& getOldVersion() const;
  virtual int getLicenses() const;
  // Whether a lock of that type has exactly that value.
  virtual bool hasLock(int lockType, const std::string& value) const;
  // The last tie-break of the order: 0 when the locks do not separate the features,
  // negative to order this one first.
  virtual int lockDiffers(const Feature& other) const;
  // The locks as the data log writes them: "99" without locks, else each lock as its type
  // number, "=" and the value when there is one, separated by ",": "5=ab12,1".
  virtual std::string getLockString() const;

  // --- Getters.
  const std::string& getName() const { return name_; }
  const std::string& getTokenPool() const { return tokenPool_; }
  std::int64_t getTokenCost() const { return tokenCost_; }
  const std::string& getKey() const { return key_; }
  const std::string& getVendor() const { return vendor_; }
  const std::string& getCustomerId() const { return customerId_; }
  const DateTime& getIssued() const { return issued_; }
  const DateTime& getStart() const { return start_; }
  const DateTime& getExpiry() const { return expiry_; }
  int getPpu() const { return ppu_; }
  std::string getEi() const { return ei_; }
  bool isSupersede() const { return supersede_; }
  bool isIncrement() const { return increment_; }
  int getPrimeTime() const { return primeTime_; }
  int getMissingState() const { return missingState_; }
  // Non-zero while no missing-feature record is to be written for the feature: the data-log
  // generator sets it once it has written the record of a feature that went.
  int isMissingSuppressed() const { return missingSuppressed_; }
  bool isTokenBased() const { return tokenBased_; }
  std::int64_t getId() const { return id_; }
  int getKind() const { return kind_; }
  bool isForceReport() const { return forceReport_; }
  bool isReported() const { return reported_; }
  bool isExcluded() const { return excluded_; }
  bool isChanged() const { return changed_; }
  // Whether setLicenses changed the licence count since clearLicensesChanged; true for a new
  // feature, like the changed flag.
  bool isLicensesChanged() const { return licensesChanged_; }
  std::int64_t getMatchedPoll() const { return matchedPoll_; }
  SmartComparisonPointer<Feature> getNextFeature() const { return next_; }
  const std::vector<FeatureLock>& getLocks() const { return locks_; }
  // The version (as getVersion answers), or " " when none is known: the data-log field.
  std::string getVersionOrBlank() const;
  // The feature's own name generator: its attributes ("cmp", "vendor" ...) and patterns.
  ProductNameGenerator& getNameGenerator() { return names_; }
  const ProductNameGenerator& getNameGenerator() const { return names_; }

  // --- Setters that set the changed flag when the stored value changes; true then.
  // The name generator takes the name as given, ':' included.
  bool setName(const std::string& name);
  bool setDaemon(const std::string& daemon);
  bool setVendor(const std::string& vendor);
  bool setTokenPool(const std::string& tokenPool);
  bool setKey(const std::string& key);
  bool setCustomerId(const std::string& customerId);
  // Normalise version in place first: trimmed, one leading 'v' dropped, trailing zeros of
  // the fraction dropped (" v12.500" -> "12.5", "3.00" -> "3").
  bool setVersion(std::string& version);
  // Stores version as it stands, for a parser that names versions by a rule of its own:
  // an RLM licence has "1.10" and "1.1" as two versions, which setVersion would make one.
  bool setVersionAsGiven(const std::string& version);
  bool setOldVersion(std::string& version);
  bool setTokenCost(std::int64_t cost);
  bool setLicenses(int licenses);
  bool setIssued(const DateTime& issued);
  bool setStart(const DateTime& start);
  bool setExpiry(const DateTime& expiry);

  // --- Setters that leave the changed flag alone.
  void setKind(int kind) { kind_ = kind; }
  void setPrimeTime(int primeTime) { primeTime_ = primeTime; }
  void setMissingState(int state) { missingState_ = state; }
  void setMissingSuppressed(int suppressed) { missingSuppressed_ = suppressed; }
  void setTokenBased(int tokenBased) { tokenBased_ = tokenBased != 0; }
  void setPpu(int count) { ppu_ = count; }
  void addPpu(int count) { ppu_ += count; }
  void setEi(const std::string& ei) { ei_ = ei; }
  void setId(std::int64_t id) { id_ = id; }
  void setSupersede(bool supersede) { supersede_ = supersede; }
  void setIncrement(bool increment) { increment_ = increment; }
  void setExcluded(bool excluded) { excluded_ = excluded; }
  void setForceReport(bool force) { forceReport_ = force; }
  // Marks the feature written at this poll; a forced report is then done.
  void setReported() {
    reported_ = true;
    forceReport_ = false;
  }
  void clearReported() { reported_ = false; }
  void clearChanged() { changed_ = false; }
  void clearLicensesChanged() { licensesChanged_ = false; }
  void setMatchedPoll(std::int64_t poll) { matchedPoll_ = poll; }
  // Adds count; an uncounted feature stays uncounted and uncounted added makes it so. False,
  // with the count left as it was, when the sum lies beyond the range of a count: held at the
  // limit it would read as uncounted (see ReportNumbers::addLicenses, which fails the parse).
  [[nodiscard]] bool addLicenses(int count);

  // --- Locks.
  void addLock(int lockType, const std::string& value);
  void addLocksOf(const Feature& other);
  void copyLocks(const Feature& other);
  // Whether hasLock() holds for every lock of other (true when other has none).
  bool holdsLocksOf(const Feature& other) const;
  // The number of a lock-type name ("HOSTID" -> 7); kOtherLock for an unknown name.
  static int getLockType(const std::string& name);

  // --- Entries. The lists are the feature's own, for the caller to read and change.
  EntryList& getEntries() { return entries_; }
  const EntryList& getEntries() const { return entries_; }
  EntryList& getPreviousEntries() { return previousEntries_; }
  const EntryList& getPreviousEntries() const { return previousEntries_; }
  void addEntry(const SmartPointer<Entry>& entry) { entries_.push_back(entry); }
  void addPreviousEntry(const SmartPointer<Entry>& entry) { previousEntries_.push_back(entry); }
  // Appends a new entry with the values of entry.
  void addEntryCopy(const SmartPointer<Entry>& entry);
  void clearEntries() { entries_.clear(); }
  void clearPreviousEntries() { previousEntries_.clear(); }
  // The entries become the previous entries (the same entry objects); no entries are left.
  void moveEntriesToPrevious();
  // The entries become the previous entries again (the same entry objects).
  void restoreEntriesFromPrevious() { entries_ = previousEntries_; }
  // The first entry of entries with exactly this user, display and host and whose handle
  // reads handle ("0" for an entry without handle); null when there is none. A linear scan.
  static SmartPointer<Entry> findEntry(const EntryList& entries, const std::string& user,
                                       const std::string& display, const std::string& host,
                                       const std::string& handle);

  // --- Order (see the class comment). compare answers -1, 0 or 1; with ignoreVendor the
  // vendor takes no part.
  int compare(const Feature& other, bool ignoreVendor) const;
  bool isLess(const Feature& other) const { return compare(other, false) < 0; }
  bool isLessOrEqual(const Feature& other) const { return compare(other, false) <= 0; }
  bool isGreater(const Feature& other) const { return compare(other, false) > 0; }
  bool isGreaterOrEqual(const Feature& other) const { return compare(other, false) >= 0; }
  bool isEqual(const Feature& other) const { return compare(other, false) == 0; }
  bool isNotEqual(const Feature& other) const { return compare(other, false) != 0; }

  // --- Chain and merge.
  // Links feature behind the last feature of the chain that starts here.
  void appendFeature(const SmartComparisonPointer<Feature>& feature);
  // Folds another licence line of the same feature into this one: what this one lacks
  // (token pool, daemon, version, vendor, key) comes from other, the earlier issue and start
  // dates, the later expiry and the larger count win, and other's entries are copied. False
  // when the names differ, or when both know a daemon, version or vendor and they differ
  // (the token pool may have been taken by then). The changed flag is left alone.
  bool merge(const Feature& other);

 protected:
  // Own values, for subclasses that answer from elsewhere when they have no own value.
  const std::string& ownDaemon() const { return daemon_; }
  const std::string& ownVersion() const { return version_; }
  int ownLicenses() const { return licenses_; }

 private:
  template <typename T>
  friend class SmartComparisonPointer;
  friend class Component;

  // Holder accounting of SmartComparisonPointer. leaveHolder answers true when only the
  // package links of components still hold the feature; releaseLinkedOnly then lets a
  // package drop its components, so that the pair does not keep itself alive.
  static void joinHolder(Feature* feature) { ++feature->holders_; }
  static bool leaveHolder(Feature* feature) {
    --feature->holders_;
    return feature->holders_ > 0 && feature->holders_ == feature->packageLinks_;
  }
  static void releaseLinkedOnly(Feature* feature);

  // The clone of this one feature, without the rest of its chain.
  SmartComparisonPointer<Feature> cloneOne() const;

  std::string name_;
  std::string daemon_;
  std::string version_;
  bool tokenBased_ = false;
  std::string tokenPool_;
  std::int64_t tokenCost_ = 1;
  int ppu_ = 0;
  std::string ei_;
  std::string oldVersion_;
  std::string key_;
  std::string vendor_;
  std::string customerId_;
  DateTime issued_;
  DateTime start_;
  DateTime expiry_;
  bool increment_ = false;
  bool supersede_ = false;
  int licenses_ = kNotReported;
  SmartComparisonPointer<Feature> next_;
  EntryList entries_;
  EntryList previousEntries_;
  int primeTime_ = 0;
  int missingState_ = 0;
  int missingSuppressed_ = 0;
  std::vector<FeatureLock> locks_;
  std::int64_t id_;
  int kind_ = kKindFeature;
  bool forceReport_ = false;
  bool reported_ = false;
  bool excluded_ = false;
  bool changed_ = true;
  bool licensesChanged_ = true;
  std::int64_t matchedPoll_ = 0;
  ProductNameGenerator names_;
  // SmartComparisonPointers holding this feature, and how many of them are package links
  // of components.
  std::int64_t holders_ = 0;
  std::int64_t packageLinks_ = 0;
};

// A new feature held by a new owner.
SmartComparisonPointer<Feature> createFeature(ProductNameGenerator* parentNames);
// The same, explicitly of kind 0.
SmartComparisonPointer<Feature> createPlainFeature(ProductNameGenerator* parentNames);

}  // namespace Zorvat
