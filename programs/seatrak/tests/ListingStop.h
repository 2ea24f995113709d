#pragma once

// Runs of the built seatrak stopped while a licence type built from a listing (LUM's licence
// listing, DSLS's licence table, LS-DYNA's licence information) reads it again for a feature
// its second poll's report names first: the tool of that reading hangs until the run is
// stopped. Shared by the stop tests of both platforms, which stop the run each in its own way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/RunOutcome.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace SeatrakTest {

// One entry of such a run, and how to tell where it stands.
struct ListingStop {
  const char* type;
  std::string entry;
  // The files that count the runs of its tools.
  std::vector<std::string> counters;
  // The tool runs of the build and of the two polls, the one that hangs included.
  int runs;
  // A user of the first poll's report.
  const char* user;
};

// The program whose modes print a file ("print_file PATH") or print a little and hang
// ("partial_then_hang").
inline std::string fakeToolProgram() {
#ifdef _WIN32
  return ZORVAT_FAKE_TOOL;
#else
  return testsDir() + "/tools/fake_tool.sh";
#endif
}

// The cases, their reports and counters laid out in the installation. The reports before the
// second poll's name the feature otherwise (Solver, SOLVER, XY-ABCD_1), so that the build and
// the first poll know another one in its place.
inline std::vector<ListingStop> listingStops(const Installation& install) {
  std::filesystem::create_directories(install.path("counts"));
  const auto renamed = [&install](const std::string& folder, const std::string& name,
                                  const std::string& from, const std::string& to) {
    std::string text = ZorvatTest::readFile(reportPath(folder, name));
    EXPECT_NE(std::string::npos, text.find(from)) << folder << "/" << name;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    const std::string path = install.path("without-" + folder + "-" + name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  };
  const auto counter = [&install](const std::string& name) {
    return install.path("counts/" + name);
  };
  // A command of the entry: the tool with arguments, under the key given.
  const auto command = [](const std::string& key, const ToolRun& run) {
    return "        " + key + " (String) = \"" + run.arguments + "\" { }\n";
  };
  const auto sequence = [](const std::string& count, const std::vector<std::string>& reports,
                           const std::string& then = "") {
    std::string arguments = count;
    for (const std::string& report : reports) arguments += " " + report;
    if (!then.empty()) arguments += " -- " + then;
    return fakeToolRun("report_sequence.sh", arguments);
  };
  // The first run of the listing prints it, the second hangs.
  const auto hangsAtItsSecondRun = [&](const std::string& count, const std::string& listing) {
    return sequence(count, {"print_file", "partial_then_hang"},
                    fakeToolProgram() + " @ " + listing);
  };
  const auto entryOf = [](const std::string& name, const std::string& type, const ToolRun& status,
                          const std::string& commands, const std::string& keys) {
    return entry(name, type,
                 "      active (Bool) = \"true\" { }\n"
                 "      status-command (FileName) = \"" +
                     status.command + "\" {\n" + commands + "      }\n" + keys);
  };

  std::vector<ListingStop> stops;
  {
    const ToolRun status = sequence(
        counter("lum-status"),
        {renamed("lum", "status.txt", "Solver", "Cutter"), reportPath("lum", "status.txt")});
    const ToolRun listing = hangsAtItsSecondRun(counter("lum-listing"),
                                                renamed("lum", "listing.txt", "Solver", "Cutter"));
    stops.push_back({"LUM",
                     entryOf("lum", "LUM", status,
                             command("arguments", status) + command("license_arguments", listing),
                             "      license-server (String) = \"srv1\" { }\n"),
                     {counter("lum-status"), counter("lum-listing")},
                     4,
                     "jdoe"});
  }
  {
    // The session's licence table, the usage twice with the licence table read again for the
    // expired VIEWER between them, then the table read again for SOLVER hangs: its item "report"
    // is the step the tool hangs at.
    const std::string table = renamed("dsls", "licenses.txt", "SOLVER", "CUTTER");
    const ToolRun session = sequence(counter("dsls"),
                                     {table, renamed("dsls", "usage.txt", "SOLVER", "CUTTER"),
                                      table, reportPath("dsls", "usage.txt"), "report"},
                                     fakeToolLine("dsls_tool.sh --gli=@ --glu=@ --hang=@"));
    stops.push_back({"DSLS",
                     entryOf("dsls", "DSLS", session, command("arguments", session),
                             "      license-server (String) = \"lic1 4085\" { }\n"),
                     {counter("dsls")},
                     5,
                     "jdoe"});
  }
  {
    const std::string usage = renamed("lsdyna", "usage.txt", "XY-ABCD_1", "XY-ABCD_9");
    const ToolRun server = sequence(counter("lsdyna-server"), {reportPath("lsdyna", "server.txt")});
    const ToolRun information = hangsAtItsSecondRun(
        counter("lsdyna-licenses"), renamed("lsdyna", "licenses.txt", "XY-ABCD_1", "XY-ABCD_9"));
    // The build's preliminary poll, the first poll, the second.
    const ToolRun status =
        sequence(counter("lsdyna-usage"), {usage, usage, reportPath("lsdyna", "usage.txt")});
    stops.push_back(
        {"LS-DYNA",
         entryOf("lsdyna", "LS-DYNA", status,
                 command("arguments", status) + command("server_arguments", server) +
                     command("product_arguments", information),
                 ""),
         {counter("lsdyna-server"), counter("lsdyna-licenses"), counter("lsdyna-usage")},
         6,
         "user2"});
  }
  return stops;
}

// How many times the tools of the case have started.
inline int toolRunsOf(const ListingStop& stop) {
  int runs = 0;
  for (const std::string& counter : stop.counters) {
    runs += std::atoi(ZorvatTest::readFile(counter).c_str());
  }
  return runs;
}

// What a run stopped so leaves: its tools ran no more than up to the one that hung, and its one
// data log is closed and signed and holds the first poll alone: no block for the poll that the
// stop cut short.
inline void expectOnlyTheFirstPoll(const Installation& install, const ListingStop& stop) {
  EXPECT_EQ(stop.runs, toolRunsOf(stop)) << "a tool started after the stop";
  EXPECT_EQ(std::vector<std::string>{}, install.files("Data", ".make"));
  const std::vector<std::string> logs = install.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  const std::vector<std::string> blocks = pollBlockTexts(ZorvatTest::readFile(logs[0]));
  ASSERT_EQ(1u, blocks.size()) << "the stopped poll was written\n" << ZorvatTest::readFile(logs[0]);
  EXPECT_NE(std::string::npos, blocks[0].find(":" + std::string(stop.user) + ":")) << blocks[0];
}

}  // namespace SeatrakTest
