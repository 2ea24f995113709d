#pragma once

#include <string>

#include "common/CharSearcher.h"
#include "common/SeatrakSearcher.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/model/ProductNameGenerator.h"

namespace Zorvat {

// The licence type "Altair": reads the text report of the "AltairLM End-user Utility", one
// block per licence server, per feature and per user holding licences:
//
//   AltairLM End-user Utility ...
//   LM-X License Server on 6200@srv1:
//   Feature: solver Version: 2019.1 Vendor: VENDORX
//   Start date: 2019-01-01 Expire date: 2020-12-31
//   Key type: NETWORK License sharing: CUSTOM
//   25 of 1000 license(s) used:
//     25 license(s) used by jdoe@pc7 [192.0.2.7]
//       Login time: 2019-07-15 10:20   Checkout time: 2019-07-15 10:20
//       Shared on custom string: jdoe:pc7
//
// A report is recognised by the utility's banner anywhere in it; without it the poll fails
// like a report of another manager. A feature is made for every feature block nobody uses
// and for every user's share line; features equal in every order key are one feature holding
// the entries of all their users. The licence server comes from setLicenseServer (key
// "<name>.license-server") and replaces "$license-server" in the arguments at the build.
class Altair : public ParserFrame {
 public:
  // What one parse fills.
  struct ParseContext {
    SmartPointer<Product> product;
    // The feature made last; entries of share lines go to it.
    SmartComparisonPointer<Feature> currentFeature;
    // A new feature of kind 0 becomes currentFeature; false when none could be made.
    bool newFeature(ProductNameGenerator* parent);
  };

  Altair();
  // The licence server is not copied: a copy has none until it is set again.
  Altair(const Altair& other);
  ~Altair() override;

  // Kept as given; trimmed when the data structure is built.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }

  void parseStatusOutput() override;

 protected:
  void prepareStatusArguments() override;
  // Runs parseProduct over the latest status in the frame's guard.
  void parseReport();
  void parseProduct(ParseContext& context);

  std::string licenseServer_;

 private:
  void setUpSearchers();

  CharSearcher lineSearcher_;
  // Hands its settings (separators "\n") to the base searcher at construction.
  SeatrakSearcher ownSearcher_;
};

}  // namespace Zorvat
