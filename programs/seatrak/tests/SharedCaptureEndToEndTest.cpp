// Every status report that third parties captured from real licence servers (the shared report
// folder, ../shared/reports) polled by the built seatrak through its licence type, with the log
// at debug level 1. A poll that is read must log no message that says the report is wrong: such
// a report is one the parser must read as it stands. A capture that is no report its type reads
// must fail its poll instead.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isCode;
using SeatrakTest::joined;
using SeatrakTest::reportPath;
using SeatrakTest::UsageEndToEnd;

// The messages that say a report is wrong: one of an unexpected form (10.12.46), a line not
// understood (10.12.42), a value missing or invalid in a line (10.12.43). Others that a read
// poll may log say what a report rightly shows: more licences in use than a feature has
// (10.12.45; an RLM report whose checkouts share a licence that no licence file names shows
// more), or a feature whose licences the server cannot report (10.12.36). A report that says
// the server cannot be reached (10.12.49) and a report that is not read (10.12.11) fail the poll.
const char* const kWrongReportMessages[] = {"(10.12.46)", "(10.12.42)", "(10.12.43)"};

// The log lines that hold one of those messages.
std::string wrongReportLines(const std::string& log) {
  std::string found;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    for (const char* id : kWrongReportMessages) {
      if (line.find(id) != std::string::npos) found += line + "\n";
    }
  }
  return found;
}

struct CaptureRun {
  // The licence type's name, as the configuration gives it.
  const char* type;
  const char* folder;
  // The report of the poll. For LS-DYNA, the licence information that the build reads after
  // the server information (a report of the tests: no capture holds one).
  const char* file;
  // LS-DYNA: the usage report of the poll.
  const char* usage;
  // Whether the type reads the capture; false: the poll fails.
  bool read;
};

void PrintTo(const CaptureRun& run, std::ostream* out) { *out << run.folder << "/" << run.file; }

// Flex reads the lmstat report, the features of its licence file (the example one) in the data
// log; the marker it needs on the report's second line is missing from the captures of other
// lmstat commands (-i, -v, -vd), from a copy with an empty line after every line (app6) and
// from two texts their author wrote by hand (cadence_pool, synopsys_main).
const CaptureRun kRuns[] = {
    {"Flex", "flexlm",
     "AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-lmstat-vd.txt", nullptr, false},
    {"Flex", "flexlm", "AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-test1.txt",
     nullptr, true},
    {"Flex", "flexlm", "AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-test2.txt",
     nullptr, true},
    {"Flex", "flexlm", "KevinLi-S__EDA-License-Monitor__ansys_lic01_real.txt", nullptr, true},
    {"Flex", "flexlm", "KevinLi-S__EDA-License-Monitor__cadence_lic01_real.txt", nullptr, true},
    {"Flex", "flexlm", "KevinLi-S__EDA-License-Monitor__cadence_pool.txt", nullptr, false},
    {"Flex", "flexlm", "KevinLi-S__EDA-License-Monitor__mentor_lic01_real.txt", nullptr, true},
    {"Flex", "flexlm", "KevinLi-S__EDA-License-Monitor__synopsys_lic01_real.txt", nullptr, true},
    {"Flex", "flexlm", "KevinLi-S__EDA-License-Monitor__synopsys_main.txt", nullptr, false},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_app1.txt", nullptr, true},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_app2.txt", nullptr, true},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_app3.txt", nullptr, true},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_app4.txt", nullptr, true},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_app5.txt", nullptr, true},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_app6.txt", nullptr, false},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_i_app1.txt", nullptr, false},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_i_app2.txt", nullptr, false},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_new.txt", nullptr, false},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_old.txt", nullptr, false},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_server_down.txt", nullptr, true},
    {"Flex", "flexlm", "mjtrangoni__flexlm_exporter__lmstat_server_up_win.txt", nullptr, true},
    // Both name the server above the report, as the tool does when its command line names it.
    {"LS-DYNA", "lsdyna", "treydock__lsdyna_exporter__feature_test-featureStdout.txt",
     "treydock__lsdyna_exporter__program_test-programStdout.txt", true},
    {"RLM", "rlm", "JordiRoman__check_rlm__readme-simio_rlmstat_-a_-i.txt", nullptr, true},
    {"RLM", "rlm",
     "unidentified-blog-md__idx19190839279__tecplot_teclmd_rlmstat_-a_token-based.txt", nullptr,
     true},
    {"RLM", "rlm",
     "unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_EMPTY_NUKE_R_foundry_pools.txt",
     nullptr, true},
    {"RLM", "rlm", "unidentified-go-rlm-exporter__idx47384221184__mocks-STD_OUT_foundry_pools.txt",
     nullptr, true},
    {"Sentinel", "sentinel-rms",
     "AmberDante__lsmon-to-json__main_test-getFeturesInfo-border_trim.txt", nullptr, true},
    {"Sentinel", "sentinel-rms",
     "AmberDante__lsmon-to-json__main_test-getFeturesInfo-full_trimmed.txt", nullptr, true},
    {"Sentinel", "sentinel-rms",
     "AmberDante__lsmon-to-json__main_test-getFeturesInfo-full_without_cuts.txt", nullptr, true},
};

// The files of the shared folder that are no status report, and why.
struct LeftOut {
  const char* folder;
  // How the names end; "" for every file of the folder.
  const char* suffix;
  const char* reason;
};

const LeftOut kLeftOut[] = {
    {"", "README.md", "the folder's description"},
    {"flexlm-licfile", "", "licence files, and another project's reading of one as JSON"},
    {"mathlm", ".template", "templates that the MathLM tool is given, not what it prints"},
    {"rlm", ".html", "pages of the RLM server's web interface, not what rlmutil prints"},
};

// The capture's path in the shared folder, written with '/' (it goes into configuration text).
std::string capturePath(const std::string& folder, const std::string& file) {
  return SeatrakTest::Installation::withSlashes(ZorvatTest::sharedReportsDir() + "/" + folder +
                                                "/" + file);
}

class SharedCaptureRun : public UsageEndToEnd, public testing::WithParamInterface<CaptureRun> {
 protected:
  // The entry that polls the capture, or "" (and a test failure) when a capture is missing.
  std::string entryOf(const CaptureRun& run) {
    const std::string type = run.type;
    std::vector<std::string> reports;
    std::vector<std::string> argumentKeys;
    std::string keys;
    if (type == "LS-DYNA") {
      reports.push_back(reportPath("lsdyna", "server.txt"));
      argumentKeys = {"server_arguments", "product_arguments"};
    }
    for (const char* file : {run.file, run.usage}) {
      if (file == nullptr) continue;
      reports.push_back(capturePath(run.folder, file));
      EXPECT_TRUE(ZorvatTest::pathExists(reports.back())) << reports.back();
      if (!ZorvatTest::pathExists(reports.back())) return "";
    }
    if (type == "Flex") {
      keys = "      license-file (FileName) = \"" + install_.addLicenseFile("flex") + "\" { }\n";
    }
    return sequenceEntry("capture", type, reports, keys, argumentKeys);
  }
};

TEST_P(SharedCaptureRun, ReadPollLogsNothingThatSaysTheReportIsWrong) {
  const CaptureRun& capture = GetParam();
  if (ZorvatTest::sharedReportsDir().empty()) GTEST_SKIP() << "no shared report captures";
  const std::string entry = entryOf(capture);
  ASSERT_FALSE(entry.empty());
  configure(entry, 1);
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf(capture.type);
  ASSERT_EQ(1u, blocks.size());
  const std::string log = install_.logText();
  if (!capture.read) {
    EXPECT_TRUE(isCode(blocks[0], "9")) << joined(blocks[0]);
    return;
  }
  EXPECT_FALSE(isCode(blocks[0], "9")) << log;
  EXPECT_EQ("", wrongReportLines(log));
}

INSTANTIATE_TEST_SUITE_P(SharedReports, SharedCaptureRun, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<CaptureRun>& param) {
                           std::string name =
                               std::string(param.param.type) + "_" + param.param.file;
                           name.erase(name.rfind('.'));
                           for (char& c : name) {
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });

// A capture added to the shared folder is polled here, or left out for a reason of the list.
TEST(SharedCaptureList, EveryCaptureIsPolledOrLeftOutForItsReason) {
  const std::string root = ZorvatTest::sharedReportsDir();
  if (root.empty()) GTEST_SKIP() << "no shared report captures";
  std::set<std::string> listed;
  for (const CaptureRun& run : kRuns) {
    listed.insert(std::string(run.folder) + "/" + run.file);
    if (run.usage != nullptr) listed.insert(std::string(run.folder) + "/" + run.usage);
  }
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    const std::string relative =
        SeatrakTest::Installation::withSlashes(item.path().lexically_relative(root).string());
    const std::size_t slash = relative.find('/');
    const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
    bool leftOut = false;
    for (const LeftOut& out : kLeftOut) {
      const std::string suffix = out.suffix;
      leftOut = leftOut ||
                (folder == out.folder && relative.size() >= suffix.size() &&
                 relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) == 0);
    }
    EXPECT_TRUE(leftOut || listed.count(relative) != 0) << relative;
  }
}

}  // namespace
