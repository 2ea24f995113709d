// The built poller under Windows' file names: a folder name that the ANSI code page cannot hold,
// a key file named with letters of the code page beyond Latin-1, a status log and the run's own
// log that another program holds open, and paths longer than the ANSI calls take.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using SeatrakTest::Installation;
using SeatrakTest::withWorkingDir;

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

// The path as the wide calls take it at any length: "\\?\C:\...".
fs::path anyLength(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return fs::path("\\\\?\\" + native);
}

// Removes the folder and all it holds through the wide calls, at any length (the C run time's
// calls under std::filesystem::remove_all take no path over 260 characters here).
bool removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        removeTree(path);
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
  }
  return ::RemoveDirectoryW(folder.c_str()) != 0;
}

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
  EXPECT_EQ(1, countOf(install_.logText(), "(10.12.55)")) << install_.logText();
}

// The key file's check of kind read its name one byte to a character, as if the code page were
// Latin-1: with "\u2013" or "\u20ac" in its path (code page 1252 keeps them in 0x80-0x9F, where
// Latin-1 has control codes) the key file "does not exist", and the run did not start. It signs
// the logs now.
TEST_F(SeatrakWinNames, SignatureKeyFileNamedWithCodePageLettersBeyondLatin1SignsTheLogs) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  fs::create_directory(fs::path(install_.root()) / L"Schl\u00fcssel\u2013Nord");
  // The same names in code page 1252, as the settings store hands them over.
  const std::string keys = install_.path("Schl\xFCssel\x96Nord/signature_\x80.keys");
  ASSERT_TRUE(ZorvatTest::writeFile(keys, SeatrakTest::kKeyFileText));
  ASSERT_TRUE(ZorvatTest::setFileAccess(keys));
  install_.addSetting("SignatureKeyFile:string=" + keys);
  install_.writeConfiguration(SeatrakTest::configuration(
      siteEntry(ZORVAT_FAKE_TOOL, licenseFileKey(reportPath("site.lic")))));

  SeatrakTest::SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(60)) << run.err();
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(ZorvatTest::readFile(logs[0]), signedLog));
  EXPECT_EQ(signedLog.checkLine,
            SeatrakTest::signatureWithKeyFile(signedLog.body, signedLog.checkLine, keys));
  EXPECT_NE(signedLog.checkLine, SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine));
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

// The run's own log, opened by a viewer that shares it for reading and writing but not for
// deletion, while the log rotates every second: each rotation time tried the rename six times
// 2 s apart under the lock that every poll's lines wait for, so that the polls came late, and
// the log said "Log file rotation error." with all the notes of a rotation at every attempt.
// The lines go on into the held log, which says once that it could not be rotated.
TEST_F(SeatrakWinNames, LogHeldOpenByAViewerIsNeverWaitedForAndSaysSoOnce) {
  // At debug level 5 every poll writes lines, and each line may find a rotation time.
  install_.writeConfiguration(
      SeatrakTest::configuration(
          siteEntry(ZORVAT_FAKE_TOOL, licenseFileKey(reportPath("site.lic"))),
          "  log () = \"\" {\n    debug-level (Integer) = 5 { }\n  }\n") +
      "log () = \"\" {\n"
      "  rotation () = \"\" {\n"
      "    scheme (String) = \"time\" { }\n"
      "    time (TimeSpan) = \"P1S\" { }\n"
      "  }\n"
      "}\n");

  // Polls 3 s apart: long enough for attempts of 10 s to reach a second rotation time.
  SeatrakTest::SeatrakRun run(install_, {"-#", "5", "-?", "3"});
  ASSERT_TRUE(run.started());
  const std::string log =
      install_.path("Log/" + std::to_string(run.processId()) + "-SeatrakDebug.log");
  HANDLE holder = INVALID_HANDLE_VALUE;
  // Between a rename and the next line there is no file of that name for a moment.
  SeatrakTest::waitFor(30, [&] {
    holder = ::CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return holder != INVALID_HANDLE_VALUE || !run.running();
  });
  ASSERT_NE(INVALID_HANDLE_VALUE, holder) << "the log never appeared";
  // A guard against the waits of old (10 s at every rotation time), not a measure of speed.
  const int code = run.wait(90);
  ::CloseHandle(holder);
  ASSERT_EQ(0, code) << run.err();

  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  EXPECT_EQ(5, countOf(ZorvatTest::readFile(logs[0]), "@polling.start="));
  const std::string held = ZorvatTest::readFile(log);
  EXPECT_EQ(1, countOf(held, "Log file rotation error. (32)")) << held;
  EXPECT_EQ(1, countOf(held, "Rotation process started...")) << held;
  // The lines up to the run's end went into the held log.
  EXPECT_NE(std::string::npos, held.find("Reason: Quitting Logger Agent.")) << held;
}

// Paths longer than the ANSI calls take (259 characters) were answered as missing: an existing
// status tool, licence file or working folder was reported as not there, and a working folder
// short enough to pass the start-up check lost every data log of the period ("File name is too
// long", exit status 3). Each is now named as too long, and the run does not start.
TEST(SeatrakWinLongPaths, PathTooLongForTheSystemIsNamedAsSuchAndTheRunDoesNotStart) {
  struct Case {
    const char* name;
    // The configuration and the lines that standard error must hold, given the installation.
    std::string (*configure)(const Installation& install, std::vector<std::string>& expected);
  };
  // A folder of the installation whose path has at least `length` characters, made.
  static const auto longFolder = [](const Installation& install, std::size_t length) {
    std::string folder = install.path("long/");
    folder += std::string(std::max<std::size_t>(length, folder.size() + 1) - folder.size(), 'x');
    fs::create_directories(anyLength(folder));
    return folder;
  };
  static const auto tooLong = [](std::size_t length) {
    return std::to_string(length) + " characters, and the system takes 259 at most";
  };
  static const std::string kTooLongHeadline =
      "Seatrak: Path is too long for the system. (Code: 12.13)";
  const Case kCases[] = {
      {"working folder too long for the names of the data logs",
       [](const Installation& install, std::vector<std::string>& expected) {
         const std::string dir = longFolder(install, 235);
         expected = {kTooLongHeadline,
                     "  >  (working-dir " + dir + "/: the path of its usage data log Seatrak."};
         return withWorkingDir(SeatrakTest::configuration(siteEntry(ZORVAT_FAKE_TOOL)), dir);
       }},
      {"working folder itself too long",
       [](const Installation& install, std::vector<std::string>& expected) {
         const std::string dir = longFolder(install, 270);
         expected = {kTooLongHeadline,
                     "  >  (working-dir " + dir + "/: " + tooLong(dir.size() + 1) + ")"};
         return withWorkingDir(SeatrakTest::configuration(siteEntry(ZORVAT_FAKE_TOOL)), dir);
       }},
      {"status tool",
       [](const Installation& install, std::vector<std::string>& expected) {
         const std::string tool = longFolder(install, 270) + "/lmutil.exe";
         fs::copy_file(ZORVAT_FAKE_TOOL, anyLength(tool));
         expected = {"Entry site is skipped: its status command \"" + tool +
                     "\" has a path too long for the system: " + tooLong(tool.size()) + "."};
         return SeatrakTest::configuration(siteEntry(tool));
       }},
      {"licence file",
       [](const Installation& install, std::vector<std::string>& expected) {
         const std::string license = longFolder(install, 270) + "/site.lic";
         fs::copy_file(reportPath("site.lic"), anyLength(license));
         expected = {"Entry site is skipped: none of its licence files \"" + license +
                     "\" can be used: \"" + license +
                     "\" has a path too long for the system: " + tooLong(license.size()) + "."};
         return SeatrakTest::configuration(siteEntry(ZORVAT_FAKE_TOOL, licenseFileKey(license)));
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Installation install;
    const ZorvatTest::ScopedEnv env("ZORVAT_ENV", install.settingsFile());
    std::vector<std::string> expected;
    install.writeConfiguration(c.configure(install, expected));

    SeatrakTest::SeatrakRun run(install, {"-#", "1", "-?", "0"});
    EXPECT_EQ(SeatrakTest::kRunNotStarted, run.wait(60));
    const std::string err = run.err();
    for (const std::string& line : expected) {
      EXPECT_NE(std::string::npos, err.find(line)) << line << "\n" << err;
    }
    EXPECT_EQ(std::string::npos, err.find("does not exist")) << err;
    for (const auto& file : fs::recursive_directory_iterator(anyLength(install.root()))) {
      const std::string name = file.path().filename().string();
      EXPECT_FALSE(name.ends_with(".make") || name.ends_with(".data")) << name;
    }
    EXPECT_TRUE(removeTree(anyLength(install.path("long")).wstring()));
  }
}

}  // namespace
