#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "logconf/LogMessenger.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "logconf/ParamStream.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Package.h"
#include "seatrak/model/Product.h"
#include "testsupport/TestSupport.h"

namespace SeatrakTest {

// One logged event as the licence types sent it.
struct Logged {
  bool message = false;  // catalogue message; else debug text
  int severity = 0;      // or the debug level
  int code = 0;
  std::string text;  // debug text, or the parameters of a message
  std::vector<std::string> params;
};

// Keeps every record instead of writing a log file.
class RecordingMessenger : public Zorvat::LogMessenger {
 public:
  int log(const std::string& recordText) override {
    Zorvat::LogRecord record;
    if (!record.fromText(recordText)) return 0;
    Logged logged;
    logged.message = record.kind == Zorvat::LogRecord::kMessage;
    logged.severity = logged.message ? record.severity : record.debugLevel;
    logged.code = record.code;
    logged.text = record.text;
    if (logged.message) {
      std::string entry;
      for (char c : record.text) {
        if (c != Zorvat::ParamStream::kSeparator) {
          entry += c;
          continue;
        }
        logged.params.push_back(entry.empty() ? entry : entry.substr(1));
        entry.clear();
      }
    }
    records.push_back(logged);
    return 1;
  }

  std::vector<Logged> records;
};

// Licence types log into a recorder at every level while a test runs; the class-wide
// settings the tests change go back to their start values afterwards.
class LicenseTypeFixture : public testing::Test {
 protected:
  LicenseTypeFixture() {
    messenger_ = new RecordingMessenger();
    centre_ = Zorvat::SmartPointer<Zorvat::LoggerCentre>(
        new Zorvat::LoggerCentre(10, Zorvat::SmartPointer<Zorvat::LogMessenger>(messenger_)));
    Zorvat::LicenseType::setLogger(
        Zorvat::SmartPointer<Zorvat::LoggerUnit>(new Zorvat::LoggerUnit(centre_, 12)));
    Zorvat::LoggerUnit::setSeverity(0);
    Zorvat::LoggerUnit::setDebugLevel(5);
    resetSettings();
  }
  ~LicenseTypeFixture() override {
    resetSettings();
    Zorvat::LicenseType::setLogger(Zorvat::SmartPointer<Zorvat::LoggerUnit>());
  }

  static void resetSettings() {
    Zorvat::LicenseType::setWorkingDir("");
    Zorvat::LicenseType::setCompleteLogDir("");
    Zorvat::LicenseType::setInputDataMode(Zorvat::LicenseType::kInputLogOff);
    Zorvat::LicenseType::setServerName("");
    Zorvat::LicenseType::setServerSeparator("_");
    Zorvat::LicenseType::setDataLogVersion(Zorvat::LicenseType::kDefaultDataLogVersion);
  }

  // The catalogue messages of that code.
  std::vector<Logged> messages(int code) const {
    std::vector<Logged> found;
    for (const Logged& logged : messenger_->records) {
      if (logged.message && logged.code == code) found.push_back(logged);
    }
    return found;
  }
  // Whether any record (debug text or message parameter) holds text.
  bool loggedAnywhere(const std::string& text) const {
    for (const Logged& logged : messenger_->records) {
      if (logged.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool debugged(const std::string& text) const {
    for (const Logged& logged : messenger_->records) {
      if (!logged.message && logged.text == text) return true;
    }
    return false;
  }

  ZorvatTest::TempDir dir_;
  RecordingMessenger* messenger_;  // owned by the centre
  Zorvat::SmartPointer<Zorvat::LoggerCentre> centre_;
};

// A licence type whose "parser" is a function of the test; it counts its parses and opens
// the protected state to the tests.
class TestType : public Zorvat::LicenseType {
 public:
  explicit TestType(const std::string& name = "Test") { typeName_ = name; }
  TestType(const TestType& other) : LicenseType(other) {}

  // A preliminary poll whose status (if any) becomes the data structure.
  bool buildDataStructure() override {
    poll(false);
    if (!latestStatus_.isNull()) products_ = Zorvat::Product::clone(*latestStatus_.get());
    return !statusFailed_;
  }
  void parseStatusOutput() override {
    ++parses;
    parsedText = statusOutput_;
    if (parser) parser(*this);
  }
  // A type whose data structure is a listing while lister is set: each read of the listing
  // calls it, and is counted.
  bool hasListing() const override { return static_cast<bool>(lister); }
  // Such a type keeps the counts of its listing, as the types built from one do.
  bool takesCountsFromReports() const override { return !lister; }
  bool readListing(Zorvat::SmartPointer<Zorvat::Product>& listed) override {
    ++listingReads;
    return lister(*this, listed);
  }

  using LicenseType::allSelectedFeatures_;
  using LicenseType::applyMatch;
  using LicenseType::daemons_;
  using LicenseType::header_;
  using LicenseType::keepDataLog_;
  using LicenseType::lastStatusTime_;
  using LicenseType::latestStatus_;
  using LicenseType::licenseFileText_;
  using LicenseType::mayReuseStructure_;
  using LicenseType::outputText_;
  using LicenseType::problemDetected_;
  using LicenseType::productNames_;
  using LicenseType::products_;
  using LicenseType::serverListText_;
  using LicenseType::serverRunning_;
  using LicenseType::servers_;
  using LicenseType::statusFailed_;
  using LicenseType::statusFailure_;
  using LicenseType::statusOutput_;
  using LicenseType::tokenizer_;
  using LicenseType::writer_;

  std::function<void(TestType&)> parser;
  std::function<bool(TestType&, Zorvat::SmartPointer<Zorvat::Product>&)> lister;
  int listingReads = 0;
  int parses = 0;
  std::string parsedText;
};

// Folder of the fake status commands.
inline std::string toolsDir() {
  if (const char* source = std::getenv("ZORVAT_SOURCE_DIR")) {
    return std::string(source) + "/programs/seatrak/tests/tools";
  }
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/tools";
}

// The program that runs the fake status tools of tests/tools/: the shell on POSIX systems; on
// Windows the fake tool program, whose modes play the same tools (it finds the reports under
// the source tree that ZORVAT_SOURCE_DIR names).
inline std::string toolCommand() {
#ifdef _WIN32
  return ZORVAT_FAKE_TOOL;
#else
  return "/bin/sh";
#endif
}

// Arguments of toolCommand() that run the fake status tool script of tests/tools/. On Windows
// the script's name picks the mode: "lum_status.sh" is "status lum", "dsls_tool.sh" is "dsls",
// "count_runs.sh" is "count_runs". Quote arguments with double quotes: both the shell and the
// Windows run time take them off.
inline std::string toolArguments(const std::string& script, const std::string& arguments = "") {
#ifdef _WIN32
  std::string line = script.substr(0, script.rfind(".sh"));
  const auto cutSuffix = [&line](const std::string& suffix) {
    const bool found = line.size() > suffix.size() &&
                       line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (found) line.resize(line.size() - suffix.size());
    return found;
  };
  if (cutSuffix("_status")) {
    line = "status " + line;
  } else {
    cutSuffix("_tool");
  }
#else
  std::string line = toolsDir() + "/" + script;
#endif
  if (!arguments.empty()) line += " " + arguments;
  return line;
}

// A program and its arguments.
struct ToolRun {
  std::string command;
  std::string arguments;
};

// A run that prints the file at path as it stands: cat, or the fake tool program on Windows.
inline ToolRun printFileRun(const std::string& path) {
#ifdef _WIN32
  return {ZORVAT_FAKE_TOOL, "print_file \"" + path + "\""};
#else
  return {"/bin/cat", path};
#endif
}

// The fake lmutil of tests/tools/. On Windows the fake tool program plays it when it is called
// lmutil.exe: a copy of it so named, in a folder of this process that goes at its exit. The
// path is written with '/', as it may go into configuration text, whose quoted values take
// '\\' as an escape.
inline std::string fakeLmutil() {
#ifdef _WIN32
  static const ZorvatTest::TempDir folder;
  std::string copy = folder.file("lmutil.exe");
  std::replace(copy.begin(), copy.end(), '\\', '/');
  if (!ZorvatTest::pathExists(copy)) {
    std::error_code error;
    std::filesystem::copy_file(ZORVAT_FAKE_TOOL, copy, error);
    if (error) ADD_FAILURE() << "cannot copy the fake tool to " << copy << ": " << error.message();
  }
  return copy;
#else
  return toolsDir() + "/fake_lmutil";
#endif
}

// A product of features described by name, version and licence count.
struct FeatureSpec {
  std::string name;
  std::string version = "-1";
  int licenses = 10;
  std::string vendor = "N/A";
};

inline Zorvat::SmartComparisonPointer<Zorvat::Feature> makeFeature(
    Zorvat::ProductNameGenerator* names, const FeatureSpec& spec) {
  Zorvat::SmartComparisonPointer<Zorvat::Feature> feature = Zorvat::createFeature(names);
  feature->setName(spec.name);
  std::string version = spec.version;
  feature->setVersion(version);
  feature->setLicenses(spec.licenses);
  feature->setVendor(spec.vendor);
  return feature;
}

inline Zorvat::SmartPointer<Zorvat::Entry> makeEntry(const std::string& user, int licenses,
                                                     const std::string& handle = "") {
  Zorvat::SmartPointer<Zorvat::Entry> entry(new Zorvat::Entry());
  entry.get()->setUser(user);
  entry.get()->setHost("host-" + user);
  entry.get()->setLicenses(licenses);
  entry.get()->setHandle(handle);
  return entry;
}

inline Zorvat::SmartPointer<Zorvat::Product> makeProduct(const std::string& name) {
  Zorvat::SmartPointer<Zorvat::Product> product(new Zorvat::Product());
  product.get()->setName(name);
  return product;
}

}  // namespace SeatrakTest
