// The built seatrak program polling a fake Sentinel status tool (which waits for its key) and
// a fake lmutil for a SimpleFlex entry, in a temporary installation: the run must end by
// itself and leave one signed data log per licence type with the users of the reports.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

extern char** environ;

namespace {

using SeatrakTest::Installation;

// Runs the seatrak binary with the installation's settings store and gives its exit status;
// -1 when it had to be killed after the seconds (a guard against hangs) or died of a signal.
int runSeatrak(const Installation& install, std::vector<std::string> arguments, int seconds) {
  arguments.insert(arguments.begin(), ZORVAT_SEATRAK_BINARY);
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"ZORVAT_ENV=" + install.settingsFile()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("ZORVAT_ENV=", 0) != 0) variables.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = install.path("run.out");
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, install.root().c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The data log must end with the check line of everything before it.
void expectSignedLog(const std::string& text) {
  SeatrakTest::SignedLog log;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(text, log)) << text;
  EXPECT_EQ(log.checkLine, SeatrakTest::signatureLike(log.body, log.checkLine));
}

std::string toolPath(const std::string& name) {
  return SeatrakTest::sourceDir() + "/programs/seatrak/tests/tools/" + name;
}

std::string statusCommand(const std::string& tool, const std::string& arguments) {
  return "      active (Bool) = \"true\" { }\n"
         "      status-command (FileName) = \"" +
         toolPath(tool) + "\" {\n        arguments (String) = \"" + arguments + "\" { }\n      }\n";
}

class SentinelProgram : public testing::Test {
 protected:
  // The one closed data log of the type; fails the test when there is not exactly one.
  std::string dataLogOf(const std::string& type) const {
    std::vector<std::string> found;
    for (const std::string& file : install_.files("Data", ".data")) {
      if (file.find("." + type + ".") != std::string::npos) found.push_back(file);
    }
    EXPECT_EQ(1u, found.size()) << type;
    return found.empty() ? std::string() : ZorvatTest::readFile(found.front());
  }

  Installation install_;
};

TEST_F(SentinelProgram, TestRunsOfBothTypesWriteSignedDataLogs) {
  const std::string entries =
      SeatrakTest::entry("rms", "Sentinel",
                         statusCommand("sentinel_tool.sh", "wait shared-tokens.txt")) +
      SeatrakTest::entry(
          "simple", "SimpleFlex",
          statusCommand("fake_lmutil", "lmstat --report=" + SeatrakTest::sourceDir() +
                                           "/programs/seatrak/tests/data/reports/simpleflex/"
                                           "two-vendors.txt") +
              "      license-server (String) = \"27000@lic2\" { }\n");
  install_.writeConfiguration(SeatrakTest::configuration(entries));

  ASSERT_EQ(0, runSeatrak(install_, {"-#", "2", "-?", "1"}, 60))
      << ZorvatTest::readFile(install_.path("run.out")) << install_.logText();
  EXPECT_TRUE(install_.files("Data", ".make").empty());

  const std::string sentinel = dataLogOf("Sentinel");
  expectSignedLog(sentinel);
  EXPECT_NE(std::string::npos, sentinel.find("@seatrak.data=Sentinel\n")) << sentinel;
  EXPECT_NE(std::string::npos, sentinel.find(":cad:")) << sentinel;
  // The users of a shared token count once, for the one who completes it.
  EXPECT_NE(std::string::npos, sentinel.find(":cid:")) << sentinel;
  EXPECT_NE(std::string::npos, sentinel.find(":dee:")) << sentinel;
  EXPECT_EQ(std::string::npos, sentinel.find(":ann:")) << sentinel;

  const std::string simple = dataLogOf("SimpleFlex");
  expectSignedLog(simple);
  EXPECT_NE(std::string::npos, simple.find("@seatrak.data=SimpleFlex\n")) << simple;
  EXPECT_NE(std::string::npos, simple.find("@poller.serverlist=27000@lic1,27000@lic2,27000@lic3\n"))
      << simple;
  for (const char* user : {":jdoe:", ":asmith:", ":cdoe:", ":edoe:"}) {
    EXPECT_NE(std::string::npos, simple.find(user)) << user << "\n" << simple;
  }
}

TEST_F(SentinelProgram, ToolWithoutReportFailsOnlyItsOwnType) {
  const std::string entries =
      SeatrakTest::entry("rms", "Sentinel",
                         statusCommand("sentinel_tool.sh", "silent " + toolPath("silent.sh"))) +
      SeatrakTest::entry("rms2", "Sentinel",
                         statusCommand("sentinel_tool.sh", "wait shared-tokens.txt"));
  install_.writeConfiguration(SeatrakTest::configuration(entries));
  ASSERT_EQ(0, runSeatrak(install_, {"-#", "1", "-?", "0"}, 60))
      << ZorvatTest::readFile(install_.path("run.out")) << install_.logText();
  // The tool that printed no report leaves a data log of failed polls only (its build is
  // tried again at every poll); the other one logs its users.
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(2u, logs.size());
  int withUsers = 0;
  for (const std::string& path : logs) {
    const std::string log = ZorvatTest::readFile(path);
    expectSignedLog(log);
    if (log.find(":cid:") != std::string::npos) {
      ++withUsers;
    } else {
      EXPECT_NE(std::string::npos, log.find("\n9\n")) << log;
    }
  }
  EXPECT_EQ(1, withUsers);
}

}  // namespace
