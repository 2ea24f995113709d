#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

// The fixture of the runs that check the usage the built seatrak writes, shared by the cases
// of every platform and those of POSIX systems alone.
namespace SeatrakTest {

using Block = std::vector<Record>;

// The records of a block whose field holds value.
inline Block withField(const Block& block, std::size_t field, const std::string& value) {
  Block found;
  for (const Record& record : block) {
    if (record.size() > field && record[field] == value) found.push_back(record);
  }
  return found;
}

// Every record of the block is written under the product name.
inline void expectProduct(const Block& block, const std::string& product) {
  ASSERT_FALSE(block.empty());
  for (const Record& record : block) {
    ASSERT_LT(kProductField, record.size()) << joined(block);
    EXPECT_EQ(product, record[kProductField]) << joined(block);
  }
}

// Runs of the built seatrak against fake status tools, each leaving a signed data log.
class UsageEndToEnd : public testing::Test {
 protected:
  UsageEndToEnd() { std::filesystem::create_directories(install_.path("counts")); }

  // An entry whose status command is the tool with the arguments; argumentKeys names further
  // argument keys of the command that get the same arguments.
  static std::string toolEntry(const std::string& name, const std::string& type,
                               const std::string& tool, const std::string& arguments,
                               const std::string& keys = "",
                               const std::vector<std::string>& argumentKeys = {}) {
    const ToolRun run = fakeToolRun(tool, arguments);
    std::string commandKeys = "        arguments (String) = \"" + run.arguments + "\" { }\n";
    for (const std::string& key : argumentKeys) {
      commandKeys += "        " + key + " (String) = \"" + run.arguments + "\" { }\n";
    }
    return entry(name, type,
                 "      active (Bool) = \"true\" { }\n"
                 "      status-command (FileName) = \"" +
                     run.command + "\" {\n" + commandKeys + "      }\n" + keys);
  }
  // An entry whose tool prints the reports in turn, one a run, the last one again once the
  // list is used up; the build's runs come first.
  static std::string sequenceEntry(const std::string& name, const std::string& type,
                                   const std::vector<std::string>& reports,
                                   const std::string& keys = "",
                                   const std::vector<std::string>& argumentKeys = {}) {
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    return toolEntry(name, type, "report_sequence.sh", arguments, keys, argumentKeys);
  }

  // With a debug level above 0, the run's log holds the debug texts up to that level.
  void configure(const std::string& entries, int debugLevel = 0) {
    std::string keys = "  timeout (TimeSpan) = \"P30S\" { }\n";
    if (debugLevel > 0) {
      keys +=
          "  log () = \"\" { debug-level (Integer) = " + std::to_string(debugLevel) + " { } }\n";
    }
    install_.writeConfiguration(configuration(entries, keys));
  }

  testing::AssertionResult run(int polls) { return runTestPolls(install_, polls); }

  // The poll blocks of the type's signed data log; none when it is missing or not signed.
  std::vector<Block> blocksOf(const std::string& type) {
    SignedLog log;
    if (!splitSignedLog(install_.dataLogOf(type), log)) {
      ADD_FAILURE() << "no data log of " << type << "\n" << install_.logText();
      return {};
    }
    EXPECT_EQ(log.checkLine, signatureLike(log.body, log.checkLine));
    return pollBlocks(log.body);
  }

  // A copy of a test report with one text replaced, in the installation.
  std::string editedReport(const std::string& folder, const std::string& name,
                           const std::string& from, const std::string& to) {
    std::string text = ZorvatTest::readFile(reportPath(folder, name));
    const std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    const std::string path = install_.path("edited-" + name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  }

  Installation install_;
};

}  // namespace SeatrakTest
