// The change pass of the usage data log: after every poll it compares each feature's entries
// with those of the previous pass and appends one record per change to the poll's block (see
// DataLogFormat for the record layout), or "0" when nothing changed and "9" after a failed
// poll. The whole block then goes to the log in one write.
#include <string>

#include "seatrak/datalog/Anonymizer.h"
#include "seatrak/datalog/DataLogFormat.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/EntryIndex.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

const char* kindWord(int kind) {
  switch (kind) {
    case Feature::kKindFeature:
      return "feature";
    case Feature::kKindPackage:
      return "package";
    case Feature::kKindComponent:
      return "component";
    default:
      return "<<undef>>";
  }
}

const char* kindPrefix(int kind) {
  switch (kind) {
    case Feature::kKindFeature:
    case Feature::kKindPackage:
      return "";
    case Feature::kKindComponent:
      return "   ";
    default:
      return "ERROR: ";
  }
}

// The product field of a record: the generated name, then the server separator and the
// licence-server name of the run when there is one.
std::string withServer(std::string name, const std::string& server, const std::string& separator) {
  if (!server.empty()) {
    name += separator;
    name += server;
  }
  return name;
}

}  // namespace

void LicenseType::setAnonymization(const std::string& field, const std::string& method) {
  switch (Anonymizer::setRule(field, method)) {
    case Anonymizer::RuleResult::kInvalidField:
      logger().debug(1, "Invalid field name \"%s\"", LoggerUnit::params() << field);
      break;
    case Anonymizer::RuleResult::kInvalidMethod:
      logger().debug(1, "Invalid method name \"%s\"", LoggerUnit::params() << method);
      break;
    case Anonymizer::RuleResult::kSet:
    case Anonymizer::RuleResult::kKept:
      break;
  }
}

std::string LicenseType::anonymize(const std::string& value, int field) {
  return Anonymizer::apply(value, field);
}

std::string LicenseType::anonymizeUser(const std::string& name) {
  return Anonymizer::apply(name, Anonymizer::kUserName);
}

void LicenseType::getChanges() {
  logger().debug(2, "Getting changes for %s...", LoggerUnit::params() << typeName_);
  createLogHeader();
  const bool logging = !workingDir_.empty();
  if (statusFailed_) {
    // Nothing is compared: the next successful poll is compared with the last successful one.
    if (logging) outputText_ += "9\n";
    return;
  }

  // The records go straight behind the header lines of this block: a poll's block can hold
  // many thousand records, and a second text would only copy them.
  std::string& text = outputText_;
  bool produced = false;
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    Product& current = *product.get();
    logger().debug(3, "Processing product %s...", LoggerUnit::params() << current.getName());
    const DateTime now;
    current.resetFeatures();
    for (SmartComparisonPointer<Feature> feature = current.nextFeature(); feature.isLive();
         feature = current.nextFeature()) {
      if (feature->isExcluded()) {
        logger().debug(5, "   EXCLUDED feature %s in product %s.",
                       LoggerUnit::params() << feature->getName() << productNameOf(*feature));
        continue;
      }
      if (typeName_ == "Flex" && feature->getExpiry() <= now) {
        logger().debug(5, "   EXPIRED feature %s in product %s.",
                       LoggerUnit::params() << feature->getName() << productNameOf(*feature));
        continue;
      }
      if (getFeatureChanges(feature, product, text, true)) produced = true;
      feature->clearChanged();
    }
  }
  if (logging && !produced) text += "0\n";
  ++outputCount_;
  lastPrimeTime_ = blockPrimeTime_;
}

bool LicenseType::getFeatureChanges(SmartComparisonPointer<Feature>& feature,
                                    SmartPointer<Product>& product, std::string& text,
                                    bool withComponents) {
  Feature& target = *feature;
  const bool logging = !workingDir_.empty();
  if (debugging(4)) {
    logger().debug(4, "   %sProcessing %s %s...",
                   LoggerUnit::params() << kindPrefix(target.getKind())
                                        << kindWord(target.getKind()) << target.getName());
  }

  // The missing-feature record says once that a feature went; while it stays away the
  // feature's missing-suppressed value holds that the record was written, so an unchanged
  // report gives "0". The record is written again where a block restates every feature
  // without a checkout.
  bool written = false;
  if (target.getMissingState() == 0) {
    const bool back = target.isMissingSuppressed() != 0;
    target.setMissingSuppressed(0);
    written = getEntryChanges(text, product, feature);
    if (back && !written && logging) {
      // Back without a checkout: nothing else would tell that the feature exists again.
      target.setReported();
      DataLogFormat::appendFeatureRecord(
          text, DataLogFormat::kFeatureRecord, target,
          withServer(productNameOf(target), serverName_, serverSeparator_), dataLogVersion_);
      written = true;
    }
  } else {
    const bool restated =
        outputCount_ == 0 || previousStatusFailed_ || lastPrimeTime_ != blockPrimeTime_;
    if (logging && missingRecordCode(target.getMissingState()) == DataLogFormat::kMissingRecord &&
        (target.isMissingSuppressed() == 0 || restated) &&
        (typeName_ != "SelectiveFlex" || allSelectedFeatures_.count(target.getName()) != 0)) {
      DataLogFormat::appendFeatureRecord(
          text, DataLogFormat::kMissingRecord, target,
          withServer(productNameOf(target), serverName_, serverSeparator_), dataLogVersion_);
      target.setMissingSuppressed(1);
      written = true;
    }
    target.setReported();
  }

  auto* package = withComponents && target.getKind() == Feature::kKindPackage
                      ? dynamic_cast<Package*>(&target)
                      : nullptr;
  if (package != nullptr) {
    std::string componentText;
    bool componentWritten = false;
    package->resetComponents();
    for (SmartComparisonPointer<Feature> component = package->nextComponent(); component.isLive();
         component = package->nextComponent()) {
      if (component->isExcluded()) {
        logger().debug(5, "      EXCLUDED component %s in package %s in product %s.",
                       LoggerUnit::params()
                           << component->getName() << target.getName() << productNameOf(target));
        continue;
      }
      if (getFeatureChanges(component, product, componentText, true)) componentWritten = true;
    }
    if (componentWritten) {
      // The package's own record stands before those of its components.
      if (!target.isReported()) {
        target.setForceReport(true);
        getFeatureChanges(feature, product, text, false);
      }
      text += componentText;
      written = true;
    }
  }

  // A licence count that a report changed is written from this block on, also when nothing
  // else of the feature changed (a server that took in another licence file for the same
  // users); for SimpleFlex every change of the feature's values is. Records written for the
  // feature in this block carry the new values already.
  const bool restated = target.getMissingState() == 0 && restatesFeature(target);
  target.clearLicensesChanged();
  if (!written && restated) {
    restateFeature(text, target);
    written = true;
  }

  if (withComponents) {
    if (restoreEntries_) {
      target.restoreEntriesFromPrevious();
    } else {
      target.moveEntriesToPrevious();
    }
  }
  return written;
}

bool LicenseType::restatesFeature(const Feature& target) const {
  return target.isLicensesChanged() || (typeName_ == "SimpleFlex" && target.isChanged());
}

void LicenseType::restateFeature(std::string& text, Feature& target) {
  target.setReported();
  if (workingDir_.empty()) return;
  const std::string productName = withServer(productNameOf(target), serverName_, serverSeparator_);
  // A feature record says that the feature has no checkout: one with checkouts has them
  // written again, unchanged, each record with the feature's new values.
  if (target.getEntries().empty()) {
    DataLogFormat::appendFeatureRecord(text, DataLogFormat::kFeatureRecord, target, productName,
                                       dataLogVersion_);
    return;
  }
  for (const SmartPointer<Entry>& entry : target.getEntries()) {
    if (entry.isNull()) continue;
    DataLogFormat::appendEntryRecord(text, target, productName, *entry.get(), false,
                                     dataLogVersion_);
  }
}

bool LicenseType::getEntryChanges(std::string& text, SmartPointer<Product>& /*product*/,
                                  SmartComparisonPointer<Feature>& feature) {
  Feature& target = *feature;
  const bool logging = !workingDir_.empty();
  const std::size_t startLength = text.size();
  const char* indent = target.getKind() == Feature::kKindComponent ? "   " : "";
  const std::string productName = withServer(productNameOf(target), serverName_, serverSeparator_);
  const long version = dataLogVersion_;
  EntryList& entries = target.getEntries();
  EntryList& previous = target.getPreviousEntries();
  const EntryIndex previousEntries(previous);
  // A feature whose values changed in this poll has every checkout written again with them,
  // also beside a checkout that starts or ends: a reader takes a feature's licence count from
  // the last record of each checkout.
  const bool restated = restatesFeature(target);

  auto writeFeature = [&] {
    target.setReported();
    if (logging) {
      DataLogFormat::appendFeatureRecord(text, DataLogFormat::kFeatureRecord, target, productName,
                                         version);
    }
  };
  // An idle feature is written once in a block that restates the data: the first (which may
  // follow failed polls, or builds that failed), one after a change of prime time, one after
  // a failed poll.
  if (entries.empty() &&
      (outputCount_ == 0 || previousStatusFailed_ || lastPrimeTime_ != blockPrimeTime_)) {
    writeFeature();
  }

  for (SmartPointer<Entry>& held : entries) {
    const Entry& entry = *held.get();
    if (debugging(5)) {
      logger().debug(5,
                     std::string(indent) +
                         "      Processing entry for user %s, license count=%i, handle=%s...",
                     LoggerUnit::params() << anonymizeUser(entry.getUser()) << entry.getLicenses()
                                          << entry.getHandle());
    }
    SmartPointer<Entry> before = previousEntries.find(entry.getUser(), entry.getDisplay(),
                                                      entry.getHost(), entry.getHandle());
    if (before.isNull()) {
      target.setReported();
      if (logging) {
        DataLogFormat::appendEntryRecord(text, target, productName, entry, false, version);
      }
      continue;
    }
    Entry& old = *before.get();
    // A queued request that starts or ends beside a checkout of the same handle changes the
    // queued count alone.
    if (previousStatusFailed_ || restated || target.isForceReport() ||
        old.getLicenses() != entry.getLicenses() || old.getQueued() != entry.getQueued() ||
        old.getPrimeTime() != entry.getPrimeTime()) {
      target.setReported();
      if (logging) {
        DataLogFormat::appendEntryRecord(text, target, productName, entry, false, version);
      }
    }
    old.setAlive(true);
    if (debugging(5)) {
      logger().debug(5,
                     std::string(indent) +
                         "         ALIVE = true : feature = %s, entry user = %s, licenses count "
                         "new=%i old=%i.",
                     LoggerUnit::params() << target.getName() << anonymizeUser(old.getUser())
                                          << entry.getLicenses() << old.getLicenses());
    }
  }

  if (debugging(5))
    logger().debug(5, std::string(indent) + "      Checking for expired entries...");
  for (SmartPointer<Entry>& held : previous) {
    const Entry& old = *held.get();
    if (old.isAlive()) continue;
    target.setReported();
    if (debugging(5)) {
      logger().debug(5, std::string(indent) + "         Entry used by %s has expired.",
                     LoggerUnit::params() << anonymizeUser(old.getUser()));
    }
    if (logging) DataLogFormat::appendEntryRecord(text, target, productName, old, true, version);
  }
  return text.size() > startLength;
}

}  // namespace Zorvat
