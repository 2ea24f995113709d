/*
 * Gives a component the answers that depend on its package: while the package link is live, daemon
 * and locks come from the package, and version and licence count come from it when the component
 * has none of its own. Counts multiply in a suite. setPackage keeps each package's packageLinks_
 * count in step with the links that point at it, and the destructor drops the link through
 * setPackage. createComponent builds a component from a parsed feature, and addComponentToPackage
 * sets the link before the package takes the component into its set.
 */
#include "seatrak/model/Component.h"

#include <algorithm>
#include <limits>

#include "seatrak/model/Package.h"

namespace Zorvat {

Component::Component(ProductNameGenerator* parentNames) : Feature(parentNames) {
  setKind(kKindComponent);
}

Component::Component(const Component& other)
    : Feature(other), usePackageCount_(other.usePackageCount_) {
  setKind(kKindComponent);
}

// Clearing through setPackage lowers the package's link count, which simply destroying package_
// would not do.
Component::~Component() { setPackage(SmartComparisonPointer<Feature>()); }

const std::string& Component::getDaemon() const {
  const Feature* package = livePackage();
  return package != nullptr ? package->getDaemon() : ownDaemon();
}

const std::string& Component::getVersion() const {
  const Feature* package = livePackage();
  // Negated so that a version read as NaN ("nan") counts as not a number.
  if (package != nullptr && !(getVersionNumber() >= 0.0)) return package->getVersion();
  return ownVersion();
}

// Traced: own 3 in a suite counting 10 gives 30, or 10 with the use-package-count flag. Own -1
// gives the package's count. Own 3 in a package that is not a suite gives 3.
int Component::getLicenses() const {
  const int own = ownLicenses();
  const Feature* package = livePackage();
  if (package == nullptr) return own;
  if (own < 0) return package->getLicenses();
  const auto* asPackage = dynamic_cast<const Package*>(package);
  if (asPackage == nullptr || !asPackage->isSuite()) return own;
  if (usePackageCount_) return package->getLicenses();
  // An uncounted suite (2147483647) must not wrap into a negative count.
  const std::int64_t product = static_cast<std::int64_t>(own) * package->getLicenses();
  // For example, own 2 in a suite of 2147483647 gives 4294967294, which is clamped to 2147483647.
  return static_cast<int>(std::clamp<std::int64_t>(product, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

bool Component::hasLock(int lockType, const std::string& value) const {
  const Feature* package = livePackage();
  return package != nullptr ? package->hasLock(lockType, value) : Feature::hasLock(lockType, value);
}

int Component::lockDiffers(const Feature& other) const {
  const Feature* package = livePackage();
  // Without a live package nothing can differ.
  if (package == nullptr || holdsLocksOf(other)) return 0;
  return package->lockDiffers(other);
}

std::string Component::getLockString() const { return " "; }

void Component::setPackage(const SmartComparisonPointer<Feature>& package) {
  // The same package again (or null again) changes neither the counts nor the link.
  if (package.get() == package_.get()) return;
  // The link counts change before the holders do, so that letting go of the old package
  // sees the links that are left.
  if (package_.isLive()) --package_.get()->packageLinks_;
  if (package.isLive()) ++package.get()->packageLinks_;
  package_ = package;
}

SmartComparisonPointer<Feature> createComponent(ProductNameGenerator* parentNames,
                                                const SmartComparisonPointer<Feature>& feature) {
  // The constructor already sets kind 2. The setters below each mark the new component as changed.
  SmartComparisonPointer<Feature> result(new Component(parentNames));
  Feature& component = *result;
  const Feature& source = *feature;
  component.setName(source.getName());
  component.setVendor(source.getVendor());
  component.setDaemon(source.getDaemon());
  // setVersion and setOldVersion normalise the string they are given in place, so they take these
  // local copies and not the source's stored text.
  std::string version = source.getVersion();
  component.setVersion(version);
  std::string oldVersion = source.getOldVersion();
  component.setOldVersion(oldVersion);
  component.setKey(source.getKey());
  component.setExpiry(source.getExpiry());
  component.setLicenses(source.getLicenses());
  component.setPrimeTime(source.getPrimeTime());
  component.setMissingState(source.getMissingState());
  component.setMissingSuppressed(source.isMissingSuppressed());
  component.setId(source.getId());
  component.copyLocks(source);
  return result;
}

void addComponentToPackage(const SmartComparisonPointer<Feature>& package,
                           const SmartComparisonPointer<Feature>& component) {
  // A null component is ignored. A null package still clears the component's link, and then
  // nothing is added.
  if (!component.isLive()) return;
  if (auto* asComponent = dynamic_cast<Component*>(component.get())) {
    asComponent->setPackage(package);
  }
  if (!package.isLive()) return;
  if (auto* asPackage = dynamic_cast<Package*>(package.get())) asPackage->addComponent(component);
}

}  // namespace Zorvat
