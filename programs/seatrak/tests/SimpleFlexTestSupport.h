#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/licensetypes/SimpleFlex.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace SeatrakTest {

// A SimpleFlex whose status command answers with the texts a test feeds it, its state open
// to the tests. It polls the licence server "27000@lic2" unless a test changes that.
class SimpleFlexProbe : public Fed<Zorvat::SimpleFlex> {
 public:
  SimpleFlexProbe() { setLicenseServer("27000@lic2"); }
  SimpleFlexProbe(const SimpleFlexProbe& other) : Fed<Zorvat::SimpleFlex>(other) {}

  // The product of latestStatus_ (or of the data structure) that holds a feature of that
  // name; "" when none does.
  std::string productOf(const std::string& feature, bool dataStructure = false) {
    Zorvat::SmartPointer<Zorvat::Product>& first = dataStructure ? products_ : latestStatus_;
    for (Zorvat::SmartPointer<Zorvat::Product> product = first; !product.isNull();
         product = product.get()->getNext()) {
      product.get()->resetFeatures();
      for (auto candidate = product.get()->nextFeature(); candidate.isLive();
           candidate = product.get()->nextFeature()) {
        if (candidate->getName() == feature) return product.get()->getName();
      }
    }
    return "";
  }
  std::vector<std::string> productNames() {
    std::vector<std::string> names;
    for (Zorvat::SmartPointer<Zorvat::Product> product = latestStatus_; !product.isNull();
         product = product.get()->getNext()) {
      names.push_back(product.get()->getName());
    }
    return names;
  }
  std::string attribute(const std::string& name) const { return productNames_.getAttribute(name); }

  using Zorvat::LicenseType::daemons_;
  using Zorvat::LicenseType::dataLogVersion_;
  using Zorvat::LicenseType::hasPolled_;
  using Zorvat::LicenseType::lmstatVersion_;
  using Zorvat::LicenseType::servers_;
  using Zorvat::LicenseType::tokenBased_;
  using Zorvat::SimpleFlex::licenseServer_;
  using Zorvat::SimpleFlex::parseLmutilVersion;
  using Zorvat::SimpleFlex::reportSearcher_;
};

// The locks of a feature as the data log writes them.
inline std::string locksOf(const Zorvat::Feature& feature) { return feature.getLockString(); }

// The users of a feature's entries, each with its licence count and lock: "jdoe:1:99".
inline std::vector<std::string> usersOf(const Zorvat::Feature& feature) {
  std::vector<std::string> users;
  for (const auto& entry : feature.getEntries()) {
    users.push_back(entry.get()->getUser() + ":" + std::to_string(entry.get()->getLicenses()) +
                    ":" + entry.get()->getLockString());
  }
  return users;
}

// A report of one lmstat server block and the given feature-usage lines.
inline std::string lmstatReport(const std::string& usage) {
  return "lmutil - Copyright (c) 1989-2019 Example Software.\n"
         "Flexible License Manager status on Tue 3/4/2025 9:30\n\n"
         "License server status: 27000@lic2\n"
         "    License file(s) on lic2: /opt/lic/license.dat:\n\n"
         "lic2: license server UP (MASTER) v11.16.2\n\n"
         "Vendor daemon status (on lic2):\n\n"
         "     alpha: UP v11.16.2\n\n"
         "Feature usage info:\n\n" +
         usage;
}

}  // namespace SeatrakTest
