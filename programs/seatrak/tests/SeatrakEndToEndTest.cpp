// The built seatrak program, run as an administrator runs it: a temporary installation named
// by ZORVAT_ENV, the example's fake licence server as status tool, and the exit code and the
// standard streams as the only answer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/datalog/Crypto.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

extern char** environ;

namespace {

using SeatrakTest::activeEntryKeys;
using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::Installation;

// One seatrak process with its standard output and error in files of the installation.
class SeatrakProcess {
 public:
  SeatrakProcess(const Installation& install, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {})
      : out_(install.path("stdout.txt")), err_(install.path("stderr.txt")) {
    std::vector<std::string> words = {ZORVAT_SEATRAK_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables = {"ZORVAT_ENV=" + install.settingsFile()};
    variables.insert(variables.end(), environment.begin(), environment.end());
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string text = *variable;
      const std::string name = text.substr(0, text.find('=') + 1);
      bool replaced = false;
      for (const std::string& own : variables) replaced = replaced || own.rfind(name, 0) == 0;
      if (!replaced) variables.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The run's working directory is its installation, so that nothing lands in the test's.
    posix_spawn_file_actions_addchdir_np(&actions, install.root().c_str());
    started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SeatrakProcess() {
    if (started_ && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SeatrakProcess(const SeatrakProcess&) = delete;
  SeatrakProcess& operator=(const SeatrakProcess&) = delete;

  bool started() const { return started_; }
  void signal(int number) const { ::kill(pid_, number); }
  // The exit status; -1 when the process did not end by itself within the seconds (it is
  // then killed) or ended by a signal. A guard against hangs, not a measure of speed.
  int wait(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out() const { return ZorvatTest::readFile(out_); }
  std::string err() const { return ZorvatTest::readFile(err_); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

// Whether the data log ends with the check line of its contents.
void expectSigned(const std::string& path) {
  std::string text = ZorvatTest::readFile(path);
  ASSERT_FALSE(text.empty()) << path;
  ASSERT_EQ('\n', text.back()) << path;
  text.pop_back();
  const std::size_t lineStart = text.rfind('\n') + 1;
  const std::string checkLine = text.substr(lineStart);
  Zorvat::Crypto::Signature* digest = nullptr;
  Zorvat::Crypto::createDigest(digest, true);
  ASSERT_TRUE(Zorvat::Crypto::addToDigest(digest, text.substr(0, lineStart)));
  EXPECT_EQ(checkLine, Zorvat::Crypto::getSignatureLike(digest, checkLine)) << path;
  Zorvat::Crypto::deleteDigest(digest);
}

class SeatrakProgram : public testing::Test {
 protected:
  // One active Flex entry per folder of licenses/.
  void configure(const std::vector<std::string>& folders) {
    std::string entries;
    for (const std::string& folder : folders) {
      entries += entry(folder, "Flex",
                       activeEntryKeys() + "      license-file (FileName) = \"" +
                           install_.addLicenseFile(folder) + "\" { }\n");
    }
    install_.writeConfiguration(configuration(entries, "  status-logging (Bool) = \"true\" { }\n"));
  }

  Installation install_;
};

TEST_F(SeatrakProgram, UnknownOptionLetterIsReportedOnStandardError) {
  configure({"main"});
  SeatrakProcess run(install_, {"-q"});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(255, run.wait(30));
  EXPECT_EQ("Invalid command line option 'q'.\n\n", run.err());
  EXPECT_EQ("", run.out());
}

TEST_F(SeatrakProgram, HelpOptionPrintsTheUsageText) {
  configure({"main"});
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    SeatrakProcess run(install_, {option});
    EXPECT_EQ(0, run.wait(30));
    EXPECT_EQ(Zorvat::Seatrak::getUsageText(), run.out());
    EXPECT_EQ("", run.err());
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
}

// Without a settings store, the installation is the folder seatrak runs in: its
// Configuration/seatrak.conf is read (no '/' lost between), and the catalogue beside it gives
// the texts of the messages logged before the configuration is read.
TEST_F(SeatrakProgram, WithoutSettingsStoreTheWorkingFolderIsTheInstallation) {
  configure({"main"});
  install_.setSettings("");
  SeatrakProcess run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(0, run.wait(60)) << run.err();
  EXPECT_EQ(1u, install_.files("Data", ".data").size());

  const std::string file = install_.path("Configuration/seatrak.conf");
  ASSERT_TRUE(ZorvatTest::writeFile(file, ZorvatTest::readFile(file) + "}\n"));
  SeatrakProcess broken(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(255, broken.wait(60));
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Syntax error in configuration file \"" + file)) << log;
  EXPECT_NE(std::string::npos, log.find("Seatrak could not start: " + file)) << log;
  EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
}

TEST_F(SeatrakProgram, ConflictingOptionsAreReported) {
  configure({"main"});
  const std::string license = install_.path("licenses/main/license.dat");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      // The refusal of the command line stands alone: the configuration is not read.
      {{"-F", "Abaqus", "-L", license}, "Cannot use both the -L option and the -A option.\n\n"},
      {{"-L", license, "-F", "Abaqus"}, "Cannot use both the -L option and the -F option.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    SeatrakProcess run(install_, c.arguments);
    EXPECT_EQ(255, run.wait(30));
    EXPECT_EQ(c.err, run.err());
  }
}

TEST_F(SeatrakProgram, MissingConfigurationFileOfTheCommandLine) {
  configure({"main"});
  SeatrakProcess run(install_, {"-c", "/nonexistent.conf"});
  EXPECT_EQ(255, run.wait(30));
  EXPECT_EQ("Configuration file given at command line could not be found.\n\n", run.err());
}

TEST_F(SeatrakProgram, ConfigurationWithoutWorkingDirectory) {
  install_.writeConfiguration("seatrak () = \"\" { license-types () = \"\" {\n" +
                              entry("main", "Flex", activeEntryKeys()) + "} }\n");
  SeatrakProcess run(install_, {});
  EXPECT_EQ(255, run.wait(30));
  const std::string err = run.err();
  EXPECT_TRUE(SeatrakTest::startsWith(
      err,
      "Seatrak: Working dir does not exist or cannot be accessed. (Code: 12.9)\n"
      "  >  (dir=UNDEF)\n"))
      << err;
  EXPECT_EQ(std::string::npos, err.find("No valid license types defined.")) << err;
}

TEST_F(SeatrakProgram, SyntaxErrorInTheConfigurationStopsTheRun) {
  configure({"main"});
  const std::string file = install_.path("Configuration/seatrak.conf");
  std::string text = ZorvatTest::readFile(file);
  text += "broken (String) \"value\" { }\n";
  ASSERT_TRUE(ZorvatTest::writeFile(file, text));
  SeatrakProcess run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(255, run.wait(30));
  EXPECT_TRUE(SeatrakTest::startsWith(run.err(), file + ":")) << run.err();
  EXPECT_NE(std::string::npos, run.err().find(": Missing '='.\n")) << run.err();
  EXPECT_TRUE(install_.files("Data", "").empty());
}

// A brace left open or one too many used to take the entries behind it out of the run
// without a word; now the run does not start, and says where the block opens.
TEST_F(SeatrakProgram, UnbalancedBracesStopTheRunAtTheirLine) {
  const std::string keys = activeEntryKeys();
  const std::string first = entry("first", "Flex", keys);
  const std::string third = entry("third", "Flex", keys);
  std::string unclosed = entry("second", "Flex", keys);
  // The entry's block loses its '}'.
  const std::string closing = "    }\n";
  unclosed.erase(unclosed.rfind(closing), closing.size());
  struct Case {
    const char* name;
    std::string entries;
    // The line the error names, by its text.
    std::string line;
    const char* message;
  };
  const Case cases[] = {
      {"block never closed", first + unclosed + third, "    second () = \"\" {",
       "Missing '}': the '{' on this line is never closed."},
      {"brace that closes nothing", first + "    }\n" + third, "}",
       "Unexpected '}': no block is open."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = configuration(c.entries);
    install_.writeConfiguration(text);
    // The last line holding the text, counted from 1.
    int line = 0;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      ++number;
      if (text.compare(at, end - at, c.line) == 0) line = number;
      at = end + 1;
    }
    ASSERT_NE(0, line);
    SeatrakProcess run(install_, {"-#", "1", "-?", "0"});
    EXPECT_EQ(255, run.wait(30));
    const std::string file = install_.path("Configuration/seatrak.conf");
    EXPECT_TRUE(SeatrakTest::startsWith(
        run.err(), file + ":" + std::to_string(line) + ": " + c.message + "\n"))
        << run.err();
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
}

TEST_F(SeatrakProgram, UnusableKeyFileStopsTheRunWithoutDataLog) {
  configure({"main"});
  const std::string keys = install_.path("signature.keys");
  ASSERT_TRUE(ZorvatTest::writeFile(keys, "# group-readable\n"));
  ASSERT_EQ(0, ::chmod(keys.c_str(), 0640));
  install_.addSetting("SignatureKeyFile:string=" + keys);
  SeatrakProcess run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(255, run.wait(30));
  const std::string err = run.err();
  EXPECT_NE(std::string::npos, err.substr(0, err.find('\n')).find(keys)) << err;
  EXPECT_TRUE(install_.files("Data", "").empty());
}

TEST_F(SeatrakProgram, TestRunWritesOneSignedDataLogPerLicenseType) {
  configure({"first", "second"});
  SeatrakProcess run(install_, {"-#", "2", "-?", "1"});
  ASSERT_EQ(0, run.wait(60)) << run.err();
  EXPECT_EQ("", run.err());
  EXPECT_EQ("", run.out());
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(2u, logs.size());
  EXPECT_TRUE(install_.files("Data", ".make").empty());
  for (const std::string& log : logs) {
    SCOPED_TRACE(log);
    expectSigned(log);
    const std::string text = ZorvatTest::readFile(log);
    // The fake server's second report adds bob to alice: two polls, two usage blocks.
    EXPECT_NE(std::string::npos, text.find(":solver:")) << text;
    EXPECT_NE(std::string::npos, text.find(":alice:"));
    EXPECT_NE(std::string::npos, text.find(":bob:"));
  }
  bool statusLog = false;
  for (const std::string& file : install_.files("Data", ".log")) {
    statusLog =
        statusLog || std::filesystem::path(file).filename().string().rfind("status", 0) == 0;
  }
  EXPECT_TRUE(statusLog);
}

TEST_F(SeatrakProgram, TerminationSignalEndsALiveRunWithFinishedDataLogs) {
  configure({"main"});
  // A zone in which it is a minute past the hour, early in the ten-minute period, so that the
  // first poll is due now.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const int minutes = (61 - utc.tm_min) % 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, "+00:%02d", minutes);
  SeatrakProcess run(install_, {"-p", "600", "-i", "1"}, {std::string("ZORVAT_TZ=") + zone});
  ASSERT_TRUE(run.started());
  // The run polls at once; its data log is open from the first poll on.
  for (int i = 0; i < 1500 && install_.files("Data", ".make").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(1u, install_.files("Data", ".make").size()) << install_.logText();
  run.signal(SIGPIPE);
  run.signal(SIGTERM);
  run.signal(SIGTERM);
  EXPECT_EQ(0, run.wait(20)) << run.err();
  EXPECT_EQ("", run.err());
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  EXPECT_TRUE(install_.files("Data", ".make").empty());
  expectSigned(logs[0]);
}

TEST_F(SeatrakProgram, ExampleConfigurationRunsAsShipped) {
  std::filesystem::copy_file(SeatrakTest::sourceDir() + "/examples/license.dat",
                             install_.path("licenses/license.dat"));
  std::string text = ZorvatTest::readFile(SeatrakTest::sourceDir() + "/examples/seatrak.conf");
  const std::string root = "\"/var/opt/zorvat/\"";
  ASSERT_NE(std::string::npos, text.find(root));
  text.replace(text.find(root), root.size(), "\"" + install_.root() + "\"");
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("Configuration/seatrak.conf"), text));
  SeatrakProcess run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(0, run.wait(60)) << run.err();
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  expectSigned(logs[0]);
  // The catalogue of the installation gives the log its texts.
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Seatrak started.")) << log;
  // An example that logs errors teaches its users to ignore them: it logs none, and no
  // warning either.
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    for (const char* severity : {"WARNING", "ERROR", "CRITICAL", "FATAL"}) {
      EXPECT_FALSE(SeatrakTest::startsWith(line, severity)) << line;
    }
    at = end + 1;
  }
  EXPECT_EQ("", run.err());
}

}  // namespace
