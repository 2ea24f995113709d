// Licences of a pool that a run of the built seatrak must write in full: each case runs the
// program against a fake status tool with a report that once lost some of them, and reads the
// signed data log it leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureField;
using SeatrakTest::kFeatureLicensesField;
using SeatrakTest::kLicensesField;
using SeatrakTest::kUserField;
using SeatrakTest::kVersionField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

// The licences of the block's entries, added up.
long long licencesInUse(const Block& block) {
  long long sum = 0;
  for (const Record& record : block) {
    if (isEntry(record)) sum += std::stoll(record[kLicensesField]);
  }
  return sum;
}

// Every record of the block has that feature licence count.
void expectFeatureLicences(const Block& block, const std::string& licences) {
  ASSERT_FALSE(block.empty());
  for (const Record& record : block) {
    ASSERT_LT(kFeatureLicensesField, record.size()) << joined(block);
    EXPECT_EQ(licences, record[kFeatureLicensesField]) << joined(block);
  }
}

// The licence information lists the users of each program under its row. The first such row
// ended the table: no group was made and no usage was ever written.
TEST_F(UsageEndToEnd, UsersListedUnderTheirProgramsLeaveTheLicenceGroupWhole) {
  configure(sequenceEntry(
      "lsdyna", "LS-DYNA",
      {reportPath("lsdyna", "server.txt"), reportPath("lsdyna", "licenses-with-users.txt"),
       reportPath("lsdyna", "usage-with-users.txt")},
      "", {"server_arguments", "product_arguments"}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("LS-DYNA");
  ASSERT_EQ(1u, blocks.size());
  const Block& block = blocks[0];

  const Block group = withField(block, kFeatureField, "DYNA_GROUP_1");
  EXPECT_EQ(440, licencesInUse(group)) << joined(block);
  expectFeatureLicences(group, "500");
  // The program after the first program's users is read too.
  const Block mpp = withField(block, kFeatureField, "MPPDYNA");
  EXPECT_EQ(320, licencesInUse(mpp)) << joined(block);
  EXPECT_EQ(120, licencesInUse(withField(block, kFeatureField, "LS-DYNA"))) << joined(block);
}

// Two feature records of one name and version are two pools of the feature: 20 licences and
// 5. The second pool was lost, and the first must not count again for each of its users.
TEST_F(UsageEndToEnd, SecondPoolOfAFeatureAddsItsLicences) {
  configure(sequenceEntry("genericlicense", "GenericLicense",
                          {reportPath("genericlicense", "two-pools.txt")}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("GenericLicense");
  ASSERT_EQ(1u, blocks.size());
  const Block solver = withField(blocks[0], kFeatureField, "Solver");
  expectFeatureLicences(solver, "25");
  EXPECT_EQ(5, licencesInUse(solver)) << joined(blocks[0]);
}

// Two usage lines of one user, host and handle: the second one's 37 licences were dropped, and
// a pool with 95 in use was written with 58.
TEST_F(UsageEndToEnd, RepeatedUsageLineOfACheckoutAddsItsLicences) {
  configure(sequenceEntry("rlm", "RLM", {reportPath("rlm", "repeated-lines.txt")}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(1u, blocks.size());
  const Block solver = withField(blocks[0], kFeatureField, "solver");
  EXPECT_EQ(95, licencesInUse(solver)) << joined(blocks[0]);
  const Block ann = withField(solver, kUserField, "ann");
  ASSERT_EQ(1u, ann.size()) << joined(solver);
  EXPECT_EQ("93", ann[0][kLicensesField]);
}

// Versions 1.10 and 1.1 of a product were one version 1.1 with the licences of both.
TEST_F(UsageEndToEnd, MinorVersionsOfAProductAreWrittenApart) {
  configure(sequenceEntry("rlm", "RLM", {reportPath("rlm", "minor-versions.txt")}));
  ASSERT_TRUE(run(1));
  const std::vector<Block> blocks = blocksOf("RLM");
  ASSERT_EQ(1u, blocks.size());
  const Block tool = withField(blocks[0], kFeatureField, "tool");

  const Block later = withField(tool, kVersionField, "1.10");
  expectFeatureLicences(later, "45");
  ASSERT_EQ(1u, withField(later, kUserField, "ann").size()) << joined(tool);
  const Block earlier = withField(tool, kVersionField, "1.1");
  expectFeatureLicences(earlier, "5");
  ASSERT_EQ(1u, withField(earlier, kUserField, "bob").size()) << joined(tool);
}

}  // namespace
