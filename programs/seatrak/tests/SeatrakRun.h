#pragma once

// The run of the built program: the POSIX one here, the Windows one in SeatrakRunWin.h.
#ifdef _WIN32
#include "seatrak/tests/SeatrakRunWin.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

extern char** environ;

namespace SeatrakTest {

// One run of the built seatrak program in an installation, started at construction: its
// settings store named by ZORVAT_ENV, its working directory the installation's root, its
// standard output and error collected in run.out and run.err there. The test may signal it
// or wait for its end; a run still alive when the object goes is killed.
class SeatrakRun {
 public:
  // With fileSizeLimit, the run may write files of that many bytes at most (as under
  // "ulimit -f"), with the system's default answer to a write past it. A prelude is shell
  // text run by the process that then becomes seatrak, in the installation's root: "$$" in
  // it is the run's process id, so it can lay out what the run will meet under names that
  // hold its id.
  SeatrakRun(const Installation& install, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {}, std::uint64_t fileSizeLimit = 0,
             const std::string& prelude = "")
      : out_(install.path("run.out")), err_(install.path("run.err")) {
    std::vector<std::string> words;
    if (!prelude.empty()) words = {"/bin/sh", "-c", prelude + "\nexec \"$0\" \"$@\""};
    words.push_back(ZORVAT_SEATRAK_BINARY);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = environment;
    variables.push_back("ZORVAT_ENV=" + install.settingsFile());
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
      const std::string text = *inherited;
      const std::string name = text.substr(0, text.find('=') + 1);
      bool overridden = false;
      for (const std::string& own : variables) overridden = overridden || own.rfind(name, 0) == 0;
      if (!overridden) variables.push_back(text);
    }
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, install.root().c_str());
    // A session of its own, so that a kill reaches the status tools it runs as well: each runs
    // in a process group of its own, but all stay in the run's session.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSID;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    if (fileSizeLimit != 0) {
      flags |= POSIX_SPAWN_SETSIGDEF;
      posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    posix_spawnattr_setflags(&attributes, flags);
    // The child takes the limits this process has when it is made; this process writes
    // nothing in between.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (fileSizeLimit != 0) {
      struct rlimit lowered = old;
      lowered.rlim_cur = fileSizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    started_ = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0;
    ::setrlimit(RLIMIT_FSIZE, &old);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    startTime_ = std::chrono::steady_clock::now();
  }
  ~SeatrakRun() { kill(); }
  SeatrakRun(const SeatrakRun&) = delete;
  SeatrakRun& operator=(const SeatrakRun&) = delete;

  bool started() const { return started_; }
  void signal(int number) const {
    if (started_ && !reaped_) ::kill(pid_, number);
  }
  // Kills the run and whatever it started with SIGKILL, and collects it.
  void kill() {
    if (!started_ || reaped_) return;
    ::kill(pid_, SIGKILL);
    reap(0);
    // What it started may still be starting more; a few sweeps find the last of them.
    for (int sweep = 0; sweep < 5 && killSession() > 0; ++sweep) {
    }
  }
  // The exit status; -1 when the run ended by a signal, or did not end by itself within the
  // seconds (it is then killed). A guard against hangs, not a measure of speed.
  int wait(int seconds) {
    if (!started_) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!reaped_) {
      notePeakMemory();
      if (reap(WNOHANG)) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  // Time from the start to the end, once the run has ended.
  std::chrono::steady_clock::duration lifetime() const { return endTime_ - startTime_; }
  // The largest resident size of the program (its tools not counted) that wait saw, in
  // kilobytes: the system's high-water mark, read every few milliseconds while the run lasts.
  long peakMemoryKb() const { return peakMemoryKb_; }
  std::string out() const { return ZorvatTest::readFile(out_); }
  std::string err() const { return ZorvatTest::readFile(err_); }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }
  // Kills every process of the run's session; gives how many there were.
  int killSession() const {
    int killed = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // "pid (command) state ppid pgrp session ...": the command may hold blanks and ')'.
      const std::string stat = ZorvatTest::readFile("/proc/" + name + "/stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      long parent = 0;
      long group = 0;
      long session = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %*c %ld %ld %ld", &parent, &group, &session) !=
              3 ||
          session != pid_) {
        continue;
      }
      if (::kill(static_cast<pid_t>(std::stol(name)), SIGKILL) == 0) ++killed;
    }
    return killed;
  }
  void notePeakMemory() {
    const std::string status = ZorvatTest::readFile("/proc/" + std::to_string(pid_) + "/status");
    const std::size_t at = status.find("VmHWM:");
    if (at == std::string::npos) return;
    const long kilobytes = std::strtol(status.c_str() + at + 6, nullptr, 10);
    if (kilobytes > peakMemoryKb_) peakMemoryKb_ = kilobytes;
  }
  bool reap(int options) {
    if (::waitpid(pid_, &status_, options) != pid_) return false;
    reaped_ = true;
    endTime_ = std::chrono::steady_clock::now();
    return true;
  }

  std::string out_;
  std::string err_;
  pid_t pid_ = 0;
  bool started_ = false;
  bool reaped_ = false;
  int status_ = 0;
  long peakMemoryKb_ = 0;
  std::chrono::steady_clock::time_point startTime_;
  std::chrono::steady_clock::time_point endTime_;
};

}  // namespace SeatrakTest
#endif

namespace SeatrakTest {

// Runs seatrak in the installation for a number of test polls, one right after the other;
// false, with its standard error and the log, when it does not end with 0 within two minutes.
inline testing::AssertionResult runTestPolls(const Installation& install, int polls) {
  SeatrakRun seatrak(install, {"-#", std::to_string(polls), "-?", "0"});
  const int status = seatrak.wait(120);
  if (status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "exit " << status << "\n"
                                     << seatrak.err() << install.logText();
}

}  // namespace SeatrakTest
