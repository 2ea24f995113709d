// The built poller under Windows' file names: a folder name that the ANSI code page cannot hold,
// and a status log that another program holds open.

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

std::string licenseFileKey(const std::string& path) {
  return "      license-file (FileName) = \"" + path + "\" { }\n";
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

// A status log held open by another program (a viewer, a backup, a virus scanner; here one that
// even shares it for deletion) made each poll wait half a minute for its rename: three polls a
// second apart took 94 s, and nothing said why the status log stood still. The polls keep their
// times, the status log keeps what it holds, and the log names it once.
TEST_F(SeatrakWinNames, StatusLogHeldOpenByAnotherProgramIsNamedOnceAndHoldsNoPollUp) {
  install_.writeConfiguration(SeatrakTest::configuration(
      siteEntry(ZORVAT_FAKE_TOOL, licenseFileKey(reportPath("site.lic"))), kStatusLogging));
  const std::string status = install_.path("Data/status-site-UnknownProduct.log");
  ASSERT_TRUE(ZorvatTest::writeFile(status, "held\n"));
  const HANDLE holder = ::CreateFileA(status.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);

  SeatrakTest::SeatrakRun run(install_, {"-#", "3", "-?", "1"});
  // A guard against the waits of old (over 90 s), not a measure of speed.
  const int code = run.wait(45);
  ::CloseHandle(holder);
  ASSERT_EQ(0, code) << run.err() << install_.logText();

  EXPECT_EQ("held\n", ZorvatTest::readFile(status));
  const std::string log = install_.logText();
  EXPECT_EQ(1, countOf(log, "Status log \"" + status + "\" was not replaced (")) << log;
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  EXPECT_EQ(3, countOf(ZorvatTest::readFile(logs[0]), "@polling.start="));
  EXPECT_EQ((std::vector<std::string>{"status-site-UnknownProduct.log"}), names("Data", ".log"));
  for (const std::string& name : names("Data", "")) {
    EXPECT_EQ(std::string::npos, name.find(".bak.")) << name;
  }

  // Let go of, it is replaced at the next poll.
  SeatrakTest::SeatrakRun next(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, next.wait(60)) << next.err();
  EXPECT_TRUE(SeatrakTest::startsWith(ZorvatTest::readFile(status), "HEADER\n"));
}

}  // namespace
