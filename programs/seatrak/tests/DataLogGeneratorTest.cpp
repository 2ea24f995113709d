#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "seatrak/datalog/Anonymizer.h"
#include "seatrak/datalog/Crypto.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"
#include "seatrak/model/Product.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::Entry;
using Zorvat::Feature;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;
using Zorvat::TimeSpan;

constexpr std::int64_t kStart = 1700000000;

// A licence type whose report parser is the test: it sets the data structure and the server
// state that a poll would leave, and reaches the data-log state of the base.
class LogType : public Zorvat::LicenseType {
 public:
  explicit LogType(const std::string& type) {
    typeName_ = type;
    products_ = SmartPointer<Zorvat::Product>(new Zorvat::Product());
    products_.get()->setName("CAD");
    setProductName(type, "CAD");
    hasPolled_ = true;
  }

  // A copy as the factory makes one per licence file: its own (empty) data structure.
  LogType(const LogType& other) : LicenseType(other) {
    products_ = SmartPointer<Zorvat::Product>(new Zorvat::Product());
    products_.get()->setName("CAD");
    hasPolled_ = true;
  }

  bool buildDataStructure() override { return true; }
  void parseStatusOutput() override {}

  SmartComparisonPointer<Feature> addFeature(const std::string& name, std::string version,
                                             int licenses) {
    auto feature = Zorvat::createFeature(&productNames_);
    setValues(*feature, name, version, licenses);
    products_.get()->addFeature(feature);
    return feature;
  }
  SmartComparisonPointer<Feature> addPackage(const std::string& name, std::string version,
                                             int licenses) {
    SmartComparisonPointer<Feature> package(new Zorvat::Package(&productNames_));
    setValues(*package, name, version, licenses);
    products_.get()->addFeature(package);
    return package;
  }
  SmartComparisonPointer<Feature> addComponent(const SmartComparisonPointer<Feature>& package,
                                               const std::string& name) {
    SmartComparisonPointer<Feature> component(new Zorvat::Component(&productNames_));
    component->setName(name);
    Zorvat::addComponentToPackage(package, component);
    return component;
  }

  // What a poll does to the data structure before the output: the features are unreported.
  void clearReportedFlags() {
    Zorvat::Product& product = *products_.get();
    product.resetFeatures();
    for (auto feature = product.nextFeature(); feature.isLive(); feature = product.nextFeature()) {
      feature->clearReported();
    }
  }
  void setStatusFailed(bool failed) { statusFailed_ = failed; }
  void setToolVersion(const std::string& version) { lmstatVersion_ = version; }
  void setServerState(const std::string& serverList, const std::string& licenseFile,
                      std::vector<std::string> servers, std::vector<std::string> daemons) {
    serverListText_ = serverList;
    licenseFileText_ = licenseFile;
    serverStatus_ = std::move(servers);
    daemons_ = std::move(daemons);
  }
  void setDaemons(std::vector<std::string> daemons) { daemons_ = std::move(daemons); }
  void setPollTime(std::int64_t seconds) { pollTime_ = DateTime(seconds); }
  const std::string& logName() { return writer_.get()->getFileName(); }
  const std::string& pendingText() const { return outputText_; }

  static void setCustomerId(const std::string& id) { customerId_ = id; }
  static void selectFeature(const std::string& name) { allSelectedFeatures_.insert(name); }
  static void useSchedule(const std::string& path) {
    primeTime_ = SmartPointer<Zorvat::PrimeTime>();
    setPrimeTimeFile(path);
  }
  // Puts every class-wide setting these tests touch back to its state at start-up.
  static void resetClassState() {
    workingDir_.clear();
    serverName_.clear();
    clientName_.clear();
    serverIp_.clear();
    serverMac_.clear();
    customerId_.clear();
    primeTime_ = SmartPointer<Zorvat::PrimeTime>();
    allSelectedFeatures_.clear();
    setDataLogVersion(kDefaultDataLogVersion);
    Zorvat::Anonymizer::clearRules();
  }

 private:
  static void setValues(Feature& feature, const std::string& name, std::string& version,
                        int licenses) {
    feature.setName(name);
    feature.setVersion(version);
    feature.setDaemon("vend1");
    feature.setLicenses(licenses);
  }
};

// The checkout of the worked example: jdoe holds 2 licences from ws12 through lic1:27000.
SmartPointer<Entry> checkout(const std::string& user = "jdoe", int licenses = 2) {
  SmartPointer<Entry> entry(new Entry());
  Entry& e = *entry.get();
  e.setUser(user);
  e.setDisplay("ws12");
  e.setHost("ws12");
  e.setServerHost("lic1");
  e.setServerPort(27000);
  e.setHandle("101");
  e.setStartTime(DateTime(std::int64_t{1700000100}));
  e.setVersion("11.2");
  e.setLicenses(licenses);
  e.setLock(Feature::kNoLock, "");
  return entry;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The records and status lines of a block: the lines after the header lines.
std::vector<std::string> recordsOf(const std::string& block) {
  std::vector<std::string> records;
  for (const std::string& line : linesOf(block)) {
    if (!line.empty() && line[0] != '@') records.push_back(line);
  }
  return records;
}

std::vector<std::string> headerLinesOf(const std::string& block) {
  std::vector<std::string> lines;
  for (const std::string& line : linesOf(block)) {
    if (!line.empty() && line[0] == '@') lines.push_back(line);
  }
  return lines;
}

class DataLogGeneratorTest : public testing::Test {
 protected:
  DataLogGeneratorTest() {
    ZorvatTest::writeFile(lmutil_, "#!/bin/sh\necho lmutil\n");
    useRunSettings();
  }

  // The run settings of the worked example.
  void useRunSettings() {
    LogType::setWorkingDir(dir_.path());
    LogType::setServerName("lic1");
    LogType::setClientName("ws7");
  }
  ~DataLogGeneratorTest() override { LogType::resetClassState(); }

  // A type set up as the worked example's FlexNet type after its first poll.
  std::unique_ptr<LogType> makeType(const std::string& name = "Flex") {
    auto type = std::make_unique<LogType>(name);
    type->setStatusCommand(lmutil_);
    type->setInterval(TimeSpan(std::int64_t{300}));
    type->setToolVersion("11.16.2");
    type->setServerState("27000@lic1", "/opt/lm/license.dat", {"lic1;UP;11.16;MASTER"},
                         {"vend1;UP;v11.16"});
    EXPECT_TRUE(type->createOutputWriter("Seatrak"));
    return type;
  }

  // One output generation at the given time; gives the block it appended to the log. The log
  // must end where the block ends: it grows by whole blocks only.
  std::string pass(LogType& type, std::int64_t now) { return pass(type, now, now); }
  // The same with the poll time of the poll apart from the time of the output.
  std::string pass(LogType& type, std::int64_t now, std::int64_t pollTime) {
    clock_.set(now);
    type.setPollTime(pollTime);
    const std::string name = type.logName();
    const std::string before = ZorvatTest::readFile(name);
    type.clearReportedFlags();
    type.generateOutput();
    const std::string after = ZorvatTest::readFile(name);
    EXPECT_EQ(before, after.substr(0, before.size())) << "earlier blocks changed";
    EXPECT_TRUE(!after.empty() && after.back() == '\n') << "the log does not end with a line";
    return after.substr(before.size());
  }

  // The one closed log in the data directory.
  std::string closedLog() {
    const auto found = Zorvat::FileOps::readDir(dir_.path() + "/", "Seatrak.*.data");
    EXPECT_EQ(1u, found.size());
    return found.empty() ? "" : ZorvatTest::readFile(dir_.file(found.front().name));
  }

  std::string commandSignature() {
    Zorvat::Crypto::Signature* digest = nullptr;
    Zorvat::Crypto::createDigest(digest, true);
    Zorvat::Crypto::addToDigest(digest, ZorvatTest::readFile(lmutil_));
    std::string signature = Zorvat::Crypto::getSignatureAES(digest, true);
    Zorvat::Crypto::deleteDigest(digest);
    return signature;
  }

  ZorvatTest::TempDir dir_;
  SeatrakTest::FixedClock clock_{kStart};
  const std::string lmutil_ = dir_.file("lmutil");
};

// The records of the worked example in each data-log version.
struct VersionCase {
  long version;
  const char* entry;    // jdoe's checkout
  const char* expired;  // the same checkout once it ended
  const char* suite;    // feature record of a package without entries
  const char* solver;   // feature record of the solver feature
  const char* viewer;   // missing-feature record
};
const VersionCase kVersions[] = {
    {21, "1:0:CAD_lic1:solver:11.2:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99",
     "1:0:CAD_lic1:solver:11.2:10:0:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99",
     "2:1:CAD_lic1:suite:2.1:5", "2:0:CAD_lic1:solver:11.2:10", "10:0:CAD_lic1:viewer:1.5:3"},
    {22,
     "1:0:CAD_lic1:solver:11.2: :1:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99",
     "1:0:CAD_lic1:solver:11.2: :1:10:0:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99",
     "2:1:CAD_lic1:suite:2.1: :1:5", "2:0:CAD_lic1:solver:11.2: :1:10",
     "10:0:CAD_lic1:viewer:1.5: :1:3"},
    {24,
     "1:0:CAD_lic1:solver:11.2: :1:0:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
     "99",
     "1:0:CAD_lic1:solver:11.2: :1:0:10:0:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
     "99",
     "2:1:CAD_lic1:suite:2.1: :1:0:5", "2:0:CAD_lic1:solver:11.2: :1:0:10",
     "10:0:CAD_lic1:viewer:1.5: :1:0:3"},
    {25,
     "1:0:CAD_lic1:solver:11.2: :1:0:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
     "99:0",
     "1:0:CAD_lic1:solver:11.2: :1:0:10:0:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
     "99:0",
     "2:1:CAD_lic1:suite:2.1: :1:0:5", "2:0:CAD_lic1:solver:11.2: :1:0:10",
     "10:0:CAD_lic1:viewer:1.5: :1:0:3"},
};

// Four polls: the first finds jdoe's checkout, the second the same, the third fails, and the
// fourth finds the checkout gone. The viewer is missing throughout: its record is written when
// it goes and again in the full picture after the failed poll. Then the run ends and the log
// is closed.
TEST_F(DataLogGeneratorTest, ClosedLogHoldsTheExactLinesOfItsVersion) {
  for (const auto& c : kVersions) {
    SCOPED_TRACE(c.version);
    LogType::setDataLogVersion(c.version);
    LogType::setCustomerId("ACME");
    {
      auto type = makeType();
      auto solver = type->addFeature("solver", "11.2", 10);
      type->addPackage("suite", "2.1", 5);
      type->addFeature("viewer", "1.5", 3)->setMissingState(2);

      solver->addEntry(checkout());
      pass(*type, kStart);
      solver->addEntry(checkout());
      pass(*type, kStart + 300);
      type->setStatusFailed(true);
      type->setDaemons({});
      pass(*type, kStart + 600);
      type->setStatusFailed(false);
      type->setDaemons({"vend1;UP;v11.16"});
      pass(*type, kStart + 900);
    }  // the end of the run closes the log

    std::string expected = "@seatrak.log.version=" + std::to_string(c.version / 10) + "." +
                           std::to_string(c.version % 10) +
                           "\n"
                           "@seatrak.version=7.0.0.0\n"
                           "@seatrak.data=Flex\n"
                           "@seatrak.log.time=1700000000\n"
                           "@server.name=lic1\n"
                           "@client.name=ws7\n";
    if (c.version >= 24) expected += "@client.customer.id=ACME\n";
    expected += "@poller.lmstat=" + lmutil_ + "\n";
    if (c.version >= 23) expected += "@poller.lmstat.version=11.16.2\n";
    expected += "@poller.cc=" + commandSignature() + "\n";
    expected += std::string("\n") +
                "@polling.start=1700000000\n"
                "@polling.interval=300\n"
                "@poller.serverlist=27000@lic1\n"
                "@poller.licensefile=/opt/lm/license.dat\n"
                "@poller.server=lic1;UP;11.16;MASTER\n"
                "@poller.daemon=vend1;UP;v11.16\n" +
                c.entry + "\n" + c.suite + "\n" + c.viewer + "\n" +
                "\n"
                "@polling.start=1700000300\n"
                "@poller.daemon=vend1;UP;v11.16\n"
                "0\n"
                "\n"
                "@polling.start=1700000600\n"
                "9\n"
                "\n"
                "@polling.start=1700000900\n"
                "@poller.daemon=vend1;UP;v11.16\n" +
                c.solver + "\n" + c.expired + "\n" + c.suite + "\n" + c.viewer + "\n";

    SeatrakTest::SignedLog log;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(closedLog(), log));
    EXPECT_EQ(expected, log.body);
    EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
    for (const auto& f : Zorvat::FileOps::readDir(dir_.path() + "/", "Seatrak.*")) {
      Zorvat::FileUtils::remove(dir_.file(f.name), true);
    }
  }
}

TEST_F(DataLogGeneratorTest, AnyEditOfAClosedLogChangesItsCheckLine) {
  for (const long version : {23L, 25L}) {
    SCOPED_TRACE(version);
    LogType::setDataLogVersion(version);
    {
      auto type = makeType();
      auto solver = type->addFeature("solver", "11.2", 10);
      solver->addEntry(checkout());
      pass(*type, kStart);
      solver->addEntry(checkout("asmith", 1));
      pass(*type, kStart + 300);
    }
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(closedLog(), log));
    ASSERT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);

    for (std::size_t at = 0; at < log.body.size(); ++at) {
      for (const char flip : {'\x01', '\x20'}) {
        std::string edited = log.body;
        edited[at] = static_cast<char>(edited[at] ^ flip);
        EXPECT_NE(log.checkLine, SeatrakTest::signatureLike(edited, log.checkLine))
            << "byte " << at << " xor " << int{flip} << " went unnoticed";
      }
    }
    // Cut logs: the last record gone, the last byte gone, only the header left, nothing left.
    const std::size_t lastRecord = log.body.rfind('\n', log.body.size() - 2) + 1;
    const std::size_t firstBlockEnd =
        log.body.find("\n\n@polling.start=" + std::to_string(kStart + 300)) + 1;
    for (const std::size_t keep :
         {lastRecord, log.body.size() - 1, firstBlockEnd, std::size_t{0}}) {
      EXPECT_NE(log.checkLine, SeatrakTest::signatureLike(log.body.substr(0, keep), log.checkLine))
          << "a log cut to " << keep << " bytes went unnoticed";
    }
    // A check line cut short no longer matches either.
    const std::string shortLine = log.checkLine.substr(0, log.checkLine.size() - 1);
    EXPECT_NE(shortLine, SeatrakTest::signatureLike(log.body, shortLine));
    for (const auto& f : Zorvat::FileOps::readDir(dir_.path() + "/", "Seatrak.*")) {
      Zorvat::FileUtils::remove(dir_.file(f.name), true);
    }
  }
}

TEST_F(DataLogGeneratorTest, UnchangedEntryIsOnlyKeptAliveAndChangesAreWrittenOnce) {
  auto type = makeType();
  auto solver = type->addFeature("solver", "11.2", 10);
  const std::string held = "1:0:CAD_lic1:solver:11.2: :1:0:10:";
  const std::string rest = ":0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99:0";

  solver->addEntry(checkout("jdoe", 2));
  EXPECT_EQ(std::vector<std::string>{held + "2" + rest}, recordsOf(pass(*type, kStart)));
  solver->addEntry(checkout("jdoe", 2));
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 300)));
  solver->addEntry(checkout("jdoe", 3));
  EXPECT_EQ(std::vector<std::string>{held + "3" + rest}, recordsOf(pass(*type, kStart + 600)));
  EXPECT_EQ(std::vector<std::string>{held + "0" + rest}, recordsOf(pass(*type, kStart + 900)))
      << "an ended checkout is written as expired";
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 1200)))
      << "an ended checkout is written only once";
}

TEST_F(DataLogGeneratorTest, CheckoutsDifferingInOneKeyAreDifferentCheckouts) {
  struct Case {
    const char* key;
    std::function<void(Entry&)> change;
  };
  const std::vector<Case> cases = {
      {"user", [](Entry& e) { e.setUser("jdoe2"); }},
      {"display", [](Entry& e) { e.setDisplay("ws13"); }},
      {"host", [](Entry& e) { e.setHost("ws13"); }},
      {"handle", [](Entry& e) { e.setHandle("102"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto type = makeType();
    auto solver = type->addFeature("solver", "11.2", 10);
    solver->addEntry(checkout());
    pass(*type, kStart);
    SmartPointer<Entry> moved = checkout();
    c.change(*moved.get());
    solver->addEntry(moved);
    const auto records = recordsOf(pass(*type, kStart + 300));
    ASSERT_EQ(2u, records.size()) << "new checkout and ended checkout expected";
    EXPECT_NE(std::string::npos, records[0].find(":10:2:0:")) << records[0];
    EXPECT_NE(std::string::npos, records[1].find(":10:0:0:jdoe:ws12:vend1:lic1:27000:101:ws12:"))
        << records[1];
  }
}

TEST_F(DataLogGeneratorTest, AnonymisedNamesAreWrittenButCheckoutsMatchByTheirReportedNames) {
  Zorvat::LicenseType::setAnonymization("username", "hash");
  Zorvat::LicenseType::setAnonymization("hostname", "clear");
  auto type = makeType();
  auto solver = type->addFeature("solver", "11.2", 10);
  const std::string record =
      "1:0:CAD_lic1:solver:11.2: :1:0:10:2:0:5510326:ws12:vend1:lic1:27000:101:_cleared_:"
      "1700000100:11.2:99:0";
  solver->addEntry(checkout());
  EXPECT_EQ(std::vector<std::string>{record}, recordsOf(pass(*type, kStart)));
  solver->addEntry(checkout());
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 300)));
}

// The missing-feature record was written at every pass while the feature stayed missing, so a
// block never said "0" for an unchanged report.
TEST_F(DataLogGeneratorTest, MissingFeatureIsWrittenOnceAndForSelectiveTypesOnlyWhenSelected) {
  struct Case {
    const char* type;
    bool selected;
    bool written;
  };
  const Case cases[] = {
      {"Flex", false, true},
      {"SelectiveFlex", false, false},
      {"SelectiveFlex", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.selected ? " selected" : ""));
    if (c.selected) LogType::selectFeature("viewer");
    auto type = makeType(c.type);
    auto viewer = type->addFeature("viewer", "1.5", 3);
    viewer->setMissingState(2);
    viewer->addEntry(checkout());
    const std::vector<std::string> expected =
        c.written ? std::vector<std::string>{"10:0:CAD_lic1:viewer:1.5: :1:0:3"}
                  : std::vector<std::string>{"0"};
    EXPECT_EQ(expected, recordsOf(pass(*type, kStart)));
    EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 300)));
  }
}

// The record says once that the feature went; the full picture after a failed poll says it
// again, and a feature that is back says that it exists: by its checkouts, or by a feature
// record when it has none.
TEST_F(DataLogGeneratorTest, MissingFeatureIsWrittenAgainAfterAFailedPollAndBackWhenItReturns) {
  const std::string missing = "10:0:CAD_lic1:viewer:1.5: :1:0:3";
  const std::string idle = "2:0:CAD_lic1:viewer:1.5: :1:0:3";
  const std::string used =
      "1:0:CAD_lic1:viewer:1.5: :1:0:3:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
      "99:0";
  using Records = std::vector<std::string>;
  auto type = makeType();
  auto viewer = type->addFeature("viewer", "1.5", 3);
  EXPECT_EQ(Records{idle}, recordsOf(pass(*type, kStart)));
  viewer->setMissingState(2);
  EXPECT_EQ(Records{missing}, recordsOf(pass(*type, kStart + 300)));
  type->setStatusFailed(true);
  EXPECT_EQ(Records{"9"}, recordsOf(pass(*type, kStart + 600)));
  type->setStatusFailed(false);
  EXPECT_EQ(Records{missing}, recordsOf(pass(*type, kStart + 900)));
  EXPECT_EQ(Records{"0"}, recordsOf(pass(*type, kStart + 1200)));
  viewer->setMissingState(0);
  EXPECT_EQ(Records{idle}, recordsOf(pass(*type, kStart + 1500)));
  EXPECT_EQ(Records{"0"}, recordsOf(pass(*type, kStart + 1800)));
  viewer->setMissingState(2);
  EXPECT_EQ(Records{missing}, recordsOf(pass(*type, kStart + 2100)));
  viewer->setMissingState(0);
  viewer->addEntry(checkout());
  EXPECT_EQ(Records{used}, recordsOf(pass(*type, kStart + 2400)));
}

TEST_F(DataLogGeneratorTest, ExcludedFeaturesAndExpiredFlexFeaturesWriteNothing) {
  struct Case {
    const char* type;
    bool excluded;
    bool expired;
    bool written;
  };
  const Case cases[] = {
      {"Flex", true, false, false},
      {"Flex", false, true, false},
      {"RLM", false, true, true},
      {"Flex", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.type << (c.excluded ? " excluded" : "") << (c.expired ? " expired" : ""));
    auto type = makeType(c.type);
    auto solver = type->addFeature("solver", "11.2", 10);
    solver->setExcluded(c.excluded);
    solver->setExpiry(DateTime(c.expired ? kStart : kStart + 86400));
    solver->addEntry(checkout());
    const auto records = recordsOf(pass(*type, kStart));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(c.written, records[0] != "0") << records[0];
    if (!c.written) {
      EXPECT_EQ(1u, solver->getEntries().size()) << "skipped features keep their entries";
    }
  }
}

TEST_F(DataLogGeneratorTest, PackageRecordStandsBeforeTheRecordsOfItsComponents) {
  auto type = makeType();
  auto package = type->addPackage("suite", "2.1", 5);
  auto component = type->addComponent(package, "mesher");
  package->addEntry(checkout("jdoe", 1));
  component->addEntry(checkout("asmith", 1));
  const auto first = recordsOf(pass(*type, kStart));
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ(0u, first[0].find("1:1:CAD_lic1:suite:2.1:")) << first[0];
  EXPECT_EQ(0u, first[1].find("1:2:CAD_lic1:mesher:2.1:")) << first[1];

  // Only the component's checkout changes; the package's unchanged checkout is written again
  // so that the component's record follows a record of its package.
  package->addEntry(checkout("jdoe", 1));
  component->addEntry(checkout("asmith", 2));
  const auto second = recordsOf(pass(*type, kStart + 300));
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ(0u, second[0].find("1:1:CAD_lic1:suite:2.1: :1:0:5:1:0:jdoe:")) << second[0];
  EXPECT_EQ(0u, second[1].find("1:2:CAD_lic1:mesher:2.1: :1:0:5:2:0:asmith:")) << second[1];

  package->addEntry(checkout("jdoe", 1));
  component->addEntry(checkout("asmith", 2));
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 600)));
}

// A licence count that changed with nothing else of the feature (a server that took in another
// licence file) was written by SimpleFlex alone: the other types wrote "0", and their readers
// kept the old count for the rest of the log. Another change of the feature's values is
// written by SimpleFlex alone.
TEST_F(DataLogGeneratorTest, ChangedLicenceCountIsWrittenForEveryTypeOtherChangesForSimpleFlex) {
  for (const char* name : {"SimpleFlex", "Flex", "RLM", "GenericLicense"}) {
    SCOPED_TRACE(name);
    auto type = makeType(name);
    auto solver = type->addFeature("solver", "11.2", 10);
    pass(*type, kStart);
    EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 300)));
    solver->setLicenses(12);
    EXPECT_EQ(std::vector<std::string>{"2:0:CAD_lic1:solver:11.2: :1:0:12"},
              recordsOf(pass(*type, kStart + 600)));
    EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 900)))
        << "the count is written once";
    solver->setDaemon("vend2");
    const std::vector<std::string> daemon =
        std::string(name) == "SimpleFlex"
            ? std::vector<std::string>{"2:0:CAD_lic1:solver:11.2: :1:0:12"}
            : std::vector<std::string>{"0"};
    EXPECT_EQ(daemon, recordsOf(pass(*type, kStart + 1200)));
  }
}

// A feature record says that the feature has no checkout: SimpleFlex wrote one for a feature
// whose count changed beside checkouts that stayed, so that a reader ended them. Its
// checkouts are written again instead, unchanged, each with the new count; a checkout that
// changed in the same block carries the count itself.
TEST_F(DataLogGeneratorTest, ChangedLicenceCountBesideCheckoutsWritesTheCheckoutsAgain) {
  const std::string rest = ":0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99:0";
  for (const char* name : {"SimpleFlex", "RLM"}) {
    SCOPED_TRACE(name);
    auto type = makeType(name);
    auto solver = type->addFeature("solver", "11.2", 10);
    solver->addEntry(checkout("jdoe", 2));
    pass(*type, kStart);
    solver->addEntry(checkout("jdoe", 2));
    solver->setLicenses(12);
    EXPECT_EQ(std::vector<std::string>{"1:0:CAD_lic1:solver:11.2: :1:0:12:2" + rest},
              recordsOf(pass(*type, kStart + 300)));
    solver->addEntry(checkout("jdoe", 3));
    solver->setLicenses(14);
    EXPECT_EQ(std::vector<std::string>{"1:0:CAD_lic1:solver:11.2: :1:0:14:3" + rest},
              recordsOf(pass(*type, kStart + 600)));
    solver->addEntry(checkout("jdoe", 3));
    EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 900)));
  }
}

// A failed poll leaves the count as it was; the poll after it writes every feature again, each
// once and with the count of its report, and the next one nothing: no record for the count on
// top of those.
TEST_F(DataLogGeneratorTest, ChangedLicenceCountAfterAFailedPollIsWrittenOnce) {
  auto type = makeType("RLM");
  auto solver = type->addFeature("solver", "11.2", 10);
  auto viewer = type->addFeature("viewer", "1", 5);
  solver->addEntry(checkout("jdoe", 2));
  pass(*type, kStart);
  type->setStatusFailed(true);
  EXPECT_EQ(std::vector<std::string>{"9"}, recordsOf(pass(*type, kStart + 300)));
  type->setStatusFailed(false);
  solver->addEntry(checkout("jdoe", 2));
  solver->setLicenses(12);
  viewer->setLicenses(6);
  EXPECT_EQ((std::vector<std::string>{
                "1:0:CAD_lic1:solver:11.2: :1:0:12:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:"
                "1700000100:11.2:99:0",
                "2:0:CAD_lic1:viewer:1: :1:0:6"}),
            recordsOf(pass(*type, kStart + 600)));
  solver->addEntry(checkout("jdoe", 2));
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 900)));
}

// A queued request beside a checkout of the same handle changes only the queued count of its
// entry: it was never written when it began or ended, and a reader kept the request for ever.
TEST_F(DataLogGeneratorTest, ChangeOfTheQueuedCountAloneIsWritten) {
  auto type = makeType();
  auto solver = type->addFeature("solver", "11.2", 10);
  const std::string held = "1:0:CAD_lic1:solver:11.2: :1:0:10:1:";
  const std::string rest = ":jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99:0";
  const auto withQueue = [](int queued) {
    SmartPointer<Entry> entry = checkout("jdoe", 1);
    entry.get()->setQueued(queued);
    return entry;
  };
  solver->addEntry(withQueue(0));
  EXPECT_EQ(std::vector<std::string>{held + "0" + rest}, recordsOf(pass(*type, kStart)));
  solver->addEntry(withQueue(2));
  EXPECT_EQ(std::vector<std::string>{held + "2" + rest}, recordsOf(pass(*type, kStart + 300)));
  solver->addEntry(withQueue(3));
  EXPECT_EQ(std::vector<std::string>{held + "3" + rest}, recordsOf(pass(*type, kStart + 600)));
  solver->addEntry(withQueue(0));
  EXPECT_EQ(std::vector<std::string>{held + "0" + rest}, recordsOf(pass(*type, kStart + 900)));
  solver->addEntry(withQueue(0));
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(pass(*type, kStart + 1200)));
}

TEST_F(DataLogGeneratorTest, PrimeTimeChangeIsAnnouncedAndRewritesIdleFeatures) {
  const std::string include = dir_.file("include.pt");
  const std::string exclude = dir_.file("exclude.pt");
  ZorvatTest::writeFile(include, "*:*:*:*:* include\n");
  ZorvatTest::writeFile(exclude, "*:*:*:*:* exclude\n");
  LogType::useSchedule(include);
  auto type = makeType();
  type->addFeature("solver", "11.2", 10);

  std::string block = pass(*type, kStart);
  EXPECT_NE(std::string::npos, block.find("\n@polling.primetime=1\n")) << block;
  block = pass(*type, kStart + 300);
  EXPECT_EQ(std::string::npos, block.find("@polling.primetime=")) << block;
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(block));

  LogType::useSchedule(exclude);
  block = pass(*type, kStart + 600);
  EXPECT_NE(std::string::npos, block.find("\n@polling.primetime=0\n")) << block;
  EXPECT_EQ(std::vector<std::string>{"2:0:CAD_lic1:solver:11.2: :1:0:10"}, recordsOf(block));
}

// A poll of a live run comes a second or more after its time, and takes the time after that
// for its poll time: the idle features were written again in the block before the one whose
// header line shows the change of prime time, and that one said "0".
TEST_F(DataLogGeneratorTest, IdleFeaturesAreRestatedInTheBlockThatShowsThePrimeTimeChange) {
  DateTime hour(kStart + 3600);
  hour.alignLocal(TimeSpan(std::int64_t{3600}));
  const std::int64_t boundary = hour.getInternalTime();
  const std::string schedule = dir_.file("hour.pt");
  ZorvatTest::writeFile(schedule,
                        "*:*:*:*:" + std::to_string(hour.getDateTimeLocal().time.hour) + "\n");
  LogType::useSchedule(schedule);
  auto type = makeType();
  type->addFeature("solver", "11.2", 10);

  pass(*type, boundary - 599, boundary - 300);
  std::string block = pass(*type, boundary - 299, boundary);
  EXPECT_EQ(std::string::npos, block.find("@polling.primetime=")) << block;
  EXPECT_EQ(std::vector<std::string>{"0"}, recordsOf(block));
  block = pass(*type, boundary + 1, boundary + 300);
  EXPECT_NE(std::string::npos, block.find("\n@polling.primetime=1\n")) << block;
  EXPECT_EQ(std::vector<std::string>{"2:0:CAD_lic1:solver:11.2: :1:0:10"}, recordsOf(block));
}

// A block restates the idle features once, whatever made it restate them: the first block
// that follows failed polls (or builds that failed and are tried again) wrote them twice.
TEST_F(DataLogGeneratorTest, IdleFeatureIsWrittenOnceInEveryBlockThatRestatesTheData) {
  struct Case {
    const char* name;
    // The passes before the one checked: true for a failed poll.
    std::vector<bool> before;
  };
  const Case cases[] = {
      {"first block", {}},
      {"first block after failed polls", {true, true}},
      {"block after a failed poll", {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto type = makeType();
    type->addFeature("solver", "11.2", 10);
    std::int64_t now = kStart;
    for (const bool failed : c.before) {
      type->setStatusFailed(failed);
      pass(*type, now);
      now += 300;
    }
    type->setStatusFailed(false);
    EXPECT_EQ(std::vector<std::string>{"2:0:CAD_lic1:solver:11.2: :1:0:10"},
              recordsOf(pass(*type, now)));
  }
}

// The header lines of a block other than the start and daemon lines, which every block has.
std::vector<std::string> changedHeaderLinesOf(const std::string& block) {
  std::vector<std::string> lines;
  for (const std::string& line : headerLinesOf(block)) {
    if (line.rfind("@polling.start=", 0) == 0 || line.rfind("@poller.daemon=", 0) == 0) continue;
    // The signature's value belongs to the signing tests; here only its place counts.
    lines.push_back(line.rfind("@poller.cc=", 0) == 0 ? "@poller.cc=" : line);
  }
  return lines;
}

// A header value that changes between polls is written in the next block, and only there.
TEST_F(DataLogGeneratorTest, ChangedHeaderValuesAreWrittenOnceInTheNextBlock) {
  struct Case {
    const char* name;
    std::function<void(LogType&)> change;
    std::vector<std::string> lines;
  };
  const std::string otherCommand = dir_.file("lmutil2");
  ZorvatTest::writeFile(otherCommand, "#!/bin/sh\n");
  const std::vector<Case> cases = {
      {"server address",
       [](LogType&) { LogType::setServerIp("10.0.0.7"); },
       {"@server.ip=10.0.0.7"}},
      {"hardware address",
       [](LogType&) { LogType::setServerMac("00:11:22:33:44:55"); },
       {"@server.mac=00:11:22:33:44:55"}},
      {"client name", [](LogType&) { LogType::setClientName("ws8"); }, {"@client.name=ws8"}},
      {"customer", [](LogType&) { LogType::setCustomerId("ACME"); }, {"@client.customer.id=ACME"}},
      {"server name, written once only", [](LogType&) { LogType::setServerName("lic2"); }, {}},
      {"offset",
       [](LogType& t) { t.setOffset(TimeSpan(std::int64_t{60})); },
       {"@polling.offset=60"}},
      {"interval",
       [](LogType& t) { t.setInterval(TimeSpan(std::int64_t{600})); },
       {"@polling.interval=600"}},
      {"status command",
       [&otherCommand](LogType& t) {
         t.setStatusCommand(otherCommand);
         t.setToolVersion("11.18");
       },
       {"@poller.lmstat=" + otherCommand, "@poller.lmstat.version=11.18", "@poller.cc="}},
      {"server list",
       [](LogType& t) {
         t.setServerState("27000@lic2", "/opt/lm/b.dat", {"lic2;UP;11.16"}, {"vend1;UP"});
       },
       {"@poller.serverlist=27000@lic2", "@poller.licensefile=/opt/lm/b.dat",
        "@poller.server=lic2;UP;11.16"}},
      {"server list emptied",
       [](LogType& t) { t.setServerState("", "/opt/lm/b.dat", {"lic2;DOWN"}, {}); },
       {"@poller.licensefile=/opt/lm/b.dat", "@poller.server=lic2;DOWN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto type = makeType();
      type->addFeature("solver", "11.2", 10);
      pass(*type, kStart);
      c.change(*type);
      EXPECT_EQ(c.lines, changedHeaderLinesOf(pass(*type, kStart + 300)));
      EXPECT_EQ(std::vector<std::string>{}, changedHeaderLinesOf(pass(*type, kStart + 600)));
    }
    LogType::resetClassState();
    useRunSettings();
  }
}

// A copy made from a type that already wrote to its log starts a log of its own: its first
// block has the whole header, whatever the source last wrote.
TEST_F(DataLogGeneratorTest, CopiedTypeWritesTheWholeHeaderToItsOwnLog) {
  auto source = makeType();
  source->addFeature("solver", "11.2", 10);
  pass(*source, kStart);
  LogType copy(*source);
  copy.setServerState("27000@lic1", "", {}, {});
  ASSERT_TRUE(copy.createOutputWriter("Seatrak"));
  copy.addFeature("solver", "11.2", 10);
  const auto lines = headerLinesOf(pass(copy, kStart + 300));
  for (const char* line : {"@seatrak.log.version=2.5", "@seatrak.log.time=1700000300",
                           "@polling.interval=300", "@poller.serverlist=27000@lic1"}) {
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
  }
  for (const auto& line : lines) EXPECT_NE(0u, line.rfind("@polling.offset=", 0)) << line;
}

TEST_F(DataLogGeneratorTest, WithoutDataDirectoryNothingIsCollected) {
  LogType::resetClassState();
  LogType type("Flex");
  auto solver = type.addFeature("solver", "11.2", 10);
  solver->addEntry(checkout());
  EXPECT_TRUE(type.createOutputWriter("Seatrak"));
  type.generateOutput();
  type.setStatusFailed(true);
  type.generateOutput();
  EXPECT_EQ("", type.pendingText()) << "text that no log takes would pile up for the whole run";
  EXPECT_TRUE(Zorvat::FileOps::readDir(dir_.path() + "/", "Seatrak.*").empty());
  EXPECT_TRUE(solver->getEntries().empty()) << "the pass still moves entries to the previous";
}

}  // namespace
