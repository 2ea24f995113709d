// The built poller under Windows' file names: a folder name that the ANSI code page cannot hold.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using SeatrakTest::Installation;

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string reportPath(const std::string& name) {
  return Installation::withSlashes(SeatrakTest::reportPath("flex", name));
}

// The entry "site" of type Flex, its status tool the fake tool at tool printing busy.txt, and
// further keys.
std::string siteEntry(const std::string& tool, const std::string& keys = "") {
  return SeatrakTest::entry("site", "Flex",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"" +
                                tool + "\" {\n        arguments (String) = \"print_file " +
                                reportPath("busy.txt") + "\" { }\n      }\n" + keys);
}

const char kStatusLogging[] = "  status-logging (Bool) = \"true\" { }\n";

class SeatrakWinNames : public testing::Test {
 protected:
  SeatrakWinNames() : env_("ZORVAT_ENV", install_.settingsFile()) {}

  std::vector<std::string> names(const std::string& folder, const std::string& suffix) const {
    std::vector<std::string> found;
    for (const std::string& path : install_.files(folder, suffix)) {
      found.push_back(fs::path(path).filename().string());
    }
    return found;
  }

  Installation install_;
  ZorvatTest::ScopedEnv env_;
};

// The ANSI listing of a license-dir gave "Obeta" for the folder with a Greek capital omega in
// front: that folder was never polled, without a word, and beside a real "Obeta" one of the two
// was skipped as polling the same servers as the other. It is named on standard error and in
// the log, and every other folder is polled once.
TEST_F(SeatrakWinNames, LicenseDirFolderTheCodePageCannotNameIsNamedAndTheOthersPolledOnce) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  const fs::path dir(install_.path("licenses/dir"));
  for (const wchar_t* folder : {L"alpha", L"Obeta", L"\u03A9beta"}) {
    fs::create_directories(dir / folder);
    fs::copy_file(reportPath("site.lic"), dir / folder / "license.dat");
  }
  install_.writeConfiguration(SeatrakTest::configuration(
      siteEntry(ZORVAT_FAKE_TOOL, "      license-dir (DirName) = \"@ROOT@licenses/dir\" { }\n"),
      kStatusLogging));

  SeatrakTest::SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(60)) << run.err() << install_.logText();
  const std::string err = run.err();
  EXPECT_EQ(1, countOf(err,
                       "?beta\" of the license-dir of entry site is not polled: its name "
                       "holds U+03A9, which the system's code page 1252 cannot hold."))
      << err;
  EXPECT_EQ(std::string::npos, err.find("same licence servers")) << err;
  EXPECT_EQ((std::vector<std::string>{"status-site.Obeta-UnknownProduct.log",
                                      "status-site.alpha-UnknownProduct.log"}),
            names("Data", ".log"));
  EXPECT_EQ(2u, names("Data", ".data").size());
  EXPECT_EQ(1, countOf(install_.logText(), "(10.12.52)")) << install_.logText();
}

}  // namespace
