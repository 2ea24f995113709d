// Runs the built program as a Windows process: its own console streams joined in one pipe,
// the environment given plus what any Windows program needs to start.

#include "tasklint/tests/ProgramRun.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace TasklintTest {

namespace {

// One argument as the C run time of the child splits it again: in double quotes, with the
// backslashes before a quote (and before the closing one) doubled.
std::string quoted(const std::string& word) {
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, '\\');
  return text + "\"";
}

// A null moment never comes.
ProgramResult run(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::string& cwd,
                  const std::function<bool()>& moment) {
  ProgramResult result;
  std::string commandLine = quoted(TASKLINT_PROGRAM);
  for (const std::string& arg : args) commandLine += " " + quoted(arg);

  // Sorted by name, as Windows keeps an environment block; PATH and the system's folder are
  // what a Windows program cannot start without.
  std::map<std::string, std::string> variables = env;
  for (const char* name : {"PATH", "SystemRoot", "TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && variables.count(name) == 0) variables[name] = value;
  }
  std::string block;
  for (const auto& [name, value] : variables) block += name + "=" + value + '\0';
  block += '\0';

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (::CreatePipe(&readEnd, &writeEnd, &inherit, 0) == 0) return result;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA start{};
  start.cb = sizeof(start);
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = writeEnd;
  start.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, block.data(),
                       cwd.empty() ? nullptr : cwd.c_str(), &start, &process);
  ::CloseHandle(writeEnd);
  if (started == 0) {
    ::CloseHandle(readEnd);
    return result;
  }

  // A hanging program is ended instead of the test; its pipe then closes.
  std::thread watchdog([&process, &moment] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::WaitForSingleObject(process.hProcess, moment ? 1 : 100) == WAIT_TIMEOUT) {
      const bool come = moment && moment();
      if (come || std::chrono::steady_clock::now() > end) {
        ::TerminateProcess(process.hProcess, come ? 9 : 255);
        return;
      }
    }
  });
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) != 0 && n > 0) {
    result.output.append(buffer, n);
  }
  ::CloseHandle(readEnd);
  watchdog.join();
  DWORD code = 0;
  if (::GetExitCodeProcess(process.hProcess, &code) != 0) result.exitCode = static_cast<int>(code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace

std::string ansiName(const std::wstring& name) {
  char text[MAX_PATH];
  BOOL lossy = FALSE;
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, text, sizeof(text), nullptr, &lossy);
  return length > 0 && lossy == FALSE ? std::string(text) : std::string();
}

ProgramResult runProgram(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& cwd) {
  return run(args, env, cwd, nullptr);
}

ProgramResult runProgramKilledWhen(const std::function<bool()>& moment,
                                   const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env,
                                   const std::string& cwd) {
  return run(args, env, cwd, moment);
}

}  // namespace TasklintTest
