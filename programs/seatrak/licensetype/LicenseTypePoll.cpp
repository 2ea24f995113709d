#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/CaseFold.h"
#include "seatrak/model/EntryIndex.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

// Below this interval a type is polled again as soon as it can be.
constexpr std::int64_t kShortestInterval = 10;
// A status read at start-up stands for the first poll only when it was read at most this
// long (and at most half an interval) before that poll's time.
constexpr std::int64_t kLongestReuse = 60;

std::string timeText(const DateTime& time) { return time.toStringLocal(true); }

}  // namespace

void LicenseType::initNextPollTime() {
  const DateTime now;
  DateTime boundary(now);
  boundary.alignLocal(interval_);
  if ((now - (boundary + offset_)).getSeconds() * 2 >= interval_.getSeconds()) {
    boundary += interval_;
  }
  nextPollTime_ = boundary + offset_;
}

void LicenseType::advanceNextPollTime() {
  const DateTime now;
  const std::int64_t step = interval_.getSeconds();
  if (step < kShortestInterval) {
    nextPollTime_ = now;
    return;
  }
  // The first multiple of the interval after now, without walking there step by step.
  const std::int64_t behind = now.getInternalTime() - nextPollTime_.getInternalTime();
  if (behind >= 0) nextPollTime_ += TimeSpan((behind / step + 1) * step);
}

void LicenseType::scheduleNextPoll(bool fromNow) {
  if (fromNow) {
    initNextPollTime();
  } else {
    advanceNextPollTime();
  }
}

void LicenseType::poll(bool mayReuse) {
  logger().debug(2, "Polling %s (polltime set at %s)...",
                 LoggerUnit::params() << typeName_ << timeText(nextPollTime_));
  hasPolled_ = true;
  statusFailed_ = false;
  if (fixedPollTimeSet_) {
    pollTime_ = fixedPollTime_;
  } else {
    const DateTime now;
    pollTime_ = now;
    pollTime_.alignLocal(interval_);
    if (pollTime_ < now) pollTime_ += interval_;
  }
  pollTime_ += offset_;
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      feature->clearReported();
    }
  }

  if (!testRun_ && mayReuseStructure_ && mayReuse && lastStatusTime_ == nextPollTime_ &&
      isStatusFreshFor(nextPollTime_)) {
    logger().debug(5, "POLLING OLD");
    advanceNextPollTime();
    logger().debug(2, "Finished polling %s by reusing datastructure. Next poll time is %s.\n",
                   LoggerUnit::params() << typeName_ << timeText(nextPollTime_));
    return;
  }

  logger().debug(5, "POLLING NEW");
  statusFailure_.clear();
  statusIndex_ = StatusIndex();
  latestStatus_.setNull();
  readStatus();
  statusReadTime_ = DateTime();
  // A parser that rejects the report fails the poll; the schedule still moves on, so that a
  // bad report is not asked for again at once.
  std::exception_ptr failure;
  try {
    if (!statusFailed_) {
      logger().debug(3, "Parsing...");
      parseStatusOutput();
      refuseUsageBeyondCounts();
    }
  } catch (const SeatrakException& caught) {
    // A report the parser refuses says nothing of the licences, whatever it was refused for
    // (output that is no report of the manager, a count that does not fit, a parse that a
    // stop ended): like a tool that failed, it says the status could not be read, and a build
    // that met it is tried again at the next poll time. One bad report must not cost the
    // period.
    markStatusUnreadable();
    statusFailed_ = true;
    noteReportRejected(caught);
    failure = std::current_exception();
  } catch (...) {
    markStatusUnreadable();
    statusFailed_ = true;
    if (statusFailure_.empty()) statusFailure_ = "its report could not be read";
    failure = std::current_exception();
  }
  lastStatusTime_ = nextPollTime_;
  advanceNextPollTime();
  if (mayReuse) {
    logger().debug(2, "Finished polling %s. Next poll time is %s.\n",
                   LoggerUnit::params() << typeName_ << timeText(nextPollTime_));
  } else if (offset_.getSeconds() != 0) {
    logger().debug(2, "Finished polling %s. Next poll time is %s (prev is %s).\n",
                   LoggerUnit::params()
                       << typeName_ << timeText(nextPollTime_) << timeText(lastStatusTime_));
  } else {
    nextPollTime_ = lastStatusTime_;
    logger().debug(2, "Finished polling %s.\n", LoggerUnit::params() << typeName_);
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (SeatrakException& caught) {
      caught.addLocation(__FILE__, __LINE__);
      throw;
    }
  }
}

void LicenseType::refuseUsageBeyondCounts() const {
  const auto held = [](const Entry& entry) -> std::int64_t {
    return entry.getLicenses() > 0 ? entry.getLicenses() : 0;
  };
  const auto queued = [](const Entry& entry) -> std::int64_t {
    return entry.getQueued() > 0 ? entry.getQueued() : 0;
  };
  const auto eachEntry = [this](const auto& visit) {
    for (SmartPointer<Product> product = latestStatus_; !product.isNull();
         product = product.get()->getNext()) {
      product.get()->resetFeatures();
      for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
           feature = product.get()->nextFeature()) {
        for (const SmartPointer<Entry>& entry : feature->getEntries()) {
          if (!entry.isNull()) visit(*feature, *entry.get());
        }
      }
    }
  };
  // Every count fits, and so do sums of real reports: the entries are grouped only when all
  // of them together do not.
  std::int64_t allHeld = 0;
  std::int64_t allQueued = 0;
  eachEntry([&](const Feature&, const Entry& entry) {
    allHeld += held(entry);
    allQueued += queued(entry);
  });
  constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
  if (allHeld <= kLargest && allQueued <= kLargest) return;
  // The update adds up the report lines of one user, display, host and handle on the features
  // of one name (letter case ignored), which become one entry of the data structure. Each part
  // of the key stands behind its length, so that no two keys read alike.
  std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
  std::string key;
  eachEntry([&](const Feature& feature, const Entry& entry) {
    key.clear();
    for (const std::string& part : {CaseFold::lowered(feature.getName()), entry.getUser(),
                                    entry.getDisplay(), entry.getHost(), entry.getHandle()}) {
      key += std::to_string(part.size());
      key += ':';
      key += part;
    }
    auto& [inUse, waiting] = sums[key];
    inUse += held(entry);
    waiting += queued(entry);
    if (inUse <= kLargest && waiting <= kLargest) return;
    throw SeatrakException(ST_BAD_OUTPUT,
                           std::string(inUse > kLargest ? "Licences in use" : "Licences queued") +
                               " of " + feature.getName() + " by " + entry.getUser() +
                               " add up to " + std::to_string(inUse > kLargest ? inUse : waiting) +
                               ", beyond 2147483647",
                           __FILE__, __LINE__);
  });
}

bool LicenseType::isStatusFreshFor(const DateTime& pollTime) const {
  std::int64_t limit = interval_.getSeconds() / 2;
  if (limit > kLongestReuse) limit = kLongestReuse;
  const std::int64_t age = (pollTime - statusReadTime_).getSeconds();
  if (age > limit) {
    logger().debug(2,
                   "The status of %s was read %i seconds before the poll time: it is read again.",
                   LoggerUnit::params() << typeName_ << static_cast<long long>(age));
    return false;
  }
  return true;
}

void LicenseType::noteReportRejected(const SeatrakException& caught) {
  // The line of a tool that could not reach its server says more than how the tool ended;
  // how it ended says more than the parser's general complaint.
  if (caught.getCode() == ST_WRONG_LM && !caught.getDescription().empty()) {
    statusFailure_ = caught.getDescription();
  } else if (statusFailure_.empty()) {
    // What the parser found wrong ("Licence count "99999999999" is beyond 2147483647") tells
    // the administrator more than the code's general text, which stands where it gave none.
    const std::string& detail = caught.getDescription();
    const bool told = !detail.empty() && caught.getCode() != ST_UNKNOWN;
    statusFailure_ = "its report could not be read (" + (told ? detail : caught.getMessage()) + ")";
  }
}

const std::string& LicenseType::getStatusFailure() const {
  static const std::string unknown = "its status could not be read (see the log)";
  return statusFailure_.empty() ? unknown : statusFailure_;
}

void LicenseType::recordFailedBuild() {
  hasPolled_ = true;
  statusFailed_ = true;
  pollTime_ = nextPollTime_;
  advanceNextPollTime();
  generateOutput();
}

void LicenseType::buildStatusIndex() {
  statusIndex_.byName.clear();
  statusIndex_.built = true;
  statusIndex_.update = updateCount_;
  statusIndex_.first = latestStatus_.isNull() ? nullptr : latestStatus_.get();
  for (SmartPointer<Product> product = latestStatus_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      const std::string& name = feature->getName();
      auto bucket = statusIndex_.byName.find(name);
      if (bucket == statusIndex_.byName.end()) {
        bucket = statusIndex_.byName.emplace(name, std::vector<StatusHit>()).first;
      }
      bucket->second.push_back({product, feature});
    }
  }
}

void LicenseType::ensureStatusIndex() {
  const Product* first = latestStatus_.isNull() ? nullptr : latestStatus_.get();
  if (!statusIndex_.built || statusIndex_.update != updateCount_ || statusIndex_.first != first) {
    buildStatusIndex();
  }
}

bool LicenseType::updateStopped() {
  if (updateStopped_) return true;
  if (++updateSteps_ % kStopStride != 0 || !stopRequested()) return false;
  endUpdateByStop();
  return true;
}

void LicenseType::endUpdateByStop() {
  updateStopped_ = true;
  statusFailed_ = true;
  logger().debug(1, "Update of %s ended by the stop of the run.",
                 LoggerUnit::params() << typeName_);
}

void LicenseType::update() {
  logger().debug(2, "Updating %s...", LoggerUnit::params() << typeName_);
  if (statusFailed_) return;
  logProducts(latestStatus_);
  logProducts(products_);
  ++updateCount_;
  updateSteps_ = 0;
  updateStopped_ = false;
  buildStatusIndex();
  FeatureList features;
  FeatureList deferred;
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    logger().debug(4, "Product %s", LoggerUnit::params() << product.get()->getName());
    // Taken out first: matching must not share the product's cursor.
    features.clear();
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      features.push_back(feature);
    }
    int count = 0;
    deferred.clear();
    for (SmartComparisonPointer<Feature>& feature : features) {
      if (updateStopped()) break;
      if (feature->isExcluded()) continue;
      ++count;
      if (feature->getKind() != Feature::kKindPackage) {
        deferred.push_back(feature);
        continue;
      }
      updateFeature(feature);
      auto* package = dynamic_cast<Package*>(feature.get());
      if (package == nullptr) continue;
      FeatureList components;
      package->resetComponents();
      for (SmartComparisonPointer<Feature> component = package->nextComponent(); component.isLive();
           component = package->nextComponent()) {
        components.push_back(component);
      }
      for (SmartComparisonPointer<Feature>& component : components) {
        if (!component->isExcluded()) updateFeature(component);
      }
    }
    for (SmartComparisonPointer<Feature>& feature : deferred) {
      if (updateStopped()) break;
      updateFeature(feature);
    }
    if (updateStopped_) break;
    logger().debug(3, "   Product %s updated with %i feature(s)/package(s).",
                   LoggerUnit::params() << product.get()->getName() << count);
  }
  if (!updateStopped_) takeInNewFeatures();
  reportOverdrawn();
  statusIndex_ = StatusIndex();
  if (updateStopped_) return;
  logProducts(products_);
  logger().debug(2, "%s data updated.%s", LoggerUnit::params() << typeName_ << kLineEnd);
}

SmartComparisonPointer<Feature> LicenseType::makeStructureFeature(const Feature& status) {
  SmartComparisonPointer<Feature> copy = Feature::clone(status);
  copy->clearEntries();
  copy->clearPreviousEntries();
  return copy;
}

bool LicenseType::readListing(SmartPointer<Product>& /*listed*/) { return false; }

void LicenseType::takeInNewFeatures() {
  if (products_.equals(latestStatus_)) return;
  FeatureList added;
  FeatureList unknown;
  const bool listing = hasListing();
  for (SmartPointer<Product> status = latestStatus_; !status.isNull();
       status = status.get()->getNext()) {
    Product& from = *status.get();
    Product* into = nullptr;
    from.resetFeatures();
    for (SmartComparisonPointer<Feature> feature = from.nextFeature(); feature.isLive();
         feature = from.nextFeature()) {
      if (updateStopped()) return;
      if (feature->getMatchedPoll() >= static_cast<std::int64_t>(updateCount_)) continue;
      // A feature the rules keep out, or one a feature of another product took the usage of,
      // is known all the same.
      if (structureHolds(feature)) continue;
      if (listing) {
        unknown.push_back(feature);
        continue;
      }
      SmartComparisonPointer<Feature> made = makeStructureFeature(*feature);
      if (!made.isLive()) continue;
      if (into == nullptr) into = &structureProductFor(from);
      if (!into->addFeature(made)) continue;
      // Written as a feature that comes back: its users as new ones, or, when it has none, a
      // feature record, so that the log tells that it exists.
      made->setMissingSuppressed(1);
      added.push_back(made);
    }
  }
  if (!unknown.empty()) takeInListedFeatures(unknown, added);
  for (SmartComparisonPointer<Feature>& feature : added) {
    if (updateStopped()) return;
    markExcludedByRules(feature);
    logger().debug(2, "   Feature %s, version %s, of the report taken into the data structure%s.",
                   LoggerUnit::params() << feature->getName() << feature->getVersion()
                                        << (feature->isExcluded() ? " (excluded)" : ""));
    if (!feature->isExcluded()) updateFeature(feature);
  }
}

void LicenseType::takeInListedFeatures(const FeatureList& unknown, FeatureList& added) {
  const SmartComparisonPointer<Feature>* asked = nullptr;
  for (const SmartComparisonPointer<Feature>& feature : unknown) {
    if (!isUnlisted(feature)) {
      asked = &feature;
      break;
    }
  }
  if (asked == nullptr || updateStopped()) return;
  const SmartComparisonPointer<Feature>& first = *asked;
  logger().debug(2,
                 "   Feature %s, version %s, of the report is not in the data structure: "
                 "the listing is read again.",
                 LoggerUnit::params() << first->getName() << first->getVersion());
  // The poll succeeded: why the listing could not be read must not stand as its failure.
  const std::string pollFailure = statusFailure_;
  statusFailure_.clear();
  SmartPointer<Product> listed;
  bool read = false;
  // A listing that cannot be read (a count that does not fit, say) costs this poll nothing
  // but the new feature.
  try {
    ListingReadAgain again(*this);
    read = readListing(listed);
  } catch (const SeatrakException& caught) {
    statusFailure_ = "its listing could not be read (" + caught.getMessage() + ")";
  } catch (const std::exception& caught) {
    statusFailure_ = std::string("its listing could not be read (") + caught.what() + ")";
  }
  std::string reason = statusFailure_;
  statusFailure_ = pollFailure;
  // A listing without a feature (a server whose licences are not loaded yet, a listing read
  // in no part) tells no more than one that could not be read: as the build refuses it, it
  // must not have the features of the report remembered as ones it does not give.
  if (read && !holdsFeatures(listed)) {
    read = false;
    reason = "it lists no feature";
  }
  if (!read) {
    // The stop ended the run of the listing: the poll it cut short is not recorded.
    if (stopRequested()) {
      endUpdateByStop();
      return;
    }
    if (reason.empty()) reason = "see the log";
    logger().warning(58, LoggerUnit::params() << typeName_ << reason << first->getName());
    problemDetected_ = true;
    return;
  }
  // Every feature the structure lacks is taken, not only those this report names: the build
  // would have made them all, and a later report that names one needs no further run. One the
  // report does not name gets the missing-feature record, as it would have at the build.
  ensureStatusIndex();
  for (SmartPointer<Product> product = listed; !product.isNull();
       product = product.get()->getNext()) {
    Product& from = *product.get();
    from.resetFeatures();
    for (SmartComparisonPointer<Feature> feature = from.nextFeature(); feature.isLive();
         feature = from.nextFeature()) {
      if (updateStopped()) return;
      SmartComparisonPointer<Feature> known = structureFeature(feature);
      if (known.isLive()) {
        takeOverListedCount(known, *feature);
        continue;
      }
      if (!structureProductFor(from).addFeature(feature)) continue;
      if (statusIndex_.byName.count(feature->getName()) != 0) feature->setMissingSuppressed(1);
      added.push_back(feature);
    }
  }
  for (const SmartComparisonPointer<Feature>& feature : unknown) {
    if (!structureHolds(feature) && !isUnlisted(feature)) rememberUnlisted(feature);
  }
}

void LicenseType::takeOverListedCount(const SmartComparisonPointer<Feature>& known,
                                      const Feature& listed) {
  const int before = known->getLicenses();
  // The licence file the server took in since the build may add licences to a feature it
  // knew: the count of the listing it reads now is the feature's. The data log writes it
  // from this poll on.
  if (listed.getLicenses() == Feature::kNotReported || !known->setLicenses(listed.getLicenses())) {
    return;
  }
  logger().debug(
      2, "   Feature %s, version %s, has %i licence(s) in the listing read again, %i before.",
      LoggerUnit::params() << known->getName() << known->getVersion() << known->getLicenses()
                           << before);
}

bool LicenseType::structureHolds(const SmartComparisonPointer<Feature>& feature) {
  return structureFeature(feature).isLive();
}

SmartComparisonPointer<Feature> LicenseType::structureFeature(
    const SmartComparisonPointer<Feature>& feature) {
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    SmartComparisonPointer<Feature> found = product.get()->findFeature(feature);
    if (found.isLive()) return found;
  }
  return SmartComparisonPointer<Feature>();
}

bool LicenseType::isUnlisted(const SmartComparisonPointer<Feature>& status) {
  if (unlisted_.isNull()) return false;
  const SmartComparisonPointer<Feature> found = unlisted_.get()->findFeature(status);
  return found.isLive() && found->getLicenses() == status->getLicenses();
}

void LicenseType::rememberUnlisted(const SmartComparisonPointer<Feature>& status) {
  logger().debug(1,
                 "Feature %s, version %s, of the report is not in the listing: its usage is "
                 "not logged.",
                 LoggerUnit::params() << status->getName() << status->getVersion());
  if (unlisted_.isNull()) unlisted_ = SmartPointer<Product>(new Product());
  const SmartComparisonPointer<Feature> found = unlisted_.get()->findFeature(status);
  if (found.isLive()) {
    found->setLicenses(status->getLicenses());
    return;
  }
  SmartComparisonPointer<Feature> copy = Feature::clone(*status);
  copy->clearEntries();
  copy->clearPreviousEntries();
  unlisted_.get()->addFeature(copy);
}

Product& LicenseType::structureProductFor(const Product& status) {
  SmartPointer<Product> last;
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    if (product.get()->getName() == status.getName()) return *product.get();
    last = product;
  }
  SmartPointer<Product> made(new Product(status));
  if (last.isNull()) {
    products_ = made;
  } else {
    last.get()->append(made);
  }
  return *made.get();
}

void LicenseType::updateFeature(SmartComparisonPointer<Feature>& target) {
  const int kind = target->getKind();
  const char* format = kind == Feature::kKindPackage     ? "   Package %s, version %s"
                       : kind == Feature::kKindComponent ? "   Component %s, version %s"
                                                         : "   Feature %s, version %s";
  const bool trace = debugging(4);
  if (trace) {
    logger().debug(4, format, LoggerUnit::params() << target->getName() << target->getVersion());
  }
  ensureStatusIndex();
  // A target can match thousands of status features (one per user line in some reports).
  EntryIndex targetEntries(target->getEntries());
  std::int64_t inUse = 0;
  for (const SmartPointer<Entry>& entry : target->getEntries()) {
    if (!entry.isNull()) inUse += entry.get()->getLicenses();
  }
  int entries = 0;
  int matches = 0;
  const bool simpleFlex = typeName_ == "SimpleFlex";
  const auto found = statusIndex_.byName.find(target->getName());
  if (found != statusIndex_.byName.end()) {
    std::vector<StatusHit>& hits = found->second;
    // Hits come grouped by status product, in chain order and then in set order.
    std::size_t i = 0;
    while (i < hits.size()) {
      SmartPointer<Product> statusProduct = hits[i].product;
      if (debugging(5)) {
        logger().debug(5, "      Seeing if product %s needs updating...",
                       LoggerUnit::params() << statusProduct.get()->getName());
      }
      FeatureList candidates;
      bool collecting = true;
      for (; i < hits.size() && hits[i].product.equals(statusProduct); ++i) {
        if (updateStopped()) return;
        SmartComparisonPointer<Feature>& status = hits[i].feature;
        if (!status.isLive()) continue;
        if (status->getMatchedPoll() >= static_cast<std::int64_t>(updateCount_)) continue;
        if (debugging(5)) {
          logger().debug(5, "         Checking feature %s v%s (%i) vs. %s v%s (%i)",
                         LoggerUnit::params()
                             << status->getName() << status->getVersion() << status->getKind()
                             << target->getName() << target->getVersion() << kind);
        }
        bool match;
        if (simpleFlex) {
          match = target->compare(*status, true) == 0;
        } else {
          if (collecting && status->getVersion() == Feature::kNoVersion &&
              status->getName() == target->getName()) {
            candidates.push_back(status);
          }
          // The kind takes no part: the status feature matches when it is equal as a
          // package, a component or a feature. The order reads the kinds only where two
          // kinds of 0-2 differ, and stops at a package before the locks: so only the
          // target's own kind can match, and a target of any kind matches as a package
          // whenever it matches at all.
          match = false;
          if (kind == Feature::kKindAny || kind == Feature::kKindPackage ||
              kind == Feature::kKindComponent || kind == Feature::kKindFeature) {
            const int statusKind = status->getKind();
            status->setKind(kind == Feature::kKindAny ? Feature::kKindPackage : kind);
            match = target->isEqual(*status);
            status->setKind(statusKind);
          }
        }
        if (match) {
          candidates.clear();
          ++matches;
          applyMatch(target, status, statusProduct, entries, targetEntries, inUse, matches == 1);
          collecting = false;
        }
      }
      if (candidates.size() == 1) {
        ++matches;
        applyMatch(target, candidates.front(), statusProduct, entries, targetEntries, inUse,
                   matches == 1);
      }
      if (debugging(5)) {
        logger().debug(5, "      %i feature(s) matched.", LoggerUnit::params() << matches);
      }
    }
  }
  if (trace) logger().debug(4, "   Done with %s", LoggerUnit::params() << target->getName());
  const bool untracked = typeName_ == "TerminalServer" || simpleFlex;
  bool missing = false;
  if (matches == 0 && !untracked) {
    const auto* package = dynamic_cast<const Package*>(target.get());
    const bool isPackage = kind == Feature::kKindPackage;
    // Any feature of that name, matched or not, means the report still knows it.
    missing = found == statusIndex_.byName.end() &&
              (!isPackage || (package != nullptr && package->isSuite()));
  }
  if (missing) {
    logger().debug(1, "      Feature missing in status output.");
    target->setMissingState(2);
    problemDetected_ = true;
  } else if (target->getMissingState() == 2) {
    // The state tells what this report shows: a feature that an earlier report lacked is
    // back, and its users are written again as new ones (its previous entries went with the
    // missing-feature record).
    logger().debug(3, "      Feature back in status output.");
    target->setMissingState(0);
  }
  if (matches == 0 && untracked) {
    logger().debug(5, "      There were no entries for this feature.");
    return;
  }
  if (entries < 1) {
    logger().debug(5, "      There were no entries for this feature.");
  } else if (entries == 1) {
    logger().debug(5, "      There were 1 entry for this feature.");
  } else {
    logger().debug(5, "      There were %i entries for this feature.",
                   LoggerUnit::params() << entries);
  }
}

void LicenseType::applyMatch(SmartComparisonPointer<Feature>& target,
                             SmartComparisonPointer<Feature>& match,
                             SmartPointer<Product>& statusProduct, int& entries,
                             EntryIndex& targetEntries, std::int64_t& inUse, bool first) {
  if (debugging(5)) {
    logger().debug(5, "         Feature match with %s v%s.",
                   LoggerUnit::params() << match->getName() << match->getVersion());
  }
  match->setMatchedPoll(static_cast<std::int64_t>(updateCount_));
  const int matchCount = match->getLicenses();
  if (typeName_ == "Flex" && matchCount > 0 && target->getLicenses() > 0 &&
      matchCount != target->getLicenses()) {
    logger().debug(
        3,
        "Mismatching number of licenses for product \"%s\", feature \"%s\" version %s - %i vs. %i.",
        LoggerUnit::params() << statusProduct.get()->getName() << match->getName()
                             << match->getVersion() << matchCount << target->getLicenses());
    if (match->isTokenBased() && target->getLicenses() < matchCount && maxLicensesTokenBased_) {
      target->setTokenBased(1);
      target->setLicenses(matchCount);
    }
  }
  target->setPrimeTime(match->getPrimeTime());
  if (typeName_ != "SimpleFlex" && first && takesCountsFromReports() &&
      matchCount != Feature::kNotReported) {
    // A server that took in another licence file, or gave one up, reports another count of
    // the feature's licences: the data log writes it from this poll on. A report that gives
    // none says nothing of the count.
    target->setLicenses(matchCount);
  }
  if (typeName_ == "SimpleFlex") {
    if (match->isTokenBased() && target->getLicenses() < matchCount) {
      if (maxLicensesTokenBased_) target->setTokenBased(1);
      target->setLicenses(matchCount);
    } else if (!maxLicensesTokenBased_) {
      target->setLicenses(matchCount);
    }
    const std::string& daemon = match->getDaemon();
    if (!daemon.empty() && daemon != " " && daemon != Feature::kUndefined)
      target->setDaemon(daemon);
  }

  const std::string owner = StringTools::getLower(match->getName());
  for (const SmartPointer<Entry>& entry : match->getEntries()) {
    if (updateStopped()) return;
    if (entry.isNull()) continue;
    const std::string handle = entry.get()->getHandle();
    const auto known = handleOwners_.find(handle);
    if (known != handleOwners_.end() && known->second != owner &&
        StringTools::iCompare(handle, "0") != 0 && !entry.get()->getFeatureName().empty()) {
      logger().warning(47, LoggerUnit::params()
                               << handle << entry.get()->getFeatureName() << productNameOf(*target)
                               << match->getName() << known->second);
      problemDetected_ = true;
    }
    handleOwners_[handle] = owner;
    SmartPointer<Entry> existing = targetEntries.find(
        entry.get()->getUser(), entry.get()->getDisplay(), entry.get()->getHost(), handle);
    if (!existing.isNull()) {
      // Two report lines of one user add up, bounded so that huge counts cannot wrap. The
      // licence count of a queued request is its mark, no count: two requests stay one
      // request for both their licences, and a request beside a checkout adds no licence.
      Entry& kept = *existing.get();
      const Entry& more = *entry.get();
      const int before = kept.getLicenses();
      const auto held = [](const Entry& e) -> std::int64_t {
        return e.getLicenses() == Entry::kQueuedRequest ? 0 : e.getLicenses();
      };
      const auto bounded = [](std::int64_t sum) {
        return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
      };
      if (kept.getLicenses() != Entry::kQueuedRequest ||
          more.getLicenses() != Entry::kQueuedRequest) {
        kept.setLicenses(bounded(held(kept) + held(more)));
      }
      kept.setQueued(bounded(std::int64_t{kept.getQueued()} + more.getQueued()));
      inUse += kept.getLicenses() - static_cast<std::int64_t>(before);
      if (debugging(5)) {
        logger().debug(5, "      Existing entry, user %s, %i licenses in use.",
                       LoggerUnit::params()
                           << existing.get()->getUser() << existing.get()->getLicenses());
      }
    } else if (entry.get()->getLicenses() > 0 || entry.get()->getQueued() > 0) {
      target->addEntryCopy(entry);
      targetEntries.added();
      inUse += entry.get()->getLicenses();
      if (debugging(5)) {
        logger().debug(5, "      New entry, user %s, %i license(s) in use.",
                       LoggerUnit::params()
                           << entry.get()->getUser() << entry.get()->getLicenses());
      }
    }
    entry.get()->setLicenses(0);
    entry.get()->setQueued(0);
    ++entries;
  }

  checkOverdrawn(target, inUse, true);
}

void LicenseType::checkOverdrawn(const SmartComparisonPointer<Feature>& target, std::int64_t inUse,
                                 bool mayWait) {
  const int count = target->getLicenses();
  if (count <= 0 || count >= inUse) return;
  if (mayWait && hasListing()) {
    overdrawn_.push_back({target, inUse});
    return;
  }
  logger().warning(45, LoggerUnit::params() << target->getName() << productNameOf(*target)
                                            << static_cast<long long>(inUse) << count);
  problemDetected_ = true;
}

void LicenseType::reportOverdrawn() {
  std::vector<Overdrawn> noted;
  noted.swap(overdrawn_);
  for (const Overdrawn& note : noted) checkOverdrawn(note.feature, note.inUse, false);
}

void LicenseType::generateOutput() {
  logger().debug(2, "Generating output for %s...", LoggerUnit::params() << typeName_);
  try {
    const std::size_t pending = outputText_.size();
    getChanges();
    if (outputText_.size() > pending) ++pendingPolls_;
    previousStatusFailed_ = statusFailed_;
    if (!workingDir_.empty()) {
      if (writer_.isNull()) throw SeatrakException(ST_OUTPUTWRITER, "", __FILE__, __LINE__);
      if (!outputText_.empty()) {
        writer_.get()->write(outputText_);
        outputText_.clear();
        pendingPolls_ = 0;
      }
    }
    logger().debug(2, "%s output saved.", LoggerUnit::params() << typeName_);
    if (!statusLogBase_.empty()) logStatus();
  } catch (FileException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().warning(17, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  } catch (SeatrakException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().warning(17, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  }
}

bool LicenseType::createOutputWriter(const std::string& baseName) {
  if (workingDir_.empty()) return true;
  ++writerCounter_;
  const std::string name = workingDir_ + baseName + "." +
                           std::to_string(DateTime().getInternalTime()) + "." + typeName_ + "." +
                           std::to_string(processId()) + "." + std::to_string(writerCounter_) +
                           ".make";
  // A name the system cannot take would lose every poll of the period: the working folder is
  // refused before the run starts.
  const std::string tooLong = FileUtils::tooLongReason(name);
  if (!tooLong.empty()) {
    throw SeatrakException(ST_PATH_TOO_LONG,
                           "working-dir " + workingDir_ + ": the path of its usage data log " +
                               name.substr(workingDir_.size()) + " would have " + tooLong,
                           __FILE__, __LINE__);
  }
  writer_ = SmartPointer<OutputWriter>(new OutputWriter(name));
  return !writer_.isNull();
}

void LicenseType::logVitals() {
  logger().debug(1, "Type: %s,  Start time: %s,  Interval: %s,  Offset: %s",
                 LoggerUnit::params() << typeName_ << timeText(nextPollTime_)
                                      << interval_.toString() << offset_.toString());
  logProducts(products_);
}

}  // namespace Zorvat
