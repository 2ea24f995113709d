/*
 * Answers underWow64 from a test override when one is set, otherwise from a system query made once
 * per process. setAnswer swaps the override and returns the previous one, so a test can restore
 * it.
 */
#include "common/win32/Wow64Probe.h"

#include <windows.h>

namespace Zorvat {

namespace {

std::optional<bool>& testAnswer() {
  static std::optional<bool> answer;
  return answer;
}

bool systemAnswer() {
  using Wow64Call = BOOL(WINAPI*)(HANDLE, PBOOL);
  const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return false;
  const auto isWow64 = reinterpret_cast<Wow64Call>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  // A missing IsWow64Process export and a failing call both count as not running under WOW64.
  if (isWow64 == nullptr || !isWow64(::GetCurrentProcess(), &wow64)) return false;
  return wow64 != FALSE;
}

}  // namespace

bool Wow64Probe::underWow64() {
  if (testAnswer()) return *testAnswer();
  // The answer cannot change while the process lives.
  static const bool answer = systemAnswer();
  return answer;
}

std::optional<bool> Wow64Probe::setAnswer(std::optional<bool> answer) {
  const std::optional<bool> before = testAnswer();
  testAnswer() = answer;
  return before;
}

}  // namespace Zorvat
