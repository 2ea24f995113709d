#pragma once

#include <windows.h>

#include <string>

namespace TerminalServerTest {

// The id of a process that ended before it was asked about: no process has it (ids are
// multiples of 4 far below it).
inline constexpr int kNoSuchPid = 0x7ffffff0;

// The Windows form of a path of the build folder ("/work/x" is "Z:\work\x" under Wine, where
// the tests run; a native build gives its own path unchanged).
inline std::string windowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (!path.empty() && path[0] == '\\') path = "Z:" + path;
  return path;
}

// The test program name.exe (see VersionedApp.cpp).
inline std::string versionedApp(const std::string& name) {
  return windowsPath(ZORVAT_VERSIONED_DIR) + "\\" + name + ".exe";
}

// A running test program, ended when the object goes.
class RunningApp {
 public:
  explicit RunningApp(const std::string& name) {
    static int counter = 0;
    const std::string event = "zorvat-test-ready-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(++counter);
    HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    if (ready == nullptr) return;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + versionedApp(name) + "\" " + event;
    if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &info_)) {
      started_ = true;
      ::WaitForSingleObject(ready, 10000);
    }
    ::CloseHandle(ready);
  }
  ~RunningApp() {
    if (!started_) return;
    ::TerminateProcess(info_.hProcess, 0);
    ::WaitForSingleObject(info_.hProcess, 5000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;

  bool started() const { return started_; }
  int pid() const { return static_cast<int>(info_.dwProcessId); }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

}  // namespace TerminalServerTest
