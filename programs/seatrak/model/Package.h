#pragma once

#include <set>

#include "seatrak/model/Feature.h"

namespace Zorvat {

// The feature of a package licence line, which holds the component features sold with it,
// in an ordered set without duplicates (the feature order; two components that neither
// orders before the other are one). Components take daemon, locks and, when they have none
// of their own, version and count from their package (see Component). Its kind is 1.
//
// Walk the components with resetComponents and then nextComponent until it gives null. The
// order keys of a component (and the version and locks of its package, which a component
// may answer with) must not change while the component is in the set.
class Package : public Feature {
 public:
  using ComponentSet = std::set<SmartComparisonPointer<Feature>>;

  explicit Package(ProductNameGenerator* parentNames);
  // Feature's copy with the suite flag; the components are not copied.
  Package(const Package& other);
  ~Package() override;

  // A suite package (OPTIONS=SUITE) multiplies the counts of its components.
  bool isSuite() const { return suite_; }
  void setSuite(bool suite) { suite_ = suite; }

  // Adds component; false, and nothing added, when an equal component is there.
  bool addComponent(const SmartComparisonPointer<Feature>& component);
  // The stored component equal to key; null when there is none.
  // REQUIRES: key is not null.
  SmartComparisonPointer<Feature> findComponent(const SmartComparisonPointer<Feature>& key) const;
  // The stored component equal to a new component of that name and version (so with the
  // other order keys of a new component: no "cmp" attribute, vendor and customer id "N/A",
  // no token pool); null when there is none. Takes a feature id for the key.
  SmartComparisonPointer<Feature> findComponent(ProductNameGenerator* parentNames,
                                                const std::string& name,
                                                const std::string& version) const;
  // Puts the cursor on the first component.
  void resetComponents() { cursor_ = components_.begin(); }
  // The component at the cursor, moving the cursor on; null at the end, for an empty
  // package, and before the first resetComponents.
  SmartComparisonPointer<Feature> nextComponent();
  // Moves the components of other here (those equal to one held here are dropped); their
  // package links stay as they are.
  void takeComponents(Package& other);
  // Moves the components of other here and links each to self.
  // REQUIRES: self holds this package.
  void adoptComponents(const SmartComparisonPointer<Feature>& self, Package& other);

 private:
  friend class Feature;

  // Hands the components over to the caller; the package is left without any.
  ComponentSet releaseComponents();

  bool suite_ = false;
  ComponentSet components_;
  // At end() while unset.
  ComponentSet::iterator cursor_;
};

}  // namespace Zorvat
