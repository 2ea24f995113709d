#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

// The fixture of the runs that check what the built seatrak tells its administrator, shared
// by the cases of every platform and those of POSIX systems alone.
namespace SeatrakTest {

// What the status tools print when they cannot reach their server, after their own lines.
inline constexpr char kFlexDown[] =
    "lmutil - Copyright (c) 1989-2019 Example Software. All Rights Reserved.\n"
    "Flexible License Manager status on Tue 3/4/2025 9:30\n\n"
    "Error getting status: Cannot connect to license server system. (-15,10:111 \"Connection "
    "refused\")\n";
inline constexpr char kFlexMachineDown[] =
    "lmutil - Copyright (c) 1989-2019 Example Software. All Rights Reserved.\n"
    "Flexible License Manager status on Tue 3/4/2025 9:30\n\n"
    "License server status: 27000@lic2\n"
    "    License file(s) on lic2: /opt/lic/site.lic:\n\n"
    "lmgrd is not running: License server machine is down or not responding. (-96,7:111 "
    "\"Connection refused\")\n";
inline constexpr char kRlmDown[] =
    "rlmutil v15.2\nCopyright (C) 2006-2023, Example. All rights reserved.\n\n"
    "\tError connecting to \"rlm\" server: Communications error with license server (-17)\n"
    "\tConnection refused at server (-111)\n";

// The line end of the program's standard error and logs, which are text: the platform's.
#ifdef _WIN32
inline const std::string kTextLineEnd = "\r\n";
#else
inline const std::string kTextLineEnd = "\n";
#endif

// The lines of a text, each without its line end.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (kTextLineEnd.size() == 2 && !line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
  }
  return result;
}

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// The records of each poll block of a signed data log, each block's lines joined.
inline std::vector<std::string> pollBlockTexts(const std::string& log) {
  SignedLog signedLog;
  EXPECT_TRUE(splitSignedLog(log, signedLog)) << log;
  EXPECT_EQ(signedLog.checkLine, signatureLike(signedLog.body, signedLog.checkLine));
  std::vector<std::string> blocks;
  for (const std::string& line : lines(signedLog.body)) {
    if (startsWith(line, "@polling.start=")) {
      blocks.emplace_back();
    } else if (!blocks.empty() && !line.empty() && line[0] != '@') {
      blocks.back() += line + "\n";
    }
  }
  return blocks;
}

// An installation whose entries run fake status tools, and the outcome of runs in it.
class RunOutcome : public testing::Test {
 protected:
  RunOutcome() { std::filesystem::create_directories(install_.path("counts")); }

  // An entry whose tool prints the files in turn (the last one again once they are used up);
  // body holds its further keys.
  std::string sequenceEntry(const std::string& name, const std::string& type,
                            const std::vector<std::string>& reports, const std::string& body = "",
                            const char* active = "true") {
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    const ToolRun sequence = fakeToolRun("report_sequence.sh", arguments);
    return entry(name, type,
                 std::string("      active (Bool) = \"") + active +
                     "\" { }\n"
                     "      status-command (FileName) = \"" +
                     sequence.command + "\" {\n" + "        arguments (String) = \"" +
                     sequence.arguments + "\" { }\n      }\n" + body);
  }
  std::string licenseFileKey(const std::string& path) {
    return "      license-file (FileName) = \"" + path + "\" { }\n";
  }
  // A file of the installation with the text; its path.
  std::string file(const std::string& name, const std::string& text) {
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path(name), text));
    return install_.path(name);
  }
  void configure(const std::string& entries, const std::string& keys = "") {
    install_.writeConfiguration(configuration(entries, keys));
  }
  std::string dataLogOf(const std::string& type) { return install_.dataLogOf(type); }

  Installation install_;
};

}  // namespace SeatrakTest
