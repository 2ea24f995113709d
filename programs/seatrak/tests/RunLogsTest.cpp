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

// Names of the configuration (product name, server name), a folder of a licence file that the
// product name takes in, the folder of the status tool and a user of the report, all beyond
// ASCII: the logs hold each in UTF-8, as written. The Windows build is held to the same
// fixtures, whatever the code page its configuration was saved in.
TEST(SeatrakRunLogs, NamesBeyondAsciiAreWrittenInUtf8AsTheConfigurationHasThem) {
  for (const SeatrakTest::NamesScenario& c : SeatrakTest::kNamesScenarios) {
    SCOPED_TRACE(c.scenario);
    Installation install;
    const std::string tools = install.path(c.toolFolder);
    const std::string licenses = install.path(c.licenseFolder);
    std::filesystem::create_directories(tools);
    std::filesystem::create_directories(licenses);
    std::filesystem::copy_file(SeatrakTest::testsDir() + "/tools/fake_tool.sh", tools + "/lmstat");
    std::filesystem::copy_file(SeatrakTest::testsDir() + "/data/reports/flex/site.lic",
                               licenses + "/site.lic");
    install.writeConfiguration(SeatrakTest::runConfiguration(c.scenario, tools + "/lmstat"));

    SeatrakTest::SeatrakRun run(install, {"-#", "2", "-?", "0"});
    ASSERT_EQ(0, run.wait(120)) << run.err() << install.logText();
    EXPECT_EQ("", run.err());

    const std::vector<std::string> logs = install.files("Data", ".data");
    ASSERT_EQ(1u, logs.size());
    SeatrakTest::SignedLog signedLog;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(ZorvatTest::readFile(logs[0]), signedLog)) << logs[0];
    EXPECT_EQ(SeatrakTest::runLogFixture(std::string(c.scenario) + ".data"),
              SeatrakTest::masked(signedLog.body));
    EXPECT_EQ(tools + "/lmstat", SeatrakTest::headerValue(signedLog.body, "\n@poller.lmstat="));

    const std::string status = install.path(std::string("Data/") + c.statusLog);
    ASSERT_TRUE(ZorvatTest::pathExists(status)) << install.logText();
    const std::string statusLog = ZorvatTest::readFile(status);
    EXPECT_EQ(SeatrakTest::runLogFixture(std::string(c.scenario) + ".status"),
              SeatrakTest::masked(statusLog));
    EXPECT_EQ(tools + "/lmstat", SeatrakTest::headerValue(statusLog, "\npoller-lmstat="));
  }
}

}  // namespace
