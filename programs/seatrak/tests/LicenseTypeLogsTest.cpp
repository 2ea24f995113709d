/*
 * Tests the two kinds of file that a licence type writes: the gzip complete-input log of raw tool
 * output, and the per-product status logs. InputLog points LicenseType's complete-log directory at
 * a temporary folder and reads the files back line by line. StatusLog builds a TestType with fixed
 * header, server and daemon values, adds features, calls logStatus and compares the text with
 * timestamps masked. The cases cover input-data modes, data-log versions, token costs, server
 * blocks, file naming, a log that cannot be replaced and an over-long path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/FileGZ.h"
#include "common/FileOps.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::TestType;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::LicenseType;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;

// Lists only the entries directly inside dir whose names start with prefix. The order follows the
// directory iterator and is unspecified, so the tests compare single names or counts.
std::vector<std::string> namesIn(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

class InputLog : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Setting the directory in the constructor, before any test body runs, keeps every complete log
  // inside the test's own folder.
  InputLog() { LicenseType::setCompleteLogDir(dir_.path() + "/"); }

  std::vector<std::string> logFiles() const { return namesIn(dir_.path(), "SeatrakComplete-"); }

  // Reads the gzip file through FileGZ until atEOF and returns its lines without their line ends.
  std::vector<std::string> readLines(const std::string& name) const {
    Zorvat::FileGZ file(dir_.file(name));
    file.open(Zorvat::FM_READ);
    std::vector<std::string> lines;
    while (!file.atEOF()) lines.push_back(file.readLine());
    file.close();
    return lines;
  }
};

// No input-data mode is set here, and opening the log and writing to it leaves the folder without
// any log file.
TEST_F(InputLog, ModeOffWritesNoFile) {
  TestType type;
  type.openCompleteLog();
  type.logCompleteInput("Status output", "text");
  EXPECT_TRUE(logFiles().empty());
}

TEST_F(InputLog, SectionsHoldTimeTitleAndTheReportWithoutCarriageReturns) {
  LicenseType::setInputDataMode(LicenseType::kInputLogAlways);
  {
    TestType type;
    type.setStatusCommand(SeatrakTest::toolCommand());
    type.setStatusArguments(SeatrakTest::toolArguments("print_text.sh", "\"one\\r\\ntwo\\r\\n\""));
    type.setTimeout(Zorvat::TimeSpan(std::int64_t{5}));
    type.openCompleteLog();
    type.poll(false);
    type.logCompleteInput("", "raw");
  }
  const std::vector<std::string> files = logFiles();
  ASSERT_EQ(1u, files.size());
  // The name carries the type name, two numeric fields and the current process id, and ends in
  // .log.gz.
  EXPECT_TRUE(std::regex_match(files[0], std::regex("SeatrakComplete-Test-[0-9]+-[0-9]+-" +
                                                    std::to_string(::getpid()) + "\\.log\\.gz")))
      << files[0];
  const std::vector<std::string> lines = readLines(files[0]);
  // There are 11 lines: a timestamp line with a number in parentheses, then the poll's "Status
  // output" section with its report between two 80-dash rulers and carriage returns removed, then
  // the empty-titled "raw" section, which has no rulers, with blank lines around it.
  ASSERT_EQ(11u, lines.size());
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("[0-9]{8}T[0-9]{6} \\([0-9]+\\)"))) << lines[0];
  const std::string dashes(80, '-');
  EXPECT_EQ((std::vector<std::string>{"Status output", dashes, "one", "two", dashes, "", "", "raw",
                                      "", ""}),
            std::vector<std::string>(lines.begin() + 1, lines.end()));
}

TEST_F(InputLog, OnErrorModeKeepsTheLogOnlyAfterAProblem) {
  LicenseType::setInputDataMode(LicenseType::kInputLogOnError);
  // Each round starts by removing earlier logs. While the type lives the file exists in both
  // rounds; after it is destroyed the file stays only when problemDetected_ was true.
  for (const bool problem : {false, true}) {
    SCOPED_TRACE(problem ? "problem" : "no problem");
    for (const std::string& name : logFiles()) std::filesystem::remove(dir_.file(name));
    {
      TestType type;
      type.openCompleteLog();
      type.logCompleteInput("Status output", "report");
      type.problemDetected_ = problem;
      ASSERT_EQ(1u, logFiles().size());
    }
    EXPECT_EQ(problem ? 1u : 0u, logFiles().size());
    const auto warnings = messages(44);
    // Only a kept log gives a messages(44) warning, which names the type and the full path of the
    // log.
    ASSERT_EQ(problem ? 1u : 0u, warnings.size());
    if (problem) {
      EXPECT_EQ("Test", warnings[0].params.at(0));
      EXPECT_EQ(dir_.file(logFiles().at(0)), warnings[0].params.at(1));
    }
  }
}

class StatusLog : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The two identical "alpha;UP" statuses show up as a single server line in the expected output.
  // The product "ignored" never appears, because each feature's "product" attribute chooses the
  // file.
  StatusLog() : type_("Test") {
    type_.setStatusLogBase(dir_.file("status"));
    type_.setProductName("Test", "%product%");
    type_.header_.programVersion = "7.1";
    type_.header_.serverIp = "10.0.0.1";
    type_.header_.clientName = "poller1";
    type_.header_.customerId = "C42";
    type_.header_.statusProgram = "/opt/lm/lmutil";
    type_.header_.statusProgramVersion = "v11";
    type_.header_.interval = Zorvat::TimeSpan(std::int64_t{300});
    type_.serverListText_ = "27000@alpha";
    type_.licenseFileText_ = "/opt/lic.dat";
    type_.addServerStatus("alpha;UP");
    type_.addServerStatus("alpha;UP");
    type_.daemons_.push_back("vendord UP");
    type_.products_ = SeatrakTest::makeProduct("ignored");
  }

  // A feature of product "cad" with one entry of 8 licences in its previous entries.
  SmartComparisonPointer<Feature> addSolver(std::int64_t tokenCost, const std::string& pool) {
    SmartComparisonPointer<Feature> feature =
        SeatrakTest::makeFeature(&type_.productNames_, {"solver", "2.5", 10, "undef"});
    feature->getNameGenerator().setAttribute("product", "cad");
    feature->setDaemon("vendord");
    feature->setExpiry(DateTime(std::int64_t{2000000000}));
    feature->setTokenCost(tokenCost);
    feature->setTokenPool(pool);
    SmartPointer<Zorvat::Entry> entry = SeatrakTest::makeEntry("anna", 8, "h1");
    // The queued count, start time and linger all show up as fields of the entry line, with the
    // linger last.
    entry.get()->setQueued(1);
    entry.get()->setStartTime(DateTime(std::int64_t{1700000000}));
    entry.get()->setLinger(30);
    feature->addPreviousEntry(entry);
    type_.products_.get()->addFeature(feature);
    return feature;
  }

  std::string read(const std::string& name) const {
    // Replaces every "time=" value with "time=T" so that the comparisons do not depend on the
    // clock.
    return std::regex_replace(ZorvatTest::readFile(dir_.file(name)), std::regex("time=[0-9]+"),
                              "time=T");
  }

  TestType type_;
};

TEST_F(StatusLog, WritesHeaderServersAndFeatureBlocks) {
  // With a token cost of 4, the entry of 8 licences counts as 8 / 4 = 2, both in used= and in the
  // entry's count field.
  addSolver(4, "pool1");
  type_.logStatus();
  EXPECT_EQ(
      "HEADER\ntime=T\nseatrak-version=7.1\nlicense-type=Test\nserver-ip=10.0.0.1\n"
      "client-name=poller1\ncustomer-id=C42\npoller-lmstat=/opt/lm/lmutil\nlmstat-version=v11\n"
      "polling-interval=300\npolling-offset=-1\ncollector=seatrak\nproduct=cad\nEND_HEADER\n\n"
      "SERVERS\nserver-list=27000@alpha\nlicense-file=/opt/lic.dat\nserver=alpha;UP\n"
      "daemon=vendord UP\nEND_SERVERS\n\n"
      "FEATURE\ntype=feature\nname=solver\nversion=2.5\ndaemon=vendord\nvendor=vendord\n"
      "expires=2000000000\nlicenses=10\ntoken-cost=4\ntoken-pool=pool1\nused=2\nqueued=1\n"
      "entry=anna::host-anna:2:1:h1:1700000000:30\nEND_FEATURE\n\n",
      read("status-cad.log"));
  // Only the final file remains, with no work or backup file beside it.
  EXPECT_EQ((std::vector<std::string>{"status-cad.log"}), namesIn(dir_.path(), "status"));
}

struct VersionCase {
  long version;
  bool customerId, lmstatVersion, tokens, linger;
};
// Rows by data-log version: token lines, and the 8-to-2 entry count, start at 22; lmstat-version
// at 23; customer-id at 24; the ":30" linger suffix at 25. Version 21 has none of them.
const VersionCase kVersions[] = {
    {21, false, false, false, false}, {22, false, false, true, false},
    {23, false, true, true, false},   {24, true, true, true, false},
    {25, true, true, true, true},
};

TEST_F(StatusLog, OptionalLinesFollowTheDataLogVersion) {
  addSolver(4, "pool1");
  for (const VersionCase& c : kVersions) {
    SCOPED_TRACE(c.version);
    // The version is set globally, and the same type_ rewrites the same file in every round.
    LicenseType::setDataLogVersion(c.version);
    type_.logStatus();
    const std::string text = read("status-cad.log");
    EXPECT_EQ(c.customerId, text.find("\ncustomer-id=C42\n") != std::string::npos);
    EXPECT_EQ(c.lmstatVersion, text.find("\nlmstat-version=v11\n") != std::string::npos);
    EXPECT_EQ(c.tokens,
              text.find("\ntoken-cost=4\ntoken-pool=pool1\nused=2\n") != std::string::npos);
    const std::string entry = c.tokens ? "entry=anna::host-anna:2:1:h1:1700000000"
                                       : "entry=anna::host-anna:8:1:h1:1700000000";
    EXPECT_NE(std::string::npos, text.find("\n" + entry + (c.linger ? ":30\n" : "\n")));
  }
}

TEST_F(StatusLog, TokenCostOfZeroOrLessCountsLicencesOneByOne) {
  // Costs of 0 and -3 both give used=8 and an entry count of 8, so no division takes place.
  // products_ is reset each round so that only one solver is written.
  for (const std::int64_t cost : {0, -3}) {
    SCOPED_TRACE(cost);
    type_.products_ = SeatrakTest::makeProduct("ignored");
    addSolver(cost, "pool1");
    type_.logStatus();
    const std::string text = read("status-cad.log");
    EXPECT_NE(std::string::npos, text.find("\nused=8\n"));
    EXPECT_NE(std::string::npos, text.find("\nentry=anna::host-anna:8:1:h1:1700000000:30\n"));
  }
}

TEST_F(StatusLog, NegativeEntryCountShowsAsNone) {
  SmartComparisonPointer<Feature> feature = addSolver(1, "");
  // With a cost of 1, an entry count of -1 is written as 0 in both used= and the entry line.
  feature->getPreviousEntries().front().get()->setLicenses(-1);
  type_.logStatus();
  const std::string text = read("status-cad.log");
  EXPECT_NE(std::string::npos, text.find("\nused=0\nqueued=1\nentry=anna::host-anna:0:"));
}

struct ServersCase {
  const char* name;
  const char* type;
  bool failed;
  bool running;
  const char* block;
};
// A failed poll gives an empty SERVERS block. Otherwise a Flex server that is not running adds
// "lmgrd=not running" and an RLM one adds "rlm=not running", while LM-X adds no such line. DSLS,
// even when running, lists only server-list.
const ServersCase kServers[] = {
    {"failed poll", "Flex", true, false, "SERVERS\nEND_SERVERS\n"},
    {"flex server down", "Flex", false, false,
     "SERVERS\nserver-list=s\nlicense-file=f\nlmgrd=not running\nserver=up\ndaemon=d\n"
     "END_SERVERS\n"},
    {"rlm server down", "RLM", false, false,
     "SERVERS\nserver-list=s\nlicense-file=f\nrlm=not running\nserver=up\ndaemon=d\nEND_SERVERS\n"},
    {"other type down", "LM-X", false, false,
     "SERVERS\nserver-list=s\nlicense-file=f\nserver=up\ndaemon=d\nEND_SERVERS\n"},
    {"dsls", "DSLS", false, true, "SERVERS\nserver-list=s\nEND_SERVERS\n"},
};

TEST_F(StatusLog, ServersBlockFollowsTypeAndState) {
  for (const ServersCase& c : kServers) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder and type, so one case's status file cannot satisfy another's
    // check.
    ZorvatTest::TempDir dir;
    TestType type(c.type);
    type.setStatusLogBase(dir.file("status"));
    type.setProductName(c.type, "cad");
    type.serverListText_ = "s";
    type.licenseFileText_ = "f";
    type.addServerStatus("up");
    type.daemons_.push_back("d");
    type.statusFailed_ = c.failed;
    type.serverRunning_ = c.running;
    type.products_ = SeatrakTest::makeProduct("cad");
    type.products_.get()->addFeature(
        SeatrakTest::makeFeature(&type.productNames_, {"solver", "1", 1, "v"}));
    type.logStatus();
    const std::string text = ZorvatTest::readFile(dir.file("status-cad.log"));
    // The block must sit between END_HEADER and the first FEATURE, with one blank line on each
    // side.
    EXPECT_NE(std::string::npos, text.find("END_HEADER\n\n" + std::string(c.block) + "\nFEATURE"))
        << text;
  }
}

TEST_F(StatusLog, ProductNameIsMadeSafeForTheFileButShownAsItIs) {
  LicenseType::FeatureList features;
  // The characters / and : become _ in the file name, giving "status-a_b_c.log", while the
  // product= line keeps "a/b:c".
  type_.logProductStatus("a/b:c", features, "HEADER", "SERVERS\nEND_SERVERS\n");
  EXPECT_EQ("HEADER\nproduct=a/b:c\nEND_HEADER\n\nSERVERS\nEND_SERVERS\n\n",
            ZorvatTest::readFile(dir_.file("status-a_b_c.log")));
  // "x,y;z*?\\w" gives "x_y_z___w", since comma, semicolon, asterisk, question mark and backslash
  // each become one underscore.
  type_.logProductStatus("x,y;z*?\\w", features, "HEADER", "");
  EXPECT_TRUE(ZorvatTest::pathExists(dir_.file("status-x_y_z___w.log")));
}

// A status log that could not be replaced (on Windows while any other program holds it open)
// kept its last content without a word, and on Windows every poll waited half a minute for it.
// It is named once with the reason, and again only once it was replaced in between; no work file
// is left. A folder at its name plays the holder: neither system lets a file replace one.
TEST_F(StatusLog, LogThatCannotBeReplacedIsNamedOnceUntilItIsReplacedAgain) {
  addSolver(1, "");
  const std::string path = dir_.file("status-cad.log");
  // A folder with content at the log's path makes any replacement of it fail.
  const auto block = [&path] { std::filesystem::create_directories(path + "/held"); };
  block();
  type_.logStatus();
  type_.logStatus();
  // Two failed writes in a row give just one messages(56) warning, carrying the path and a
  // non-empty reason.
  ASSERT_EQ(1u, messages(56).size());
  EXPECT_EQ(path, messages(56)[0].params.at(0));
  EXPECT_FALSE(messages(56)[0].params.at(1).empty());

  // Once the folder is gone the next write succeeds and adds no message.
  std::filesystem::remove_all(path);
  type_.logStatus();
  EXPECT_TRUE(read("status-cad.log").starts_with("HEADER\n"));
  EXPECT_EQ(1u, messages(56).size());

  std::filesystem::remove(path);
  block();
  // After that success, blocking the path again produces a second warning.
  type_.logStatus();
  EXPECT_EQ(2u, messages(56).size());
  // Despite the failed writes, no work or backup file is left beside the log.
  EXPECT_EQ((std::vector<std::string>{"status-cad.log"}), namesIn(dir_.path(), "status"));
}

// A product name that makes the status log's path longer than the system takes: the system
// answers as if the folder were not there, and the log says what it is.
TEST_F(StatusLog, LogWhosePathIsTooLongForTheSystemIsNamedAsSuch) {
  // A product name as long as maxPathLength on its own pushes the full path past the system's
  // limit.
  const std::string product(Zorvat::FileOps::maxPathLength(), 'p');
  const LicenseType::FeatureList features;
  type_.logProductStatus(product, features, "HEADER", "");
  ASSERT_EQ(1u, messages(56).size());
  EXPECT_EQ(dir_.file("status-" + product + ".log"), messages(56)[0].params.at(0));
  const std::string reason = messages(56)[0].params.at(1);
  // The reason names the ".log.bak." work file and states the path length against the limit.
  EXPECT_NE(std::string::npos, reason.find(".log.bak.")) << reason;
  EXPECT_NE(std::string::npos,
            reason.find(" characters, and the system takes " +
                        std::to_string(Zorvat::FileOps::maxPathLength()) + " at most"))
      << reason;
}

TEST_F(StatusLog, FeaturesGoToTheFileOfTheirProductWithTheServerName) {
  // The server name is added to every product, so both the file names and the product= lines end
  // in "_hostA".
  LicenseType::setServerName("hostA");
  SmartComparisonPointer<Feature> package(new Zorvat::Package(&type_.productNames_));
  package->setName("suite");
  package->setKind(Feature::kKindPackage);
  package->getNameGenerator().setAttribute("product", "cad");
  SmartComparisonPointer<Feature> component(new Zorvat::Component(&type_.productNames_));
  component->setName("licx");
  component->getNameGenerator().setAttribute("product", "cam");
  // The component belongs to product "cam", so it gets its own file even though its package is in
  // "cad". The excluded solver is left out of "cad", which leaves exactly 2 files.
  Zorvat::addComponentToPackage(package, component);
  type_.products_.get()->addFeature(package);
  SmartComparisonPointer<Feature> excluded = addSolver(1, "");
  excluded->setExcluded(true);

  type_.logStatus();
  EXPECT_EQ(2u, namesIn(dir_.path(), "status").size());
  const std::string cad = read("status-cad_hostA.log");
  EXPECT_NE(std::string::npos, cad.find("\nproduct=cad_hostA\n"));
  EXPECT_NE(std::string::npos, cad.find("FEATURE\ntype=package\nname=suite\n"));
  EXPECT_EQ(std::string::npos, cad.find("name=solver"));
  const std::string cam = read("status-cam_hostA.log");
  EXPECT_NE(std::string::npos, cam.find("FEATURE\ntype=component\npackage=suite\nname=licx\n"));
}

}  // namespace
