#pragma once

// Console events that only the system raises, delivered to a running seatrak.exe as the system
// delivers them.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>

#include "seatrak/tests/SeatrakRunWin.h"
#include "seatrak/win32/ConsoleControl.h"

namespace SeatrakTest {

// The exit code with which the system ends a console process after its handler of the
// closing of the window has returned.
inline constexpr DWORD kEndedBySystem = 0xC000013A;

// The address of a module's export in another process of the same build: the same offset from
// where that process has the module.
inline FARPROC remoteExport(HANDLE process, const char* module, const char* name) {
  const HMODULE local = ::GetModuleHandleA(module);
  const FARPROC routine = local != nullptr ? ::GetProcAddress(local, name) : nullptr;
  if (routine == nullptr) return nullptr;
  HMODULE modules[512];
  DWORD bytes = 0;
  if (!::K32EnumProcessModules(process, modules, sizeof modules, &bytes)) return nullptr;
  for (DWORD i = 0; i < bytes / sizeof(HMODULE); ++i) {
    char base[MAX_PATH];
    if (::K32GetModuleBaseNameA(process, modules[i], base, sizeof base) > 0 &&
        ::_stricmp(base, module) == 0) {
      const auto offset =
          reinterpret_cast<std::uintptr_t>(routine) - reinterpret_cast<std::uintptr_t>(local);
      return reinterpret_cast<FARPROC>(reinterpret_cast<std::uintptr_t>(modules[i]) + offset);
    }
  }
  return nullptr;
}

// A console event as the system delivers it: it starts a thread in the process at the
// console's control routine, which calls the process's handlers. After the closing of the
// console window, log-off and shut-down (endsProcess) it ends the process as soon as that
// thread returns. A test cannot make Wine raise these events, nor Ctrl+Break, so it takes
// both steps itself.
inline void raiseConsoleEvent(const SeatrakRun& run, DWORD event, bool endsProcess) {
  HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, run.processId());
  ASSERT_NE(nullptr, process) << "error " << ::GetLastError();
  const FARPROC routine = remoteExport(process, "kernelbase.dll", "CtrlRoutine");
  EXPECT_NE(nullptr, routine) << "no console control routine";
  HANDLE thread =
      routine == nullptr
          ? nullptr
          : ::CreateRemoteThread(
                process, nullptr, 0,
                reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(routine)),
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
  EXPECT_NE(nullptr, thread) << "error " << ::GetLastError();
  if (thread != nullptr) {
    // Beyond the handler's own bound: a guard against a hang, not a measure.
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, 60000));
    ::CloseHandle(thread);
  }
  if (endsProcess) ::TerminateProcess(process, kEndedBySystem);
  ::CloseHandle(process);
}

// The hidden window through which a process that has loaded user32.dll hears of the end of the
// session (the one of that process among those of the class: tests run side by side). The
// window is made on a thread of its own after start-up, so it is waited for; nullptr when it
// does not appear.
inline HWND findSessionWindow(DWORD processId) {
  HWND found = nullptr;
  waitFor(30, [&] {
    for (HWND window = ::FindWindowExA(nullptr, nullptr, Zorvat::kSessionWindowClass, nullptr);
         window != nullptr;
         window = ::FindWindowExA(nullptr, window, Zorvat::kSessionWindowClass, nullptr)) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(window, &owner);
      if (owner == processId) found = window;
    }
    return found != nullptr;
  });
  return found;
}

}  // namespace SeatrakTest
