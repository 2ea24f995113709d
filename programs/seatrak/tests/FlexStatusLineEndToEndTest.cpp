// An lmstat report that opens with its status line, as a wrapper script or a capture without
// the tool's banner line gives it: Flex once skipped that line as the banner, failed every poll
// with "expected FlexibleLicenseManagerstatus" and wrote no usage, while SimpleFlex read it.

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

}  // namespace
