#pragma once

// Fake status tools and the callers' reading loop for the tests of ProcessInstance. A tool is
// named by its mode: on POSIX systems the shell script tests/tools/<mode>.sh, on Windows the
// fake tool program (tests/win32/FakeTool.cpp) run with that mode; the two behave alike.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/Exception.h"
#include "common/ProcessInstance.h"
#include "testsupport/TestSupport.h"

namespace ProcessTest {

using Zorvat::JobException;
using Zorvat::ProcessInstance;

constexpr int kRunning = ProcessInstance::kRunning;
constexpr int kExited = ProcessInstance::kExited;

inline void pauseMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

#ifdef _WIN32

// The fake tool program, built with the tests.
inline std::string fakeTool() { return ZORVAT_FAKE_TOOL; }

inline ProcessInstance tool(const std::string& mode, const std::string& arguments = "") {
  return ProcessInstance(fakeTool(), arguments.empty() ? mode : mode + " " + arguments);
}

// Waits (at most a few seconds) until the process has ended.
inline bool waitUntilEnded(int pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return true;
  const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

#else

// The fake tools: under the source tree that ctest names, else under the current folder
// (the source root) or beside this file.
inline std::string toolsDir() {
  const char* source = std::getenv("ZORVAT_SOURCE_DIR");
  const std::string here = __FILE__;
  const std::string candidates[] = {
      std::string(source != nullptr ? source : ".") + "/libraries/common/tests/tools",
      "libraries/common/tests/tools",
      here.substr(0, here.find_last_of('/') + 1) + "tools",
  };
  for (const std::string& dir : candidates) {
    if (ZorvatTest::pathExists(dir + "/print_args.sh")) return dir;
  }
  ADD_FAILURE() << "tools not found: set ZORVAT_SOURCE_DIR to the source tree";
  return candidates[0];
}

// A tool script run by the shell, so that its mode bits do not matter; its path is quoted.
inline ProcessInstance shellTool(const std::string& script, const std::string& arguments = "") {
  return ProcessInstance("/bin/sh", "\"" + toolsDir() + "/" + script + "\" " + arguments);
}

inline ProcessInstance tool(const std::string& mode, const std::string& arguments = "") {
  return shellTool(mode + ".sh", arguments);
}

// Waits (at most a few seconds) until the process has ended but has not been waited for.
inline bool waitUntilZombie(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
      return true;
    }
    pauseMs(5);
  }
  return false;
}

inline bool waitUntilEnded(int pid) { return waitUntilZombie(pid); }

#endif

// The callers' loop: read what comes; after an empty read, stop once the process no longer
// runs, else pause briefly. Gives up after a few seconds.
inline std::string readUntilEnd(ProcessInstance& process, std::string output = "") {
  std::string chunk;
  for (int pauses = 0; pauses < 500;) {
    if (!process.readOutput(chunk)) {
      ADD_FAILURE() << "read failed";
      break;
    }
    output += chunk;
    if (chunk.empty()) {
      if (process.getStatus() != kRunning) break;
      pauseMs(10);
      ++pauses;
    }
  }
  return output;
}

// Reads until the output holds text (at most a few seconds).
inline std::string readUntil(ProcessInstance& process, const std::string& text) {
  std::string output;
  std::string chunk;
  for (int i = 0; i < 500 && output.find(text) == std::string::npos; ++i) {
    if (!process.readOutput(chunk)) break;
    output += chunk;
    if (chunk.empty()) pauseMs(10);
  }
  return output;
}

template <typename Call>
int thrownJobCode(Call call, std::string* description = nullptr) {
  try {
    call();
  } catch (const JobException& e) {
    if (description != nullptr) *description = e.getDescription();
    return e.getCode();
  }
  return -1;
}

}  // namespace ProcessTest
