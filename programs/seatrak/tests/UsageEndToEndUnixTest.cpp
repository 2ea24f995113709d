// Usage that a run of the built seatrak must not lose when a status tool is ended by a
// signal: POSIX only, as tools end so there alone.

#include <gtest/gtest.h>

#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isEnd;
using SeatrakTest::joined;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

// The tool's second poll (its third run, after the build's) prints the start of the report,
// up to the pools, and is then ended by a signal: its users must not be written as gone.
TEST_F(UsageEndToEnd, ToolEndedBySignalFailsThePollAndKeepsTheUsers) {
  configure(toolEntry("rlm", "RLM", "ends_badly.sh",
                      "@ROOT@counts/rlm 3 26 KILL " + reportPath("rlm", "pools.txt")));
  ASSERT_TRUE(run(3));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(3u, withField(blocks[0], 0, "1").size()) << joined(blocks[0]);
  EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "9")) << joined(blocks[1]);
  // After the failed poll every user is written again, and none as gone.
  EXPECT_EQ(3u, blocks[2].size()) << joined(blocks[2]);
  for (const Record& record : blocks[2]) EXPECT_FALSE(isEnd(record)) << joined(blocks[2]);
  EXPECT_NE(std::string::npos, install_.logText().find("ended by signal 9")) << install_.logText();
}

}  // namespace
