// Reports that a licence server, or a tool gone wrong, may print and that made the built
// seatrak write counts no reader can trust: each case runs the program against fake status
// tools and reads the signed data log it leaves.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureLicensesField;
using SeatrakTest::kLicensesField;
using SeatrakTest::kQueuedField;
using SeatrakTest::kUserField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::withField;

class HostileReportEndToEnd : public SeatrakTest::UsageEndToEnd {
 protected:
  // No count of a record is negative.
  static void expectNoNegativeCount(const Block& block) {
    for (const Record& record : block) {
      for (std::size_t field = kFeatureLicensesField; field <= kQueuedField; ++field) {
        if (field < record.size()) {
          EXPECT_NE('-', record[field][0]) << joined(block);
        }
      }
    }
  }
};

// A queued request printed twice with the same user, host and handle was one entry of the
// two requests' licence marks added up: in use -2 (SimpleFlex and Flex "queued for 3
// licenses" gave -2:3, LS-DYNA's Queued Programs line -2:8). The two stay one request, and
// wait for the licences of both; beside a checkout of the same handle a request adds its
// queued licences and none in use.
TEST_F(HostileReportEndToEnd, QueuedRequestPrintedTwiceIsOneRequestForTheLicencesOfBoth) {
  const std::string bwong = "    bwong ws3 /dev/pts/4 (v2.0) (lic2/27000 303)";
  const std::string queued = bwong + " queued for 3 licenses";
  const std::string cdoe = "    cdoe ws4 /dev/pts/2 (v1.0) (lic2/27000 404)";
  const std::string lsdynaQueued =
      "   user3    88@hostC               AB-CDEF_20           Tue Mar 17 16:18     8";
  // Flex: bwong's request twice; cdoe holds one licence of mesher and waits for three more
  // under the same handle.
  std::string flex = ZorvatTest::readFile(reportPath("flex", "busy.txt"));
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{bwong + ", start Tue 3/4 8:40", queued + "\n" + queued},
        {cdoe + ", start Mon 3/3 10:00",
         cdoe + ", start Mon 3/3 10:00\n" + cdoe + " queued for 3 licenses"}}) {
    ASSERT_NE(std::string::npos, flex.find(from)) << from;
    flex.replace(flex.find(from), from.size(), to);
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("flex.txt"), flex));
  struct Request {
    const char* type;
    const char* user;
    const char* inUse;
    const char* queued;
  };
  const Request requests[] = {{"SimpleFlex", "bwong", " ", "6"},
                              {"Flex", "bwong", " ", "6"},
                              {"Flex", "cdoe", "1", "3"},
                              {"LS-DYNA", "user3", " ", "16"}};
  configure(sequenceEntry("simpleflex", "SimpleFlex",
                          {editedReport("simpleflex", "two-vendors.txt",
                                        bwong + " queued for 1 license", queued + "\n" + queued)},
                          "      license-server (String) = \"27000@lic2\" { }\n") +
            sequenceEntry("flex", "Flex", {install_.path("flex.txt")},
                          "      license-file (FileName) = \"" + reportPath("flex", "site.lic") +
                              "\" { }\n") +
            sequenceEntry("lsdyna", "LS-DYNA",
                          {reportPath("lsdyna", "server.txt"), reportPath("lsdyna", "licenses.txt"),
                           editedReport("lsdyna", "usage.txt", lsdynaQueued,
                                        lsdynaQueued + "\n" + lsdynaQueued)},
                          "", {"server_arguments", "product_arguments"}));
  ASSERT_TRUE(run(1));
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.type) + " " + r.user);
    const std::vector<Block> blocks = blocksOf(r.type);
    ASSERT_EQ(1u, blocks.size());
    expectNoNegativeCount(blocks[0]);
    const Block records = withField(blocks[0], kUserField, r.user);
    ASSERT_FALSE(records.empty()) << joined(blocks[0]);
    for (const Record& record : records) {
      ASSERT_TRUE(isEntry(record)) << joined(records);
      EXPECT_EQ(r.inUse, record[kLicensesField]) << joined(records);
      EXPECT_EQ(r.queued, record[kQueuedField]) << joined(records);
    }
  }
}

}  // namespace
