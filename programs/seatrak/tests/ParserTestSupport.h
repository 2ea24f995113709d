#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace SeatrakTest {

// Folder of the report fixtures of one licence type (tests/data/reports/<folder>).
inline std::string reportsDir(const std::string& folder) {
  if (const char* source = std::getenv("ZORVAT_SOURCE_DIR")) {
    return std::string(source) + "/programs/seatrak/tests/data/reports/" + folder;
  }
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/data/reports/" + folder;
}

// The text of a report fixture; fails the test when it cannot be read.
inline std::string report(const std::string& folder, const std::string& name) {
  const std::string text = ZorvatTest::readFile(reportsDir(folder) + "/" + name);
  EXPECT_FALSE(text.empty()) << "no fixture " << folder << "/" << name;
  return text;
}

// A report parser whose status command answers with texts the test feeds it (an empty
// queue fails the command), with the state the tests look at opened.
template <typename T>
class Fed : public T {
 public:
  Fed() = default;
  Fed(const Fed& other) : T(other) {}

  bool runStatusCommand(std::string& output) override {
    if (outputs.empty()) return false;
    output = outputs.front();
    outputs.pop_front();
    return true;
  }
  // One poll that may not reuse anything; what the parse throws passes through.
  void pollText(const std::string& text) {
    outputs.push_back(text);
    this->poll(false);
  }
  // The code of the SeatrakException the poll of text ends with; 0 when it ends normally.
  int pollCode(const std::string& text) {
    try {
      pollText(text);
    } catch (const Zorvat::SeatrakException& caught) {
      lastDescription = caught.getDescription();
      return caught.getCode();
    }
    return 0;
  }
  bool build(const std::string& text) {
    outputs.push_back(text);
    return this->buildDataStructure();
  }

  // The features of the latest status (or of the data structure), in set order.
  std::vector<Zorvat::SmartComparisonPointer<Zorvat::Feature>> features(
      bool dataStructure = false) {
    std::vector<Zorvat::SmartComparisonPointer<Zorvat::Feature>> all;
    Zorvat::SmartPointer<Zorvat::Product>& first =
        dataStructure ? this->products_ : this->latestStatus_;
    for (Zorvat::SmartPointer<Zorvat::Product> product = first; !product.isNull();
         product = product.get()->getNext()) {
      product.get()->resetFeatures();
      for (auto feature = product.get()->nextFeature(); feature.isLive();
           feature = product.get()->nextFeature()) {
        all.push_back(feature);
      }
    }
    return all;
  }
  // The feature of the latest status with that name; fails the test when there is none.
  Zorvat::SmartComparisonPointer<Zorvat::Feature> feature(const std::string& name) {
    for (auto& candidate : features()) {
      if (candidate->getName() == name) return candidate;
    }
    ADD_FAILURE() << "no feature " << name;
    return Zorvat::SmartComparisonPointer<Zorvat::Feature>();
  }
  std::vector<std::string> featureNames(bool dataStructure = false) {
    std::vector<std::string> names;
    for (auto& feature : features(dataStructure)) names.push_back(feature->getName());
    return names;
  }

  using T::latestStatus_;
  using T::licenseFileText_;
  using T::productNames_;
  using T::products_;
  using T::serverListText_;
  using T::serverStatus_;
  using T::statusArguments_;
  using T::statusFailed_;
  using T::statusOutput_;
  using T::tokenizer_;

  std::deque<std::string> outputs;
  std::string lastDescription;
};

// The entry of a feature for that user; fails the test when there is none.
inline Zorvat::SmartPointer<Zorvat::Entry> entryOf(const Zorvat::Feature& feature,
                                                   const std::string& user) {
  for (const auto& entry : feature.getEntries()) {
    if (!entry.isNull() && entry.get()->getUser() == user) return entry;
  }
  ADD_FAILURE() << "no entry of " << user << " in " << feature.getName();
  return Zorvat::SmartPointer<Zorvat::Entry>();
}

// Writes the data log of a type through a poll of good, the type built from buildText, and then
// a poll of failing, which must end with failCode. The log is complete once the type is gone.
template <typename Type>
void writeGoodThenFailedPoll(Type& type, const std::string& writerName,
                             const std::string& buildText, const std::string& good,
                             const std::string& failing, int failCode) {
  ASSERT_TRUE(type.createOutputWriter(writerName));
  ASSERT_TRUE(type.build(buildText));
  ASSERT_EQ(0, type.pollCode(good));
  type.update();
  type.generateOutput();
  ASSERT_EQ(failCode, type.pollCode(failing));
  type.update();
  type.generateOutput();
}

// The texts of the files in a folder (the data logs a type wrote there), one after the other;
// the file named skip is left out.
inline std::string filesText(const std::string& dir, const std::string& skip = "") {
  std::string text;
  for (const auto& entry : Zorvat::FileOps::readDir(dir, "*")) {
    if (entry.name != skip) text += ZorvatTest::readFile(dir + "/" + entry.name);
  }
  return text;
}

// A failed poll is written as the one record "9" in its poll block; a data log of good polls
// and a single failed one holds it exactly once.
inline testing::AssertionResult holdsOneFailedPoll(const std::string& log) {
  const std::size_t failed = log.find("\n9\n");
  if (failed == std::string::npos)
    return testing::AssertionFailure() << "no failed poll in\n" << log;
  if (failed != log.rfind("\n9\n")) {
    return testing::AssertionFailure() << "more than one failed poll in\n" << log;
  }
  return testing::AssertionSuccess();
}

// Report parsers log into a recorder at every level.
using ParserFixture = LicenseTypeFixture;

}  // namespace SeatrakTest
