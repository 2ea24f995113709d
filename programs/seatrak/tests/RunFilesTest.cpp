// What a run of the built seatrak program writes, and where: no secret in any file, no file
// written through a link or a name that another run holds, locks kept beside the log and
// removed, status tools that leave nothing running behind them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/FileGZ.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::activeEntryKeys;
using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::Installation;
using SeatrakTest::SeatrakRun;

std::string testsDir() {
  return std::filesystem::absolute(SeatrakTest::sourceDir() + "/programs/seatrak/tests")
      .lexically_normal()
      .string();
}

// Every regular file below the folder, links not followed.
std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (item.is_regular_file() && !item.is_symlink()) found.push_back(item.path().string());
  }
  return found;
}

// The text of a file; a gzip file's text uncompressed.
std::string textOf(const std::string& path) {
  if (!SeatrakTest::endsWith(path, ".gz")) return ZorvatTest::readFile(path);
  Zorvat::FileGZ file(path);
  file.open(Zorvat::FM_READ);
  std::string text;
  char buffer[65536];
  while (!file.atEOF()) text.append(buffer, file.read(buffer, sizeof buffer));
  file.close();
  return text;
}

// ---- Secrets

constexpr char kPassword[] = "Qx7-tiger-secret";

// A DSLS entry whose fake administration tool accepts only kPassword, which the entry's
// "password" key gives.
class SecretRun : public testing::Test {
 protected:
  SecretRun() {
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path("dsls.password"), std::string(kPassword)));
    install_.writeConfiguration(configuration(
        entry("dsls", "DSLS",
              "      active (Bool) = \"true\" { }\n"
              "      status-command (FileName) = \"" +
                  testsDir() +
                  "/tools/dsls_tool.sh\" {\n"
                  "        arguments (String) = \"--password-file=@ROOT@dsls.password\" { }\n"
                  "      }\n"
                  "      license-server (String) = \"lic1 4085\" { }\n"
                  "      password (String) = \"" +
                  kPassword + "\" { }\n"),
        "  status-logging (Bool) = \"true\" { }\n"
        "  log () = \"\" {\n"
        "    input-data (String) = \"always\" { }\n"
        "  }\n"));
  }

  Installation install_;
};

// At debug level 5 the configuration reader logs every value it reads; the password must
// show as "<password>" there, and nowhere else may it appear either.
TEST_F(SecretRun, PasswordReachesNoFileTheRunWrites) {
  SeatrakRun run(install_, {"-d", "5", "-#", "2", "-?", "0"});
  ASSERT_EQ(0, run.wait(60)) << run.err();
  ASSERT_EQ(1u, install_.files("Data", ".data").size()) << "the password was not accepted\n"
                                                        << install_.logText();
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("ConfReader: Got final value \"<password>\"")) << log;
  const std::vector<std::string> written = {install_.path("Configuration/seatrak.conf"),
                                            install_.path("dsls.password")};
  int searched = 0;
  for (const std::string& file : filesBelow(install_.root())) {
    if (std::find(written.begin(), written.end(), file) != written.end()) continue;
    ++searched;
    EXPECT_EQ(std::string::npos, textOf(file).find(kPassword)) << file;
  }
  // The log, the data log, the status log and the input log at least.
  EXPECT_GE(searched, 4);
}

}  // namespace
