#pragma once

#include "seatrak/model/Feature.h"

namespace Zorvat {

// One feature of a package (a PACKAGE licence line names the features sold with it), usable
// only through that package. With a package it answers daemon, locks and (when it has none
// of its own) version and licence count from the package; see getLicenses for suites.
//
// A component holds its package through its package link, and the package holds the
// component in its set; the pair is freed once nothing else holds the package (see
// SmartComparisonPointer). Its kind is 2.
class Component : public Feature {
 public:
  explicit Component(ProductNameGenerator* parentNames);
  // Feature's copy with the use-package-count flag; no package.
  Component(const Component& other);
  ~Component() override;

  // The package's daemon when there is a package.
  const std::string& getDaemon() const override;
  // The package's version when this component's own version is negative or not a number
  // (as the default "-1" is).
  const std::string& getVersion() const override;
  // Own count c in package p: c without a package; p's count when c is not reported; c when
  // p is not a suite; in a suite p's count with the use-package-count flag, else c times
  // p's count (a product beyond the range of a count is uncounted).
  int getLicenses() const override;
  bool hasLock(int lockType, const std::string& value) const override;
  // 0 when this component holds every lock of other, else the package's answer.
  int lockDiffers(const Feature& other) const override;
  // " ": a component's locks are its package's.
  std::string getLockString() const override;

  SmartComparisonPointer<Feature> getPackage() const { return package_; }
  // Replaces the package link; the previous package is let go.
  void setPackage(const SmartComparisonPointer<Feature>& package);
  bool isUsePackageCount() const { return usePackageCount_; }
  void setUsePackageCount() { usePackageCount_ = true; }

 private:
  // The package, or null when there is none (or it was killed).
  const Feature* livePackage() const { return package_.isLive() ? package_.get() : nullptr; }

  SmartComparisonPointer<Feature> package_;
  bool usePackageCount_ = false;
};

// A new component with what a licence line parsed as feature says: name, vendor, daemon,
// version, old version, key, expiry, licence count (as feature answers them), prime time,
// missing state, missing suppressed, id and locks. Customer id, token pool and cost, issue
// and start dates, pay-per-use count, ei and flags keep their defaults.
// REQUIRES: feature is not null.
SmartComparisonPointer<Feature> createComponent(ProductNameGenerator* parentNames,
                                                const SmartComparisonPointer<Feature>& feature);

// Links component to package and adds it to the package's components; the link stays set
// when the package already holds an equal component (which it keeps).
void addComponentToPackage(const SmartComparisonPointer<Feature>& package,
                           const SmartComparisonPointer<Feature>& component);

}  // namespace Zorvat
