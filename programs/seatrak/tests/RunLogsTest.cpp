// The built seatrak program against the run fixtures of tests/data/runlogs/: the logs it
// leaves, masked, must be the fixtures' texts, which the Windows build's runs are held to as
// well (tests/win32/SeatrakWinRunTest.cpp). A change of the logs thus fails here first.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/RunLogFixtures.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// busy.txt of tests/data/reports/flex/ polled three times, one poll right after the other, by
// the entry "site" with status logs.
TEST(SeatrakRunLogs, ThreePollsOfTheBusyReportWriteTheFixtureLogs) {
  const std::string scenario = "flex-busy-three-polls";
  Installation install;
  install.writeConfiguration(
      SeatrakTest::runConfiguration(scenario, SeatrakTest::testsDir() + "/tools/fake_tool.sh"));

  SeatrakTest::SeatrakRun run(install, {"-#", "3", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err() << install.logText();
  EXPECT_EQ("", run.err());

  const std::vector<std::string> logs = install.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(ZorvatTest::readFile(logs[0]), signedLog)) << logs[0];
  EXPECT_EQ(SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine), signedLog.checkLine);
  EXPECT_EQ(SeatrakTest::runLogFixture(scenario + ".data"), SeatrakTest::masked(signedLog.body));

  std::vector<std::string> statusLogs;
  for (const std::string& path : install.files("Data", ".log")) {
    if (SeatrakTest::startsWith(fileName(path), "status-")) statusLogs.push_back(path);
  }
  ASSERT_EQ(1u, statusLogs.size());
  EXPECT_EQ("status-site-UnknownProduct.log", fileName(statusLogs[0]));
  EXPECT_EQ(SeatrakTest::runLogFixture(scenario + ".status"),
            SeatrakTest::masked(ZorvatTest::readFile(statusLogs[0])));

  const std::string logText = install.logText();
  EXPECT_EQ(std::string::npos, logText.find("ERROR")) << logText;
  EXPECT_EQ(std::string::npos, logText.find("WARNING")) << logText;
}

}  // namespace
