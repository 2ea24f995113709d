// The built seatrak program polling a fake Sentinel status tool (which waits for its key) and
// a fake lmutil for a SimpleFlex entry, in a temporary installation: the run must end by
// itself and leave one signed data log per licence type with the users of the reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::reportPath;
using SeatrakTest::toolPath;

// Runs the seatrak binary in the installation and gives its exit status; -1 when it had to be
// ended after the seconds (a guard against hangs) or died of a signal. Its output goes to
// output.
int runSeatrak(const Installation& install, const std::vector<std::string>& arguments, int seconds,
               std::string& output) {
  SeatrakTest::SeatrakRun run(install, arguments);
  const int status = run.wait(seconds);
  output = run.out() + run.err();
  return status;
}

// The data log must end with the check line of everything before it.
void expectSignedLog(const std::string& text) {
  SeatrakTest::SignedLog log;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(text, log)) << text;
  EXPECT_EQ(log.checkLine, SeatrakTest::signatureLike(log.body, log.checkLine));
}

std::string statusCommand(const std::string& tool, const std::string& arguments) {
  const SeatrakTest::ToolRun run = SeatrakTest::fakeToolRun(tool, arguments);
  return "      active (Bool) = \"true\" { }\n"
         "      status-command (FileName) = \"" +
         run.command + "\" {\n        arguments (String) = \"" + run.arguments +
         "\" { }\n      }\n";
}

class SentinelProgram : public testing::Test {
 protected:
  // The one closed data log of the type; fails the test when there is not exactly one.
  std::string dataLogOf(const std::string& type) const {
    std::vector<std::string> found;
    for (const std::string& file : install_.files("Data", ".data")) {
      if (file.find("." + type + ".") != std::string::npos) found.push_back(file);
    }
    EXPECT_EQ(1u, found.size()) << type;
    return found.empty() ? std::string() : ZorvatTest::readFile(found.front());
  }

  Installation install_;
};

TEST_F(SentinelProgram, TestRunsOfBothTypesWriteSignedDataLogs) {
  const std::string entries =
      SeatrakTest::entry("rms", "Sentinel",
                         statusCommand("sentinel_tool.sh",
                                       "wait " + reportPath("sentinel", "shared-tokens.txt"))) +
      SeatrakTest::entry(
          "simple", "SimpleFlex",
          statusCommand("fake_lmutil",
                        "lmstat --report=" + reportPath("simpleflex", "two-vendors.txt")) +
              "      license-server (String) = \"27000@lic2\" { }\n");
  install_.writeConfiguration(SeatrakTest::configuration(entries));

  std::string output;
  ASSERT_EQ(0, runSeatrak(install_, {"-#", "2", "-?", "1"}, 60, output))
      << output << install_.logText();
  EXPECT_TRUE(install_.files("Data", ".make").empty());

  const std::string sentinel = dataLogOf("Sentinel");
  expectSignedLog(sentinel);
  EXPECT_NE(std::string::npos, sentinel.find("@seatrak.data=Sentinel\n")) << sentinel;
  EXPECT_NE(std::string::npos, sentinel.find(":cad:")) << sentinel;
  // The users of a shared token count once, for the one who completes it.
  EXPECT_NE(std::string::npos, sentinel.find(":cid:")) << sentinel;
  EXPECT_NE(std::string::npos, sentinel.find(":dee:")) << sentinel;
  EXPECT_EQ(std::string::npos, sentinel.find(":ann:")) << sentinel;

  const std::string simple = dataLogOf("SimpleFlex");
  expectSignedLog(simple);
  EXPECT_NE(std::string::npos, simple.find("@seatrak.data=SimpleFlex\n")) << simple;
  EXPECT_NE(std::string::npos, simple.find("@poller.serverlist=27000@lic1,27000@lic2,27000@lic3\n"))
      << simple;
  for (const char* user : {":jdoe:", ":asmith:", ":cdoe:", ":edoe:"}) {
    EXPECT_NE(std::string::npos, simple.find(user)) << user << "\n" << simple;
  }
}

TEST_F(SentinelProgram, ToolWithoutReportFailsOnlyItsOwnType) {
  const std::string entries =
      SeatrakTest::entry("rms", "Sentinel",
                         statusCommand("sentinel_tool.sh", "silent " + toolPath("silent.sh"))) +
      SeatrakTest::entry(
          "rms2", "Sentinel",
          statusCommand("sentinel_tool.sh", "wait " + reportPath("sentinel", "shared-tokens.txt")));
  install_.writeConfiguration(SeatrakTest::configuration(entries));
  std::string output;
  ASSERT_EQ(0, runSeatrak(install_, {"-#", "1", "-?", "0"}, 60, output))
      << output << install_.logText();
  // The tool that printed no report leaves a data log of failed polls only (its build is
  // tried again at every poll); the other one logs its users.
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(2u, logs.size());
  int withUsers = 0;
  for (const std::string& path : logs) {
    const std::string log = ZorvatTest::readFile(path);
    expectSignedLog(log);
    if (log.find(":cid:") != std::string::npos) {
      ++withUsers;
    } else {
      EXPECT_NE(std::string::npos, log.find("\n9\n")) << log;
    }
  }
  EXPECT_EQ(1, withUsers);
}

}  // namespace
