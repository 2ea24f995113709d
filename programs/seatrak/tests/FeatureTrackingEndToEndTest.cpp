// Features whose state changes during a run, polled by the built seatrak: a feature idle at
// start-up that gets users, a feature first used after start-up, and a feature that the
// report stops listing for a while. The signed data log must say each change once.

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isCode;
using SeatrakTest::isEnd;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureField;
using SeatrakTest::kProductField;
using SeatrakTest::kUserField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

// The users of the entry records of a block that are not ends, as "feature:user".
std::vector<std::string> usersOf(const Block& block) {
  std::vector<std::string> users;
  for (const Record& record : block) {
    if (isEntry(record) && !isEnd(record)) {
      users.push_back(record[kFeatureField] + ":" + record[kUserField]);
    }
  }
  return users;
}

// The feature field of a record; "" for a one-field record such as "0".
std::string featureOf(const Record& record) {
  return record.size() > kFeatureField ? record[kFeatureField] : std::string();
}

class FeatureTracking : public UsageEndToEnd {
 protected:
  // The entry of a type whose tool prints the reports in turn; tool, when given, is the
  // interactive fake tool and its arguments, "@" standing for the report of the run.
  std::string reportsEntry(const std::string& name, const std::string& type,
                           const std::vector<std::string>& reports, const std::string& tool = "",
                           const std::string& keys = "",
                           const std::vector<std::string>& argumentKeys = {}) {
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    if (!tool.empty()) arguments += " -- " + SeatrakTest::fakeToolLine(tool);
    return toolEntry(name, type, "report_sequence.sh", arguments, keys, argumentKeys);
  }
};

// A feature block without clients followed by another block was read without the vendor that
// every other block has, so the feature of the data structure never matched it again: its
// clients were never logged (the block said "0"), and after a failed poll it was written as a
// feature without users.
TEST_F(FeatureTracking, SentinelLogsTheClientsOfAFeatureIdleAtStartUp) {
  const std::string busy = reportPath("sentinel", "shared-tokens.txt");
  configure(reportsEntry(
      "rms", "Sentinel",
      {reportPath("sentinel", "idle.txt"), busy, reportPath("easycopy", "two-features.xml"), busy},
      "sentinel_tool.sh wait @"));
  ASSERT_TRUE(run(3));
  const std::vector<Block> blocks = blocksOf("Sentinel");
  ASSERT_EQ(3u, blocks.size());
  const std::vector<std::string> clients = {"cad:cid", "cad:dee"};
  EXPECT_EQ(clients, usersOf(blocks[0])) << joined(blocks[0]);
  EXPECT_TRUE(isCode(blocks[1], "9")) << joined(blocks[1]);
  EXPECT_EQ(clients, usersOf(blocks[2])) << joined(blocks[2]);
  EXPECT_TRUE(withField(withField(blocks[2], kFeatureField, "cad"), 0, "2").empty())
      << "a feature in use written as one without users\n"
      << joined(blocks[2]);
}

// The data structure held the features of the start-up report's users only: a feature first
// used later was never logged. It is taken in and logged as those found at start-up are.
TEST_F(FeatureTracking, GnsLogsAFeatureFirstUsedAfterStartUp) {
  const std::string startUp = reportPath("gns", "two-users.txt");
  const std::string later = reportPath("gns", "new-feature.txt");
  configure(reportsEntry("gns", "GNS",
                         {startUp, startUp, later, later, reportPath("gns", "two-users-later.txt")},
                         "", "      license-server (String) = \"lic1\" { }\n"));
  ASSERT_TRUE(run(4));
  const std::vector<Block> blocks = blocksOf("GNS");
  ASSERT_EQ(4u, blocks.size());
  EXPECT_EQ((std::vector<std::string>{"FeatX:user1", "FeatX:user2"}), usersOf(blocks[0]));

  // The new feature's user is a new usage, under the product of the others; user2 has left.
  EXPECT_EQ(std::vector<std::string>{"FeatY:user3"}, usersOf(blocks[1])) << joined(blocks[1]);
  const Block ended = withField(blocks[1], kUserField, "user2");
  ASSERT_EQ(1u, ended.size()) << joined(blocks[1]);
  EXPECT_TRUE(isEnd(ended[0])) << joined(blocks[1]);
  for (const Record& record : blocks[1]) {
    EXPECT_EQ(blocks[0][0][kProductField], record[kProductField]) << joined(blocks[1]);
  }

  EXPECT_TRUE(isCode(blocks[2], "0")) << joined(blocks[2]);

  // Its last user gone, the feature is no longer listed, as one found at start-up would be.
  ASSERT_EQ(1u, blocks[3].size()) << joined(blocks[3]);
  EXPECT_EQ("10", blocks[3][0][0]);
  EXPECT_EQ("FeatY", blocks[3][0][kFeatureField]);
}

// One licence type whose report loses a feature: the report with the text from each `from` up
// to the next `to` after it cut out (to the end for an empty `to`).
struct Cut {
  const char* from;
  const char* to;
};
struct GoneCase {
  const char* type;
  const char* folder;
  const char* report;
  // The feature that goes, as the data log names it.
  const char* feature;
  std::vector<Cut> cuts;
  // The reports the build reads first, blank-separated; none when it polls once.
  const char* build = "";
  // The interactive fake tool and its arguments, "@" standing for the report.
  const char* tool = "";
  const char* keys = "";
  const char* argumentKey = "";
  // The licence file of a type built from licence files alone, in the folder.
  const char* licenseFile = "";
  // The report of the run the first poll adds: a type built from a listing reads it again
  // when the report names a licence it lacks (DSLS: the expired VIEWER).
  const char* relisted = "";
};

const GoneCase kGone[] = {
    {"GenericLicense", "genericlicense", "example.txt", "Viewer", {{"feature: name=Viewer", ""}}},
    {.type = "LM-X",
     .folder = "lmx",
     .report = "servers.txt",
     .feature = "mesher",
     .cuts = {{"<FEATURE NAME=\"mesher\"", "</LICENSE_PATH>"}},
     .keys = "      license-server (String) = \"lic1\" { }\n"},
    {"STI", "sti", "status.txt", "mesher", {{"mesher qty", "# a comment"}}},
    {"ClearCase",
     "clearcase",
     "two-sections.txt",
     "MultiSite",
     {{"Licensing information for MultiSite", ""}}},
    {"Abaqus", "abaqus", "users-and-features.txt", "solver", {{"solver, version", ""}}},
    {"Altair", "altair", "two-users.txt", "mesher", {{"Feature: mesher", ""}}},
    {.type = "EasyCopy",
     .folder = "easycopy",
     .report = "two-features.xml",
     .feature = "print",
     .cuts = {{"<FEATURE name=\"print\"", "</SERVER>"}},
     .tool = "easycopy_tool.sh end @"},
    {.type = "GNS",
     .folder = "gns",
     .report = "new-feature.txt",
     .feature = "FeatY",
     .cuts = {{"USER user3", "Total # of licenses in use"}},
     .keys = "      license-server (String) = \"lic1\" { }\n"},
    {"GreenHill", "greenhill", "features.txt", "third", {{"[G srv2]", ""}}},
    {.type = "MathLM",
     .folder = "mathlm",
     .report = "report.txt",
     .feature = "Kernel_class-Site",
     .cuts = {{"Site       Kernel ", "Network"}, {"Site       Kernel ", ""}},
     .keys = "      license-server (String) = \"mlm1\" { }\n"},
    {"SPLM", "splm", "seats.txt", "DES", {{"-> Prod. Tag: DES     Reserved", "-> Prod. Tag: CAE"}}},
    {.type = "SlickEdit",
     .folder = "slickedit",
     .report = "status.txt",
     .feature = "SEPRO",
     .cuts = {{"ProductID=SEPRO", "Users (2)"}},
     .keys = "      license-server (String) = \"27100@slick01\" { }\n"},
    {.type = "Sentinel",
     .folder = "sentinel",
     .report = "shared-tokens.txt",
     .feature = "viewer",
     .cuts = {{"|- Feature Information\n   |- Feature name                   : \"viewer\"",
               " Press Enter"}},
     .tool = "sentinel_tool.sh wait @"},
    {"Beta",
     "beta",
     "users-and-packages.txt",
     "mesh",
     {{"asmith@pc9(x)", "STATUS REPORT"}, {"PKG:mesh", ""}}},
    {.type = "LUM",
     .folder = "lum",
     .report = "status.txt",
     .feature = "Viewer",
     .cuts = {{"Vendor Name:         Acme Inc\nProduct Name:        Viewer", ""}},
     .build = "listing.txt",
     .keys = "      license-server (String) = \"srv1\" { }\n",
     .argumentKey = "license_arguments"},
    // Built from its licence file, which still lists the feature.
    {.type = "Flex",
     .folder = "flex",
     .report = "busy.txt",
     .feature = "viewer",
     .cuts = {{"Users of viewer", ""}},
     .licenseFile = "site.lic"},
    {.type = "DSLS",
     .folder = "dsls",
     .report = "usage.txt",
     .feature = "MESHER",
     .cuts = {{"  MESHER", "  VIEWER"}},
     .build = "licenses.txt",
     .tool = "dsls_tool.sh --password-file=@ROOT@dsls.password --gli=@ --glu=@",
     .keys = "      license-server (String) = \"lic1 4085\" { }\n"
             "      password (String) = \"tiger7\" { }\n",
     .relisted = "licenses.txt"},
};

// The report text with the cuts made, one after the other.
std::string withCuts(std::string text, const std::vector<Cut>& cuts) {
  for (const Cut& cut : cuts) {
    const std::size_t from = text.find(cut.from);
    EXPECT_NE(std::string::npos, from) << cut.from;
    if (from == std::string::npos) continue;
    const std::size_t to = *cut.to == '\0' ? text.size() : text.find(cut.to, from);
    EXPECT_NE(std::string::npos, to) << cut.to;
    text.erase(from, to == std::string::npos ? 0 : to - from);
  }
  return text;
}

std::string lowerLetters(const std::string& text) {
  std::string name;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return name;
}

// The missing-feature record was written at every poll while the feature stayed away, so an
// unchanged report never gave "0". Each type polls a report with the feature, the report
// without it twice, and the report with it again.
TEST_F(FeatureTracking, MissingFeatureIsWrittenOnceWhenItGoes) {
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("dsls.password"), "tiger7\n"));
  std::string entries;
  for (const GoneCase& c : kGone) {
    const std::string name = lowerLetters(c.type);
    const std::string busy = reportPath(c.folder, c.report);
    const std::string without = install_.path(name + "-without.txt");
    EXPECT_TRUE(ZorvatTest::writeFile(without, withCuts(ZorvatTest::readFile(busy), c.cuts)));
    std::vector<std::string> reports;
    std::istringstream build(c.build);
    for (std::string report; build >> report;) reports.push_back(reportPath(c.folder, report));
    std::string keys = c.keys;
    if (*c.licenseFile != '\0') {
      keys +=
          "      license-file (FileName) = \"" + reportPath(c.folder, c.licenseFile) + "\" { }\n";
    } else if (reports.empty()) {
      reports.push_back(busy);
    }
    reports.push_back(busy);
    if (*c.relisted != '\0') reports.push_back(reportPath(c.folder, c.relisted));
    for (const std::string& report : {without, without, busy}) reports.push_back(report);
    std::vector<std::string> argumentKeys;
    if (*c.argumentKey != '\0') argumentKeys.push_back(c.argumentKey);
    entries += reportsEntry(name, c.type, reports, c.tool, keys, argumentKeys);
  }
  configure(entries);
  ASSERT_TRUE(run(4));
  for (const GoneCase& c : kGone) {
    SCOPED_TRACE(c.type);
    const std::vector<Block> blocks = blocksOf(c.type);
    ASSERT_EQ(4u, blocks.size());
    // One record for each version the feature has (DSLS: each licence), and nothing else.
    EXPECT_FALSE(blocks[1].empty());
    for (const Record& record : blocks[1]) {
      EXPECT_EQ("10", record[0]) << joined(blocks[1]);
      EXPECT_EQ(c.feature, featureOf(record)) << joined(blocks[1]);
    }
    EXPECT_TRUE(isCode(blocks[2], "0")) << joined(blocks[2]);
    // Back again: the feature's own records, as for a feature seen the first time.
    EXPECT_FALSE(blocks[3].empty());
    for (const Record& record : blocks[3]) {
      EXPECT_EQ(c.feature, featureOf(record)) << joined(blocks[3]);
      EXPECT_NE("10", record[0]) << joined(blocks[3]);
      EXPECT_FALSE(isEnd(record)) << joined(blocks[3]);
    }
  }
}

}  // namespace
