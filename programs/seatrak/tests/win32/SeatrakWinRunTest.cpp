// The built poller as a Windows program: an installation without a settings store (the folder
// it runs in), a status tool that prints a captured report, three polls, and the usage data log
// they leave, signed and with the same line ends as on any other platform.

#include <gtest/gtest.h>
#include <process.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SeatrakWinRun, ThreePollsOfTheFakeToolLeaveOneSignedLogWithLineFeedsOnly) {
  ZorvatTest::TempDir dir;
  // Written with '/': configuration text takes '\\' as an escape.
  std::string root = dir.path() + "/";
  std::replace(root.begin(), root.end(), '\\', '/');
  for (const char* folder : {"Configuration", "Log", "Data", "temp"}) {
    std::filesystem::create_directories(root + folder);
  }
  std::filesystem::copy(SeatrakTest::sourceDir() + "/programs/seatrak/LogMessages",
                        root + "Configuration/LogMessages",
                        std::filesystem::copy_options::recursive);
  const std::string reports = SeatrakTest::sourceDir() + "/programs/seatrak/tests/data/reports/flex/";
  ASSERT_TRUE(ZorvatTest::writeFile(
      root + "Configuration/seatrak.conf",
      "seatrak () = \"\" {\n"
      "  working-dir (DirName) = \"" + root + "Data\" { }\n"
      "  temp-file (FileName) = \"" + root + "temp/Seatrak.tmp\" { }\n"
      "  license-types () = \"\" {\n"
      "    site () = \"\" {\n"
      "      type (String) = \"Flex\" { }\n"
      "      active (Bool) = \"true\" { }\n"
      "      status-command (FileName) = \"" ZORVAT_FAKE_TOOL "\" {\n"
      "        arguments (String) = \"print_file " + reports + "busy.txt\" { }\n"
      "      }\n"
      "      license-file (FileName) = \"" + reports + "site.lic\" { }\n"
      "    }\n"
      "  }\n"
      "}\n"));

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(root);
  const auto status = ::_spawnl(_P_WAIT, ZORVAT_SEATRAK_BINARY, ZORVAT_SEATRAK_BINARY, "-#", "3",
                                "-?", "0", nullptr);
  std::filesystem::current_path(before);
  ASSERT_EQ(0, status);

  std::string log;
  int logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root + "Data")) {
    if (entry.path().extension() != ".data") continue;
    ++logs;
    log = ZorvatTest::readFile(entry.path().string());
  }
  ASSERT_EQ(1, logs);
  EXPECT_EQ(std::string::npos, log.find('\r'));
  EXPECT_EQ(0u, log.find("@seatrak.log.version=2.5\n")) << log;
  EXPECT_NE(std::string::npos, log.find("@seatrak.data=Flex\n")) << log;
  EXPECT_EQ(3, countOf(log, "@polling.start=")) << log;
  EXPECT_NE(std::string::npos, log.find(":solver:")) << log;
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(log, signedLog)) << log;
  EXPECT_EQ(SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine), signedLog.checkLine);
}

}  // namespace
