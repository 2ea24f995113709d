#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

// Reading the data logs that runs of the built seatrak leave, and naming the fake tools and
// reports those runs use. The poller runs in its installation: every path it is given is
// absolute.
namespace SeatrakTest {

// A fake tool of tests/tools/.
inline std::string toolPath(const std::string& name) { return testsDir() + "/tools/" + name; }

// A fake tool of tests/tools/ as the built seatrak runs it, with its arguments: the script
// itself on POSIX systems; on Windows the fake tool program in the mode that plays it.
inline ToolRun fakeToolRun(const std::string& script, const std::string& arguments) {
#ifdef _WIN32
  if (script == "fake_lmutil") return {fakeLmutil(), arguments};
  return {toolCommand(), toolArguments(script, arguments)};
#else
  return {toolPath(script), arguments};
#endif
}
// The same as one command line, from the script's name and its arguments:
// "dsls_tool.sh --gli=@".
inline std::string fakeToolLine(const std::string& scriptAndArguments) {
  const std::size_t blank = scriptAndArguments.find(' ');
  const ToolRun run =
      fakeToolRun(scriptAndArguments.substr(0, blank),
                  blank == std::string::npos ? "" : scriptAndArguments.substr(blank + 1));
  return run.command + " " + run.arguments;
}

// One record of a data log, cut at its separators.
using Record = std::vector<std::string>;

// The records of every poll block of a data log, in order.
inline std::vector<std::vector<Record>> pollBlocks(const std::string& body) {
  std::vector<std::vector<Record>> blocks;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) {
    if (startsWith(line, "@polling.start=")) {
      blocks.emplace_back();
      continue;
    }
    if (line.empty() || line[0] == '@' || blocks.empty()) continue;
    Record fields;
    std::size_t start = 0;
    for (std::size_t colon = line.find(':'); colon != std::string::npos;
         colon = line.find(':', start)) {
      fields.push_back(line.substr(start, colon - start));
      start = colon + 1;
    }
    fields.push_back(line.substr(start));
    blocks.back().push_back(fields);
  }
  return blocks;
}

// Fields of a record (data-log version 2.5): code, kind, product, feature, version, token
// pool, token cost, PPU, feature licences; an entry record goes on with licences, queued,
// user, display, daemon, server host, server port, handle, host, start (18), entry version,
// lock and linger.
constexpr std::size_t kEntryFields = 22;
constexpr std::size_t kProductField = 2;
constexpr std::size_t kFeatureField = 3;
constexpr std::size_t kVersionField = 4;
constexpr std::size_t kFeatureLicensesField = 8;
constexpr std::size_t kLicensesField = 9;
constexpr std::size_t kQueuedField = 10;
constexpr std::size_t kUserField = 11;
constexpr std::size_t kDisplayField = 12;
constexpr std::size_t kHandleField = 16;
constexpr std::size_t kHostField = 17;
constexpr std::size_t kStartField = 18;

inline bool isEntry(const Record& record) {
  return record.size() == kEntryFields && record[0] == "1";
}
// An ended usage is written with no licences and nothing queued.
inline bool isEnd(const Record& record) {
  return isEntry(record) && record[kLicensesField] == "0" && record[kQueuedField] == "0";
}

inline std::string joined(const std::vector<Record>& records) {
  std::string text;
  for (const Record& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) text += (i == 0 ? "" : ":") + record[i];
    text += "\n";
  }
  return text;
}

// Whether the block holds nothing but the one-field record of that code ("0", "9").
inline bool isCode(const std::vector<Record>& block, const char* code) {
  return block.size() == 1 && block[0].size() == 1 && block[0][0] == code;
}

}  // namespace SeatrakTest
