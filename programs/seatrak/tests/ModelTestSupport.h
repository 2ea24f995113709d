#pragma once

#include <gtest/gtest.h>

#include <string>

#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace SeatrakTest {

// The values a feature's place in the feature order depends on.
struct FeatureKeys {
  std::string name;
  std::string version = "-1";
  std::string vendor = "N/A";
  int kind = 0;
  std::string cmp = "";
  std::string customerId = "N/A";
  std::string tokenPool = "";
};

inline void applyKeys(Zorvat::Feature& feature, const FeatureKeys& keys) {
  feature.setName(keys.name);
  std::string version = keys.version;
  feature.setVersion(version);
  feature.setVendor(keys.vendor);
  feature.setKind(keys.kind);
  if (!keys.cmp.empty()) feature.getNameGenerator().setAttribute("cmp", keys.cmp);
  feature.setCustomerId(keys.customerId);
  feature.setTokenPool(keys.tokenPool);
}

inline Zorvat::SmartComparisonPointer<Zorvat::Feature> makeFeature(
    const FeatureKeys& keys, Zorvat::ProductNameGenerator* parent = nullptr) {
  Zorvat::SmartComparisonPointer<Zorvat::Feature> feature = Zorvat::createFeature(parent);
  applyKeys(*feature, keys);
  return feature;
}

// A set is in order when every feature orders strictly before the next one in a walk, and a
// lookup with each feature as key finds that very feature. Walks with the product's cursor.
inline void expectInOrderAndFindable(Zorvat::Product& product) {
  product.resetFeatures();
  Zorvat::SmartComparisonPointer<Zorvat::Feature> previous;
  for (auto feature = product.nextFeature(); !feature.isNull(); feature = product.nextFeature()) {
    if (!previous.isNull()) {
      EXPECT_TRUE(previous->isLess(*feature))
          << previous->getName() << " v" << previous->getVersion() << " before "
          << feature->getName() << " v" << feature->getVersion();
    }
    previous = feature;
  }
  product.resetFeatures();
  for (auto feature = product.nextFeature(); !feature.isNull(); feature = product.nextFeature()) {
    EXPECT_TRUE(product.findFeature(feature).equals(feature)) << feature->getName();
  }
}

}  // namespace SeatrakTest
