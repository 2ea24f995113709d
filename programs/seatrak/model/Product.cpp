/*
 * Keeps the features of one product in an ordered set, with a name index (letter case ignored)
 * that holds set positions, and keeps package components in a list with an index of their own.
 * Each product links to the next to form a chain. The cursor, the found position and the
 * last-added position all point into this product's set, so erase moves each of them off a feature
 * before that feature leaves the set. Lookups by name go through the index and then pick the least
 * match in the feature order. clone copies the chain first and then fills the copies from the last
 * one back to the first.
 */
#include "seatrak/model/Product.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "common/StringTools.h"
#include "seatrak/model/CaseFold.h"

namespace Zorvat {

// Every position starts at end() of this object's own set, since a default-made set iterator
// cannot be compared with positions in the set.
Product::Product()
    : cursor_(features_.end()), found_(features_.end()), lastAdded_(features_.end()) {}

// The positions must point into this product's own set, not into other's, so they start at this
// set's end() and are not copied.
Product::Product(const Product& other)
    : name_(other.name_),
      cursor_(features_.end()),
      found_(features_.end()),
      lastAdded_(features_.end()),
      missing_(other.missing_),
      missingSuppressed_(other.missingSuppressed_) {}

Product::~Product() = default;

void Product::setName(const std::string& name) {
  name_ = name;
  StringTools::searchAndReplace(name_, ':', '_');
}

// Only the link is set, so the whole chain behind product comes along with it.
void Product::append(const SmartPointer<Product>& product) {
  Product* last = this;
  while (!last->next_.isNull()) last = last->next_.get();
  last->next_ = product;
}

bool Product::addFeature(const SmartComparisonPointer<Feature>& feature) {
  if (!feature.isLive()) return false;
  // The hint costs a comparison or two when it is right; otherwise the set searches from its
  // root as without one. Where the feature goes, and whether it goes in, is the same.
  const std::size_t before = features_.size();
  // A hinted insert puts the feature just before the hint when the hint is right. Take adds of A
  // then B in set order: after A the hint is next(A), which is end(), and B goes straight in
  // before it.
  const auto hint = lastAdded_ == features_.end() ? lastAdded_ : std::next(lastAdded_);
  const auto position = features_.insert(hint, feature);
  // An unchanged size means an equal feature is already present, and insert returned that
  // feature's position. That position is already indexed and must not become lastAdded_.
  if (features_.size() == before) return false;
  lastAdded_ = position;
  const std::string& name = feature->getName();
  auto bucket = featuresByName_.find(name);
  if (bucket == featuresByName_.end())
    bucket = featuresByName_.emplace(name, NameIndex::mapped_type()).first;
  // Set positions stay valid while other features are added or erased, so the index can keep them
  // until erase drops them.
  bucket->second.push_back(position);
  return true;
}

SmartComparisonPointer<Feature> Product::findFeature(const SmartComparisonPointer<Feature>& key) {
  const auto position = features_.find(key);
  // On a miss found_ is left as it was, so a later removeFound still removes the earlier hit.
  if (position == features_.end()) return SmartComparisonPointer<Feature>();
  found_ = position;
  return *position;
}

template <typename Test>
Product::FeatureSet::iterator Product::findFirstNamed(const std::string& name, Test test) {
  const auto bucket = featuresByName_.find(name);
  if (bucket == featuresByName_.end()) return features_.end();
  // While no order key changes in the set, any two of its features order one before the
  // other and the set keeps them so: the first in set order is the least.
  FeatureSet::iterator first = features_.end();
  for (const FeatureSet::iterator& position : bucket->second) {
    // A feature killed through another holder keeps its index entry until it is erased, so it is
    // skipped here.
    if (!position->isLive()) continue;
    const Feature& feature = **position;
    // The name is checked again because a feature's name may differ from the bucket's key if it
    // changed after the feature was added.
    if (!CaseFold::equal(feature.getName(), name) || !test(feature)) continue;
    // Each bucket holds positions in the order they were added, not in set order, so the least one
    // is kept.
    if (first == features_.end() || feature.isLess(**first)) first = position;
  }
  return first;
}

SmartComparisonPointer<Feature> Product::findFeature(const std::string& name,
                                                     const std::string& version) {
  const auto position = findFirstNamed(
      name, [&version](const Feature& feature) { return feature.getVersion() == version; });
  if (position == features_.end()) return SmartComparisonPointer<Feature>();
  found_ = position;
  return *position;
}

SmartComparisonPointer<Feature> Product::findFeature(const std::string& name) {
  const auto position = findFirstNamed(name, [](const Feature&) { return true; });
  if (position == features_.end()) return SmartComparisonPointer<Feature>();
  found_ = position;
  return *position;
}

void Product::removeFound() {
  if (found_ == features_.end()) return;
  // erase resets found_ to end(), so a second call removes nothing.
  erase(found_);
}

SmartComparisonPointer<Feature> Product::nextFeature() {
  if (cursor_ == features_.end()) return SmartComparisonPointer<Feature>();
  // The feature is returned first and the cursor moves on after, which is why removeCurrent looks
  // one position back.
  return *cursor_++;
}

void Product::removeCurrent() {
  if (cursor_ == features_.begin()) return;
  // The cursor never sits on the position erased here, so it stays valid.
  erase(std::prev(cursor_));
}

// Removes one position from the name index and from the set, moving found_, lastAdded_ and the
// cursor off it first.
void Product::erase(FeatureSet::iterator position) {
  const auto dropFrom = [&position](std::vector<FeatureSet::iterator>& positions) {
    const auto it = std::find(positions.begin(), positions.end(), position);
    if (it == positions.end()) return false;
    positions.erase(it);
    return true;
  };
  bool unindexed = false;
  // The bucket of the current name is the quick path. It misses when the feature was renamed to
  // another name or was killed.
  if (position->isLive()) {
    const auto bucket = featuresByName_.find((*position)->getName());
    if (bucket != featuresByName_.end()) {
      unindexed = dropFrom(bucket->second);
      // An empty bucket is removed so that later lookups of that name miss at once.
      if (bucket->second.empty()) featuresByName_.erase(bucket);
    }
  }
  if (!unindexed) {
    // Renamed (or killed) while in the set: look through every name.
    for (auto bucket = featuresByName_.begin(); bucket != featuresByName_.end(); ++bucket) {
      if (dropFrom(bucket->second)) {
        // Erasing the bucket invalidates the loop iterator, so the loop breaks right after.
        if (bucket->second.empty()) featuresByName_.erase(bucket);
        break;
      }
    }
  }
  if (found_ == position) found_ = features_.end();
  if (lastAdded_ == position) lastAdded_ = features_.end();
  // A running walk goes on with the next feature.
  if (cursor_ == position) ++cursor_;
  // The position is erased only after every stored iterator has been compared with it and moved,
  // because erasing invalidates it.
  features_.erase(position);
}

void Product::addComponent(const SmartComparisonPointer<Feature>& component) {
  // Null and killed components are also kept in the list, but only live ones get indexed.
  components_.push_back(component);
  if (component.isLive()) {
    const std::string& name = component->getName();
    auto bucket = componentsByName_.find(name);
    if (bucket == componentsByName_.end()) {
      bucket = componentsByName_.emplace(name, std::vector<std::size_t>()).first;
    }
    // size() - 1 is the index of the component just pushed. Indices are pushed in increasing
    // order, so each bucket stays ascending.
    bucket->second.push_back(components_.size() - 1);
  }
}

SmartComparisonPointer<Feature> Product::findComponent(const std::string& name,
                                                       const std::string& version) const {
  const auto bucket = componentsByName_.find(name);
  if (bucket == componentsByName_.end()) return SmartComparisonPointer<Feature>();
  // The first match in the order the components were added is returned.
  for (const std::size_t index : bucket->second) {
    const SmartComparisonPointer<Feature>& component = components_[index];
    if (component.isLive() && CaseFold::equal(component->getName(), name) &&
        component->getVersion() == version) {
      return component;
    }
  }
  return SmartComparisonPointer<Feature>();
}

SmartPointer<Product> Product::clone(const Product& source) {
  // The products first, then their features from the last product to the first: a clone of
  // the rest of the chain clones its features before this product's, which the feature
  // ids show.
  SmartPointer<Product> first(new Product(source));
  // Each pair links a source product to its copy, in chain order from source onwards.
  std::vector<std::pair<const Product*, Product*>> pairs{{&source, first.get()}};
  while (!pairs.back().first->next_.isNull()) {
    const Product* from = pairs.back().first->next_.get();
    SmartPointer<Product> copy(new Product(*from));
    pairs.back().second->next_ = copy;
    pairs.emplace_back(from, copy.get());
  }
  // The products are filled from the last copy back to the first.
  for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
    const Product& from = *pair->first;
    for (const SmartComparisonPointer<Feature>& feature : from.features_) {
      // The source set is walked in set order, so the lastAdded_ hint in addFeature usually holds
      // for the clones. Killed features are not cloned.
      if (feature.isLive()) pair->second->addFeature(Feature::clone(*feature));
    }
    // The source's cursor is set to its end, so a walk running on the source ends there.
    from.cursor_ = from.features_.end();
  }
  return first;
}

}  // namespace Zorvat
