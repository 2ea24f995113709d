// What a run of the built seatrak program writes, and where: no secret in any file, no file
// written through a link or a name that another run holds, locks kept beside the log and
// removed, status tools that leave nothing running behind them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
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

// A fake tool of tests/tools/, by its absolute path: the poller runs in its installation.
std::string toolPath(const std::string& name) {
  return std::filesystem::canonical(SeatrakTest::sourceDir() + "/programs/seatrak/tests/tools/" +
                                    name)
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
                  toolPath("dsls_tool.sh") +
                  "\" {\n"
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

// ---- Files in folders that others may write

// The example's fake Flex server with status logging, polled once per run.
class PlantedFiles : public testing::Test {
 protected:
  PlantedFiles() {
    install_.writeConfiguration(
        configuration(entry("main", "Flex",
                            activeEntryKeys() + "      license-file (FileName) = \"" +
                                install_.addLicenseFile("main") + "\" { }\n"),
                      "  status-logging (Bool) = \"true\" { }\n"));
    EXPECT_TRUE(ZorvatTest::writeFile(victim_, kVictimText));
  }

  // Runs seatrak for one test poll after the prelude; fails the test unless it ends well.
  void runOnce(const std::string& prelude = "") {
    SeatrakRun run(install_, {"-#", "1", "-?", "0"}, {}, 0, prelude);
    ASSERT_EQ(0, run.wait(60)) << run.err();
  }
  // The status logs of the data folder.
  std::vector<std::string> statusLogs() const {
    std::vector<std::string> found;
    for (const std::string& path : install_.files("Data", ".log")) {
      if (SeatrakTest::startsWith(std::filesystem::path(path).filename().string(), "status")) {
        found.push_back(path);
      }
    }
    return found;
  }
  // The one data log of the run that is none of the files planted before it: closed, with a
  // check line that verifies; gives its path.
  std::string expectOneSignedLogOfItsOwn() const {
    std::vector<std::string> own;
    for (const std::string& path : install_.files("Data", ".data")) {
      SeatrakTest::SignedLog log;
      if (SeatrakTest::splitSignedLog(ZorvatTest::readFile(path), log) &&
          SeatrakTest::signatureLike(log.body, log.checkLine) == log.checkLine) {
        own.push_back(path);
      }
    }
    EXPECT_EQ(1u, own.size()) << install_.logText();
    return own.empty() ? "" : own[0];
  }
  static unsigned permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    return info.st_mode & 07777;
  }

  static constexpr char kVictimText[] = "a file the poller must never write\n";
  // Shell text for a prelude: links to the victim under the names that the data logs of a run
  // of this process id take in the next half minute, and under the names after those.
  static constexpr char kLinksAtDataLogNames[] =
      "now=$(date +%s)\n"
      "for second in $(seq $((now - 1)) $((now + 30))); do\n"
      "  for counter in 1 2; do\n"
      "    ln -s ../victim.txt Data/Seatrak.$second.Flex.$$.$counter.make\n"
      "  done\n"
      "done\n";

  Installation install_;
  const std::string victim_ = install_.path("victim.txt");
};

// A run as root in a status folder that another account can write must not follow a link
// planted at the status log's work file. A status log keeps the permissions its predecessor
// had, and is readable by its owner only when it is new.
TEST_F(PlantedFiles, LinkAtTheStatusLogsWorkFileIsNeverWrittenThrough) {
  ASSERT_NO_FATAL_FAILURE(runOnce());
  const std::vector<std::string> logs = statusLogs();
  ASSERT_FALSE(logs.empty());
  for (const std::string& log : logs) {
    EXPECT_EQ(0600u, permissionsOf(log)) << log;
    ASSERT_TRUE(ZorvatTest::writeFile(log, "the last run's\n"));
    ASSERT_EQ(0, ::symlink(victim_.c_str(), (log + ".bak").c_str()));
  }
  ASSERT_EQ(0, ::chmod(logs[0].c_str(), 0640));

  ASSERT_NO_FATAL_FAILURE(runOnce());
  EXPECT_EQ(kVictimText, ZorvatTest::readFile(victim_));
  EXPECT_EQ(0640u, permissionsOf(logs[0]));
  for (const std::string& log : logs) {
    const std::string text = ZorvatTest::readFile(log);
    EXPECT_TRUE(SeatrakTest::startsWith(text, "HEADER\ntime=")) << log << ":\n" << text;
  }
}

// Nor may it follow a link planted at the name of a data log it is about to create: it takes
// the next free name.
TEST_F(PlantedFiles, LinkAtADataLogsNameIsNeverWrittenThrough) {
  ASSERT_NO_FATAL_FAILURE(runOnce(kLinksAtDataLogNames));
  EXPECT_EQ(kVictimText, ZorvatTest::readFile(victim_));
  expectOneSignedLogOfItsOwn();
}

// Runs in containers that share one data folder can all be process 1, and two of them may
// start in one second: each must write a log of its own, never append to the other's ".make"
// (which then verifies for neither) nor take a name whose ".data" twin exists.
TEST_F(PlantedFiles, RunWithTheProcessIdOfAnotherRunTakesTheNextFreeName) {
  const char* const kOtherRunsLogs =
      "now=$(date +%s)\n"
      "for second in $(seq $((now - 1)) $((now + 30))); do\n"
      "  echo \"another run's log\" > Data/Seatrak.$second.Flex.$$.1.make\n"
      "  echo \"another run's closed log\" > Data/Seatrak.$second.Flex.$$.2.data\n"
      "done\n";
  ASSERT_NO_FATAL_FAILURE(runOnce(kOtherRunsLogs));
  int planted = 0;
  for (const auto& item : std::filesystem::directory_iterator(install_.path("Data"))) {
    const std::string name = item.path().filename().string();
    const std::string text = ZorvatTest::readFile(item.path().string());
    if (SeatrakTest::endsWith(name, ".1.make")) {
      EXPECT_EQ("another run's log\n", text) << name;
      ++planted;
    } else if (SeatrakTest::endsWith(name, ".2.data")) {
      EXPECT_EQ("another run's closed log\n", text) << name;
      ++planted;
    }
  }
  EXPECT_EQ(64, planted);
  const std::string own = expectOneSignedLogOfItsOwn();
  EXPECT_TRUE(SeatrakTest::endsWith(own, ".3.data")) << own;
}

// A data log whose name someone else took over between two polls (the log removed and a link
// or a FIFO put in its place) used to be finished by renaming what stood there to ".data":
// the planted file passed for the run's log, the run's polls were gone and the run ended with
// 0 and no word. What stands there is never renamed, and the run says so and ends with 3.
TEST_F(PlantedFiles, LogReplacedBetweenPollsIsNeverRenamedAndTheRunSaysSo) {
  struct Case {
    const char* name;
    const char* what;  // what the run names in its place
    void (*plant)(const std::string& at, const std::string& victim);
  };
  const Case kCases[] = {
      {"symbolic link", "a symbolic link stands there",
       [](const std::string& at, const std::string& victim) {
         ASSERT_EQ(0, ::symlink(victim.c_str(), at.c_str()));
       }},
      {"FIFO", "a FIFO stands there",
       [](const std::string& at, const std::string&) { ASSERT_EQ(0, ::mkfifo(at.c_str(), 0600)); }},
      {"another file", "another file stands there",
       [](const std::string& at, const std::string&) {
         ASSERT_TRUE(ZorvatTest::writeFile(at, "not the run's log\n"));
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : install_.files("Data", "")) std::filesystem::remove(path);
    // Three polls, two seconds apart: the log is replaced after the first.
    SeatrakRun run(install_, {"-#", "3", "-?", "2"});
    ASSERT_TRUE(run.started());
    std::vector<std::string> open;
    for (int i = 0; i < 3000 && open.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      open = install_.files("Data", ".make");
    }
    ASSERT_EQ(1u, open.size()) << run.err() << install_.logText();
    const std::string make = open[0];
    ASSERT_EQ(0, ::unlink(make.c_str()));
    c.plant(make, victim_);

    ASSERT_EQ(3, run.wait(60)) << run.err() << install_.logText();
    EXPECT_EQ(std::vector<std::string>{}, install_.files("Data", ".data"));
    struct stat info {};
    EXPECT_EQ(0, ::lstat(make.c_str(), &info)) << "what stood at the log's name is gone";
    EXPECT_EQ(kVictimText, ZorvatTest::readFile(victim_));
    const std::string err = run.err();
    EXPECT_NE(std::string::npos, err.find("Data log " + make +
                                          " of Flex (entry main) could not "
                                          "be finished: its name no longer stands for the file "
                                          "this run wrote (" +
                                          std::string(c.what) + ")"))
        << err;
  }
}

// ---- The log's lock

// A folder that the test made, removed when the test ends however it ends.
class FolderGuard {
 public:
  FolderGuard() = default;
  ~FolderGuard() {
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  void set(const std::string& path) { path_ = path; }

 private:
  std::string path_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The log's lock lay in the shared /tmp, where anyone could take its name first: every line
// then waited 2 s and was dropped. Now it lies beside the log, and when even that one cannot
// be had the run says so once and logs everything without it.
TEST_F(PlantedFiles, LockThatCannotBeHadCostsNoLineOfTheLog) {
  FolderGuard shared;
  const char* const kBlockedLocks =
      "echo $$ > run.pid\n"
      "mkdir /tmp/Zorvat-Lock-LogFile_$$-SeatrakDebug.log Log/$$-SeatrakDebug.log.lock\n";
  SeatrakRun run(install_, {"-d", "1", "-#", "1", "-?", "0"}, {}, 0, kBlockedLocks);
  const int status = run.wait(60);
  const std::string pid = ZorvatTest::readFile(install_.path("run.pid"));
  shared.set("/tmp/Zorvat-Lock-LogFile_" + pid.substr(0, pid.find('\n')) + "-SeatrakDebug.log");
  ASSERT_EQ(0, status) << run.err();
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Seatrak started.")) << log;
  EXPECT_NE(std::string::npos, log.find("Main loop exited.")) << log;
  EXPECT_EQ(1u, occurrences(log, "cannot be taken; the log is written without it.")) << log;
}

// A run leaves no lock file behind, beside its log or in the shared /tmp.
TEST_F(PlantedFiles, RunLeavesNoLockFileBehind) {
  ASSERT_NO_FATAL_FAILURE(runOnce("echo $$ > run.pid\n"));
  std::string pid = ZorvatTest::readFile(install_.path("run.pid"));
  pid = pid.substr(0, pid.find('\n'));
  ASSERT_FALSE(install_.logText().empty());
  EXPECT_EQ(std::vector<std::string>{}, install_.files("Log", ".lock"));
  for (const auto& item : std::filesystem::directory_iterator("/tmp")) {
    const std::string name = item.path().filename().string();
    EXPECT_FALSE(SeatrakTest::startsWith(name, "Zorvat-Lock-LogFile_" + pid + "-")) << name;
  }
}

// ---- Status tools

// Whether the process runs: it exists and is no zombie waiting to be collected.
bool isRunning(pid_t pid) {
  const std::string stat = ZorvatTest::readFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return false;
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 4, ") Z ") != 0;
}

// A status tool that times out is a wrapper script whose own child hangs as well: stopping
// the tool must stop the child too, or every hung poll leaves a process behind.
TEST(ToolRun, ChildrenOfATimedOutToolDoNotOutliveIt) {
  Installation install;
  const std::string pidFile = install.path("children.pid");
  install.writeConfiguration(
      configuration(entry("main", "Flex",
                          "      active (Bool) = \"true\" { }\n"
                          "      status-command (FileName) = \"" +
                              toolPath("hang_with_child.sh") +
                              "\" {\n"
                              "        arguments (String) = \"lmstat -a\" { }\n      }\n"
                              "      license-file (FileName) = \"" +
                              install.addLicenseFile("main") + "\" { }\n")));
  {
    SeatrakRun run(install, {"-t", "1", "-#", "1", "-?", "0"}, {"CHILD_PID_FILE=" + pidFile});
    ASSERT_EQ(0, run.wait(60)) << run.err();
  }
  std::vector<pid_t> children;
  std::istringstream pids(ZorvatTest::readFile(pidFile));
  for (pid_t pid; pids >> pid;) children.push_back(pid);
  ASSERT_FALSE(children.empty()) << install.logText();
  for (const pid_t child : children) {
    // The signal is on its way when the run ends; a few seconds are a guard, not a measure.
    for (int i = 0; i < 500 && isRunning(child); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(isRunning(child)) << "the tool's child " << child << " outlived it";
    if (isRunning(child)) ::kill(child, SIGKILL);
  }
}

}  // namespace
