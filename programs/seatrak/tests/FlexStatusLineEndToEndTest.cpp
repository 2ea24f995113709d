// lmstat reports shortened as wrapper scripts and captures give them, read by the built
// seatrak.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isCode;
using SeatrakTest::joined;
using SeatrakTest::kUserField;
using SeatrakTest::reportPath;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

// A report that opens with its status line, without the tool's banner line: Flex once skipped
// that line as the banner, failed every poll with "expected FlexibleLicenseManagerstatus" and
// wrote no usage, while SimpleFlex read it.
TEST_F(UsageEndToEnd, FlexReportWithoutTheBannerLineIsRead) {
  const std::string report =
      editedReport("flex", "busy.txt",
                   "lmutil - Copyright (c) 1989-2019 Example Software. All Rights Reserved.\n", "");
  configure(sequenceEntry(
      "flex", "Flex", {report},
      "      license-file (FileName) = \"" + reportPath("flex", "site.lic") + "\" { }\n"));
  ASSERT_TRUE(run(2));
  const std::vector<Block> blocks = blocksOf("Flex");
  ASSERT_EQ(2u, blocks.size());
  for (const char* user : {"jdoe", "asmith", "bwong", "cdoe"}) {
    EXPECT_FALSE(withField(blocks[0], kUserField, user).empty()) << user << "\n"
                                                                 << joined(blocks[0]);
  }
  // The same report again: nothing changed, and the poll did not fail.
  EXPECT_TRUE(isCode(blocks[1], "0")) << joined(blocks[1]);
  const std::string log = install_.logText();
  EXPECT_EQ(std::string::npos, log.find("could not be")) << log;
}

// A report without the blank lines under "Users of ..." and "floating license": the line
// there was passed over whatever it held, so Flex and SimpleFlex lost the first user of each
// feature (or its description) and logged 3 users of solver where the report says 4 licences
// in use.
TEST_F(UsageEndToEnd, ReportWithoutBlankLinesUnderItsHeadLinesLosesNoUser) {
  std::string text = ZorvatTest::readFile(reportPath("flex", "busy.txt"));
  for (const std::string blank : {"floating license\n\n", "in use)\n\n"}) {
    for (std::size_t at = text.find(blank); at != std::string::npos; at = text.find(blank, at)) {
      text.erase(at + blank.size() - 1, 1);
    }
  }
  const std::string report = install_.path("shortened.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(report, text));
  configure(sequenceEntry("flex", "Flex", {report},
                          "      license-file (FileName) = \"" + reportPath("flex", "site.lic") +
                              "\" { }\n") +
            sequenceEntry("simple", "SimpleFlex", {report},
                          "      license-server (String) = \"27000@lic2\" { }\n"));
  ASSERT_TRUE(run(1));
  for (const char* type : {"Flex", "SimpleFlex"}) {
    SCOPED_TRACE(type);
    const std::vector<Block> blocks = blocksOf(type);
    ASSERT_EQ(1u, blocks.size());
    for (const char* user : {"jdoe", "asmith", "bwong", "cdoe"}) {
      EXPECT_EQ(1u, withField(blocks[0], kUserField, user).size()) << user << "\n"
                                                                   << joined(blocks[0]);
    }
  }
}

}  // namespace
