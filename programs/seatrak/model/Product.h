#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/SmartPointer.h"
#include "seatrak/model/CaseFold.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

// The features of one product of a licence type, and a link to the next product: a licence
// type's data structure (and each parsed status) is a chain of products. Parsers create
// products, add features and packages, and look features up by name and version while they
// read a report; the licence-type base and the data-log generator walk the chain and its
// features in set order (the feature order, see Feature).
//
// Features live in an ordered set without duplicates, so two features that differ only in
// the letter case of their name are one. The set is shared with nobody, its features are:
// a product holds them through SmartComparisonPointer<Feature>. The order keys of a feature
// must not change while the feature is here; in particular its name (a change of letter
// case aside), by which findFeature(name) and findComponent look it up through an index.
//
// Each product has one feature cursor (resetFeatures, nextFeature, removeCurrent) and one
// found position (the last findFeature hit, removeFound); they are not shared between
// callers, and operations that walk the product themselves (clone) move the cursor.
// Products are held through SmartPointer<Product>; the chain goes with its last holder.
class Product {
 public:
  using FeatureSet = std::set<SmartComparisonPointer<Feature>>;

  Product();
  // The name and the flags only: no next product, features or components.
  Product(const Product& other);
  Product& operator=(const Product&) = delete;
  virtual ~Product();

  const std::string& getName() const { return name_; }
  // ':' becomes '_'.
  void setName(const std::string& name);

  SmartPointer<Product> getNext() const { return next_; }
  // Puts product behind the last product of the chain that starts here.
  void append(const SmartPointer<Product>& product);

  // Inserts feature; false, and nothing inserted, when an equal feature is there.
  // REQUIRES: feature is not null.
  bool addFeature(const SmartComparisonPointer<Feature>& feature);
  // The stored feature equal to key, remembered as the found position; null when there is
  // none (the found position stays as it was).
  // REQUIRES: key is not null.
  SmartComparisonPointer<Feature> findFeature(const SmartComparisonPointer<Feature>& key);
  // The first feature in set order whose name equals name ignoring case and whose version
  // (as getVersion answers) equals version byte for byte; remembered as the found position.
  // A feature of version "-1" is found only by "-1", although the order lets it match any.
  SmartComparisonPointer<Feature> findFeature(const std::string& name, const std::string& version);
  // The first feature in set order whose name equals name ignoring case; remembered as the
  // found position.
  SmartComparisonPointer<Feature> findFeature(const std::string& name);
  // Removes the feature at the found position, if any.
  void removeFound();

  bool hasFeatures() const { return !features_.empty(); }
  // Puts the cursor on the first feature.
  void resetFeatures() { cursor_ = features_.begin(); }
  // The feature at the cursor, moving the cursor on; null at the end.
  SmartComparisonPointer<Feature> nextFeature();
  // Removes the feature the last nextFeature gave (the one before the cursor); nothing when
  // the cursor is on the first feature. After nextFeature gave null it removes the last one.
  void removeCurrent();

  // The components of the product's packages, in the order added (duplicates allowed), for
  // lookups by name and version.
  void addComponent(const SmartComparisonPointer<Feature>& component);
  // The first of them whose name equals name ignoring case and whose version equals version
  // byte for byte; null when there is none. The found position is left alone.
  SmartComparisonPointer<Feature> findComponent(const std::string& name,
                                                const std::string& version) const;

  // Read by the data-log generator beside each feature's missing state.
  bool isMissing() const { return missing_; }
  bool isMissingSuppressed() const { return missingSuppressed_; }
  void setMissing(bool missing) { missing_ = missing; }
  void setMissingSuppressed(bool suppressed) { missingSuppressed_ = suppressed; }

  // A deep copy of source and of the rest of its chain: each product with its name, flags
  // and a clone of every feature (Feature::clone), without package components. Walks each
  // source product with its cursor, which is left at the end.
  static SmartPointer<Product> clone(const Product& source);

 private:
  // The set positions of the features of one name, letter case ignored; looked up with the
  // name as it stands.
  using NameIndex = std::unordered_map<std::string, std::vector<FeatureSet::iterator>,
                                       CaseFold::Hash, CaseFold::Equal>;

  // The position, among those of the features named name (ignoring case) that pass test,
  // that comes first in the set; end() when there is none.
  template <typename Test>
  FeatureSet::iterator findFirstNamed(const std::string& name, Test test);
  void erase(FeatureSet::iterator position);

  std::string name_;
  SmartPointer<Product> next_;
  FeatureSet features_;
  std::vector<SmartComparisonPointer<Feature>> components_;
  // Mutable for clone, which walks its const source with the source's own cursor.
  mutable FeatureSet::iterator cursor_;
  FeatureSet::iterator found_;
  // The feature addFeature inserted last (end() when gone): reports and clones list features
  // mostly in set order, so the next one usually belongs right behind it.
  FeatureSet::iterator lastAdded_;
  bool missing_ = false;
  bool missingSuppressed_ = false;
  NameIndex featuresByName_;
  // Positions in components_ by name (letter case ignored), ascending.
  std::unordered_map<std::string, std::vector<std::size_t>, CaseFold::Hash, CaseFold::Equal>
      componentsByName_;
};

}  // namespace Zorvat
