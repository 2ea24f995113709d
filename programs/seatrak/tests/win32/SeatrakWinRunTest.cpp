// The built poller as a Windows program, run as an administrator runs it: its installation named
// by the settings store in the registry (or, without one, the folder it runs in), a status tool
// that prints a captured report, and the usage data logs and status logs it leaves. A run polls
// to its end, is stopped by Ctrl+C, Ctrl+Break, the closing of its console window, log-off,
// shut-down (to its console handler or its window) or a close message to its main thread while
// it waits, or polls the FlexNet servers
// that the registry lists. Each log must be what the Linux build
// writes for the same report: the run fixtures of tests/data/runlogs/, which
// tests/RunLogsTest.cpp holds the Linux build to.

#include <gtest/gtest.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/win32/SystemText.h"
#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/RunLogFixtures.h"
#include "seatrak/tests/RunOutcome.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "seatrak/tests/win32/ConsoleEvents.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::waitFor;

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

using SeatrakTest::masked;

// The run whose logs both builds must write alike: busy.txt polled three times by the entry
// "site" with status logs. Its configuration and its logs' masked texts are fixtures.
const std::string kScenario = "flex-busy-three-polls";

std::string scenarioConfiguration() {
  return SeatrakTest::runConfiguration(kScenario, ZORVAT_FAKE_TOOL);
}
std::string expectedDataLog() { return SeatrakTest::runLogFixture(kScenario + ".data"); }
std::string expectedStatusLog() { return SeatrakTest::runLogFixture(kScenario + ".status"); }

std::string reportPath(const std::string& name) {
  return Installation::withSlashes(SeatrakTest::reportPath("flex", name));
}

// The keys of an entry that polls the fake tool printing busy.txt.
std::string busyEntryKeys() {
  return "      active (Bool) = \"true\" { }\n"
         "      status-command (FileName) = \"" ZORVAT_FAKE_TOOL
         "\" {\n"
         "        arguments (String) = \"print_file " +
         reportPath("busy.txt") + "\" { }\n      }\n";
}

const char kStatusLogging[] = "  status-logging (Bool) = \"true\" { }\n";

// The configuration text with the message catalogue in conf instead of the usual
// Configuration/ of the installation.
std::string withCatalogueIn(const std::string& conf, std::string text) {
  const std::string usual = "\"@ROOT@Configuration\"";
  text.replace(text.find(usual), usual.size(), "\"" + conf + "\"");
  return text;
}

// A closed data log: ends in a line feed, no carriage return anywhere, and its check line is
// the one the poller's keys give its body (the keys a Linux reader verifies it with).
void expectSignedWithLineFeeds(const std::string& log, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(std::string::npos, log.find('\r'));
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(log, signedLog)) << log;
  EXPECT_TRUE(SeatrakTest::startsWith(signedLog.checkLine, "C2(S2):")) << signedLog.checkLine;
  EXPECT_EQ(SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine), signedLog.checkLine);
}

// Installations whose settings store is a registry key of the test's own below
// HKEY_LOCAL_MACHINE, named by ZORVAT_ENV as the product key: the default product key is left
// alone, since other tests of the prefix run without a settings store at the same time.
class SeatrakWinProgram : public testing::Test {
 protected:
  SeatrakWinProgram() : env_("ZORVAT_ENV", install_.settingsFile()) {}

  // The data logs (closed ones end in ".data"), status logs and leftovers of Data/.
  std::vector<std::string> dataFiles(const std::string& suffix) const {
    return install_.files("Data", suffix);
  }
  std::vector<std::string> statusLogs() const {
    std::vector<std::string> logs;
    for (const std::string& path : dataFiles(".log")) {
      if (SeatrakTest::startsWith(fileName(path), "status-")) logs.push_back(path);
    }
    return logs;
  }
  // Every file of Data/ that a finished run must not leave: open data logs and status logs
  // written half-way (their temporary names hold ".bak.").
  std::vector<std::string> unfinished() const {
    std::vector<std::string> found;
    for (const std::string& path : dataFiles("")) {
      const std::string name = fileName(path);
      if (SeatrakTest::endsWith(name, ".make") || name.find(".bak.") != std::string::npos) {
        found.push_back(name);
      }
    }
    return found;
  }

  // Runs polls of a TerminalServer entry whose session list is sessions, and returns the poll
  // blocks of its signed data log (none when the run or its log failed, which is reported).
  std::vector<std::vector<SeatrakTest::Record>> pollTerminalServer(const std::string& sessions,
                                                                   int polls) {
    const std::string list = install_.path("sessions.txt");
    EXPECT_TRUE(ZorvatTest::writeFile(list, sessions));
    install_.writeConfiguration(SeatrakTest::configuration(
        SeatrakTest::entry("terminals", "TerminalServer",
                           "      active (Bool) = \"true\" { }\n"
                           "      status-command (FileName) = \"" ZORVAT_FAKE_TOOL "\" {\n"
                           "        arguments (String) = \"print_file " +
                               list + "\" { }\n      }\n")));
    SeatrakTest::SeatrakRun run(install_, {"-#", std::to_string(polls), "-?", "0"});
    EXPECT_EQ(0, run.wait(60)) << run.err() << install_.logText();
    SeatrakTest::SignedLog signedLog;
    if (!SeatrakTest::splitSignedLog(install_.dataLogOf("TerminalServer"), signedLog)) {
      ADD_FAILURE() << install_.logText();
      return {};
    }
    terminalLog_ = signedLog.body;
    return SeatrakTest::pollBlocks(signedLog.body);
  }

  Installation install_;
  ZorvatTest::ScopedEnv env_;
  // The body of the data log that pollTerminalServer read last.
  std::string terminalLog_;
};

// The installation's folders come from the settings store: the configuration folder is one
// that only "ConfigurationDir" names (there is no Configuration/ below the install folder).
TEST_F(SeatrakWinProgram, ThreePollsWriteTheLogsTheLinuxBuildWritesForTheSameReport) {
  const std::string conf = install_.path("conf-from-registry/");
  std::filesystem::remove_all(install_.path("Configuration"));
  std::filesystem::create_directories(conf);
  std::filesystem::copy(SeatrakTest::sourceDir() + "/programs/seatrak/LogMessages",
                        conf + "LogMessages", std::filesystem::copy_options::recursive);
  install_.setSettings("InstallDir:string=" + install_.root() + "\nConfigurationDir:string=" +
                       conf + "\nStartupLogDir:string=" + install_.path("Log/") + "\n");
  ASSERT_TRUE(ZorvatTest::writeFile(
      conf + "seatrak.conf", install_.resolve(withCatalogueIn(conf, scenarioConfiguration()))));

  SeatrakTest::SeatrakRun run(install_, {"-#", "3", "-?", "0"});
  ASSERT_TRUE(run.started());
  ASSERT_EQ(0, run.wait(60)) << run.err() << install_.logText();
  EXPECT_EQ("", run.err());

  const std::vector<std::string> logs = dataFiles(".data");
  ASSERT_EQ(1u, logs.size());
  const std::string log = ZorvatTest::readFile(logs[0]);
  expectSignedWithLineFeeds(log, logs[0]);
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(log, signedLog));
  EXPECT_EQ(expectedDataLog(), masked(signedLog.body));

  const std::vector<std::string> status = statusLogs();
  ASSERT_EQ(1u, status.size());
  EXPECT_EQ("status-site-UnknownProduct.log", fileName(status[0]));
  EXPECT_EQ(expectedStatusLog(), masked(ZorvatTest::readFile(status[0])));
  EXPECT_EQ(std::vector<std::string>{}, unfinished());

  const std::string logText = install_.logText();
  EXPECT_EQ(std::string::npos, logText.find("ERROR")) << logText;
  EXPECT_EQ(std::string::npos, logText.find("WARNING")) << logText;
}

// How another program, or the system, asks a running poller to stop.
struct StopRequest {
  const char* name;
  // Delivers the request to the running process; a test failure when it cannot.
  std::function<void(const SeatrakTest::SeatrakRun&)> deliver;
  // The system ends the process once the poller's handler has returned: the exit code is
  // then the run's own or the system's.
  bool endsProcess = false;
};

// Ctrl+C reaches a console program only through its console: the fake tool leaves its own,
// joins the poller's and raises the event there (the C run time turns it into SIGINT).
void sendCtrlC(const SeatrakTest::SeatrakRun& run) {
  const std::string pid = std::to_string(run.processId());
  EXPECT_EQ(0,
            ::_spawnl(_P_WAIT, ZORVAT_FAKE_TOOL, ZORVAT_FAKE_TOOL, "ctrl_c", pid.c_str(), nullptr));
}

std::function<void(const SeatrakTest::SeatrakRun&)> consoleEvent(DWORD event, bool endsProcess) {
  return [=](const SeatrakTest::SeatrakRun& run) {
    SeatrakTest::raiseConsoleEvent(run, event, endsProcess);
  };
}

// Log-off as Windows tells a process that has loaded user32.dll: to its top-level windows, the
// query first, then the end; the process is ended as soon as the end has been answered.
void endSession(const SeatrakTest::SeatrakRun& run) {
  const HWND window = SeatrakTest::findSessionWindow(run.processId());
  ASSERT_NE(nullptr, window) << "no window hears of the end of the session";
  DWORD_PTR answer = 0;
  // Time-outs far beyond the handler's own bound: guards against a hang, not measures.
  EXPECT_NE(0, ::SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                     60000, &answer))
      << "error " << ::GetLastError();
  EXPECT_EQ(static_cast<DWORD_PTR>(TRUE), answer);
  // The answer may not come back: the run may end its process first.
  ::SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000,
                        &answer);
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, run.processId());
  if (process != nullptr) {
    ::TerminateProcess(process, SeatrakTest::kEndedBySystem);
    ::CloseHandle(process);
  }
}

// A thread message to the poller's main thread, which has no window. The thread takes
// messages only once it has asked its queue for the first time: until then a post fails.
void postToMainThread(const SeatrakTest::SeatrakRun& run, UINT message) {
  DWORD error = 0;
  const bool posted = waitFor(30, [&] {
    if (::PostThreadMessageA(run.mainThreadId(), message, 0, 0) != 0) return true;
    error = ::GetLastError();
    return !run.running();
  });
  EXPECT_TRUE(posted && run.running()) << "cannot post to the main thread: error " << error;
}

// A run that waits between polls (twenty seconds) is stopped after its first poll: it ends
// with 0, as a run that ends early on request does, leaving every log finished. Ctrl+Break and
// the events after which the system ends the process used to end it at once, every log left
// unfinished; a log-off told only to the windows of the process (as Windows tells it once
// user32.dll is loaded) did so even with the console handler in place.
TEST_F(SeatrakWinProgram, StopRequestWhileWaitingEndsTheRunWithEveryLogFinished) {
  install_.writeConfiguration(scenarioConfiguration());
  const StopRequest requests[] = {
      {"Ctrl+C", sendCtrlC},
      {"Ctrl+Break", consoleEvent(CTRL_BREAK_EVENT, false)},
      {"WM_CLOSE", [](const SeatrakTest::SeatrakRun& run) { postToMainThread(run, WM_CLOSE); }},
      {"WM_DESTROY", [](const SeatrakTest::SeatrakRun& run) { postToMainThread(run, WM_DESTROY); }},
      {"console window closed", consoleEvent(CTRL_CLOSE_EVENT, true), true},
      {"log-off", consoleEvent(CTRL_LOGOFF_EVENT, true), true},
      {"shut-down", consoleEvent(CTRL_SHUTDOWN_EVENT, true), true},
      {"log-off told to a window", endSession, true},
  };
  for (const StopRequest& request : requests) {
    SCOPED_TRACE(request.name);
    for (const std::string& path : dataFiles("")) std::filesystem::remove(path);

    SeatrakTest::SeatrakRun run(install_, {"-#", "3", "-?", "20"}, {}, true);
    ASSERT_TRUE(run.started());
    // The first poll has written its block: the run now waits for the second.
    ASSERT_TRUE(waitFor(30, [&] { return !dataFiles(".make").empty() || !run.running(); }));
    ASSERT_TRUE(run.running()) << run.err() << install_.logText();
    request.deliver(run);
    const int code = run.wait(30);
    if (request.endsProcess) {
      EXPECT_TRUE(code == 0 || code == static_cast<int>(SeatrakTest::kEndedBySystem))
          << code << run.err();
    } else {
      EXPECT_EQ(0, code) << run.err();
    }

    EXPECT_EQ(std::vector<std::string>{}, unfinished());
    const std::vector<std::string> logs = dataFiles(".data");
    ASSERT_EQ(1u, logs.size());
    const std::string log = ZorvatTest::readFile(logs[0]);
    expectSignedWithLineFeeds(log, logs[0]);
    // Stopped before its second poll.
    EXPECT_EQ(1, countOf(log, "@polling.start=")) << log;
    const std::vector<std::string> status = statusLogs();
    ASSERT_EQ(1u, status.size());
    const std::string statusText = ZorvatTest::readFile(status[0]);
    EXPECT_TRUE(SeatrakTest::startsWith(statusText, "HEADER\n")) << statusText;
    EXPECT_TRUE(SeatrakTest::endsWith(statusText, "END_FEATURE\n\n")) << statusText;
  }
}

// -L registry: one licence type per server below the licence manager's registry key, each with
// its own data log and status log, each polled as a configured entry is. A server whose licence
// file does not exist is named, and the others are polled: the run used to say the whole entry
// was not polled. Without the key the run does not start, and says why: it used to say only
// that no licence type was left. (One test: both parts need the machine's own key.)
TEST_F(SeatrakWinProgram, RegistryListedServersArePolledAndThoseLeftOutNamed) {
  const std::string serversKey = "SOFTWARE\\FLEXlm License Manager";
  {
    ZorvatTest::TestRegistryKey servers("HKEY_LOCAL_MACHINE", serversKey);
    servers.clear();
    // Each server its own copy of the report's licence file: two servers, one report.
    for (const std::string server : {"alpha", "beta"}) {
      const std::string license = install_.path("licenses/" + server + ".lic");
      std::filesystem::copy_file(reportPath("site.lic"), license);
      ASSERT_TRUE(servers.setString(server, "license", license));
    }
    const std::string absent = install_.path("licenses/gamma.lic");
    ASSERT_TRUE(servers.setString("gamma", "license", absent));
    install_.writeConfiguration(SeatrakTest::configuration(
        SeatrakTest::entry("site", "Flex", busyEntryKeys()), kStatusLogging));

    SeatrakTest::SeatrakRun run(install_, {"-L", "registry", "-#", "3", "-?", "0"});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(0, run.wait(60)) << run.err() << install_.logText();
    EXPECT_EQ(std::vector<std::string>{"Entry site is skipped for the licence server gamma listed "
                                       "in the registry key HKEY_LOCAL_MACHINE\\" +
                                       serversKey + ": none of its licence files \"" + absent +
                                       "\" exists."},
              SeatrakTest::lines(run.err()));

    const std::vector<std::string> logs = dataFiles(".data");
    ASSERT_EQ(2u, logs.size()) << install_.logText();
    for (const std::string& path : logs) {
      const std::string log = ZorvatTest::readFile(path);
      expectSignedWithLineFeeds(log, path);
      SeatrakTest::SignedLog signedLog;
      ASSERT_TRUE(SeatrakTest::splitSignedLog(log, signedLog));
      EXPECT_EQ(expectedDataLog(), masked(signedLog.body)) << path;
    }
    std::vector<std::string> names;
    for (const std::string& path : statusLogs()) {
      names.push_back(fileName(path));
      EXPECT_EQ(expectedStatusLog(), masked(ZorvatTest::readFile(path))) << path;
    }
    EXPECT_EQ((std::vector<std::string>{"status-site.alpha-UnknownProduct.log",
                                        "status-site.beta-UnknownProduct.log"}),
              names);
    EXPECT_EQ(std::vector<std::string>{}, unfinished());
  }
  for (const std::string& path : dataFiles("")) std::filesystem::remove(path);

  SeatrakTest::SeatrakRun run(install_, {"-L", "registry", "-#", "1", "-?", "0"});
  EXPECT_EQ(SeatrakTest::kRunNotStarted, run.wait(60));
  EXPECT_EQ((std::vector<std::string>{"Entry site is skipped: the registry key "
                                      "HKEY_LOCAL_MACHINE\\" +
                                          serversKey +
                                          ", which lists the FlexNet licence servers, cannot be "
                                          "read.",
                                      "No valid license types defined.", ""}),
            SeatrakTest::lines(run.err()));
  EXPECT_TRUE(dataFiles("").empty());
}

// An entry that polls the fake tool at tool, printing busy.txt, with the report's licence file.
std::string busyEntryOf(const std::string& tool) {
  return SeatrakTest::entry("site", "Flex",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"" +
                                tool + "\" {\n        arguments (String) = \"print_file " +
                                reportPath("busy.txt") +
                                "\" { }\n      }\n"
                                "      license-file (FileName) = \"" +
                                reportPath("site.lic") + "\" { }\n");
}

// The text with each UTF-8 letter of Latin-1 replaced by its byte in code page 1252.
std::string inCodePage1252(const std::string& utf8) {
  std::string text;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if ((lead == 0xC2 || lead == 0xC3) && at + 1 < utf8.size()) {
      text += static_cast<char>(((lead & 0x03) << 6) | (utf8[++at] & 0x3F));
    } else {
      text += utf8[at];
    }
  }
  return text;
}

// A configuration saved in UTF-8, as Windows editors save it, with the working folder
// "Nutzungsdaten_März" and a status tool below "Lizenzüberwachung\": the run made and filled
// "Nutzungsdaten_MÃ¤rz" and skipped the tool as missing. One saved in the code page itself
// works as before. A byte of the code page in a comment turned the conversion off again for
// the whole file; a value in the code page among values in UTF-8 is read as written, and the
// file named.
TEST_F(SeatrakWinProgram, PathsOfAConfigurationInUtf8ReachTheFileSystemAsWritten) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  namespace fs = std::filesystem;
  const fs::path root(install_.root());
  const fs::path tools = root / fs::path(u8"Lizenz\u00fcberwachung");
  fs::create_directories(tools);
  fs::copy_file(ZORVAT_FAKE_TOOL, tools / "lmstat.exe");
  const fs::path data = root / fs::path(u8"Nutzungsdaten_M\u00e4rz");
  const fs::path misread = root / fs::path(u8"Nutzungsdaten_M\u00c3\u00a4rz");

  const std::string tool = std::string("@ROOT@Lizenz\xc3\xbc") + "berwachung/lmstat.exe";
  std::string utf8 = SeatrakTest::configuration(busyEntryOf(tool), kStatusLogging);
  const std::string usual = "@ROOT@Data\"";
  utf8.replace(utf8.find(usual), usual.size(), "@ROOT@Nutzungsdaten_M\xc3\xa4rz\"");
  const std::string comment =
      "# Gr\xfc\xdf"
      "e, saved in 1252\n";
  std::string mixed = utf8;
  const std::string dataUtf8 = "Nutzungsdaten_M\xc3\xa4rz";
  mixed.replace(mixed.find(dataUtf8), dataUtf8.size(), "Nutzungsdaten_M\xe4rz");
  const auto lineOf = [&mixed](const std::string& part) {
    const std::string before = mixed.substr(0, mixed.find(part));
    return std::to_string(1 + std::count(before.begin(), before.end(), '\n'));
  };
  const struct {
    const char* name;
    std::string text;
    std::string err;
  } cases[] = {
      {"utf-8", utf8, ""},
      {"code page 1252", inCodePage1252(utf8), ""},
      {"utf-8, a comment in 1252", comment + utf8, ""},
      {"utf-8 with byte-order mark, a comment in 1252", "\xEF\xBB\xBF" + comment + utf8, ""},
      {"a value in 1252 among values in utf-8", mixed,
       "Configuration file \"" + install_.path("Configuration/seatrak.conf") +
           "\" mixes UTF-8 (line " + lineOf("Lizenz") + ") with text in the code page 1252 (line " +
           lineOf("Nutzungsdaten") + "); each word is read in the one it is written in.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data);
    install_.writeConfiguration(c.text);
    SeatrakTest::SeatrakRun run(install_, {"-#", "1", "-?", "0"});
    ASSERT_EQ(0, run.wait(60)) << run.err() << install_.logText();
    EXPECT_EQ(c.err, run.err());
    EXPECT_FALSE(fs::exists(misread));
    std::vector<fs::path> logs;
    if (fs::is_directory(data)) {
      for (const auto& file : fs::directory_iterator(data)) {
        if (file.path().extension() == ".data") logs.push_back(file.path());
      }
    }
    ASSERT_EQ(1u, logs.size());
    // Read through the wide name: the narrow form of path is UTF-8 here.
    std::ifstream in(logs[0], std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expectSignedWithLineFeeds(log, logs[0].filename().string());
    // The tool below Lizenzüberwachung\ ran: its report is in the log.
    EXPECT_NE(std::string::npos, log.find(":solver:")) << log << install_.logText();
  }
}

// The text in the system's code page, as an editor saves it there; false when the code page
// cannot hold every letter of it.
bool inSystemCodePage(const std::string& utf8, std::string& text) {
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  BOOL lossy = FALSE;
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr,
                                          0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return false;
  text.assign(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, text.data(), bytes,
                        nullptr, &lossy);
  return !lossy;
}

std::filesystem::path utf8Path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The reader turns every word of the configuration into the code page, for the paths; the
// product name, the server name and the status tool's path went into the data log so, beside
// the report's user names in UTF-8: "CAD_M\xFCller" and "j\xC3\xB6rg" in one record, Shift-JIS
// bytes under code page 932. The logs hold UTF-8 throughout, the logs of the Linux build for the
// same configuration, whether it was saved in UTF-8 (with a byte-order mark or without) or in the
// code page, and with the server name given on the command line, which comes in the code page;
// the status log keeps its name in the file system. Each scenario whose letters the system's
// code page holds is run (code page 1252 or 1250: the German names; 932: the Japanese ones).
TEST_F(SeatrakWinProgram, NamesOfTheConfigurationAreWrittenInUtf8AsTheLinuxBuildWritesThem) {
  namespace fs = std::filesystem;
  int scenarios = 0;
  for (const SeatrakTest::NamesScenario& scenario : SeatrakTest::kNamesScenarios) {
    SCOPED_TRACE(scenario.scenario);
    const std::string utf8 = SeatrakTest::runConfiguration(
        scenario.scenario, std::string("@ROOT@") + scenario.toolFolder + "/lmstat.exe");
    std::string ansi;
    std::string serverAnsi;
    if (!inSystemCodePage(utf8, ansi) || !inSystemCodePage(scenario.serverName, serverAnsi)) {
      continue;
    }
    ++scenarios;
    Installation install;
    const fs::path root(install.root());
    fs::create_directories(root / utf8Path(scenario.toolFolder));
    fs::create_directories(root / utf8Path(scenario.licenseFolder));
    fs::copy_file(ZORVAT_FAKE_TOOL, root / utf8Path(scenario.toolFolder) / "lmstat.exe");
    fs::copy_file(SeatrakTest::testsDir() + "/data/reports/flex/site.lic",
                  root / utf8Path(scenario.licenseFolder) / "site.lic");
    const fs::path statusLog = root / "Data" / utf8Path(scenario.statusLog);

    std::string withoutServer = utf8;
    const std::string serverKey =
        std::string("  server-name (String) = \"") + scenario.serverName + "\" { }\n";
    ASSERT_NE(std::string::npos, withoutServer.find(serverKey));
    withoutServer.erase(withoutServer.find(serverKey), serverKey.size());
    const struct {
      const char* name;
      std::string text;
      std::vector<std::string> arguments;
    } cases[] = {
        {"utf-8", utf8, {}},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBF" + utf8, {}},
        {"the system's code page", ansi, {}},
        {"server name on the command line", withoutServer, {"-s", serverAnsi}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      fs::remove_all(root / "Data");
      fs::create_directories(root / "Data");
      install.writeConfiguration(c.text);
      std::vector<std::string> arguments = {"-#", "2", "-?", "0"};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      SeatrakTest::SeatrakRun run(install, arguments);
      ASSERT_EQ(0, run.wait(60)) << run.err() << install.logText();
      EXPECT_EQ("", run.err());

      const std::vector<std::string> logs = install.files("Data", ".data");
      ASSERT_EQ(1u, logs.size());
      const std::string log = ZorvatTest::readFile(logs[0]);
      expectSignedWithLineFeeds(log, logs[0]);
      SeatrakTest::SignedLog signedLog;
      ASSERT_TRUE(SeatrakTest::splitSignedLog(log, signedLog));
      EXPECT_EQ(SeatrakTest::runLogFixture(std::string(scenario.scenario) + ".data"),
                masked(signedLog.body));
      const std::string program = SeatrakTest::headerValue(signedLog.body, "\n@poller.lmstat=");
      EXPECT_NE(std::string::npos, program.find(scenario.toolFolder)) << program;
      EXPECT_TRUE(SeatrakTest::endsWith(program, "lmstat.exe")) << program;

      // Read through the wide name: the narrow form of path is UTF-8 here.
      ASSERT_TRUE(fs::exists(statusLog)) << install.logText();
      std::ifstream in(statusLog, std::ios::binary);
      const std::string status((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
      EXPECT_EQ(SeatrakTest::runLogFixture(std::string(scenario.scenario) + ".status"),
                masked(status));
      EXPECT_EQ(program, SeatrakTest::headerValue(status, "\npoller-lmstat="));
    }
  }
  if (scenarios == 0) GTEST_SKIP() << "no scenario in the letters of code page " << ::GetACP();
}

// A path with a letter that the code page cannot hold would name another file: the run does not
// start, and says where the value is and which letter it is.
TEST_F(SeatrakWinProgram, LetterTheCodePageCannotHoldStopsTheRunAtItsLine) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  std::string text = SeatrakTest::configuration(busyEntryOf(ZORVAT_FAKE_TOOL));
  const std::string usual = "@ROOT@Data\"";
  text.replace(text.find(usual), usual.size(), "@ROOT@\xce\xa9mega\"");
  install_.writeConfiguration(text);
  const std::string before = text.substr(0, text.find("\xce\xa9mega"));
  const long line = 1 + std::count(before.begin(), before.end(), '\n');

  SeatrakTest::SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(SeatrakTest::kRunNotStarted, run.wait(60));
  const std::string err = run.err();
  EXPECT_TRUE(SeatrakTest::startsWith(
      err, install_.path("Configuration/seatrak.conf") + ":" + std::to_string(line) +
               ": The value \"" + install_.root() +
               "\xce\xa9mega\" holds U+03A9, which the system's code page 1252 cannot hold."))
      << err;
  EXPECT_TRUE(dataFiles("").empty());
}

// The key file's access list went unchecked on Windows: a key file that every user of the
// machine could read signed the logs, and one they could write (choosing the keys the logs
// are signed with) still does. Either stops the run, naming the file and what to change; kept
// to its owner, it signs them. (Wine keeps a file's access list as its POSIX mode: rights
// beyond reading and writing are shown in the process, by KeyFileAccess.*.)
TEST_F(SeatrakWinProgram, KeyFileEveryoneMayReadOrWriteStopsTheRunUntilKeptToItsOwner) {
  const std::string keys = install_.path("signature.keys");
  ASSERT_TRUE(ZorvatTest::writeFile(keys, SeatrakTest::kKeyFileText));
  install_.addSetting("SignatureKeyFile:string=" + keys);
  install_.writeConfiguration(SeatrakTest::configuration(busyEntryOf(ZORVAT_FAKE_TOOL)));
  // What the run names first: Wine shows writing as its POSIX mode's write bit, which lets
  // Everyone delete the file as well.
  const struct {
    const char* entry;
    const char* exposure;
  } cases[] = {{"(A;;FR;;;WD)", "read"}, {"(A;;FW;;;WD)", "written"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(ZorvatTest::setFileAccess(keys, c.entry));
    SeatrakTest::SeatrakRun run(install_, {"-#", "1", "-?", "0"});
    EXPECT_EQ(SeatrakTest::kRunNotStarted, run.wait(60));
    const std::string err = run.err();
    EXPECT_TRUE(SeatrakTest::startsWith(
        err, "Signature key file \"" + keys + "\" can be " + std::string(c.exposure)))
        << err;
    EXPECT_NE(std::string::npos, err.find(" by Everyone (its access list allows it); allow its "
                                          "owner only (icacls \"" +
                                          keys + "\" /inheritance:r "))
        << err;
    EXPECT_TRUE(dataFiles("").empty());
  }
  ASSERT_TRUE(ZorvatTest::setFileAccess(keys));
  SeatrakTest::SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  ASSERT_EQ(0, run.wait(60)) << run.err();
  const std::vector<std::string> logs = dataFiles(".data");
  ASSERT_EQ(1u, logs.size());
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(ZorvatTest::readFile(logs[0]), signedLog));
  EXPECT_EQ(signedLog.checkLine,
            SeatrakTest::signatureWithKeyFile(signedLog.body, signedLog.checkLine, keys));
  EXPECT_NE(signedLog.checkLine, SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine));
}

// The same session list at both polls: each process counts once in every block, and the
// second block has nothing new to say. The first block used to count every process twice
// (alice's two processes as 4, bob's one as 2), and the second then wrote the true counts as
// changes.
TEST_F(SeatrakWinProgram, TerminalServerCountsEachProcessOnceFromTheFirstPoll) {
  // No application mappings: the processes count under their image names.
  const auto blocks = pollTerminalServer(
      " USERNAME  SESSIONNAME  ID   PID  IMAGE\n"
      ">alice     rdp-tcp#0     2  4711  notepad.exe\n"
      " alice     rdp-tcp#0     2  4712  notepad.exe\n"
      " bob       rdp-tcp#1     3  4800  notepad.exe\n",
      2);
  ASSERT_EQ(2u, blocks.size()) << terminalLog_;
  std::vector<std::string> inUse;
  for (const SeatrakTest::Record& record : blocks[0]) {
    if (!SeatrakTest::isEntry(record)) continue;
    inUse.push_back(record[SeatrakTest::kFeatureField] + ": " + record[SeatrakTest::kUserField] +
                    " x" + record[SeatrakTest::kLicensesField]);
  }
  EXPECT_EQ((std::vector<std::string>{"notepad.exe: alice x2", "notepad.exe: bob x1"}), inUse)
      << terminalLog_;
  EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "0")) << terminalLog_;
}

// A control byte at the start of a user's name (behind the mark of the current session, or
// behind the blank of another) or at the end of a session's name was dropped, and two users
// became one. The names stay whole, escaped in the data log.
TEST_F(SeatrakWinProgram, TerminalServerKeepsControlBytesAtTheEndsOfNames) {
  const auto blocks = pollTerminalServer(
      " USERNAME  SESSIONNAME  ID   PID  IMAGE\n"
      ">\001alice  rdp-tcp#0\002  2  4711  notepad.exe\n"
      " alice     rdp-tcp#0     2  4712  notepad.exe\n"
      " \001alice  rdp-tcp#0     2  4713  notepad.exe\n",
      1);
  ASSERT_EQ(1u, blocks.size()) << terminalLog_;
  std::vector<std::string> inUse;
  for (const SeatrakTest::Record& record : blocks[0]) {
    if (!SeatrakTest::isEntry(record)) continue;
    // The display field follows the user's.
    inUse.push_back(record[SeatrakTest::kUserField] + "/" + record[SeatrakTest::kUserField + 1] +
                    " x" + record[SeatrakTest::kLicensesField]);
  }
  std::sort(inUse.begin(), inUse.end());
  EXPECT_EQ((std::vector<std::string>{"\\x01alice/rdp-tcp#0 x1", "\\x01alice/rdp-tcp#0\\x02 x1",
                                      "alice/rdp-tcp#0 x1"}),
            inUse)
      << terminalLog_;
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

// A status tool that Windows cannot start (a text file named as a program) was named only as
// "Win32 error code is : 193": the administrator now reads the system's own words for the
// error, on standard error and in the log, as a Linux run gives "Exec format error".
TEST(SeatrakWinToolStart, ToolThatIsNoProgramIsNamedInTheSystemsWords) {
  Installation install;
  const std::string tool = install.path("bin/lmutil.exe");
  ASSERT_TRUE(ZorvatTest::writeFile(tool, "plain text, no program\r\n"));
  install.writeConfiguration(
      SeatrakTest::configuration(SeatrakTest::entry("plain", "RLM",
                                                    "      active (Bool) = \"true\" { }\n"
                                                    "      status-command (FileName) = \"" +
                                                        tool + "\" { }\n")));
  SeatrakTest::SeatrakRun run(install, {"-#", "1", "-?", "0"});
  ASSERT_TRUE(run.started());
  ASSERT_EQ(SeatrakTest::kRunNotStarted, run.wait(60)) << run.err();

  // The system's text, the tool in the place it keeps for the program.
  std::string reason = Zorvat::systemErrorText(ERROR_BAD_EXE_FORMAT);
  const std::size_t insert = reason.find("%1");
  if (insert != std::string::npos) reason.replace(insert, 2, tool);
  const std::string err = run.err();
  const std::size_t named =
      err.find("Entry plain is not polled: the data structure of RLM could not be built: ");
  ASSERT_NE(std::string::npos, named) << err;
  const std::size_t lineEnd = err.find('\n', named);
  const std::string line = err.substr(named, lineEnd - named);
  EXPECT_NE(std::string::npos, line.find(reason)) << line;
  EXPECT_EQ(std::string::npos, err.find("Win32 error code")) << err;
  const std::string log = install.logText();
  EXPECT_NE(std::string::npos, log.find(reason)) << log;
  EXPECT_EQ(std::string::npos, log.find("Win32 error code")) << log;
}

// A data log that another program (a reader, a virus scanner) holds open when the run ends
// cannot take its ".data" name: the run ended with 3 and named the log, but gave no reason.
// It now gives the system's words, as for every other log it could not finish, and the log
// stays whole and signed under its ".make" name.
TEST_F(SeatrakWinProgram, LogThatCannotBeRenamedIsNamedWithTheSystemsReason) {
  install_.writeConfiguration(scenarioConfiguration());
  SeatrakTest::SeatrakRun run(install_, {"-#", "2", "-?", "2"});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(waitFor(30, [&] { return !dataFiles(".make").empty() || !run.running(); }));
  ASSERT_TRUE(run.running()) << run.err() << install_.logText();
  const std::string make = dataFiles(".make").front();
  // Read access, shared with the writer but not for deletion: no rename while it is open.
  const HANDLE reader =
      ::CreateFileA(make.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader) << "error " << ::GetLastError();
  // The rename is tried for ten seconds before the run gives up.
  const int code = run.wait(120);
  ::CloseHandle(reader);
  ASSERT_EQ(Zorvat::kExitDataLost, code) << run.err() << install_.logText();

  const std::string err = run.err();
  const std::string tail = " could not be finished: it could not be renamed to \"";
  EXPECT_NE(std::string::npos, err.find(tail)) << err;
  EXPECT_TRUE(SeatrakTest::endsWith(
      err, "\": " + Zorvat::systemErrorText(ERROR_SHARING_VIOLATION) + "\r\n"))
      << err;
  EXPECT_EQ(std::vector<std::string>{}, dataFiles(".data"));
  expectSignedWithLineFeeds(ZorvatTest::readFile(make), make);
}

// The path with its drive and backslashes, as cmd takes it: the build names the programs by
// their POSIX paths, which only this process's current drive resolves.
std::string fullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

// What a batch file (or a scheduled task) reads of a run's exit status through cmd: the status
// as %ERRORLEVEL% prints it, then what "if errorlevel 1" decides, one line each.
std::string statusReadByCmd(const Installation& install, const std::string& arguments) {
  const std::string batch = fullPath(install.path("status.cmd"));
  const std::string out = install.path("status.out");
  EXPECT_TRUE(ZorvatTest::writeFile(batch, "@echo off\r\n\"" + fullPath(ZORVAT_SEATRAK_BINARY) +
                                               "\" " + arguments +
                                               " >nul 2>nul\r\n"
                                               "echo %ERRORLEVEL%\r\n"
                                               "if errorlevel 1 (echo failed) else (echo ok)\r\n"));
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE output = ::CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, output) << "error " << ::GetLastError();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION info{};
  std::string line = "cmd.exe /c \"" + batch + "\"";
  const bool started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        install.root().c_str(), &startup, &info) != FALSE;
  ::CloseHandle(output);
  EXPECT_TRUE(started) << "error " << ::GetLastError();
  if (!started) return "";
  // A guard against a hang, not a measure.
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(info.hProcess, 60000));
  ::TerminateProcess(info.hProcess, 1);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return ZorvatTest::readFile(out);
}

// A run that did not start (a configuration that cannot be found, an option that does not
// exist, a key file that is missing or open to everyone) ended with -1, which "if errorlevel 1"
// takes for success: a batch file or scheduled task that checks it missed a broken
// configuration. It ends with 255, as on Linux; the statuses of a run that did start were the
// same number on both systems already.
TEST_F(SeatrakWinProgram, RunThatDoesNotStartEndsWith255ThatCmdReadsAsAFailure) {
  install_.writeConfiguration(scenarioConfiguration());
  const std::string keys = install_.path("signature.keys");
  ASSERT_TRUE(ZorvatTest::writeFile(keys, SeatrakTest::kKeyFileText));
  ASSERT_TRUE(ZorvatTest::setFileAccess(keys, "(A;;FR;;;WD)"));
  const std::string missing = Installation::withSlashes(install_.path("nowhere/missing.conf"));
  const struct {
    const char* name;
    std::string arguments;
    // A setting of the store for this case and the ones after it; "" for none.
    std::string setting;
    const char* read;
  } cases[] = {
      {"help", "-h", "", "0\r\nok\r\n"},
      {"a run that polls", "-# 1 -? 0", "", "0\r\nok\r\n"},
      {"a configuration that cannot be found", "-# 1 -? 0 -c \"" + missing + "\"", "",
       "255\r\nfailed\r\n"},
      {"an option that does not exist", "-# 1 -? 0 -q 1", "", "255\r\nfailed\r\n"},
      {"a key file open to everyone", "-# 1 -? 0", "SignatureKeyFile:string=" + keys,
       "255\r\nfailed\r\n"},
      {"a key file that is missing", "-# 1 -? 0",
       "SignatureKeyFile:string=" + install_.path("missing.keys"), "255\r\nfailed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.setting.empty()) install_.addSetting(c.setting);
    EXPECT_EQ(c.read, statusReadByCmd(install_, c.arguments));
  }
}

// The entry of type whose fake tool prints the report folder/name.
std::string printingEntry(const std::string& name, const std::string& type,
                          const std::string& folder, const std::string& report) {
  return SeatrakTest::entry(name, type,
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"" ZORVAT_FAKE_TOOL
                            "\" {\n        arguments (String) = \"print_file " +
                                Installation::withSlashes(SeatrakTest::reportPath(folder, report)) +
                                "\" { }\n      }\n");
}

// Another program (a reader, a virus scanner) holds the Flex log open when the console window
// is closed, for which Windows grants about five seconds: the run closed that log with its
// check line, then spent the grant on trying to rename it, and the system ended it before any
// other log got its check line. Every log now gets its check line first and every other log its
// ".data" name; only the held log is left as a ".make" with its check line, for the next run.
TEST_F(SeatrakWinProgram, LogHeldOpenWhenTheWindowIsClosedCostsNoOtherLogItsCheckLine) {
  install_.writeConfiguration(SeatrakTest::configuration(
      busyEntryOf(ZORVAT_FAKE_TOOL) + printingEntry("rlm", "RLM", "rlm", "pools.txt") +
      printingEntry("abaqus", "Abaqus", "abaqus", "users-and-features.txt") +
      printingEntry("clearcase", "ClearCase", "clearcase", "two-sections.txt") +
      printingEntry("sti", "STI", "sti", "status.txt")));
  SeatrakTest::SeatrakRun run(install_, {"-#", "3", "-?", "20"}, {}, true);
  ASSERT_TRUE(run.started());
  // Every entry's first poll is in its log: the run now waits for the second.
  ASSERT_TRUE(waitFor(30, [&] { return dataFiles(".make").size() == 5 || !run.running(); }));
  ASSERT_TRUE(run.running()) << run.err() << install_.logText();
  std::string held;
  for (const std::string& path : dataFiles(".make")) {
    if (fileName(path).find(".Flex.") != std::string::npos) held = path;
  }
  ASSERT_FALSE(held.empty());
  const HANDLE reader =
      ::CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader) << "error " << ::GetLastError();
  SeatrakTest::raiseConsoleEvent(run, CTRL_CLOSE_EVENT, true);
  run.wait(30);
  ::CloseHandle(reader);

  EXPECT_EQ(std::vector<std::string>{held}, dataFiles(".make")) << install_.logText();
  std::vector<std::string> logs = dataFiles(".data");
  EXPECT_EQ(4u, logs.size()) << install_.logText();
  logs.push_back(held);
  for (const std::string& path : logs) {
    const std::string log = ZorvatTest::readFile(path);
    expectSignedWithLineFeeds(log, path);
    EXPECT_EQ(1, countOf(log, "@polling.start=")) << path;
  }
}

}  // namespace
