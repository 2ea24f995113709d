#include "corelib/system/win32/ProcessFigures.h"

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

namespace ZorvatCorelib {

namespace {

using MemoryInfoCall = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);

MemoryInfoCall findMemoryInfoCall() {
  auto call = reinterpret_cast<MemoryInfoCall>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
  if (call != nullptr) return call;
  // psapi.dll stays loaded for the rest of the process: the found call points into it.
  const HMODULE psapi = ::LoadLibraryA("psapi.dll");
  if (psapi == nullptr) return nullptr;
  return reinterpret_cast<MemoryInfoCall>(
      reinterpret_cast<void*>(::GetProcAddress(psapi, "GetProcessMemoryInfo")));
}

// 100-ns units of a FILETIME in milliseconds.
double milliseconds(const FILETIME& time) {
  const ULONGLONG units = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(units) / 10000.0;
}

}  // namespace

bool ProcessFigures::readMemory(Memory* memory) {
  // Looked up once, safely for threads, by the first call.
  static const MemoryInfoCall call = findMemoryInfoCall();
  if (call == nullptr) return false;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!call(::GetCurrentProcess(), &counters, sizeof counters)) return false;
  memory->workingSet = counters.WorkingSetSize;
  memory->peakWorkingSet = counters.PeakWorkingSetSize;
  // The commit charge is the process's private memory. The extended record repeats it as
  // PrivateUsage, but not every system fills that field (Wine leaves it 0), and the basic
  // record is the one every version has.
  memory->privateBytes = counters.PagefileUsage;
  return true;
}

bool ProcessFigures::readTimes(Times* times) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return false;
  times->user = milliseconds(user);
  times->kernel = milliseconds(kernel);
  return true;
}

}  // namespace ZorvatCorelib
