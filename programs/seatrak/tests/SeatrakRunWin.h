#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace SeatrakTest {

// One run of the built seatrak program in an installation, started at construction: its
// settings store named by ZORVAT_ENV, its working directory the installation's root, its
// standard output and error collected in run.out and run.err there. The test may wait for its
// end; a run still alive when the object goes is ended. Environment entries are
// "NAME=value". With ownConsole the run gets a console of its own, the one a Ctrl+C for it must
// be raised in.
class SeatrakRun {
 public:
  SeatrakRun(const Installation& install, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {}, bool ownConsole = false)
      : out_(install.path("run.out")), err_(install.path("run.err")) {
    std::string line = "\"" + std::string(ZORVAT_SEATRAK_BINARY) + "\"";
    for (const std::string& argument : arguments) line += " \"" + argument + "\"";
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = ::CreateFileA(out_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = ::CreateFileA(err_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE in = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    {
      // The child takes this process's environment as it is when the child is made; the
      // test's own variables come last, so that they may name another store.
      std::vector<std::string> variables = {"ZORVAT_ENV=" + install.settingsFile()};
      variables.insert(variables.end(), environment.begin(), environment.end());
      std::vector<std::unique_ptr<ZorvatTest::ScopedEnv>> scoped;
      for (const std::string& variable : variables) {
        const std::size_t equals = variable.find('=');
        scoped.push_back(std::make_unique<ZorvatTest::ScopedEnv>(variable.substr(0, equals).c_str(),
                                                                 variable.substr(equals + 1)));
      }
      started_ = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                 in != INVALID_HANDLE_VALUE &&
                 ::CreateProcessA(ZORVAT_SEATRAK_BINARY, line.data(), nullptr, nullptr, TRUE,
                                  ownConsole ? CREATE_NEW_CONSOLE : 0, nullptr,
                                  install.root().c_str(), &startup, &info) != FALSE;
    }
    for (HANDLE handle : {out, err, in}) {
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    if (started_) {
      ::CloseHandle(info.hThread);
      process_ = info.hProcess;
      processId_ = info.dwProcessId;
      mainThreadId_ = info.dwThreadId;
    }
  }
  ~SeatrakRun() { kill(); }
  SeatrakRun(const SeatrakRun&) = delete;
  SeatrakRun& operator=(const SeatrakRun&) = delete;

  bool started() const { return started_; }
  DWORD processId() const { return processId_; }
  DWORD mainThreadId() const { return mainThreadId_; }
  bool running() const {
    return process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  // Ends the run at once.
  void kill() {
    if (process_ == nullptr) return;
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
    process_ = nullptr;
  }
  // The exit code; -1 when the run did not end by itself within the seconds (it is then
  // ended). A guard against hangs, not a measure of speed.
  int wait(int seconds) {
    if (!started_) return -1;
    if (process_ == nullptr) return code_;
    if (::WaitForSingleObject(process_, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0) {
      kill();
      code_ = -1;
      return code_;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    ::CloseHandle(process_);
    process_ = nullptr;
    code_ = static_cast<int>(code);
    return code_;
  }
  std::string out() const { return ZorvatTest::readFile(out_); }
  std::string err() const { return ZorvatTest::readFile(err_); }

 private:
  std::string out_;
  std::string err_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  DWORD mainThreadId_ = 0;
  bool started_ = false;
  int code_ = -1;
};

// Waits up to the seconds for condition; false when it did not come true.
inline bool waitFor(int seconds, const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace SeatrakTest
