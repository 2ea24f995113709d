/*
 * Implements the feature record: construction with defaults and an id taken in order of
 * construction, cloning of one feature or a whole chain, setters that track changes, licence and
 * lock arithmetic, entry lists, and the order that ComparisonPointer uses. Each tracked setter
 * reports whether the stored value changed and, if so, sets changed_ (and licensesChanged_ for
 * counts). compare orders by the name generator's order attribute, then vendor, name, customer id,
 * token pool, kind and version, and finally locks. Features form chains through next_, which
 * appendFeature extends and clone copies along with each feature's entry lists.
 */
#include "seatrak/model/Feature.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "common/StringTools.h"
#include "seatrak/model/CaseFold.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

// Ids of features in order of construction, from 0.
std::int64_t featureCounter = 0;

// Returned by reference when there is no order attribute, so it lives as long as the program.
const std::string kEmpty;

// Reduces any comparison result to -1, 0 or 1; for example, 7 gives 1.
int sign(int value) { return (value > 0) - (value < 0); }

const std::string& cmpAttribute(const Feature& feature) {
  const std::string* value = feature.getNameGenerator().findOrderAttribute();
  return value != nullptr ? *value : kEmpty;
}

// For example, " v2.0" first becomes "v2.0", then "2.0", before trimNumber runs. Only a lowercase
// 'v' is removed.
void normaliseVersion(std::string& version) {
  StringTools::trimSpace(version);
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  StringTools::trimNumber(version);
}

// Daemon, version and vendor of merge: an unknown value takes other's; two known, non-empty
// values that differ make the lines different features.
bool mergeKnown(std::string& mine, const std::string& theirs, const char* unknown) {
  // Example: mine unknown and theirs "abc" leaves mine "abc" and returns true. Mine "a" and theirs
  // "b" returns false.
  if (mine == unknown) {
    mine = theirs;
    return true;
  }
  return theirs == unknown || mine.empty() || theirs.empty() || mine == theirs;
}

struct LockTypeName {
  const char* name;
  int type;
};

// "ID" and "HOSTID" both map to 7. Names match exactly, including case.
constexpr LockTypeName kLockTypes[] = {
    {"ANY", 1},      {"DEMO", 2}, {"DISK_SERIAL_NUM", 3}, {"DISPLAY", 4},  {"FLEXID", 5},
    {"HOSTNAME", 6}, {"ID", 7},   {"HOSTID", 7},          {"IDSTRING", 8}, {"INTERNET", 9},
    {"USER", 10},
};

}  // namespace

// Every construction except a copy takes the next id.
Feature::Feature(ProductNameGenerator* parentNames)
    : daemon_(kUndefined),
      version_(kNoVersion),
      ei_("NA"),
      oldVersion_(kNoVersion),
      key_(kUndefined),
      vendor_(kNotAvailable),
      customerId_(kNotAvailable),
      expiry_(kNoExpiry),
      id_(featureCounter++) {
  names_.setParent(parentNames);
}

// The copy keeps the id and kind. It starts with no chain link, no entries, no previous entries
// and no package links.
Feature::Feature(const Feature& other)
    : name_(other.name_),
      daemon_(other.daemon_),
      version_(other.version_),
      tokenBased_(other.tokenBased_),
      tokenPool_(other.tokenPool_),
      tokenCost_(other.tokenCost_),
      ppu_(other.ppu_),
      ei_(other.ei_),
      oldVersion_(other.oldVersion_),
      key_(other.key_),
      vendor_(other.vendor_),
      customerId_(other.customerId_),
      issued_(other.issued_),
      start_(other.start_),
      expiry_(other.expiry_),
      increment_(other.increment_),
      supersede_(other.supersede_),
      licenses_(other.licenses_),
      primeTime_(other.primeTime_),
      missingState_(other.missingState_),
      missingSuppressed_(other.missingSuppressed_),
      locks_(other.locks_),
      id_(other.id_),
      kind_(other.kind_),
      excluded_(other.excluded_),
      changed_(other.changed_),
      licensesChanged_(other.licensesChanged_),
      names_(other.names_) {}

Feature::~Feature() = default;

// The result is always a plain Feature with a new id. Because it reads daemon, version and
// licences through the virtual getters, a component's clone holds its package-derived values as
// its own.
SmartComparisonPointer<Feature> Feature::cloneOne() const {
  SmartComparisonPointer<Feature> result(new Feature(names_.getParent()));
  Feature& f = *result;
  f.setName(name_);
  f.setTokenPool(tokenPool_);
  f.setTokenCost(tokenCost_);
  f.setDaemon(getDaemon());
  // Already in the form its parser gave it, which a second normalisation could change.
  f.setVersionAsGiven(getVersion());
  std::string oldVersion = getOldVersion();
  f.setOldVersion(oldVersion);
  f.setKey(key_);
  f.setVendor(vendor_);
  f.setIssued(issued_);
  f.setStart(start_);
  f.setExpiry(expiry_);
  f.setLicenses(getLicenses());
  f.primeTime_ = primeTime_;
  f.missingState_ = missingState_;
  f.missingSuppressed_ = missingSuppressed_;
  f.locks_ = locks_;
  f.kind_ = kind_;
  f.names_ = names_;
  f.customerId_ = customerId_;
  f.ei_ = ei_;
  return result;
}

SmartComparisonPointer<Feature> Feature::clone(const Feature& source) {
  // The chain feature by feature, so that ids follow the chain as a clone of each feature
  // and then of the rest would give them.
  SmartComparisonPointer<Feature> first = source.cloneOne();
  std::vector<std::pair<const Feature*, Feature*>> pairs{{&source, first.get()}};
  while (pairs.back().first->next_.isLive()) {
    SmartComparisonPointer<Feature> next = pairs.back().first->next_->cloneOne();
    // Storing the clone in the previous clone's next_ keeps it alive, so the raw pointer kept in
    // pairs stays valid after next goes out of scope.
    pairs.back().second->next_ = next;
    pairs.emplace_back(pairs.back().first->next_.get(), next.get());
  }
  for (const auto& [from, to] : pairs) {
    to->entries_.reserve(from->entries_.size());
    // Entries are copied deeply, so the clone shares no Entry with the source. Null holders are
    // skipped in both lists.
    for (const SmartPointer<Entry>& entry : from->entries_) to->addEntryCopy(entry);
    to->previousEntries_.reserve(from->previousEntries_.size());
    for (const SmartPointer<Entry>& entry : from->previousEntries_) {
      if (!entry.isNull()) to->previousEntries_.emplace_back(new Entry(*entry.get()));
    }
  }
  return first;
}

const std::string& Feature::getDaemon() const { return daemon_; }
const std::string& Feature::getVersion() const { return version_; }
// strtod gives 0.0 for text that does not start with a number, -1.0 for "-1", and NaN for "nan".
double Feature::getVersionNumber() const { return std::strtod(version_.c_str(), nullptr); }
const std::string& Feature::getOldVersion() const { return oldVersion_; }
int Feature::getLicenses() const { return licenses_; }

bool Feature::hasLock(int lockType, const std::string& value) const {
  return std::any_of(locks_.begin(), locks_.end(), [&](const FeatureLock& lock) {
    return lock.type == lockType && lock.value == value;
  });
}

// A plain feature reports no lock difference; Component answers for itself.
int Feature::lockDiffers(const Feature&) const { return 0; }

// For example, locks {6,"alpha"} and {1,""} give "6=alpha,1". With no locks the result is the
// no-lock type alone.
std::string Feature::getLockString() const {
  if (locks_.empty()) return std::to_string(kNoLock);
  std::string text;
  for (const FeatureLock& lock : locks_) {
    if (!text.empty()) text += ',';
    text += std::to_string(lock.type);
    if (!lock.value.empty()) {
      text += '=';
      text += lock.value;
    }
  }
  return text;
}

std::string Feature::getVersionOrBlank() const {
  const std::string& version = getVersion();
  return version == kNoVersion ? std::string(" ") : version;
}

namespace {

// Returns true only when the value differs. changed is never cleared here.
bool storeTracked(std::string& field, const std::string& value, bool& changed) {
  if (field == value) return false;
  field = value;
  changed = true;
  return true;
}

// The comparison comes first: a value holding ':' never equals its stored form.
bool storeTrackedWithoutColons(std::string& field, const std::string& value, bool& changed) {
  if (field == value) return false;
  field = value;
  StringTools::searchAndReplace(field, ':', '_');
  changed = true;
  return true;
}

template <typename T>
bool storeTrackedValue(T& field, T value, bool& changed) {
  if (field == value) return false;
  field = value;
  changed = true;
  return true;
}

bool storeTrackedTime(DateTime& field, const DateTime& value, bool& changed) {
  if (!(field != value)) return false;
  field.set(value);
  changed = true;
  return true;
}

}  // namespace

// names_ is given the name as passed, colons included, while name_ holds it with '_'. For example,
// "a:b" is stored as "a_b".
bool Feature::setName(const std::string& name) {
  if (!storeTrackedWithoutColons(name_, name, changed_)) return false;
  names_.setName(name);
  return true;
}

bool Feature::setDaemon(const std::string& daemon) {
  return storeTrackedWithoutColons(daemon_, daemon, changed_);
}

bool Feature::setVendor(const std::string& vendor) {
  return storeTrackedWithoutColons(vendor_, vendor, changed_);
}

bool Feature::setTokenPool(const std::string& tokenPool) {
  return storeTrackedWithoutColons(tokenPool_, tokenPool, changed_);
}

bool Feature::setKey(const std::string& key) { return storeTracked(key_, key, changed_); }

bool Feature::setCustomerId(const std::string& customerId) {
  return storeTracked(customerId_, customerId, changed_);
}

// The caller's string is normalised in place, and the normalised text is what gets stored and
// compared.
bool Feature::setVersion(std::string& version) {
  normaliseVersion(version);
  return storeTracked(version_, version, changed_);
}

bool Feature::setVersionAsGiven(const std::string& version) {
  return storeTracked(version_, version, changed_);
}

bool Feature::setOldVersion(std::string& version) {
  normaliseVersion(version);
  return storeTracked(oldVersion_, version, changed_);
}

bool Feature::setTokenCost(std::int64_t cost) {
  return storeTrackedValue(tokenCost_, cost, changed_);
}

// licensesChanged_ is set only on a real change, as changed_ is.
bool Feature::setLicenses(int licenses) {
  if (!storeTrackedValue(licenses_, licenses, changed_)) return false;
  licensesChanged_ = true;
  return true;
}

bool Feature::setIssued(const DateTime& issued) {
  return storeTrackedTime(issued_, issued, changed_);
}

bool Feature::setStart(const DateTime& start) { return storeTrackedTime(start_, start, changed_); }

bool Feature::setExpiry(const DateTime& expiry) {
  return storeTrackedTime(expiry_, expiry, changed_);
}

// The uncounted value absorbs every sum. An ordinary sum outside int, for example 2147483000 +
// 1000, returns false and leaves the count as it was. Neither changed flag is set here.
bool Feature::addLicenses(int count) {
  if (licenses_ == kUncounted) return true;
  if (count == kUncounted) {
    licenses_ = kUncounted;
    return true;
  }
  const std::int64_t sum = static_cast<std::int64_t>(licenses_) + count;
  if (sum > std::numeric_limits<int>::max() || sum < std::numeric_limits<int>::min()) return false;
  licenses_ = static_cast<int>(sum);
  return true;
}

void Feature::addLock(int lockType, const std::string& value) {
  locks_.push_back({lockType, value});
}

void Feature::addLocksOf(const Feature& other) {
  // Counted first: other may be this feature.
  const std::size_t n = other.locks_.size();
  // Reserving first also keeps other.locks_[i] valid when other is this feature, since the
  // push_backs then never reallocate.
  locks_.reserve(locks_.size() + n);
  for (std::size_t i = 0; i < n; ++i) locks_.push_back(other.locks_[i]);
}

void Feature::copyLocks(const Feature& other) { locks_ = other.locks_; }

// True when other has no locks.
bool Feature::holdsLocksOf(const Feature& other) const {
  return std::all_of(other.locks_.begin(), other.locks_.end(),
                     [this](const FeatureLock& lock) { return hasLock(lock.type, lock.value); });
}

int Feature::getLockType(const std::string& name) {
  for (const LockTypeName& known : kLockTypes) {
    if (name == known.name) return known.type;
  }
  return kOtherLock;
}

void Feature::addEntryCopy(const SmartPointer<Entry>& entry) {
  if (entry.isNull()) return;
  entries_.emplace_back(new Entry(*entry.get()));
}

// The clear gives entries_ a known empty state, since a moved-from vector is only valid, not
// empty. The former previous entries are dropped.
void Feature::moveEntriesToPrevious() {
  previousEntries_ = std::move(entries_);
  entries_.clear();
}

// A linear scan that returns the first match and skips null holders; EntryIndex gives the same
// answer faster for long lists.
SmartPointer<Entry> Feature::findEntry(const EntryList& entries, const std::string& user,
                                       const std::string& display, const std::string& host,
                                       const std::string& handle) {
  for (const SmartPointer<Entry>& holder : entries) {
    if (holder.isNull()) continue;
    const Entry& entry = *holder.get();
    if (entry.getUser() == user && entry.getDisplay() == display && entry.getHost() == host &&
        entry.hasHandle(handle)) {
      return holder;
    }
  }
  return SmartPointer<Entry>();
}

// Versions are compared only when both are known, as text, byte by byte. ignoreVendor drops the
// vendor from the order.
int Feature::compare(const Feature& other, bool ignoreVendor) const {
  if (int c = CaseFold::compare(cmpAttribute(*this), cmpAttribute(other))) return c;
  if (!ignoreVendor) {
    if (int c = CaseFold::compare(vendor_, other.vendor_)) return c;
  }
  if (int c = CaseFold::compare(name_, other.name_)) return c;
  if (int c = CaseFold::compare(customerId_, other.customerId_)) return c;
  if (int c = CaseFold::compare(tokenPool_, other.tokenPool_)) return c;
  // kKindAny sorts equal to every kind.
  if (kind_ != kKindAny && other.kind_ != kKindAny && kind_ != other.kind_) {
    return kind_ < other.kind_ ? -1 : 1;
  }
  const std::string& version = getVersion();
  const std::string& otherVersion = other.getVersion();
  if (version != kNoVersion && otherVersion != kNoVersion) {
    if (int c = version.compare(otherVersion)) return sign(c);
  }
  // Packages are never ordered by locks.
  if (kind_ == kKindPackage || other.kind_ == kKindPackage) return 0;
  return sign(lockDiffers(other));
}

void Feature::appendFeature(const SmartComparisonPointer<Feature>& feature) {
  Feature* last = this;
  while (last->next_.isLive()) last = last->next_.get();
  last->next_ = feature;
}

// The name must match exactly, case included, unlike compare. The merged feature keeps the
// earliest issue and start dates, the latest expiry and the higher count, and appends copies of
// other's entries.
bool Feature::merge(const Feature& other) {
  if (name_ != other.name_) return false;
  if (tokenPool_.empty()) {
    tokenPool_ = other.tokenPool_;
    tokenCost_ = other.tokenCost_;
  }
  if (!mergeKnown(daemon_, other.daemon_, kUndefined)) return false;
  if (!mergeKnown(version_, other.version_, kNoVersion)) return false;
  if (!mergeKnown(vendor_, other.vendor_, kNotAvailable)) return false;
  if (key_.empty()) key_ = other.key_;
  if (other.issued_ < issued_) issued_.set(other.issued_);
  if (other.start_ < start_) start_.set(other.start_);
  if (other.expiry_ > expiry_) expiry_.set(other.expiry_);
  if (other.licenses_ > licenses_) licenses_ = other.licenses_;
  // Counted first: other may be this feature.
  const std::size_t n = other.entries_.size();
  entries_.reserve(entries_.size() + n);
  for (std::size_t i = 0; i < n; ++i) addEntryCopy(other.entries_[i]);
  return true;
}

// Does nothing for a feature that is not a package.
void Feature::releaseLinkedOnly(Feature* feature) {
  if (auto* package = dynamic_cast<Package*>(feature)) {
    // Destroying the components lets go of the links that hold the package, so the package
    // may be gone when this returns; it is not touched afterwards.
    Package::ComponentSet components = package->releaseComponents();
    components.clear();
  }
}

SmartComparisonPointer<Feature> createFeature(ProductNameGenerator* parentNames) {
  return SmartComparisonPointer<Feature>(new Feature(parentNames));
}

// createFeature leaves the default kind, while this one marks the feature as a plain feature.
SmartComparisonPointer<Feature> createPlainFeature(ProductNameGenerator* parentNames) {
  SmartComparisonPointer<Feature> feature = createFeature(parentNames);
  feature->setKind(Feature::kKindFeature);
  return feature;
}

}  // namespace Zorvat
