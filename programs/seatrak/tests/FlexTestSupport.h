#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/SelectiveFlex.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace SeatrakTest {

// A FlexNet licence type (Flex or SelectiveFlex) with its state open to the tests, and the
// two ways text reaches it: licence text for a build, report text for a poll.
template <typename Base>
class FlexProbeOf : public Base {
 public:
  using Base::Base;
  using Flex = Zorvat::Flex;

  // Reads licence text as a build reads the gathered content of its licence files.
  void readLicenseText(const std::string& raw) {
    content.clear();
    Flex::appendLicenseText(raw, content);
    this->prepareLicenseContent(content);
    Zorvat::Tokenizer words(content, &this->licenseSearcher_);
    this->parseLicenses(words);
  }

  // Parses report text as a poll does after the status command printed it.
  void readReport(const std::string& report) {
    this->statusOutput_ = report;
    Flex::decodeUnicodeOutput(this->statusOutput_);
    Zorvat::StringTools::removeChar(this->statusOutput_, '\r');
    this->latestStatus_.setNull();
    this->statusFailed_ = false;
    this->tokenizer_.setText(this->statusOutput_);
    this->parseStatusOutput();
  }

  // The features of a product chain, in chain and set order.
  static std::vector<Flex::FeatureRef> featuresOf(
      const Zorvat::SmartPointer<Zorvat::Product>& first) {
    std::vector<Flex::FeatureRef> features;
    for (Zorvat::SmartPointer<Zorvat::Product> product = first; !product.isNull();
         product = product.get()->getNext()) {
      product.get()->resetFeatures();
      for (Flex::FeatureRef feature = product.get()->nextFeature(); feature.isLive();
           feature = product.get()->nextFeature()) {
        features.push_back(feature);
      }
    }
    return features;
  }
  std::vector<Flex::FeatureRef> structure() const { return featuresOf(this->products_); }
  std::vector<Flex::FeatureRef> status() const { return featuresOf(this->latestStatus_); }

  // The one feature of that name (and version, unless empty) in the chain; fails the test
  // when there is none or more than one.
  static Flex::FeatureRef only(const std::vector<Flex::FeatureRef>& features,
                               const std::string& name, const std::string& version = "") {
    Flex::FeatureRef found;
    int count = 0;
    for (const Flex::FeatureRef& feature : features) {
      if (feature->getName() != name) continue;
      if (!version.empty() && feature->getVersion() != version) continue;
      found = feature;
      ++count;
    }
    EXPECT_EQ(1, count) << name << " v" << version;
    return found;
  }
  Flex::FeatureRef structureFeature(const std::string& name,
                                    const std::string& version = "") const {
    return only(structure(), name, version);
  }
  Flex::FeatureRef statusFeature(const std::string& name, const std::string& version = "") const {
    return only(status(), name, version);
  }
  // Names of the products of a chain, in chain order.
  static std::vector<std::string> productNames(const Zorvat::SmartPointer<Zorvat::Product>& first) {
    std::vector<std::string> names;
    for (Zorvat::SmartPointer<Zorvat::Product> product = first; !product.isNull();
         product = product.get()->getNext()) {
      names.push_back(product.get()->getName());
    }
    return names;
  }
  std::string attribute(const std::string& name) const {
    return this->productNames_.getAttribute(name);
  }

  using Base::authVendors_;
  using Base::customerId_;
  using Base::daemons_;
  using Base::domainName_;
  using Base::featureLines_;
  using Base::featuresAsIncrements_;
  using Base::floatingIds_;
  using Base::hasPolled_;
  using Base::hostName_;
  using Base::lastDaemon_;
  using Base::latestStatus_;
  using Base::licenseFileDir_;
  using Base::licenseFileText_;
  using Base::licenseSearcher_;
  using Base::lmstatVersion_;
  using Base::lockedIds_;
  using Base::parseLmutilVersion;
  using Base::ppuCustomers_;
  using Base::productNames_;
  using Base::products_;
  using Base::searcher_;
  using Base::serverListText_;
  using Base::serverRunning_;
  using Base::servers_;
  using Base::serverStatus_;
  using Base::statusFailed_;
  using Base::statusOutput_;
  using Base::tokenBased_;
  using Base::tokenBases_;
  using Base::tokenizer_;
  using Base::tokenLines_;
  using Base::useFqdnNames_;
  using Base::versionArguments_;

  // The fields of one licence line (the words after its keyword), and where reading ended.
  Flex::FeatureRef readLine(const std::string& text, bool withOldVersion = false) {
    lineText = text;
    Zorvat::Tokenizer words(lineText, &this->licenseSearcher_);
    Flex::FeatureRef feature = this->parseFeatureFields(words, withOldVersion);
    lineEnd = words.getPosition();
    return feature;
  }

  std::string content;
  std::string lineText;
  std::size_t lineEnd = 0;
};

using FlexProbe = FlexProbeOf<Zorvat::Flex>;
using SelectiveFlexProbe = FlexProbeOf<Zorvat::SelectiveFlex>;

// Folder of this project's own FlexNet fixtures.
inline std::string flexFixtureDir() {
  if (const char* source = std::getenv("ZORVAT_SOURCE_DIR")) {
    return std::string(source) + "/programs/seatrak/tests/data/reports/flex";
  }
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/data/reports/flex";
}

inline std::string flexFixture(const std::string& name) {
  return ZorvatTest::readFile(flexFixtureDir() + "/" + name);
}

// A capture of the shared report folder, or "" (and the test skipped by the caller) when the
// folder is absent.
inline std::string sharedCapture(const std::string& folder, const std::string& name) {
  const std::string dir = ZorvatTest::sharedReportsDir();
  if (dir.empty()) return "";
  return ZorvatTest::readFile(dir + "/" + folder + "/" + name);
}

// The header of an lmstat report, to which a test adds its own lines.
inline std::string lmstatHeader() {
  return "lmutil - Copyright (c) 1989-2023 Example Software. All Rights Reserved.\n"
         "Flexible License Manager status on Mon 3/16/2026 21:30\n\n";
}

}  // namespace SeatrakTest
