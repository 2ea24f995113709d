#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace ParsersTest {

// Opens a report parser's protected state to the tests and feeds it report text the way a
// poll does (carriage returns removed, the tokenizer at the start, no product yet).
template <typename Parser>
class Probe : public Parser {
 public:
  using Parser::Parser;
  // The copy the factory makes for a further licence file.
  explicit Probe(const Parser& other) : Parser(other) {}

  void parse(const std::string& text) {
    this->statusOutput_ = text;
    Zorvat::LicenseType::unifyLineEnds(this->statusOutput_);
    this->tokenizer_.setText(this->statusOutput_);
    this->latestStatus_.setNull();
    this->parseStatusOutput();
  }
  // The code of the SeatrakException that parse throws; 0 when it throws none.
  int parseCode(const std::string& text) {
    try {
      parse(text);
    } catch (const Zorvat::SeatrakException& caught) {
      return caught.getCode();
    }
    return 0;
  }
  Zorvat::Product& product() { return *this->latestStatus_.get(); }
  bool hasProduct() const { return !this->latestStatus_.isNull(); }
  void setPollTime(std::int64_t seconds) { this->pollTime_.set(seconds); }

  using Parser::daemons_;
  using Parser::hasPolled_;
  using Parser::keepDataLog_;
  using Parser::latestStatus_;
  using Parser::licenseFileText_;
  using Parser::productNames_;
  using Parser::products_;
  using Parser::serverListText_;
  using Parser::serverRunning_;
  using Parser::servers_;
  using Parser::serverStatus_;
  using Parser::statusArguments_;
  using Parser::statusFailed_;
};

// A calendar clock that stands still, installed for the object's lifetime.
class StillClock : public Zorvat::Clock {
 public:
  explicit StillClock(std::int64_t now) : now_(now), previous_(Zorvat::Clock::install(this)) {}
  ~StillClock() override { Zorvat::Clock::install(previous_); }
  StillClock(const StillClock&) = delete;
  StillClock& operator=(const StillClock&) = delete;

  std::int64_t time() override { return now_; }
  void sleep(std::uint64_t) override {}

 private:
  std::int64_t now_;
  Zorvat::Clock* previous_;
};

// Local time is GMT while the object lives, so that dates in reports have known instants.
class GmtZone {
 public:
  GmtZone() : tz_("TZ", std::string("UTC0")), zorvatTz_("ZORVAT_TZ", std::nullopt) {
    Zorvat::DateTime::resetZoneState();
    Zorvat::DateTime::setTZ(false);
  }
  ~GmtZone() { Zorvat::DateTime::resetZoneState(); }
  GmtZone(const GmtZone&) = delete;
  GmtZone& operator=(const GmtZone&) = delete;

 private:
  ZorvatTest::ScopedEnv tz_;
  ZorvatTest::ScopedEnv zorvatTz_;
};

// Seconds since 1970 of a GMT date and time.
inline std::int64_t gmt(int year, int month, int day, int hour = 0, int minute = 0) {
  Zorvat::DateTime time(std::int64_t{0});
  time.set(year, month, day, hour, minute, 0, true);
  return time.getInternalTime();
}

// The features of a product in set order.
inline std::vector<Zorvat::SmartComparisonPointer<Zorvat::Feature>> featuresOf(
    Zorvat::Product& product) {
  std::vector<Zorvat::SmartComparisonPointer<Zorvat::Feature>> features;
  product.resetFeatures();
  for (auto feature = product.nextFeature(); feature.isLive(); feature = product.nextFeature()) {
    features.push_back(feature);
  }
  return features;
}

// The fixtures of one licence type, in tests/data/reports/<type>/.
inline std::string fixtureDir(const std::string& type) {
  if (const char* source = std::getenv("ZORVAT_SOURCE_DIR")) {
    return std::string(source) + "/programs/seatrak/tests/data/reports/" + type;
  }
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/data/reports/" + type;
}

inline std::string fixture(const std::string& type, const std::string& name) {
  return ZorvatTest::readFile(fixtureDir(type) + "/" + name);
}

// The files of a folder of the third-party captures whose names end in suffix, sorted;
// empty when the folder is absent.
inline std::vector<std::string> sharedReports(const std::string& manager,
                                              const std::string& suffix) {
  std::vector<std::string> files;
  const std::string root = ZorvatTest::sharedReportsDir();
  if (root.empty()) return files;
  const std::string dir = root + "/" + manager;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return files;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string name = entry->d_name;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      files.push_back(dir + "/" + name);
    }
  }
  ::closedir(handle);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace ParsersTest
