// Windows worker threads. A stop request is a window message in the worker's queue (or the
// settings value "signal" set to "shutdown" for the whole installation); a kill ends the
// thread with exit code 1.

#include "logconf/WorkerThread.h"

#include <windows.h>

#include <mutex>

#include "common/SystemInfo.h"

namespace Zorvat {

struct ThreadRecord::Platform {
  HANDLE handle = nullptr;
  DWORD id = 0;
};

namespace {

// The exit code of a killed thread.
constexpr DWORD kKilledExitCode = 1;
// The settings value that asks every worker of the installation to stop, read at most this
// often.
constexpr char kSignalKey[] = "signal";
constexpr char kShutdown[] = "shutdown";
constexpr ULONGLONG kSignalReadMs = 2000;

DWORD WINAPI runEntry(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  // The thread's message queue exists before the worker's first pass, so that a stop message
  // posted from now on is kept for it.
  MSG message;
  ::PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  const std::int64_t result = record->entry == nullptr ? 0 : record->entry(record);
  record->result = result;
  record->state = ThreadRecord::kFinished;
  return static_cast<DWORD>(result);
}

void closeThread(ThreadRecord* record) {
  if (record->platform->handle != nullptr) ::CloseHandle(record->platform->handle);
  record->platform->handle = nullptr;
  record->joined = true;
}

// Whether the installation is to shut down: the settings value, cached between reads.
bool shutdownSignalled() {
  static std::mutex lock;
  static ULONGLONG lastRead = 0;
  static bool readOnce = false;
  static bool signalled = false;
  std::lock_guard<std::mutex> guard(lock);
  const ULONGLONG now = ::GetTickCount64();
  if (readOnce && now - lastRead < kSignalReadMs) return signalled;
  readOnce = true;
  lastRead = now;
  std::string value;
  try {
    signalled =
        SystemInfo::getSystemInfo(kSignalKey, value) == SystemInfo::kDone && value == kShutdown;
  } catch (...) {
    // No settings store: only messages and the record's flag ask for a stop.
    signalled = false;
  }
  return signalled;
}

}  // namespace

ThreadRecord::ThreadRecord() : platform(std::make_unique<Platform>()) {}

ThreadRecord::~ThreadRecord() = default;

bool detail::launchThread(ThreadRecord* record) {
  record->platform->handle = ::CreateThread(nullptr, 0, runEntry, record, 0, &record->platform->id);
  return record->platform->handle != nullptr;
}

bool stopThread(ThreadRecord* record) {
  if (record == nullptr) return false;
  // The flag too: a message posted before the worker made its queue would be lost.
  record->stopRequested = true;
  if (record->platform->handle != nullptr && !record->joined) {
    ::PostThreadMessageA(record->platform->id, WM_DESTROY, 0, 0);
  }
  return false;
}

bool isThreadStopRequested(ThreadRecord* record) {
  if (record != nullptr && record->stopRequested) return true;
  // The first message waiting in the calling thread's queue, left there.
  MSG message;
  if (::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) &&
      (message.message == WM_CLOSE || message.message == WM_DESTROY ||
       message.message == WM_QUIT)) {
    return true;
  }
  return shutdownSignalled();
}

void touchThread(ThreadRecord* record) {
  if (record == nullptr) return;
  record->aliveTime = detail::threadWallNow();
  record->ticker.update();
  record->state = ThreadRecord::kRunning;
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) {
    const auto ticks = [](const FILETIME& time) {
      return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // 100 ns steps.
    record->cpuSeconds = static_cast<std::int64_t>((ticks(kernel) + ticks(user)) / 10000000);
  }
}

bool isThreadRunning(ThreadRecord* record) {
  if (record == nullptr || record->joined || record->platform->handle == nullptr) return false;
  // The handle, not the exit code, tells: a worker may return the code that means "active".
  if (::WaitForSingleObject(record->platform->handle, 0) == WAIT_TIMEOUT) return true;
  if (record->state == ThreadRecord::kRunning) record->state = ThreadRecord::kFinished;
  closeThread(record);
  return false;
}

bool joinThread(ThreadRecord* record, int& error) {
  if (record == nullptr || record->state == ThreadRecord::kCreated) return false;
  if (record->joined) {
    error = 0;
    return true;
  }
  if (::WaitForSingleObject(record->platform->handle, INFINITE) != WAIT_OBJECT_0) {
    error = static_cast<int>(::GetLastError());
    return false;
  }
  error = 0;
  closeThread(record);
  return true;
}

bool killThread(ThreadRecord* record) {
  if (record == nullptr || record->joined || record->platform->handle == nullptr) return false;
  HANDLE handle = record->platform->handle;
  if (::WaitForSingleObject(handle, 0) != WAIT_TIMEOUT) {
    // It had ended by itself.
    closeThread(record);
    return false;
  }
  if (!::TerminateThread(handle, kKilledExitCode)) return false;
  ::WaitForSingleObject(handle, INFINITE);
  record->state = ThreadRecord::kCancelled;
  closeThread(record);
  return true;
}

void destroyThread(ThreadRecord*& record) {
  if (record == nullptr) return;
  if (isThreadRunning(record)) killThread(record);
  closeThread(record);
  delete record;
  record = nullptr;
}

}  // namespace Zorvat
