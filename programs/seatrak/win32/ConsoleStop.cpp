// The Windows stop requests: a signal, a close or destroy message posted to the poller's main
// thread (the way Windows programs ask a process without a window to end), the console
// events that the C run time leaves to the system's default, which ends the process at once,
// and the end of the session told to a hidden window.

#include "seatrak/ConsoleStop.h"

#include <windows.h>

#include <cstdio>

#include "seatrak/win32/ConsoleControl.h"

namespace Zorvat {

namespace {

// Set when the run is over; manual reset, so that every waiting handler sees it, and a handler
// that comes later returns at once. Made on first use, which trapPlatformStopEvents makes
// before any handler can run.
HANDLE runFinishedEvent() {
  static const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

LRESULT CALLBACK onSessionWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // Nothing is noted yet: another program may still cancel the end of the session.
      return TRUE;
    case WM_ENDSESSION:
      // The system ends the process once this returns, as after the console handler.
      if (wParam != FALSE) onConsoleControl(CTRL_SHUTDOWN_EVENT);
      return 0;
    default:
      return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

DWORD WINAPI runSessionWindow(void*) {
  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = onSessionWindowMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kSessionWindowClass;
  // Not a message-only window: those are left out of the system's broadcasts. Never shown.
  if (::RegisterClassA(&windowClass) == 0 ||
      ::CreateWindowExA(0, kSessionWindowClass, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                        instance, nullptr) == nullptr) {
    return 1;
  }
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
  return 0;
}

// Starts runSessionWindow the first time only: a test traps the stop events more than once.
void startSessionWindow() {
  static const bool started = [] {
    const HANDLE thread = ::CreateThread(nullptr, 0, runSessionWindow, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    ::CloseHandle(thread);
    return true;
  }();
  if (!started) {
    std::printf("Unable to watch for the end of the session\n");
    std::fflush(stdout);
  }
}

}  // namespace

bool consoleStopQuery(int& code) {
  code = 0;
  if (consoleStopNoted()) {
    code = 1;
    return true;
  }
  // One message per query, whatever its window and kind: the poller has no message loop, so
  // anything else in its queue is of no use to it and is dropped here.
  MSG message;
  if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0 &&
      (message.message == WM_CLOSE || message.message == WM_DESTROY)) {
    // Noted for good: the query that takes the message may be the one that only ends a
    // status tool, and the run must not poll on once the tool is gone.
    noteConsoleStop();
    code = 1;
  }
  return code != 0;
}

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      noteConsoleStop();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      noteConsoleStop();
      // The process ends when this returns, whatever it answers: the main thread must first
      // leave its loop and sign every data log.
      const HANDLE finished = runFinishedEvent();
      if (finished != nullptr) {
        ::WaitForSingleObject(finished,
                              event == CTRL_CLOSE_EVENT ? kCloseWaitMs : kEndSessionWaitMs);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void noteConsoleRunFinished() {
  const HANDLE finished = runFinishedEvent();
  if (finished != nullptr) ::SetEvent(finished);
}

void trapPlatformStopEvents() {
  if (runFinishedEvent() == nullptr || ::SetConsoleCtrlHandler(onConsoleControl, TRUE) == 0) {
    std::printf("Unable to trap console events\n");
    std::fflush(stdout);
  }
  startSessionWindow();
}

void resetPlatformStop() {
  const HANDLE finished = runFinishedEvent();
  if (finished != nullptr) ::ResetEvent(finished);
}

}  // namespace Zorvat
