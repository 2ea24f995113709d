// A feature that the report a data structure was built from did not list, and that a later
// report lists with a user (a vendor daemon restarting as the period began, a licence file the
// server took in later), was never logged for the rest of the run: neither its users nor the
// feature reached the data log. Each case runs the built seatrak twice against the same
// reports of every type whose data structure is the report's features: once with every
// report listing the feature, and once with other features standing in its place in the
// reports of the build and the first poll. At the poll that first lists the feature the
// second run must write what the first one writes for it at its first poll, and from then on
// what the first one writes.
//
// The types whose data structure is a listing that the build reads (LUM's licence listing,
// DSLS's licence table, LS-DYNA's licence information) lost such a feature too: their report
// cannot stand in for the listing. They run against a tool whose listing and report both
// change between runs, and must read the listing again only when a report names a feature
// they lack, and not again for one the listing leaves out.
//
// The listing read again may also give a feature they know another total (the licence file
// the server took in adds licences to it, or to an LS-DYNA licence group that a new program
// joins): they kept the start-up total for the rest of the run.
//
// Not here: Flex and SelectiveFlex, whose data structure is the licence files of the entry
// (their report lists the licences of files that other entries track).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::Installation;
using SeatrakTest::isEnd;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureField;
using SeatrakTest::kStartField;
using SeatrakTest::kUserField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

struct LateCase {
  const char* type;
  const char* folder;
  const char* report;
  // Each text of the report that names the feature, and what stands in its place in the
  // reports before the feature is listed.
  std::vector<std::pair<std::string, std::string>> renamed;
  // The feature as the data log names it, and a user of it ("": any; null: the feature has
  // none, and a feature record tells that it exists).
  const char* feature;
  const char* user;
  std::string keys;
};

std::string serverKey(const char* name) {
  return "      license-server (String) = \"" + std::string(name) + "\" { }\n";
}

// The records of a feature in a block, without the start times: a report that gives
// durations moves them with the time of the run.
std::vector<Record> recordsOf(const Block& block, const std::string& feature) {
  std::vector<Record> found = withField(block, kFeatureField, feature);
  for (Record& record : found) {
    if (isEntry(record)) record[kStartField].clear();
  }
  return found;
}

class LateFeature : public UsageEndToEnd {
 protected:
  LateFeature() { std::filesystem::create_directories(whole_.path("counts")); }

  static std::string entryName(const std::string& type) {
    std::string name;
    for (const char ch : type) {
      if (std::isalnum(static_cast<unsigned char>(ch)) != 0) name += ch;
    }
    return name;
  }

  // The case's report with the feature's texts replaced, everywhere, in the installation.
  std::string renamedReport(const LateCase& c) {
    return renamedFile(c.folder, c.report, c.renamed, entryName(c.type));
  }
  std::string renamedFile(const std::string& folder, const std::string& report,
                          const std::vector<std::pair<std::string, std::string>>& renamed,
                          const std::string& entry) {
    std::string text = ZorvatTest::readFile(reportPath(folder, report));
    for (const auto& [from, to] : renamed) {
      std::size_t at = text.find(from);
      EXPECT_NE(std::string::npos, at) << entry << ": " << from;
      for (; at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    }
    const std::string path = install_.path("without-" + entry + "-" + report);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  }

  std::vector<Block> blocks(const Installation& install, const std::string& type) {
    SeatrakTest::SignedLog log;
    if (!SeatrakTest::splitSignedLog(install.dataLogOf(type), log)) {
      ADD_FAILURE() << "no data log of " << type << "\n" << install.logText();
      return {};
    }
    return SeatrakTest::pollBlocks(log.body);
  }

  void expectLateFeatureLoggedFromItsFirstReport(const std::vector<LateCase>& cases) {
    std::string wholeEntries;
    std::string lateEntries;
    for (const LateCase& c : cases) {
      const std::string full = reportPath(c.folder, c.report);
      const std::string without = renamedReport(c);
      wholeEntries += sequenceEntry(entryName(c.type), c.type, {full}, c.keys);
      // The build and the first poll read the report without the feature.
      lateEntries += sequenceEntry(entryName(c.type), c.type, {without, without, full}, c.keys);
    }
    const std::string settings = "  timeout (TimeSpan) = \"P30S\" { }\n";
    whole_.writeConfiguration(SeatrakTest::configuration(wholeEntries, settings));
    install_.writeConfiguration(SeatrakTest::configuration(lateEntries, settings));
    ASSERT_TRUE(SeatrakTest::runTestPolls(whole_, 2));
    ASSERT_TRUE(run(3));

    for (const LateCase& c : cases) {
      SCOPED_TRACE(c.type);
      expectArrivalAtTheSecondPoll(c.type, c.feature, c.user);
    }
  }

  // The whole run polled twice, the late one three times. The feature is in neither block of
  // the late run's first poll, and its records at the second poll are those of the whole
  // run's first; at the third, those of the whole run's second.
  void expectArrivalAtTheSecondPoll(const char* type, const char* feature, const char* user) {
    const std::vector<Block> first = blocks(whole_, type);
    const std::vector<Block> late = blocks(install_, type);
    ASSERT_EQ(2u, first.size());
    ASSERT_EQ(3u, late.size());
    EXPECT_TRUE(recordsOf(late[0], feature).empty()) << joined(late[0]);

    const std::vector<Record> arrived = recordsOf(late[1], feature);
    bool told = false;
    for (const Record& record : arrived) {
      told = told || (user == nullptr ? record[0] == "2"
                                      : isEntry(record) && !isEnd(record) &&
                                            (*user == '\0' || record[kUserField] == user));
    }
    EXPECT_TRUE(told) << joined(late[1]);
    EXPECT_EQ(recordsOf(first[0], feature), arrived) << joined(late[1]);
    // Known from then on: nothing changed, nothing is written again.
    EXPECT_EQ(recordsOf(first[1], feature), recordsOf(late[2], feature)) << joined(late[2]);
  }

  Installation whole_;
};

TEST_F(LateFeature, FeatureFirstListedAfterTheBuildIsLoggedFromThatPollOn) {
  expectLateFeatureLoggedFromItsFirstReport({
      {"RLM", "rlm", "pools.txt", {{"render farm", "render yard"}}, "render farm", "carol", ""},
      {"Abaqus", "abaqus", "users-and-features.txt", {{"cae", "cfd"}}, "cae", "jdoe", ""},
      {"Altair", "altair", "two-users.txt", {{"solver", "viewer"}}, "solver", "asmith", ""},
      {"Beta", "beta", "users-and-packages.txt", {{"mesh", "cut"}}, "mesh", "asmith", ""},
      {"ClearCase",
       "clearcase",
       "two-sections.txt",
       {{"MultiSite", "Cleanup"}},
       "MultiSite",
       "bwong",
       ""},
      {"EasyCopy",
       "easycopy",
       "two-features.xml",
       {{"id=\"scan\"", "id=\"copy\""}},
       "scan",
       "jdoe",
       ""},
      {"EOD", "eod", "sessions.txt", {{"My Product", "Old Product"}}, "My Product", "jdoe", ""},
      {"GenericLicense",
       "genericlicense",
       "example.txt",
       {{"Solver", "Mesher"}},
       "Solver",
       "user1",
       ""},
      {"GNS", "gns", "two-users.txt", {{"FeatX", "FeatW"}}, "FeatX", "user1", serverKey("lic1")},
      {"GreenHill", "greenhill", "features.txt", {{"feat:", "fest:"}}, "feat", "joe", ""},
      {"LM-X",
       "lmx",
       "servers.txt",
       {{"\"solver\"", "\"cutter\""}},
       "solver",
       "joe",
       serverKey("lic1")},
      {"MathLM",
       "mathlm",
       "report.txt",
       {{"Kernel", "Render"}},
       "Kernel_class-Site",
       "jdoe",
       serverKey("mlm1")},
      {"Sentinel", "sentinel", "shared-tokens.txt", {{"\"cad\"", "\"cam\""}}, "cad", "dee", ""},
      {"SimpleFlex",
       "simpleflex",
       "two-vendors.txt",
       {{"mesher", "cutter"}},
       "mesher",
       "cdoe",
       serverKey("27000@lic2")},
      {"SlickEdit",
       "slickedit",
       "status.txt",
       {{"SE2015", "SE2099"}, {"se2015", "se2099"}},
       "SE2015",
       "alice",
       serverKey("27100@slick01")},
      {"SPLM", "splm", "seats.txt", {{"NX100", "NX200"}}, "NX100", "alice", ""},
      {"STI",
       "sti",
       "status.txt",
       {{"solver", "cutter"}, {"SOLVER", "CUTTER"}},
       "solver",
       "alice",
       ""},
      // The user is the one running seatrak.
      {"Vector", "vector", "status.txt", {{"CANalyzer", "CANcase"}}, "CANalyzer", "", ""},
  });
}

// A type built from a listing, and the reports of the tool runs of a run, in order, as letters:
// S the server report, L the listing, R the report of the usage; a lower-case letter stands for
// the report without the feature (its texts replaced).
struct ListingCase {
  const char* type;
  const char* folder;
  const char* server;
  const char* listing;
  const char* report;
  std::vector<std::pair<std::string, std::string>> renamed;
  const char* feature;
  const char* user;
  // The runs of the whole run (two polls) and of the late one (three).
  const char* wholeRuns;
  const char* lateRuns;
  std::string keys;
  std::vector<std::string> argumentKeys;
  // The interactive fake tool and its arguments, "@" standing for the report of the run.
  const char* tool = "";
};

// The licence server took in a licence file after the build: the report of the second poll
// names a feature of it, and the listing read again lists it. DSLS reads its licence table
// again at the first poll of each run for VIEWER, which its usage report names and the table
// lists as expired, and never again for it; LS-DYNA's build polls once.
std::vector<ListingCase> listingCases() {
  return {
      {"LUM",
       "lum",
       "",
       "listing.txt",
       "status.txt",
       {{"Solver", "Cutter"}},
       "Solver",
       "jdoe",
       "LRR",
       "lrRLR",
       serverKey("srv1"),
       {"license_arguments"}},
      {"DSLS",
       "dsls",
       "",
       "licenses.txt",
       "usage.txt",
       {{"SOLVER", "CUTTER"}},
       "SOLVER",
       "jdoe",
       "LRLR",
       "lrlRLR",
       serverKey("lic1 4085") + "      password (String) = \"tiger7\" { }\n",
       {},
       "dsls_tool.sh --password-file=@ROOT@dsls.password --gli=@ --glu=@"},
      {"LS-DYNA",
       "lsdyna",
       "server.txt",
       "licenses.txt",
       "usage.txt",
       {{"XY-ABCD_1", "XY-ABCD_9"}},
       "XY-ABCD_1",
       "user2",
       "SLRRR",
       "SlrrRLR",
       "",
       {"server_arguments", "product_arguments"}},
  };
}

class LateListedFeature : public LateFeature {
 protected:
  // Runs the cases in both installations, the late run's reports with lines ended by lineEnd,
  // and compares the records of the feature.
  void expectListingReadAgainForTheFeature(const std::vector<ListingCase>& cases,
                                           const std::string& lineEnd) {
    std::string wholeEntries;
    std::string lateEntries;
    for (const ListingCase& c : cases) {
      const std::string name = entryName(c.type);
      // A copy of a report of the late run, its lines ended by lineEnd.
      const auto late = [&](const std::string& path, char letter) {
        if (path.empty() || lineEnd == "\n") return path;
        // Named apart from the letter's case: Windows file names ignore it.
        const std::string copy = install_.path("ends-" + name + "-" + letter +
                                               (std::isupper(letter) != 0 ? "-whole" : "-without"));
        EXPECT_TRUE(ZorvatTest::writeFile(
            copy, SeatrakTest::withLineEnds(ZorvatTest::readFile(path), lineEnd)));
        return copy;
      };
      const std::map<char, std::string> reports = {
          {'S', *c.server == '\0' ? "" : reportPath(c.folder, c.server)},
          {'L', reportPath(c.folder, c.listing)},
          {'R', reportPath(c.folder, c.report)},
          {'l', renamedFile(c.folder, c.listing, c.renamed, name)},
          {'r', renamedFile(c.folder, c.report, c.renamed, name)}};
      std::map<char, std::string> lateReports;
      for (const auto& [letter, path] : reports) lateReports[letter] = late(path, letter);
      const auto entry = [&](const char* runs, const std::map<char, std::string>& paths) {
        std::string arguments = "@ROOT@counts/" + name;
        for (const char* run = runs; *run != '\0'; ++run) arguments += " " + paths.at(*run);
        if (*c.tool != '\0') arguments += " -- " + SeatrakTest::fakeToolLine(c.tool);
        return toolEntry(name, c.type, "report_sequence.sh", arguments, c.keys, c.argumentKeys);
      };
      wholeEntries += entry(c.wholeRuns, reports);
      lateEntries += entry(c.lateRuns, lateReports);
    }
    for (Installation* install : {&whole_, &install_}) {
      ASSERT_TRUE(ZorvatTest::writeFile(install->path("dsls.password"), "tiger7\n"));
    }
    const std::string settings = "  timeout (TimeSpan) = \"P30S\" { }\n";
    whole_.writeConfiguration(SeatrakTest::configuration(wholeEntries, settings));
    install_.writeConfiguration(SeatrakTest::configuration(lateEntries, settings));
    ASSERT_TRUE(SeatrakTest::runTestPolls(whole_, 2));
    ASSERT_TRUE(run(3));

    for (const ListingCase& c : cases) {
      SCOPED_TRACE(c.type);
      expectArrivalAtTheSecondPoll(c.type, c.feature, c.user);
      // Every run of the tool was one of the list: none for a feature the listing lacks.
      const std::string counts = "counts/" + entryName(c.type);
      EXPECT_EQ(std::strlen(c.wholeRuns),
                std::strtoul(ZorvatTest::readFile(whole_.path(counts)).c_str(), nullptr, 10));
      EXPECT_EQ(std::strlen(c.lateRuns),
                std::strtoul(ZorvatTest::readFile(install_.path(counts)).c_str(), nullptr, 10));
    }
    // No listing read again failed.
    EXPECT_EQ(std::string::npos, install_.logText().find("(10.12.58)")) << install_.logText();
  }
};

TEST_F(LateListedFeature, ListingReadAgainGivesAFeatureOfALicenceTakenInAfterTheBuild) {
  expectListingReadAgainForTheFeature(listingCases(), "\n");
}

// DSLS read its licence table again with every carriage return removed, where every other read
// of a report or listing ends a line at a lone CR as well: a table with lone CR line ends was
// one line, the feature was remembered as one the table does not give, and its users were
// never logged, though the build read the same table. Listings read again with lone CR line
// ends give what those with line feeds give.
TEST_F(LateListedFeature, ListingReadAgainWithLoneCarriageReturnsGivesTheFeature) {
  expectListingReadAgainForTheFeature(listingCases(), "\r");
}

// A feature of the data structure with the totals that the listing gives it at start-up and
// read again, as the data log names it.
struct Total {
  const char* feature;
  const char* version;
  const char* before;
  const char* after;
};

using Edits = std::vector<std::pair<std::string, std::string>>;

// A type built from a listing whose server took in a licence file after the build. The runs of
// its tool, in order, as letters: S the server report, L the start-up listing, R a report of
// the known features, r the report that names a feature of the new file, with more licences of
// a known feature in use than the start-up listing gives it, and l the listing read again for
// it, which gives the known features their new totals.
struct TotalCase {
  const char* type;
  const char* folder;
  const char* server;
  const char* listing;
  const char* report;
  // The edits of the test listing that make the start-up listing, of those that make the
  // listing read again, and of the test report that make r.
  Edits startListing;
  Edits laterListing;
  Edits laterReport;
  // The first is in use at r and not at the R after it.
  std::vector<Total> totals;
  const char* runs;
  std::string keys;
  std::vector<std::string> argumentKeys;
  const char* tool = "";
};

const char* const kLumCutterListing =
    "Vendor Name:         Acme Inc\n"
    "Product Name:        Cutter\n"
    "Product Version:     1.0\n"
    "Product Annotation:\n"
    "5      Concurrent Access License(s)\n"
    "Server:              srv1\n"
    "Server Type:         Network\n"
    "Start Date:          Jan 1 2020 12:00:00 AM      End Date:  Dec 31 2037 11:59:59 PM\n"
    "===========================================================================\n";
const char* const kLumCutterStatus =
    "Vendor Name:         Acme Inc\n"
    "Product Name:        Cutter\n"
    "Product Version:     1.0\n"
    "License Type:        Concurrent Access License(s)\n"
    "\n"
    "------------------------ Usage Information ------------------------\n"
    "                  Concurrent  OffLine\n"
    "Licenses  In-Use  In-Use      Soft-Stop Users   Not Granted  Requests\n"
    "--------  ------  ----------  ---------------   -----------  --------\n"
    "5         0       0           0                 0            0\n"
    "===========================================================================\n";
const char* const kLumViewer = "Vendor Name:         Acme Inc\nProduct Name:        Viewer";

std::vector<TotalCase> totalCases() {
  const std::string dslsPlotter =
      "Active   ACME     CFG     PLOTTER   3          2015-01-01.00:00   2030-12-31.00:00   L5"
      "          CUST-000123";
  const std::string dslsAsmith = "by user: asmith  on host: pc9 (10.0.0.9)";
  const std::string dslsViewer =
      "  VIEWER maxReleaseNumber: 20 type: ConcurrentUser count: 3 inuse: 0 customerId: "
      "CUST-000123";
  const std::string dynaUser2 =
      "   user2    77@hostB               XY-ABCD_1            Mon Jan  5 09:30     2";
  return {
      // Solver counts the licences of both its blocks of the listing (versions 4.20 and 4.2
      // are one), 1 and 5 at start-up; bwong takes 4 more.
      {"LUM",
       "lum",
       "",
       "listing.txt",
       "status.txt",
       {{"10     Concurrent Access", "1      Concurrent Access"}},
       {{kLumViewer, std::string(kLumCutterListing) + kLumViewer}},
       {{"Node:       pc9 Serial Number: 456",
         "Node:       pc9 Serial Number: 456\n"
         "User:       bwong          4 licenses\n"
         "Group:      eng            Start Time: Mar 5 2024 10:00:00 AM\n"
         "Node:       pc3"},
        {kLumViewer, std::string(kLumCutterStatus) + kLumViewer}},
       {{"Solver", "4.2", "6", "15"}},
       "LRrlR",
       serverKey("srv1"),
       {"license_arguments"}},
      // The first poll reads the table again for VIEWER, which it lists as expired.
      {"DSLS",
       "dsls",
       "",
       "licenses.txt",
       "usage.txt",
       {{"SOLVER    10", "SOLVER    2 "}},
       {{dslsPlotter, dslsPlotter +
                          "\nactive   ACME     CFG     CUTTER    5          2015-01-01.00:00   "
                          "2030-12-31.00:00   L6          CUST-000123"}},
       {{dslsAsmith, dslsAsmith +
                         "\n    internal Id: 104  granted since: Mar 12, 2015 01:00:00 PM  last "
                         "used at: Mar 12, 2015 01:05:00 PM  by user: cdoe  on host: pc4 "
                         "(10.0.0.4)"},
        {dslsViewer, dslsViewer +
                         "\n  CUTTER maxReleaseNumber: 20 type: ConcurrentUser count: 5 inuse: 0 "
                         "customerId: CUST-000123"}},
       {{"SOLVER", "L1", "2", "10"}},
       "LRLrlR",
       serverKey("lic1 4085") + "      password (String) = \"tiger7\" { }\n",
       {},
       "dsls_tool.sh --password-file=@ROOT@dsls.password --gli=@ --glu=@"},
      // The program LSOPT_7 joins the group of the table it is listed in, whose total goes
      // from 8 to 16, as do those of its programs. The build polls once.
      {"LS-DYNA",
       "lsdyna",
       "server.txt",
       "licenses.txt",
       "usage.txt",
       {{"AB-CDEF_20       12/31/2030          4     12     16 |",
         "AB-CDEF_20       12/31/2030          4      4      8 |"},
        {"ABCCDEF_20       06/30/2030          0     16     16 |",
         "ABCCDEF_20       06/30/2030          0      8      8 |"},
        {" LICENSE GROUP                       4     28     32 |",
         " LICENSE GROUP                       4      4      8 |"}},
       {{" LICENSE GROUP                       4     28     32 |",
         "LSOPT_7          12/31/2030          0     16     16 |     0\n"
         " LICENSE GROUP                       4     12     16 |"}},
       {{dynaUser2, dynaUser2 + "\n   user4    99@hostD               LSOPT_7              "
                                "Mon Jan  5 09:30    12"}},
       {{"CDEF_GROUP_1", " ", "8", "16"},
        {"AB-CDEF_20", "20", "8", "16"},
        {"ABCCDEF_20", "20", "8", "16"}},
       "SLRRrlR",
       "",
       {"server_arguments", "product_arguments"}},
  };
}

class ListingTotals : public LateFeature {
 protected:
  // The records of the feature of that version in the block.
  static std::vector<Record> recordsOf(const Block& block, const Total& total) {
    std::vector<Record> found;
    for (const Record& record : withField(block, kFeatureField, total.feature)) {
      if (record.size() > SeatrakTest::kFeatureLicensesField &&
          record[SeatrakTest::kVersionField] == total.version) {
        found.push_back(record);
      }
    }
    return found;
  }
  // Every record of the feature in the block carries the total; false without a record.
  static bool carries(const Block& block, const Total& total, const char* licences) {
    const std::vector<Record> found = recordsOf(block, total);
    for (const Record& record : found) {
      if (record[SeatrakTest::kFeatureLicensesField] != licences) return false;
    }
    return !found.empty();
  }
};

// The listing read again for a new feature gave features the type knew other totals, and the
// type kept those of the start-up listing for the run: an LS-DYNA licence group that went from
// 8 to 16 licences as a new program joined it was written with 8 of them, and warning 45 said
// at every poll that more were in use than it had. The poll that reads the listing again writes
// the new totals, every record of the feature carries them from then on, and no warning says
// that more licences are in use than there are.
TEST_F(ListingTotals, ListingReadAgainGivesKnownFeaturesItsTotals) {
  std::string entries;
  for (const TotalCase& c : totalCases()) {
    const std::string name = entryName(c.type);
    const std::map<char, std::string> reports = {
        {'S', *c.server == '\0' ? "" : reportPath(c.folder, c.server)},
        {'L', renamedFile(c.folder, c.listing, c.startListing, name + "-start")},
        {'l', renamedFile(c.folder, c.listing, c.laterListing, name + "-again")},
        {'R', reportPath(c.folder, c.report)},
        {'r', renamedFile(c.folder, c.report, c.laterReport, name)}};
    std::string arguments = "@ROOT@counts/" + name;
    for (const char* run = c.runs; *run != '\0'; ++run) arguments += " " + reports.at(*run);
    if (*c.tool != '\0') arguments += " -- " + SeatrakTest::fakeToolLine(c.tool);
    entries += toolEntry(name, c.type, "report_sequence.sh", arguments, c.keys, c.argumentKeys);
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("dsls.password"), "tiger7\n"));
  configure(entries);
  ASSERT_TRUE(run(3));

  for (const TotalCase& c : totalCases()) {
    SCOPED_TRACE(c.type);
    const std::vector<Block> polls = blocks(install_, c.type);
    ASSERT_EQ(3u, polls.size());
    for (const Total& total : c.totals) {
      SCOPED_TRACE(total.feature);
      EXPECT_TRUE(carries(polls[0], total, total.before)) << joined(polls[0]);
      EXPECT_TRUE(carries(polls[1], total, total.after)) << joined(polls[1]);
      // Written again only when something changes: then with the new total.
      const bool changed = !recordsOf(polls[2], total).empty();
      EXPECT_EQ(changed, carries(polls[2], total, total.after)) << joined(polls[2]);
    }
    // The user who came at r has gone: the record of that carries the total too.
    EXPECT_TRUE(carries(polls[2], c.totals.front(), c.totals.front().after)) << joined(polls[2]);
    // The listing was read again once, for the new feature.
    EXPECT_EQ(
        std::strlen(c.runs),
        std::strtoul(ZorvatTest::readFile(install_.path("counts/" + entryName(c.type))).c_str(),
                     nullptr, 10));
  }
  const std::string log = install_.logText();
  EXPECT_EQ(std::string::npos, log.find("(10.12.45)")) << log;
  EXPECT_EQ(std::string::npos, log.find("(10.12.58)")) << log;
}

// A feature nobody uses is written once, as the first block writes every idle feature: without
// that record nothing would tell that it exists.
TEST_F(LateFeature, IdleFeatureFirstListedAfterTheBuildIsWrittenOnce) {
  expectLateFeatureLoggedFromItsFirstReport({{"GenericLicense",
                                              "genericlicense",
                                              "example.txt",
                                              {{"Viewer", "Pager"}},
                                              "Viewer",
                                              nullptr,
                                              ""}});
}

}  // namespace
