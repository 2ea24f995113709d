/*
 * Windows side of ProcessLock: the lock is a named mutex, and the process whose CreateMutexA call
 * makes it holds the lock, while a caller that finds the name already taken retries or gives up.
 * Repeated locking by the holding process goes through reEnforce and nestCount_. The last unlock
 * closes the handle, so the named mutex can vanish and let another process create it.
 */
#include "corelib/system/ProcessLock.h"

#include <windows.h>

#include "corelib/base/ProcessIds.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

namespace {

constexpr unsigned long long kRetryPauseMs = 10;

}  // namespace

ProcessLock::~ProcessLock() {
  // Deeper nesting is cut to one level, so the single unlock below releases the lock.
  if (nestCount_ >= 2) nestCount_ = 1;
  if (nestCount_ != 0) unlock();
}

ProcessLock::Attempt ProcessLock::tryCreate(int pid) {
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name_.c_str());
  const DWORD error = ::GetLastError();
  if (mutex == nullptr) return error == ERROR_ALREADY_EXISTS ? kExists : kError;
  if (error == ERROR_ALREADY_EXISTS) {
    // Another holder made it: this handle must not keep the mutex alive after that holder
    // lets go.
    ::CloseHandle(mutex);
    return kExists;
  }
  mutexHandle_ = mutex;
  ++nestCount_;
  ownerPid_ = pid;
  return kAcquired;
}

bool ProcessLock::lock(bool wait) {
  // Waiting maps to a timeout of 0, which retries without limit.
  if (wait) return lock(0ULL);
  if (!initialized_) initialize();
  const int pid = currentProcessId();
  if (reEnforce(pid)) return true;
  return tryCreate(pid) == kAcquired;
}

bool ProcessLock::lock(unsigned long long timeoutMs) {
  if (timeoutMs == 0) {
    if (!initialized_) initialize();
    const int pid = currentProcessId();
    if (reEnforce(pid)) return true;
    for (;;) {
      const Attempt attempt = tryCreate(pid);
      if (attempt == kAcquired) return true;
      // Only a creation error ends the endless wait; an existing mutex means sleep and retry.
      if (attempt == kError) return false;
      core_sleep(kRetryPauseMs);
    }
  }
  const int attempts = attemptsFor(timeoutMs);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (!initialized_) initialize();
    const int pid = currentProcessId();
    if (reEnforce(pid)) return true;
    if (tryCreate(pid) == kAcquired) return true;
    core_sleep(kRetryPauseMs);
  }
  return false;
}

bool ProcessLock::unlock() {
  if (!initialized_ || ownerPid_ == 0 || ownerPid_ != currentProcessId()) return false;
  --nestCount_;
  if (nestCount_ > 0) return true;
  return release();
}

bool ProcessLock::release() {
  const int holder = ownerPid_;
  ownerPid_ = 0;
  if (mutexHandle_ == nullptr || ::CloseHandle(mutexHandle_) == 0) {
    // On a failed close the holder is restored, so the lock still shows as held.
    ownerPid_ = holder;
    return false;
  }
  mutexHandle_ = nullptr;
  nestCount_ = 0;
  return true;
}

}  // namespace ZorvatCorelib
