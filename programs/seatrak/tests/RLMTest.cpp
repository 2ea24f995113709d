/*
 * Checks how the RLM type turns status reports into features, one per product name and version
 * name, with their pools' licence counts and expiries and one entry per checkout. RLMProbe opens
 * the protected parsing steps; most tests parse a synthetic report built from the header
 * constants, while the capture tests read third-party reports from a shared directory and skip
 * when it is absent. Other tests cover rejection of output from no RLM server, the ISV table, the
 * splitting helpers, version naming, and builds and polls that run a fake status command. The
 * fixture pins local time to GMT and the clock to 2024-03-31 03:00.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/tests/FakeHostEnv.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"

namespace {

using ParsersTest::gmt;
using ParsersTest::Probe;
using Zorvat::Feature;
using Zorvat::SmartComparisonPointer;

// splitColumns, parseKeyValues and versionName are called on the class with no object, so they are
// static helpers.
class RLMProbe : public Probe<Zorvat::RLM> {
 public:
  using RLM::expiries_;
  using RLM::isSharedCheckout;
  using RLM::parseKeyValues;
  using RLM::parseLicenseLine;
  using RLM::parseLicenseText;
  using RLM::readLicenseFiles;
  using RLM::shareOptions_;
  using RLM::splitColumns;
  using RLM::tokenShares_;
  using RLM::versionName;
};

// Local time is GMT and "now" is 2024-03-31 03:00, the day the pool captures were taken,
// so that start times without a year fall in 2024.
class RLMTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Feature versions are version names, so a report's v2.0 is looked up as "2".
  SmartComparisonPointer<Feature> find(RLMProbe& rlm, const std::string& name,
                                       const std::string& version) {
    return rlm.product().findFeature(name, version);
  }

  ParsersTest::GmtZone zone_;
  ParsersTest::StillClock clock_{gmt(2024, 3, 31, 3, 0)};
};

// Section headers of one ISV, acme, on lic01 port 5054; the synthetic reports below are built from
// them.
const std::string kIsvHeader = "acme ISV server status on lic01 (port 5054)\n";
const std::string kPoolHeader = "acme license pool status on lic01 (port 5054)\n";
const std::string kUsageHeader = "acme license usage status on lic01 (port 5054)\n";

// ---- Captures of real servers.

struct PoolRow {
  const char* name;
  const char* version;
  int licenses;
  // A negative value means the feature's expiry is not checked.
  std::int64_t expiry;
  std::size_t entries;
};

struct CaptureRow {
  const char* file;
  const char* serverList;
  std::vector<std::string> daemons;
  const char* serverStatus;
  std::vector<PoolRow> pools;
};

// Names the row in test listings (instead of its bytes).
void PrintTo(const CaptureRow& row, std::ostream* out) { *out << row.file; }

const std::int64_t kPermanent = Feature::kNoExpiry;

// Eleven features; lastPoolUsers is the entry count expected for the merged row, the one value in
// which the two captures using this list differ.
std::vector<PoolRow> capturedPools(std::size_t lastPoolUsers) {
  return {
      {"hieroplayer_i", "2024.0331", 1, gmt(2024, 3, 31), 0},
      {"nukexassist_i", "2024.0331", 2, gmt(2024, 3, 31), 0},
      {"nuke_i", "2024.0331", 1, kPermanent, 2},
      {"nukex_i", "2024.0331", 1, kPermanent, 2},
      {"hieroplayer_i", "2024.0701", 22, gmt(2024, 7, 1), 0},
      {"nuke_i", "2024.0701", 22, kPermanent, 4},
      {"nukexassist_i", "2024.0701", 6, gmt(2024, 7, 1), 0},
      {"nukex_i", "2024.0701", 3, kPermanent, 2},
      {"nuke_i", "2024.0416", 4, gmt(2024, 4, 16), 0},
      // Pools 10 and 12 hold the same version: 16 + 4 licences, the later expiry (pool 12
      // expires the day after "now").
      {"nuke_r", "2024.0701", 20, kPermanent, lastPoolUsers},
      {"nuke_r", "2025.0118", 5, gmt(2025, 1, 20), 0},
  };
}

// Static storage lets the function hand out a reference that outlives each call.
const std::vector<CaptureRow>& captureRows() {
  static const std::vector<CaptureRow> rows = {
      {"JordiRoman__check_rlm__readme-simio_rlmstat_-a_-i.txt",
       "49827@srvdf2.uab.cat",
       {},
       "srvdf2.uab.cat;UP",
       {{"simio-academic", "2025.01", 100, gmt(2025, 1, 9), 0}}},
      {"unidentified-blog-md__idx19190839279__tecplot_teclmd_rlmstat_-a_token-based.txt",
       "27101@license.tml",
       {"teclmd UP"},
       "license.tml;UP",
       {{"360ex", "2024.04", 1, gmt(2024, 4, 30), 0},
        {"rs", "2024.04", 1, gmt(2024, 4, 30), 0},
        {"chorus", "2024.04", 1, gmt(2024, 4, 30), 0},
        {"batch", "2024.04", 1, gmt(2024, 4, 30), 0},
        {"fv", "2024.04", 1, gmt(2024, 4, 30), 0},
        // Token-based: the sum of the token lists of the licence files, none here.
        {"360", "2013.1", 0, -1, 0}}},
      {"unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_foundry_pools.txt",
       "49679@RLM-SERVER.domain.domain",
       {"foundry UP"},
       "RLM-SERVER.domain.domain;UP",
       capturedPools(2)},
      {"unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_EMPTY_NUKE_R_foundry_pools.txt",
       "49679@RLM-SERVER.domain.domain",
       {"foundry UP"},
       "RLM-SERVER.domain.domain;UP",
       capturedPools(0)},
  };
  return rows;
}

class RLMCaptureTest : public RLMTest, public testing::WithParamInterface<CaptureRow> {};

TEST_P(RLMCaptureTest, ReadsPoolsCountsAndUsageOfRealReport) {
  const CaptureRow& row = GetParam();
  const std::string root = ZorvatTest::sharedReportsDir();
  // The captures lie outside the tree: without their directory the test is skipped rather than
  // failed.
  if (root.empty()) GTEST_SKIP() << "no third-party captures";
  const std::string text = ZorvatTest::readFile(root + "/rlm/" + row.file);
  ASSERT_FALSE(text.empty()) << row.file;

  RLMProbe rlm;
  ASSERT_NO_THROW(rlm.parse(text));
  // The server list is "port@host" and each server status "host;UP".
  EXPECT_EQ(row.serverList, rlm.serverListText_);
  EXPECT_EQ(row.daemons, rlm.daemons_);
  EXPECT_EQ(std::vector<std::string>{row.serverStatus}, rlm.serverStatus_);
  EXPECT_EQ(row.pools.size(), ParsersTest::featuresOf(rlm.product()).size());
  for (const PoolRow& pool : row.pools) {
    SCOPED_TRACE(std::string(pool.name) + " " + pool.version);
    SmartComparisonPointer<Feature> feature = find(rlm, pool.name, pool.version);
    ASSERT_TRUE(feature.isLive());
    EXPECT_EQ(pool.licenses, feature->getLicenses());
    if (pool.expiry >= 0) {
      EXPECT_EQ(pool.expiry, feature->getExpiry().getInternalTime());
    }
    EXPECT_EQ(pool.entries, feature->getEntries().size());
  }
}

// Instances are named by index, since test names may hold only letters, digits and underscores and
// the file names hold dots and dashes.
INSTANTIATE_TEST_SUITE_P(SharedReports, RLMCaptureTest, testing::ValuesIn(captureRows()),
                         [](const testing::TestParamInfo<CaptureRow>& row) {
                           return "Capture" + std::to_string(row.index);
                         });

TEST_F(RLMTest, CapturedUsageLinesBecomeEntriesOfTheirPool) {
  const std::string root = ZorvatTest::sharedReportsDir();
  if (root.empty()) GTEST_SKIP() << "no third-party captures";
  RLMProbe rlm;
  rlm.parse(ZorvatTest::readFile(
      root + "/rlm/unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_foundry_pools.txt"));
  SmartComparisonPointer<Feature> pool = find(rlm, "nuke_i", "2024.0331");
  ASSERT_TRUE(pool.isLive());
  ASSERT_EQ(2u, pool->getEntries().size());
  const Zorvat::Entry& first = *pool->getEntries()[0].get();
  EXPECT_EQ("user1.lastname", first.getUser());
  EXPECT_EQ("mocked-computer-01", first.getHost());
  EXPECT_EQ("36a5", first.getHandle());
  EXPECT_EQ(1, first.getLicenses());
  // The usage line gives "03/28 21:44" without a year; the fixture's clock puts it in 2024.
  EXPECT_EQ(gmt(2024, 3, 28, 21, 44), first.getStartTime().getInternalTime());
  EXPECT_EQ("RLM-SERVER.domain.domain", first.getServerHost());
  EXPECT_EQ(49679, first.getServerPort());
  EXPECT_EQ("2803", pool->getEntries()[1].get()->getHandle());
}

// A day after the capture, pool 12 (4 licences, "exp: 1-apr-2024") has expired: the version
// has the 16 permanent licences of pool 10 alone.
TEST_F(RLMTest, ExpiredPoolOfCapturedVersionAddsNoLicences) {
  const std::string root = ZorvatTest::sharedReportsDir();
  if (root.empty()) GTEST_SKIP() << "no third-party captures";
  // A second clock, in force while it lives, moves "now" past the expiry of pool 12.
  ParsersTest::StillClock later(gmt(2024, 4, 2, 3, 0));
  RLMProbe rlm;
  rlm.parse(ZorvatTest::readFile(
      root + "/rlm/unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_foundry_pools.txt"));
  SmartComparisonPointer<Feature> version = find(rlm, "nuke_r", "2024.0701");
  ASSERT_TRUE(version.isLive());
  EXPECT_EQ(16, version->getLicenses());
  EXPECT_EQ(kPermanent, version->getExpiry().getInternalTime());
}

TEST_F(RLMTest, WebStatusPagesAreNoReport) {
  const std::vector<std::string> pages = ParsersTest::sharedReports("rlm", ".html");
  if (pages.empty()) GTEST_SKIP() << "no third-party captures";
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    RLMProbe rlm;
    // Each HTML page must come out as ST_WRONG_LM.
    EXPECT_EQ(Zorvat::ST_WRONG_LM, rlm.parseCode(ZorvatTest::readFile(page)));
  }
}

// ---- Reports of no RLM server.

struct ForeignRow {
  const char* name;
  const char* text;
  // The first line of the output, which the debug text quotes after "Got output"; empty when the
  // text has no non-blank line.
  const char* shown;
};

const ForeignRow kForeign[] = {
    {"empty", "", ""},
    {"blank lines", "\n \n\t\n", ""},
    {"tool error", "rlmstat: error: unknown option -z\n", "rlmstat: error: unknown option -z"},
    {"server down",
     "Setting license file path to 5053@lic01\nrlmutil v15.2\n\nCannot connect to license server "
     "5053@lic01\n",
     "Setting license file path to 5053@lic01"},
    {"FlexNet report",
     "lmutil - Copyright (c) 1989-2020 Example Corp.\nLicense server status: 27000@lic01\n"
     "Users of editor:  (Total of 4 licenses issued;  Total of 1 license in use)\n",
     "lmutil - Copyright (c) 1989-2020 Example Corp."},
};

TEST_F(RLMTest, RejectsOutputWithoutServerOrIsvHeader) {
  for (const ForeignRow& row : kForeign) {
    SCOPED_TRACE(row.name);
    RLMProbe rlm;
    // Counted before the parse, so only messages of number 49 raised by this row are compared.
    const std::size_t warnings = messages(49).size();
    EXPECT_EQ(Zorvat::ST_WRONG_LM, rlm.parseCode(row.text));
    // A rejected report leaves the type without a product.
    EXPECT_FALSE(rlm.hasProduct());
    if (std::string(row.name) == "server down") {
      // The tool says why: the warning names its line.
      ASSERT_EQ(warnings + 1, messages(49).size());
      EXPECT_EQ("Cannot connect to license server 5053@lic01", messages(49).back().params[1]);
    } else {
      EXPECT_EQ(warnings, messages(49).size());
      // Other foreign output raises no such message; the debug log quotes its first line.
      EXPECT_TRUE(loggedAnywhere(std::string("RLM: Got output \"") + row.shown + "\", expected"));
    }
  }
}

TEST_F(RLMTest, IdleReportIsValidPollWithoutUsers) {
  RLMProbe rlm;
  ASSERT_NO_THROW(rlm.parse(ParsersTest::fixture("rlm", "idle.txt")));
  // The idle fixture gives editor 10 licences and no checkout, and reading it must not throw.
  SmartComparisonPointer<Feature> editor = find(rlm, "editor", "2");
  ASSERT_TRUE(editor.isLive());
  EXPECT_EQ(10, editor->getLicenses());
  EXPECT_TRUE(editor->getEntries().empty());
}

// ---- Server section, pools and usage.

// A build whose report listed no feature (the ISV server down) is tried again at the next
// poll time; the ISV state of the failed try stood beside that of the report the type was
// built from, and was written in every later block.
TEST_F(RLMTest, BuildTriedAgainKeepsNothingOfTheFailedTry) {
  class BuiltRLM : public SeatrakTest::Fed<Zorvat::RLM> {
   public:
    using RLM::daemons_;
  };
  BuiltRLM rlm;
  EXPECT_FALSE(rlm.build(ParsersTest::fixture("rlm", "isv-down.txt")));
  // A report without features fails the build and marks the status unreadable, after its daemon
  // state "acme not running" was read.
  ASSERT_TRUE(rlm.isStatusUnreadable());
  EXPECT_EQ(std::vector<std::string>{"acme not running"}, rlm.daemons_);
  rlm.clearStatusUnreadable();
  ASSERT_TRUE(rlm.build(ParsersTest::fixture("rlm", "pools.txt")));
  // The second build's daemon list holds the states of pools.txt alone: the failed try's state is
  // gone.
  EXPECT_EQ((std::vector<std::string>{"acme UP", "beta not running"}), rlm.daemons_);
}

TEST_F(RLMTest, ReadsServerTablePoolsAndUsage) {
  RLMProbe rlm;
  rlm.parse(ParsersTest::fixture("rlm", "pools.txt"));
  SeatrakTest::expectInOrderAndFindable(rlm.product());
  EXPECT_TRUE(rlm.serverRunning_);
  EXPECT_EQ((std::vector<std::string>{"acme UP", "beta not running"}), rlm.daemons_);
  EXPECT_EQ("5054@lic01", rlm.serverListText_);

  // "editor v2.0, pool: 1" and ", pool: 2": one version in two pools.
  SmartComparisonPointer<Feature> editor = find(rlm, "editor", "2");
  ASSERT_TRUE(editor.isLive());
  // Pools 1 and 2 of editor v2.0 add up to this one feature.
  EXPECT_EQ(15, editor->getLicenses());
  EXPECT_EQ(kPermanent, editor->getExpiry().getInternalTime());
  EXPECT_EQ("acme", editor->getDaemon());
  // server+ holds port@host, server-port the port alone.
  EXPECT_EQ("5054@lic01", editor->getNameGenerator().getAttribute("server+"));
  EXPECT_EQ("5054", editor->getNameGenerator().getAttribute("server-port"));
  EXPECT_EQ("acme", editor->getNameGenerator().getAttribute("vendor"));
  ASSERT_EQ(2u, editor->getEntries().size());
  const Zorvat::Entry& bob = *editor->getEntries()[1].get();
  EXPECT_EQ("bob", bob.getUser());
  // An entry keeps its own version name, which need not be the feature's.
  EXPECT_EQ("2.10", bob.getVersion());
  EXPECT_EQ(gmt(2024, 3, 29, 8, 5), bob.getStartTime().getInternalTime());

  // A product name of two words, of version 1.50 (not 1.5).
  SmartComparisonPointer<Feature> farm = find(rlm, "render farm", "1.50");
  ASSERT_TRUE(farm.isLive());
  // An uncounted pool gives Feature::kUncounted, while its entry still counts 2 licences.
  EXPECT_EQ(Feature::kUncounted, farm->getLicenses());
  EXPECT_EQ(gmt(2029, 6, 15), farm->getExpiry().getInternalTime());
  ASSERT_EQ(1u, farm->getEntries().size());
  EXPECT_EQ(2, farm->getEntries()[0].get()->getLicenses());
}

// "Now" is 2024-03-31 03:00: the pools of 2020 and 2021 have expired, those of 2030 and the
// permanent ones have not; one of 31-mar-2024 (00:00) has just expired.
TEST_F(RLMTest, ExpiredPoolsAddNoLicencesToTheirVersion) {
  struct PoolCase {
    const char* name;
    const char* pools;  // "count expiry" of each pool, in report order
    int licenses;
    std::int64_t expiry;
  };
  // Per the cases, the licences of unexpired pools are added and the feature takes their latest
  // expiry, permanent above any date; a pool whose expiry is before now adds nothing, including
  // one of 31-mar-2024 at 00:00 against now at 03:00; when every pool has expired the feature
  // takes the count and expiry of the latest-expiring pool alone, so 2, 7 and 5 licences give 7
  // with 1-mar-2021, not 14.
  const PoolCase kCases[] = {
      {"live pools add up", "10 permanent, 4 31-dec-2030", 14, kPermanent},
      {"expired pool after a live one", "10 permanent, 4 1-jan-2020", 10, kPermanent},
      {"expired pool before a live one", "4 1-jan-2020, 10 31-dec-2030", 10, gmt(2030, 12, 31)},
      {"pool that expired today", "10 permanent, 4 31-mar-2024", 10, kPermanent},
      {"every pool expired: the latest-expiring one", "2 1-jan-2020, 7 1-mar-2021, 5 1-feb-2021", 7,
       gmt(2021, 3, 1)},
      {"one expired pool", "3 1-jan-2020", 3, gmt(2020, 1, 1)},
  };
  for (const PoolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string report = kIsvHeader + kPoolHeader;
    std::istringstream pools(c.pools);
    int number = 0;
    for (std::string pool; std::getline(pools, pool, ',');) {
      std::istringstream fields(pool);
      std::string count;
      std::string expiry;
      fields >> count >> expiry;
      // Each pool is a "name v2.0, pool: n" line followed by an indented attribute line.
      report += "editor v2.0, pool: " + std::to_string(++number) + "\n count: " + count +
                ", # reservations: 0, inuse: 0, exp: " + expiry + "\n";
    }
    report += "----\n";
    RLMProbe rlm;
    rlm.parse(report);
    SmartComparisonPointer<Feature> editor = find(rlm, "editor", "2");
    ASSERT_TRUE(editor.isLive());
    EXPECT_EQ(c.licenses, editor->getLicenses());
    EXPECT_EQ(c.expiry, editor->getExpiry().getInternalTime());
  }
}

TEST_F(RLMTest, PoolNumberIsNoPartOfTheVersion) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader + kPoolHeader + "nuke_i v2024.0331, pool: 3\n count: 1, exp: permanent\n" +
            "----\n" + kUsageHeader +
            "nuke_i v2024.0331: ann@ws1 1/0 at 03/28 21:44 (handle: 1)\n");
  // The ", pool: 3" suffix is not part of the version, so the usage line for v2024.0331 finds the
  // pool; no message of number 2, the kind the unknown-pool test shows, is raised.
  SmartComparisonPointer<Feature> nuke = find(rlm, "nuke_i", "2024.0331");
  ASSERT_TRUE(nuke.isLive());
  EXPECT_EQ(1u, nuke->getEntries().size());
  EXPECT_TRUE(messages(2).empty());
}

TEST_F(RLMTest, PoolWithoutDashesKeepsUsageLinesAsUsage) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader + kPoolHeader + "editor v2.0\n count: 4, exp: permanent\n" + kUsageHeader +
            "editor v2.0: ann@ws1 1/0 at 03/28 21:44 (handle: 1)\n" +
            "editor v2.0: bob@ws2 1/0 at 03/28 21:45 (handle: 2)\n");
  // Without a "----" line the usage header still ends the pool section: one feature of 4 licences,
  // with both usage lines as entries.
  const auto features = ParsersTest::featuresOf(rlm.product());
  ASSERT_EQ(1u, features.size());
  EXPECT_EQ(4, features[0]->getLicenses());
  EXPECT_EQ(2u, features[0]->getEntries().size());
}

// A second line of one user, host and handle was dropped with its licences: the entry holds
// the licences of both lines.
TEST_F(RLMTest, EntriesAreOnePerUserHostAndHandleWithTheLicencesOfAllTheirLines) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader + kPoolHeader + "editor v2.0\n count: 9\n----\n" + kUsageHeader +
            "editor v2.0: ann@ws1 1/0 at 03/28 21:44 (handle: 7)\n"
            "editor v2.0: ann@ws1 2/1 at 03/28 21:50 (handle: 7)\n"
            "editor v2.0: ann@ws1 1/0 at 03/28 21:44 (handle: 8)\n"
            "editor v2.0: bob@ws2 1/0 at 03/28 21:44\n"
            "editor v2.0: bob@ws2 1/0 at 03/28 21:44\n");
  SmartComparisonPointer<Feature> editor = find(rlm, "editor", "2");
  ASSERT_TRUE(editor.isLive());
  // Lines of one user, host and handle merge: handle 7 has 1/0 counting 1 and 2/1 counting 3, so
  // its entry holds 4. Lines without a handle show handle "0".
  std::vector<std::string> handles;
  for (const auto& entry : editor->getEntries()) {
    handles.push_back(entry.get()->getHandle() + "=" + std::to_string(entry.get()->getLicenses()));
  }
  // Lines without a handle are never the same checkout: each gives its own entry.
  EXPECT_EQ((std::vector<std::string>{"7=4", "8=1", "0=1", "0=1"}), handles);
  // The first line of a checkout gives its start.
  EXPECT_EQ(gmt(2024, 3, 28, 21, 44),
            editor->getEntries()[0].get()->getStartTime().getInternalTime());
}

TEST(RLMVersions, MinorNumberStaysUnlessItIsZero) {
  // versionName drops the dot and minor part when that part holds only zeros or nothing ("3.0",
  // "3.00", "3." give "3") and keeps any other ("1.10", "2024.0100"); text that is not one number,
  // a dot and digits ("1.0a", "1.0.0", ".0", "") stays as it is.
  const std::pair<const char*, const char*> kNames[] = {
      {"1.10", "1.10"},
      {"1.1", "1.1"},
      {"1.9", "1.9"},
      {"3.0", "3"},
      {"3.00", "3"},
      {"3.", "3"},
      {"2024.0331", "2024.0331"},
      {"2024.0100", "2024.0100"},
      {"12", "12"},
      {"1.0a", "1.0a"},
      {"1.0.0", "1.0.0"},
      {".0", ".0"},
      {"", ""},
  };
  for (const auto& [text, name] : kNames) {
    EXPECT_EQ(name, RLMProbe::versionName(text)) << text;
  }
}

// "v1.10" and "v1.1" were one feature "1.1" with the licences of both.
TEST_F(RLMTest, MinorVersionsAreFeaturesOfTheirOwn) {
  const std::string license = dir_.file("tool.lic");
  ZorvatTest::writeFile(license,
                        "LICENSE acme tool 1.10 31-dec-2031 45 share=u\n"
                        "LICENSE acme tool 1.1 30-jun-2031 5\n");
  RLMProbe rlm;
  rlm.setServer("RLM");
  ASSERT_TRUE(rlm.setLicenseFiles(license));
  ASSERT_TRUE(rlm.readLicenseFiles());
  rlm.parse(kIsvHeader + kPoolHeader + "tool v1.10, pool: 1\n count: 45, inuse: 2\n" +
            "tool v1.1, pool: 2\n count: 5, inuse: 1\n" +
            "tool v3.0, pool: 3\n count: 2, inuse: 1\n----\n" + kUsageHeader +
            "tool v1.10: ann@ws1 1/0 at 03/28 21:44 (v2.10) (handle: 1)\n"
            "tool v1.10: ann@ws2 1/0 at 03/28 21:44 (handle: 2)\n"
            "tool v1.1: bob@ws2 1/0 at 03/28 21:44 (v2.0) (handle: 3)\n"
            "tool v3.0: cat@ws3 1/0 at 03/28 21:44 (handle: 4)\n");
  // No message of number 2: each usage line found its feature, v1.10 and v1.1 resolving to
  // features of their own.
  EXPECT_TRUE(messages(2).empty());

  SmartComparisonPointer<Feature> later = find(rlm, "tool", "1.10");
  ASSERT_TRUE(later.isLive());
  EXPECT_EQ(45, later->getLicenses());
  // The licence file names the version as the report does.
  EXPECT_EQ(gmt(2031, 12, 31), later->getExpiry().getInternalTime());
  // Shared by user: ann's second checkout counts no more.
  ASSERT_EQ(1u, later->getEntries().size());
  EXPECT_EQ("2.10", later->getEntries()[0].get()->getVersion());

  SmartComparisonPointer<Feature> earlier = find(rlm, "tool", "1.1");
  ASSERT_TRUE(earlier.isLive());
  EXPECT_EQ(5, earlier->getLicenses());
  EXPECT_EQ(gmt(2031, 6, 30), earlier->getExpiry().getInternalTime());
  ASSERT_EQ(1u, earlier->getEntries().size());
  EXPECT_EQ("bob", earlier->getEntries()[0].get()->getUser());
  // bob's "(v2.0)" part goes through versionName as well and gives "2".
  EXPECT_EQ("2", earlier->getEntries()[0].get()->getVersion());

  // A minor number of zeros names the major version alone, as before.
  SmartComparisonPointer<Feature> whole = find(rlm, "tool", "3");
  ASSERT_TRUE(whole.isLive());
  EXPECT_EQ(1u, whole->getEntries().size());
}

TEST_F(RLMTest, FutureStartTimeMovesToThePreviousYear) {
  RLMProbe rlm;
  // A start without a year takes the clock's year unless that puts it after now, when it moves
  // back a year: 03/31 02:59 stays in 2024, while 03/31 03:01 and 12/24 18:00 fall in 2023.
  rlm.parse(kIsvHeader + kPoolHeader + "editor v2.0\n count: 9\n----\n" + kUsageHeader +
            "editor v2.0: ann@ws1 1/0 at 03/31 02:59 (handle: 1)\n"
            "editor v2.0: bob@ws2 1/0 at 03/31 03:01 (handle: 2)\n"
            "editor v2.0: cat@ws3 1/0 at 12/24 18:00 (handle: 3)\n");
  SmartComparisonPointer<Feature> editor = find(rlm, "editor", "2");
  ASSERT_TRUE(editor.isLive());
  ASSERT_EQ(3u, editor->getEntries().size());
  EXPECT_EQ(gmt(2024, 3, 31, 2, 59),
            editor->getEntries()[0].get()->getStartTime().getInternalTime());
  EXPECT_EQ(gmt(2023, 3, 31, 3, 1),
            editor->getEntries()[1].get()->getStartTime().getInternalTime());
  EXPECT_EQ(gmt(2023, 12, 24, 18, 0),
            editor->getEntries()[2].get()->getStartTime().getInternalTime());
}

TEST_F(RLMTest, UsageOfUnknownPoolAndShortLinesAreSkipped) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader + kPoolHeader + "editor v2.0\n count: 9\n----\n" + kUsageHeader +
            "viewer v1.0: ann@ws1 1/0 at 03/28 21:44 (handle: 1)\n"
            "editor v2.0: ann@ws1 1/0 at 03/28 21:44\n"
            "editor v2.0: ann@ws1 (1/0 at 03/28) 21:44\n");
  // A line whose count, date and time sit inside parentheses is logged as invalid and dropped,
  // while the line without a handle is still read and gives editor's one entry.
  EXPECT_TRUE(debugged("Invalid RLM line: \"ann@ws1 (1/0 at 03/28) 21:44\""));
  const auto unknown = messages(2);
  ASSERT_EQ(1u, unknown.size());
  // Usage of viewer, which has no pool, gives one message of number 2 naming the product and the
  // reason.
  EXPECT_EQ((std::vector<std::string>{"viewer", "Usage status but not license status"}),
            unknown[0].params);
  EXPECT_EQ(1u, find(rlm, "editor", "2")->getEntries().size());
}

TEST_F(RLMTest, CountWinsOverUncountedOnOneLine) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader + kPoolHeader + "editor v2.0\n UNCOUNTED, count: 3\n----\n");
  // With both on one line, count gives 3 rather than Feature::kUncounted.
  EXPECT_EQ(3, find(rlm, "editor", "2")->getLicenses());
}

TEST_F(RLMTest, IsvTableEndsAtNextHeaderWithoutDashes) {
  RLMProbe rlm;
  // ISV rows give "name UP" when running; the one-word row "odd" adds nothing, and the ISV header
  // after it closes the table though no dashes came.
  rlm.parse(
      "rlm status on lic01 (port 5053)\n--------- ISV servers ----------\n"
      "Name Port Running Restarts\nacme 5054 Yes 0\nodd\n" +
      kIsvHeader + kPoolHeader + "editor v2.0\n count: 2\n");
  EXPECT_EQ(std::vector<std::string>{"acme UP"}, rlm.daemons_);
  EXPECT_TRUE(find(rlm, "editor", "2").isLive());
}

TEST_F(RLMTest, ServerHeaderWithoutIsvTableStillReadsPools) {
  RLMProbe rlm;
  // The "rlm ISV servers" table after the pools is not read as the server's ISV table, so "late"
  // adds no daemon; the server header alone sets serverRunning_ and the pools are still read.
  rlm.parse("rlm status on lic01 (port 5053)\n" + kPoolHeader + "editor v2.0\n count: 2\n----\n" +
            "rlm ISV servers\nName Port Running\nlate 1 Yes\n----\n");
  EXPECT_TRUE(rlm.daemons_.empty());
  EXPECT_TRUE(rlm.serverRunning_);
  EXPECT_EQ(2, find(rlm, "editor", "2")->getLicenses());
}

TEST_F(RLMTest, DaemonListKeepsEveryStateOnceAcrossPolls) {
  RLMProbe rlm;
  const std::string up =
      "rlm status on lic01 (port 5053)\nISV servers\nName Port Running\n"
      "zeta 1 Yes\nacme 2 Yes\n----\n";
  rlm.parse(up);
  rlm.parse("rlm status on lic01 (port 5053)\nISV servers\nName Port Running\nacme 2 No\n----\n");
  rlm.parse(up);
  // Each state is kept once across polls, in byte order: "acme UP" sorts before "acme not running"
  // since uppercase letters come before lowercase, and "zeta UP" from the first poll stays.
  EXPECT_EQ((std::vector<std::string>{"acme UP", "acme not running", "zeta UP"}), rlm.daemons_);
}

TEST_F(RLMTest, LocalHostInPoolHeaderBecomesThisMachine) {
  ZorvatTest::FakeHostEnv host;
  host.identity = Zorvat::HostEnv::Identity{"alpha.example.com", "Linux", "6.1", "x86_64"};
  host.hosts["alpha"] = Zorvat::HostEnv::HostAnswer{"alpha.example.com", {"10.0.0.5"}};
  for (const char* local : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(local);
    RLMProbe rlm;
    rlm.parse(kIsvHeader + "acme license pool status on " + local +
              " (port 5054)\neditor v2.0\n count: 2\n");
    EXPECT_EQ("5054@alpha", rlm.serverListText_);
    EXPECT_EQ(std::vector<std::string>{"alpha;UP"}, rlm.serverStatus_);
    EXPECT_EQ("alpha", find(rlm, "editor", "2")->getNameGenerator().getAttribute("server"));
  }
}

TEST_F(RLMTest, ServerListComparesWholeItems) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader +
            "acme license pool status on lic10 (port 5054)\neditor v2.0\n count: 2\n----\n"
            "beta license pool status on lic1 (port 5054)\nviewer v1.0\n count: 2\n----\n"
            "gamma license pool status on lic10 (port 5054)\nother v1.0\n count: 2\n");
  // Servers are compared as whole items, so lic1 is added after lic10 although it is a prefix of
  // it, and the second lic10 is dropped; items keep the order they first appear in.
  EXPECT_EQ("5054@lic10,5054@lic1", rlm.serverListText_);
}

TEST_F(RLMTest, IsvNameEndingInOnDoesNotShiftTheHost) {
  RLMProbe rlm;
  rlm.parse(kIsvHeader +
            "python license pool status on lic01 (port 5054)\neditor v2.0\n count: 2\n");
  // The host is read after the word "on", not after the letters "on" that end this ISV name.
  EXPECT_EQ("5054@lic01", rlm.serverListText_);
}

struct ColumnsRow {
  const char* line;
  std::vector<std::string> columns;
};

TEST(RLMColumns, KeepParenthesesTogether) {
  // Columns split on spaces and tabs, with a parenthesised group kept whole including its spaces;
  // an unclosed parenthesis keeps the rest of the line as one column, and trailing blanks or an
  // empty line give no empty column.
  const ColumnsRow rows[] = {
      {"a (b c) d", {"a", "(b c)", "d"}},
      {"ann@ws1 1/0 at 03/28 21:44  (handle: 36a5) ",
       {"ann@ws1", "1/0", "at", "03/28", "21:44", "(handle: 36a5)"}},
      {"\tName\t\tPort  Running", {"Name", "Port", "Running"}},
      {"(unclosed part", {"(unclosed part"}},
      {"", {}},
  };
  for (const ColumnsRow& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(row.columns, RLMProbe::splitColumns(row.line));
  }
}

struct PairsRow {
  const char* line;
  std::map<std::string, std::string> pairs;
};

TEST(RLMKeyValues, ReadsPairsOfAttributeLine) {
  // Parts split at commas; each part splits at its first colon into key and value, with blanks
  // trimmed; a part without a colon is a key with an empty value; a repeated key keeps its last
  // value, and colons inside a value stay.
  const PairsRow rows[] = {
      {"count: 5, # reservations: 0, inuse: 1, exp: permanent",
       {{"count", "5"}, {"# reservations", "0"}, {"inuse", "1"}, {"exp", "permanent"}}},
      {"UNCOUNTED, inuse: 0", {{"UNCOUNTED", ""}, {"inuse", "0"}}},
      {"\t\tToken-based license", {{"Token-based license", ""}}},
      {"exp: 1-jan-2030, exp: permanent", {{"exp", "permanent"}}},
      {"path: C:\\rlm\\x.lic", {{"path", "C:\\rlm\\x.lic"}}},
  };
  for (const PairsRow& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(row.pairs, RLMProbe::parseKeyValues(row.line));
  }
}

// ---- Build and poll through a status command.

class RLMPollTest : public RLMTest {
 protected:
  // Points the status command at a test tool running rlm_status.sh with the given report; an empty
  // report leaves the choice to the ZORVAT_FAKE_REPORT variable, which the last test sets.
  void configure(RLMProbe& rlm, const std::string& report) {
    rlm.setStatusCommand(SeatrakTest::toolCommand());
    rlm.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
    rlm.setStatusArguments(SeatrakTest::toolArguments("rlm_status.sh", report));
    rlm.setServer("RLM");
  }
};

TEST_F(RLMPollTest, BuildKeepsPoolsAndDropsPreliminaryEntries) {
  RLMProbe rlm;
  configure(rlm, "pools.txt");
  // The build keeps both features of pools.txt but drops the entries of the poll it ran.
  ASSERT_TRUE(rlm.buildDataStructure());
  ASSERT_FALSE(rlm.products_.isNull());
  const auto features = ParsersTest::featuresOf(*rlm.products_.get());
  ASSERT_EQ(2u, features.size());
  for (const auto& feature : features) EXPECT_TRUE(feature->getEntries().empty());
}

TEST_F(RLMPollTest, BuildOfForeignReportIsRejectedAndForgetsThePoll) {
  ZorvatTest::writeFile(dir_.file("rlm.lic"), "LICENSE acme editor 2.0 permanent 1\n");
  RLMProbe rlm;
  configure(rlm, "acme.lic");
  ASSERT_TRUE(rlm.setLicenseFiles(dir_.file("rlm.lic")));
  // A licence file given as the status output is rejected: the build fails, hasPolled_ stays
  // false, and one warning of number 25 names the type and "12.2".
  EXPECT_FALSE(rlm.buildDataStructure());
  EXPECT_FALSE(rlm.hasPolled_);
  const auto warnings = messages(25);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"RLM", "12.2"}), warnings[0].params);
}

// A status command that cannot be run at all.
class NoProcessRLM : public RLMProbe {
 public:
  Zorvat::SmartPointer<Zorvat::ProcessInstance> createProcessInstance(const std::string&,
                                                                      const std::string&) override {
    // An empty pointer stands for a process that could not be started, so the command gives no
    // output.
    return Zorvat::SmartPointer<Zorvat::ProcessInstance>();
  }
};

TEST_F(RLMPollTest, FailedStatusCommandRejectsTheBuild) {
  NoProcessRLM rlm;
  configure(rlm, "pools.txt");
  EXPECT_FALSE(rlm.buildDataStructure());
  EXPECT_FALSE(rlm.hasPolled_);
  const auto warnings = messages(25);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"RLM", "Missing output"}), warnings[0].params);
}

TEST_F(RLMPollTest, ForeignReportFailsThePollAndKeepsTheDataStructure) {
  RLMProbe rlm;
  configure(rlm, "");
  ZorvatTest::ScopedEnv report("ZORVAT_FAKE_REPORT", std::string("pools.txt"));
  ASSERT_TRUE(rlm.buildDataStructure());
  Zorvat::Product* built = rlm.products_.get();
  ZorvatTest::ScopedEnv foreign("ZORVAT_FAKE_REPORT", std::string("acme.lic"));
  // After a good build, a poll of foreign output throws and sets statusFailed_; update then keeps
  // the product object built before, with its two features.
  EXPECT_THROW(rlm.poll(false), Zorvat::SeatrakException);
  EXPECT_TRUE(rlm.statusFailed_);
  rlm.update();
  EXPECT_EQ(built, rlm.products_.get());
  EXPECT_EQ(2u, ParsersTest::featuresOf(*rlm.products_.get()).size());
}

}  // namespace
