// The usage data logs when the poller dies, is stopped or cannot write: a killed run leaves
// only closed logs whose check line verifies and open ".make" logs that end where a poll's
// block ends; a stop signal ends a run within moments, with its logs closed; a write that
// fails leaves nothing behind and is made good by the next one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/FileUtils.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/FileSizeLimit.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ListingStop.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::activeEntryKeys;
using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::Installation;
using SeatrakTest::SeatrakRun;

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The log with the digits of its time lines blotted out: two runs of the same polls then
// write the same text.
std::string withoutTimes(const std::string& log) {
  std::string result;
  result.reserve(log.size());
  std::size_t lineStart = 0;
  while (lineStart < log.size()) {
    std::size_t lineEnd = log.find('\n', lineStart);
    lineEnd = lineEnd == std::string::npos ? log.size() : lineEnd + 1;
    std::string line = log.substr(lineStart, lineEnd - lineStart);
    if (startsWith(line, "@seatrak.log.time=") || startsWith(line, "@polling.start=")) {
      for (char& c : line) {
        if (c >= '0' && c <= '9') c = '#';
      }
    }
    result += line;
    lineStart = lineEnd;
  }
  return result;
}

// Every text an open log may hold: the first n blocks of the complete log's body, for every
// n. A block starts with its header lines or, after the first, with the empty line before
// "@polling.start=".
std::set<std::string> blockPrefixes(const std::string& body) {
  std::set<std::string> prefixes = {""};
  const std::string start = "\n\n@polling.start=";
  std::size_t at = body.find(start);
  while (at != std::string::npos) {
    at = body.find(start, at + 1);
    if (at != std::string::npos) prefixes.insert(body.substr(0, at + 1));
  }
  prefixes.insert(body);
  return prefixes;
}

bool verifies(const std::string& text, SeatrakTest::SignedLog& log) {
  return SeatrakTest::splitSignedLog(text, log) &&
         SeatrakTest::signatureLike(log.body, log.checkLine) == log.checkLine;
}

// "Seatrak.<time>.<type>.<pid>.<counter>.make" gives its counter: the licence type's place
// in the configuration.
std::string counterOf(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  return name.substr(name.rfind('.') + 1);
}

// Runs of the built program on two licence types of the example's fake Flex server.
class ProgramRun : public testing::Test {
 protected:
  ProgramRun() {
    std::string entries;
    for (const char* folder : {"first", "second"}) {
      entries += entry(folder, "Flex",
                       activeEntryKeys() + "      license-file (FileName) = \"" +
                           install_.addLicenseFile(folder) + "\" { }\n");
    }
    install_.writeConfiguration(configuration(entries));
  }

  // The fake server counts its runs beside each licence file: every run starts it afresh,
  // so that every run sees the same usage.
  void resetServers() const {
    for (const char* folder : {"first", "second"}) {
      std::filesystem::remove(
          install_.path(std::string("licenses/") + folder + "/fake-lmutil.runs"));
    }
  }

  // An undisturbed run: how long it took, and the body of each of its closed logs (by the
  // log's counter), times blotted out.
  void runUndisturbed(const std::vector<std::string>& arguments,
                      std::chrono::steady_clock::duration& runTime,
                      std::map<std::string, std::string>& bodies) {
    resetServers();
    SeatrakRun reference(install_, arguments);
    ASSERT_EQ(0, reference.wait(60)) << reference.err();
    runTime = reference.lifetime();
    for (const std::string& path : install_.files("Data", ".data")) {
      if (!startsWith(std::filesystem::path(path).filename().string(), "Seatrak.")) continue;
      SeatrakTest::SignedLog log;
      ASSERT_TRUE(verifies(ZorvatTest::readFile(path), log)) << path;
      bodies[counterOf(path)] = withoutTimes(log.body);
    }
    ASSERT_EQ(2u, bodies.size());
  }

  // Checks every file of the data folder; gives how many open logs held at least one block.
  int expectOnlySafeFiles(const std::map<std::string, std::string>& completeBodies) {
    int openWithBlocks = 0;
    for (const auto& item : std::filesystem::directory_iterator(install_.path("Data"))) {
      const std::string path = item.path().string();
      const std::string name = item.path().filename().string();
      SCOPED_TRACE(name);
      if (startsWith(name, "LicFile.")) continue;  // the licence-file snapshots
      const std::string text = ZorvatTest::readFile(path);
      SeatrakTest::SignedLog log;
      if (SeatrakTest::endsWith(name, ".data")) {
        EXPECT_TRUE(verifies(text, log)) << "closed log without a valid check line";
        continue;
      }
      if (!SeatrakTest::endsWith(name, ".make")) {
        ADD_FAILURE() << "a file the poller should not leave";
        continue;
      }
      // Killed between the check line and the rename: complete, only not yet renamed.
      if (verifies(text, log) && !log.body.empty()) continue;
      const auto body = completeBodies.find(counterOf(path));
      if (body == completeBodies.end()) {
        ADD_FAILURE() << "a log of no licence type of the run";
        continue;
      }
      const std::set<std::string> allowed = blockPrefixes(body->second);
      EXPECT_EQ(1u, allowed.count(withoutTimes(text))) << "open log cut inside a block:\n" << text;
      if (!text.empty()) ++openWithBlocks;
    }
    return openWithBlocks;
  }

  // The fsync and rename calls of a run of two polls, in their order (see SyncTrace.cpp).
  std::vector<std::string> tracedCalls() {
    const std::string trace = install_.path("sync.trace");
    SeatrakRun run(
        install_, {"-#", "2", "-?", "0"},
        {std::string("LD_PRELOAD=") + ZORVAT_SYNC_TRACE_LIBRARY, "SYNC_TRACE_FILE=" + trace,
         // The sanitizers' runtime would refuse a library loaded before it.
         "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(0, run.wait(60)) << run.err();
    std::vector<std::string> calls;
    std::istringstream lines(ZorvatTest::readFile(trace));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  Installation install_;
};

TEST_F(ProgramRun, KilledAtAnyMomentLeavesOnlyVerifiableLogsAndLogsThatEndWithABlock) {
  // Short: a status tool run takes a tenth of a second, and the run is repeated 30 times.
  const std::vector<std::string> arguments = {"-#", "2", "-?", "0"};
  std::chrono::steady_clock::duration runTime;
  std::map<std::string, std::string> bodies;
  ASSERT_NO_FATAL_FAILURE(runUndisturbed(arguments, runTime, bodies));
  for (const auto& [counter, body] : bodies) {
    ASSERT_EQ(3u, blockPrefixes(body).size()) << "no log, one block, two blocks:\n" << body;
  }

  // Kills at moments spread from the start to a little past the end of a run: before the
  // first write, while the polls write, between polls, while the logs are closed. Each run
  // starts beside what the earlier ones left.
  constexpr int kKills = 30;
  int cutWithBlocks = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    resetServers();
    const auto delay = runTime * (kill * 11) / (kKills * 10);
    SeatrakRun run(install_, arguments);
    ASSERT_TRUE(run.started());
    std::this_thread::sleep_for(delay);
    run.kill();
    cutWithBlocks += expectOnlySafeFiles(bodies);
    if (HasFatalFailure()) return;
  }
  // A test of nothing if every kill came before the first block or after the end.
  EXPECT_GT(cutWithBlocks, 0);

  // The next run starts cleanly beside all that and closes its own logs.
  resetServers();
  const std::vector<std::string> before = install_.files("Data", "");
  SeatrakRun next(install_, arguments);
  ASSERT_EQ(0, next.wait(60)) << next.err();
  EXPECT_EQ("", next.err());
  int closedByNext = 0;
  for (const std::string& path : install_.files("Data", ".data")) {
    if (std::find(before.begin(), before.end(), path) != before.end()) continue;
    if (!startsWith(std::filesystem::path(path).filename().string(), "Seatrak.")) continue;
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(verifies(ZorvatTest::readFile(path), log)) << path;
    EXPECT_EQ(bodies[counterOf(path)], withoutTimes(log.body));
    ++closedByNext;
  }
  EXPECT_EQ(2, closedByNext);
}

// Under a file-size limit ("ulimit -f") a write that reaches the limit fails as on a full
// disk: the poller must not die of the signal that the system sends then, half-way through a
// block, but undo the write, go on, and end its run by itself.
TEST_F(ProgramRun, AtTheFileSizeLimitEndsByItselfWithLogsThatEndWithABlock) {
  const std::vector<std::string> arguments = {"-#", "6", "-?", "0"};
  std::chrono::steady_clock::duration runTime;
  std::map<std::string, std::string> bodies;
  ASSERT_NO_FATAL_FAILURE(runUndisturbed(arguments, runTime, bodies));
  const std::size_t limit = bodies["1"].size() / 2;

  resetServers();
  SeatrakRun run(install_, arguments, {}, limit);
  // The blocks past the limit are lost, and the run says so: one line for each log that
  // could not be finished, and an exit status of its own.
  EXPECT_EQ(Zorvat::kExitDataLost, run.wait(60)) << run.err();
  EXPECT_GT(expectOnlySafeFiles(bodies), 0) << "no log met the limit with a block in it";
  const std::vector<std::string> made = install_.files("Data", ".make");
  ASSERT_FALSE(made.empty());
  const std::string err = run.err();
  for (const std::string& path : made) {
    EXPECT_NE(std::string::npos, err.find("Data log " + path + " of Flex (entry ")) << err;
  }
  // Every line names a log of the run.
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(startsWith(line, "Data log ")) << line;
    const std::string path = line.substr(9, line.find(" of ") - 9);
    EXPECT_TRUE(ZorvatTest::pathExists(path)) << line;
  }
}

// ---- Power loss

// What the disk holds after a power loss cannot be seen from a test; the order of the calls
// that decide it can. Each closed log must have been flushed to the disk before it took its
// ".data" name, and that name flushed in its folder after the rename: else the name of a
// complete log may stand for a short or empty file.
TEST_F(ProgramRun, DataLogIsOnTheDiskBeforeItTakesItsFinalNameAndSoIsTheName) {
  const std::vector<std::string> calls = tracedCalls();
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(2u, logs.size());
  const auto at = [&calls](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const std::string folder = std::filesystem::path(logs[0]).parent_path().string();
  for (const std::string& log : logs) {
    SCOPED_TRACE(log);
    const std::string make = log.substr(0, log.size() - 4) + "make";
    const auto synced = at("fsync " + make);
    const auto renamed = at("rename " + make + " " + log);
    ASSERT_LT(renamed, static_cast<std::ptrdiff_t>(calls.size())) << "no rename seen";
    EXPECT_LT(synced, renamed) << "the log was not flushed before its rename";
    const auto folderSynced =
        std::find(calls.begin() + renamed, calls.end(), "fsync " + folder) - calls.begin();
    EXPECT_LT(folderSynced, static_cast<std::ptrdiff_t>(calls.size()))
        << "the folder was not flushed after the rename";
  }
}

// The logs were finished one by one, each renamed before the next got its check line: on
// Windows a rename that the system refuses (another program holds the log open) is tried again
// for seconds, which held up the check lines of every later log, and a stop that the system cut
// short left them without one. Every log is now on the disk, with its check line, before any is
// renamed.
TEST_F(ProgramRun, EveryDataLogIsOnTheDiskBeforeAnyIsRenamed) {
  const std::vector<std::string> calls = tracedCalls();
  const std::vector<std::string> logs = install_.files("Data", ".data");
  ASSERT_EQ(2u, logs.size());
  std::ptrdiff_t lastSync = -1;
  std::ptrdiff_t firstRename = static_cast<std::ptrdiff_t>(calls.size());
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(calls.size()); ++i) {
    for (const std::string& log : logs) {
      const std::string make = log.substr(0, log.size() - 4) + "make";
      if (calls[i] == "fsync " + make) lastSync = i;
      if (startsWith(calls[i], "rename " + make + " ")) firstRename = std::min(firstRename, i);
    }
  }
  ASSERT_GE(lastSync, 0) << "no flush seen";
  ASSERT_LT(firstRename, static_cast<std::ptrdiff_t>(calls.size())) << "no rename seen";
  EXPECT_LT(lastSync, firstRename) << "a log was renamed before another was flushed";
}

// ---- Logs that earlier runs left open

// Makes the file look last changed that many seconds ago.
void setAge(const std::string& path, std::int64_t seconds) {
  const std::time_t then = std::time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

// The error lines of the log that name the file.
int errorsNaming(const std::string& log, const std::string& path) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (startsWith(line, "ERROR") && line.find("\"" + path + "\"") != std::string::npos) ++count;
  }
  return count;
}

class LeftOpenLogs : public ProgramRun {
 protected:
  // Writes a ".make" file into the data folder, last changed ageSeconds ago.
  std::string plant(const std::string& name, const std::string& text, std::int64_t ageSeconds) {
    const std::string path = install_.path("Data/" + name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    setAge(path, ageSeconds);
    return path;
  }
  // Runs one test poll; the run's log text.
  std::string run() {
    resetServers();
    SeatrakRun seatrak(install_, {"-#", "1", "-?", "0"});
    EXPECT_EQ(0, seatrak.wait(60)) << seatrak.err();
    return install_.logText();
  }

  const std::string body_ = "@seatrak.log.version=2.5\n\n@polling.start=1700000000\n0\n";
  const std::string complete_ = body_ + SeatrakTest::checkLineOf(body_) + "\n";
  // Above every process id the system hands out: a process that runs no more.
  const std::string gone_ = "2147483646";
  static constexpr std::int64_t kHour = 3600;
};

// A killed run leaves its log open; the next run must finish it when it is complete (killed
// between the check line and the rename) and name it in an error otherwise, once; but only
// when it is abandoned: its process runs no more, and it has not changed for twice the
// longest interval, ten minutes at least. Nothing else is touched.
TEST_F(LeftOpenLogs, AbandonedLogsAreFinishedOrNamedOnceAndNoOtherIsTouched) {
  const std::string live = std::to_string(::getpid());
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::int64_t age;
    bool finished;
    bool named;  // in an error
  };
  const std::string cut = body_ + "\n@polling.start=1700000300\n";
  const std::string tampered = "@seatrak.log.version=2.5\n\n@polling.start=1700000001\n0\n" +
                               SeatrakTest::checkLineOf(body_) + "\n";
  const Case cases[] = {
      {"complete, its run gone", "Seatrak.1.Flex." + gone_ + ".1.make", complete_, kHour, true,
       false},
      {"changed five minutes ago", "Seatrak.1.Flex." + gone_ + ".2.make", complete_, 300, false,
       false},
      {"its process runs", "Seatrak.1.Flex." + live + ".3.make", complete_, kHour, false, false},
      {"cut after a block", "Seatrak.1.Flex." + gone_ + ".4.make", cut, kHour, false, true},
      {"check line of other text", "Seatrak.1.Flex." + gone_ + ".5.make", tampered, kHour, false,
       true},
      {"closed twin exists", "Seatrak.1.Flex." + gone_ + ".6.make", complete_, kHour, false, true},
      {"no process id in the name", "notes.make", complete_, kHour, false, false},
  };
  const std::string twin = plant("Seatrak.1.Flex." + gone_ + ".6.data", "another log\n", kHour);
  for (const Case& c : cases) plant(c.file, c.text, c.age);

  const std::string log = run();
  EXPECT_EQ("another log\n", ZorvatTest::readFile(twin));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string make = install_.path("Data/" + c.file);
    const std::string data = make.substr(0, make.size() - 4) + "data";
    if (c.finished) {
      EXPECT_FALSE(ZorvatTest::pathExists(make));
      EXPECT_EQ(c.text, ZorvatTest::readFile(data));
    } else {
      EXPECT_EQ(c.text, ZorvatTest::readFile(make));
    }
    EXPECT_EQ(c.named ? 1 : 0, errorsNaming(log, make)) << log;
  }
}

// The quiet time grows with the intervals of a live run: a log that an hourly run left open
// may still be written by a run in another PID namespace for up to two hours. The live run is
// stopped once its start-up is over.
TEST_F(LeftOpenLogs, QuietTimeIsTwiceTheLongestIntervalOfALiveRun) {
  const auto startLiveRun = [this] {
    SeatrakRun live(install_, {"-d", "1", "-p", "7200", "-i", "3600"});
    for (int i = 0; i < 3000 && install_.logText().find("Configuration read.") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    live.signal(SIGTERM);
    EXPECT_EQ(0, live.wait(20)) << live.err() << install_.logText();
    for (const std::string& file : install_.files("Log", ".log")) std::filesystem::remove(file);
  };
  const std::string make = plant("Seatrak.1.Flex." + gone_ + ".1.make", complete_, kHour + 60);
  startLiveRun();
  EXPECT_EQ(complete_, ZorvatTest::readFile(make));
  setAge(make, 2 * kHour + 60);
  startLiveRun();
  EXPECT_FALSE(ZorvatTest::pathExists(make));
  EXPECT_EQ(complete_,
            ZorvatTest::readFile(install_.path("Data/Seatrak.1.Flex." + gone_ + ".1.data")));
}

// ---- Stop signals

// A fake Flex server that answers at once twice (the build's poll and the first test poll)
// and from then on prints its report and stays, as a hanging server does; it leaves
// "slow.started" beside itself when it starts to stay.
const char* const kSlowServer =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "runs=$(cat \"$here/slow.runs\" 2>/dev/null || echo 0)\n"
    "echo $((runs + 1)) > \"$here/slow.runs\"\n"
    "\"$here/fake-lmutil\" \"$@\"\n"
    "[ \"$runs\" -lt 2 ] && exit 0\n"
    "touch \"$here/slow.started\"\n"
    "exec sleep 30\n";

struct StopCase {
  const char* name;
  int signal;
  bool whileToolRuns;  // else while the run waits for its next poll
};
const StopCase kStops[] = {
    {"SIGTERM while the status tool runs", SIGTERM, true},
    {"SIGINT while the status tool runs", SIGINT, true},
    {"SIGINT while the run waits", SIGINT, false},
};

TEST(StopSignal, EndsTheRunSoonWithItsLogClosedAndNothingWrittenLost) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.name);
    Installation install;
    const std::string server = install.path("bin/slow-lmutil");
    ASSERT_TRUE(ZorvatTest::writeFile(server, kSlowServer));
    ASSERT_EQ(0, ::chmod(server.c_str(), 0755));
    install.writeConfiguration(
        configuration(entry("main", "Flex",
                            "      active (Bool) = \"true\" { }\n"
                            "      status-command (FileName) = \"@ROOT@bin/slow-lmutil\" {\n"
                            "        arguments (String) = \"lmstat -a\" { }\n      }\n"
                            "      license-file (FileName) = \"" +
                                install.addLicenseFile("main") + "\" { }\n")));

    // The status tool may take a minute; the wait between test polls is half a minute.
    SeatrakRun run(install, {"-t", "60", "-#", "5", "-?", c.whileToolRuns ? "0" : "30"});
    ASSERT_TRUE(run.started());
    const auto ready = [&] {
      return c.whileToolRuns ? ZorvatTest::pathExists(install.path("bin/slow.started"))
                             : !install.files("Data", ".make").empty();
    };
    for (int i = 0; i < 3000 && !ready(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready()) << install.logText();
    run.signal(c.signal);
    const auto signalled = std::chrono::steady_clock::now();
    // Well past the two seconds a stop may take, well before the tool would end by itself.
    EXPECT_EQ(0, run.wait(12)) << run.err() << install.logText();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(12));

    EXPECT_TRUE(install.files("Data", ".make").empty());
    std::vector<std::string> logs;
    for (const std::string& path : install.files("Data", ".data")) {
      if (startsWith(std::filesystem::path(path).filename().string(), "Seatrak.")) {
        logs.push_back(path);
      }
    }
    ASSERT_EQ(1u, logs.size());
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(verifies(ZorvatTest::readFile(logs[0]), log)) << ZorvatTest::readFile(logs[0]);
    // The first test poll's block, and no failure record for the poll the stop cut short.
    EXPECT_NE(std::string::npos, log.body.find(":alice:")) << log.body;
    EXPECT_EQ(std::string::npos, log.body.find("\n9\n")) << log.body;
  }
}

// A Sentinel entry whose tool answers at its first two runs (the build's poll and the first
// test poll) and from its third on hangs in the mode given: "hang" before it prints anything,
// "linger" once it has read its answer. The tool's runs are counted in sentinel.runs, the
// answers it read noted in sentinel.mark.
std::string hangingSentinel(const Installation& install, const std::string& mode) {
  const std::string tools = SeatrakTest::testsDir() + "/tools/";
  return entry("rms", "Sentinel",
               "      active (Bool) = \"true\" { }\n"
               "      status-command (FileName) = \"" +
                   tools + "report_sequence.sh\" {\n        arguments (String) = \"" +
                   install.path("sentinel.runs") + " wait wait " + mode + " -- " + tools +
                   "sentinel_tool.sh @ shared-tokens.txt " + install.path("sentinel.mark") +
                   "\" { }\n      }\n");
}

// A stop used to wait for a Sentinel tool that hangs until its time-out (five minutes by
// default), where a service manager kills the run and every log stays open: the tool is now
// ended at once, as the other types' are, and the log closed with the first poll and no
// failure for the poll the stop cut short.
TEST(StopSignal, EndsAHangingSentinelToolAtOnceWithItsLogClosed) {
  struct Case {
    const char* name;
    int signal;
    const char* mode;
  };
  const Case kCases[] = {
      {"SIGTERM, tool silent before its report", SIGTERM, "hang"},
      {"SIGINT, tool silent before its report", SIGINT, "hang"},
      {"SIGTERM, tool waiting after its answer", SIGTERM, "linger"},
      {"SIGINT, tool waiting after its answer", SIGINT, "linger"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Installation install;
    install.writeConfiguration(configuration(hangingSentinel(install, c.mode)));
    // The third run has begun, and in linger mode has read its answer too.
    const bool silent = std::string(c.mode) == "hang";
    const auto hanging = [&] {
      return silent ? ZorvatTest::readFile(install.path("sentinel.runs")) == "3\n"
                    : ZorvatTest::readFile(install.path("sentinel.mark")) ==
                          "got a line\ngot a line\ngot a line\n";
    };

    SeatrakRun run(install, {"-t", "120", "-#", "5", "-?", "0"});
    ASSERT_TRUE(run.started());
    for (int i = 0; i < 3000 && !hanging(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(hanging()) << run.err() << install.logText();
    run.signal(c.signal);
    // Long before the tool's time-out of two minutes.
    ASSERT_EQ(0, run.wait(60)) << run.err() << install.logText();
    EXPECT_EQ("", run.err());

    EXPECT_TRUE(install.files("Data", ".make").empty());
    const std::vector<std::string> logs = install.files("Data", ".data");
    ASSERT_EQ(1u, logs.size());
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(verifies(ZorvatTest::readFile(logs[0]), log)) << ZorvatTest::readFile(logs[0]);
    EXPECT_NE(std::string::npos, log.body.find(":cid:")) << log.body;
    EXPECT_EQ(std::string::npos, log.body.find("\n9\n")) << log.body;
  }
}

// A generic status tool that prints a small report twice (the build's poll and the first
// test poll) and from then on one of 400,000 users of one feature.
const char* const kHugeReportTool =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "runs=$(cat \"$here/huge.runs\" 2>/dev/null || echo 0)\n"
    "echo $((runs + 1)) > \"$here/huge.runs\"\n"
    "if [ \"$runs\" -lt 2 ]; then exec cat \"$here/small.txt\"; fi\n"
    "exec cat \"$here/huge.txt\"\n";

// The parse and the update of a report of many users ran to their end, whatever a stop said:
// a minute and more for a large report, and the poller hung on after SIGTERM.
TEST(StopSignal, EndsTheParseAndUpdateOfAHugeReport) {
  Installation install;
  const std::string head =
      "product: license-type=floating; host=lic1; port=7070;\n"
      "feature: name=Solver; version=3.1; licenses=20;\n";
  ASSERT_TRUE(ZorvatTest::writeFile(install.path("bin/small.txt"),
                                    head + "usage: id=1; user=alice; host=ws1; licenses=1;\n"));
  std::string huge = head;
  for (int i = 0; i < 400000; ++i) {
    const std::string n = std::to_string(i);
    huge += "usage: id=" + n + "; user=user" + n + "; host=ws" + n + "; licenses=1;\n";
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install.path("bin/huge.txt"), huge));
  const std::string tool = install.path("bin/huge-status");
  ASSERT_TRUE(ZorvatTest::writeFile(tool, kHugeReportTool));
  ASSERT_EQ(0, ::chmod(tool.c_str(), 0755));
  install.writeConfiguration(
      configuration(entry("main", "GenericLicense",
                          "      active (Bool) = \"true\" { }\n"
                          "      status-command (FileName) = \"@ROOT@bin/huge-status\" { }\n")));

  // The log tells when the parse of the huge report (the third) begins.
  SeatrakRun run(install, {"-d", "2", "-t", "60", "-#", "5", "-?", "0"});
  ASSERT_TRUE(run.started());
  const auto parsing = [&install] {
    const std::string text = install.logText();
    std::size_t count = 0;
    for (std::size_t at = text.find("Parsing product"); at != std::string::npos;
         at = text.find("Parsing product", at + 1)) {
      ++count;
    }
    return count >= 3;
  };
  for (int i = 0; i < 6000 && !parsing(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(parsing()) << install.logText();
  run.signal(SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  // Well past the two seconds a stop may take, well before the parse and update of this
  // report would end by themselves in this build.
  EXPECT_EQ(0, run.wait(12)) << run.err() << install.logText();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(12));

  EXPECT_TRUE(install.files("Data", ".make").empty());
  const std::vector<std::string> logs = install.files("Data", ".data");
  ASSERT_EQ(1u, logs.size());
  SeatrakTest::SignedLog log;
  ASSERT_TRUE(verifies(ZorvatTest::readFile(logs[0]), log)) << logs[0];
  // The first test poll's block is there, and the poll the stop cut short is no failure.
  EXPECT_NE(std::string::npos, log.body.find(":alice:")) << log.body.substr(0, 2000);
  EXPECT_EQ(std::string::npos, log.body.find("\n9\n"));
  EXPECT_EQ(std::string::npos, install.logText().find("(10.12.11)")) << install.logText();
}

// A stop while LUM, DSLS or LS-DYNA read their listing again, for a feature the second poll's
// report named first, wrote that poll's block as "nothing changed" (the listing's tool was
// killed, and the update went on without the feature and its user), and the run went on to
// start the status tool once more. The poll that the stop cut short is not recorded, and no
// tool starts after the stop.
TEST(StopSignal, StopWhileAListingIsReadAgainLeavesThatPollUnrecorded) {
  for (std::size_t i = 0; i < 3; ++i) {
    Installation install;
    const SeatrakTest::ListingStop stop = SeatrakTest::listingStops(install).at(i);
    SCOPED_TRACE(stop.type);
    install.writeConfiguration(configuration(stop.entry, "  timeout (TimeSpan) = \"P60S\" { }\n"));
    SeatrakRun run(install, {"-#", "5", "-?", "0"});
    ASSERT_TRUE(run.started());
    for (int wait = 0; wait < 3000 && SeatrakTest::toolRunsOf(stop) < stop.runs; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(stop.runs, SeatrakTest::toolRunsOf(stop)) << run.err() << install.logText();
    run.signal(SIGTERM);
    // Well before the hanging tool's 30 seconds.
    ASSERT_EQ(0, run.wait(20)) << run.err() << install.logText();
    EXPECT_EQ("", run.err());
    SeatrakTest::expectOnlyTheFirstPoll(install, stop);
  }
}

// ---- Writes that fail

// A licence type whose status is a script of usage, one list of users per poll.
class ScriptedType : public SeatrakTest::TestType {
 public:
  ScriptedType() {
    parser = [](TestType& self) {
      auto& scripted = static_cast<ScriptedType&>(self);
      self.latestStatus_ = SeatrakTest::makeProduct("cad");
      auto feature = SeatrakTest::makeFeature(&self.productNames_, {"solver", "2.0", 20});
      const auto& users = kUsage[std::min(scripted.polls_, kUsage.size() - 1)];
      for (const std::string& user : users) {
        feature->addEntry(SeatrakTest::makeEntry(user, 1, "h-" + user));
      }
      self.latestStatus_.get()->addFeature(feature);
      ++scripted.polls_;
    };
  }
  bool runStatusCommand(std::string& output) override {
    output = "report";
    return true;
  }

 private:
  static inline const std::vector<std::vector<std::string>> kUsage = {
      {"alice"}, {"alice", "bob"}, {"bob"}, {"bob", "carol", "dave"}, {"erin"}, {}};
  std::size_t polls_ = 0;
};

class FailedWrite : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The closed log of a build and five polls; the write of the poll failAt (1 to 5) meets a
  // full disk, which is gone by the next poll.
  std::string runPolls(std::optional<int> failAt) {
    const std::string folder = dir_.file("run" + std::to_string(failAt.value_or(0)));
    std::filesystem::create_directories(folder);
    Zorvat::LicenseType::setWorkingDir(folder);
    SeatrakTest::FixedClock clock(kStart);
    {
      ScriptedType type;
      type.setTestRun(true);
      EXPECT_TRUE(type.createOutputWriter("Seatrak"));
      EXPECT_TRUE(type.buildDataStructure());
      for (int poll = 1; poll <= 5; ++poll) {
        clock.set(kStart + 300 * poll);
        type.poll(true);
        type.update();
        if (failAt != poll) {
          type.generateOutput();
          continue;
        }
        const std::string make = type.writer_.get()->getFileName();
        const auto size = ZorvatTest::pathExists(make) ? std::filesystem::file_size(make) : 0;
        SeatrakTest::ScopedFileSizeLimit full(size + 7);
        type.generateOutput();
        EXPECT_FALSE(type.outputText_.empty()) << "the text of the failed write is kept";
      }
    }
    Zorvat::LicenseType::setWorkingDir("");
    std::vector<std::string> logs;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      logs.push_back(item.path().string());
    }
    EXPECT_EQ(1u, logs.size());
    return logs.empty() ? "" : ZorvatTest::readFile(logs[0]);
  }

  static constexpr std::int64_t kStart = 1700000000;
};

// The poll after a failed write sends that poll's text again with its own, and the close of
// the log sends text that is still pending: either way the log ends up as if no write had
// failed, each block once and the check line over all of them.
TEST_F(FailedWrite, LogEndsUpAsIfTheWriteHadNotFailed) {
  const std::string undisturbed = runPolls(std::nullopt);
  SeatrakTest::SignedLog expected;
  ASSERT_TRUE(verifies(undisturbed, expected)) << undisturbed;
  ASSERT_NE(std::string::npos, expected.body.find(":erin:")) << expected.body;
  for (const int failAt : {1, 3, 5}) {
    SCOPED_TRACE("write of poll " + std::to_string(failAt) + " fails");
    const std::string text = runPolls(failAt);
    SeatrakTest::SignedLog log;
    EXPECT_TRUE(verifies(text, log)) << text;
    EXPECT_EQ(expected.body, log.body);
    EXPECT_FALSE(messages(17).empty()) << "the failed write is reported";
  }
}

}  // namespace
