// What a run of the built seatrak program tells its administrator, who sees only its exit
// status, its standard error and its files. Each status tool prints the next report of a
// list (tests/tools/report_sequence.sh).

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::SeatrakRun;

std::string testsDir() {
  return std::filesystem::absolute(SeatrakTest::sourceDir() + "/programs/seatrak/tests")
      .lexically_normal()
      .string();
}
std::string reportPath(const std::string& folder, const std::string& name) {
  return testsDir() + "/data/reports/" + folder + "/" + name;
}

class RunOutcome : public testing::Test {
 protected:
  RunOutcome() { std::filesystem::create_directories(install_.path("counts")); }

  // An entry whose tool prints the files in turn (the last one again once they are used up);
  // body holds its further keys.
  std::string sequenceEntry(const std::string& name, const std::string& type,
                            const std::vector<std::string>& reports, const std::string& body = "",
                            const char* active = "true") {
    std::string arguments = "@ROOT@counts/" + name;
    for (const std::string& report : reports) arguments += " " + report;
    return SeatrakTest::entry(name, type,
                              std::string("      active (Bool) = \"") + active +
                                  "\" { }\n"
                                  "      status-command (FileName) = \"" +
                                  testsDir() + "/tools/report_sequence.sh\" {\n" +
                                  "        arguments (String) = \"" + arguments +
                                  "\" { }\n      }\n" + body);
  }
  std::string licenseFileKey(const std::string& path) {
    return "      license-file (FileName) = \"" + path + "\" { }\n";
  }
  // A file of the installation with the text; its path.
  std::string file(const std::string& name, const std::string& text) {
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path(name), text));
    return install_.path(name);
  }
  void configure(const std::string& entries, const std::string& keys = "") {
    install_.writeConfiguration(SeatrakTest::configuration(entries, keys));
  }
  // The one closed data log whose name holds ".<type>."; "" when there is none.
  std::string dataLogOf(const std::string& type) {
    std::string found;
    for (const std::string& log : install_.files("Data", ".data")) {
      if (std::filesystem::path(log).filename().string().find("." + type + ".") ==
          std::string::npos) {
        continue;
      }
      EXPECT_TRUE(found.empty()) << "two data logs of " << type;
      found = ZorvatTest::readFile(log);
    }
    return found;
  }

  Installation install_;
};

// Two entries of one product used to write one status log, the last one winning.
TEST_F(RunOutcome, EachEntryWritesStatusLogsOfItsOwn) {
  std::filesystem::create_directories(install_.path("a"));
  std::filesystem::create_directories(install_.path("b"));
  const std::string first = install_.path("a/site.lic");
  const std::string second = install_.path("b/site.lic");
  std::filesystem::copy_file(reportPath("flex", "site.lic"), first);
  std::filesystem::copy_file(reportPath("flex", "site.lic"), second);
  // The second server's report lacks the user asmith.
  configure(
      sequenceEntry("alpha", "Flex", {reportPath("flex", "busy.txt")}, licenseFileKey(first)) +
          sequenceEntry("beta", "Flex", {reportPath("flex", "busy-later.txt")},
                        licenseFileKey(second)),
      "  status-logging (Bool) = \"true\" { }\n");
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();

  std::vector<std::string> alpha;
  std::vector<std::string> beta;
  for (const std::string& path : install_.files("Data", ".log")) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (SeatrakTest::startsWith(name, "status-alpha-")) alpha.push_back(path);
    if (SeatrakTest::startsWith(name, "status-beta-")) beta.push_back(path);
  }
  ASSERT_EQ(1u, alpha.size());
  ASSERT_EQ(1u, beta.size());
  EXPECT_EQ(std::filesystem::path(alpha[0]).filename().string().substr(13),
            std::filesystem::path(beta[0]).filename().string().substr(12));
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(alpha[0]).find("\nentry=asmith:"));
  EXPECT_EQ(std::string::npos, ZorvatTest::readFile(beta[0]).find("\nentry=asmith:"));
}

}  // namespace
