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
