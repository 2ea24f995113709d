// Windows members of Monopoly. The unnamed form, the lock between the threads of one process
// that the configuration reader and the log agents take on every step, is a critical section.
// The named form, a lock between processes, is a named mutex whose mere existence marks the
// lock as held: its holder creates it and keeps the handle, everyone else finds the name taken
// and fails at once without waiting. The name loses its '/' and '\\' (which a mutex name may
// not hold) to '_', so "a/b" and "a\\b" name one lock. For the named form lockFile_ is unused and
// lockFileOpen_ tells whether it has a name to try, so that a timed enforce does not wait for
// a lock that no wait can bring.

#include "common/Monopoly.h"

#include <windows.h>

#include <atomic>

namespace Zorvat {

struct Monopoly::Impl {
  CRITICAL_SECTION section;
  bool sectionCreated = false;
  // The named form's mutex while it is held, else null.
  HANDLE mutex = nullptr;
  // Set by the destructor: a thread that tries the lock then finds it busy.
  std::atomic<bool> closing{false};
  // The holding thread, 0 while free; read by threads that do not hold it.
  std::atomic<DWORD> owner{0};

  bool ownedByCaller() const { return owner.load() == ::GetCurrentThreadId(); }
};

Monopoly::Monopoly() : impl_(std::make_unique<Impl>()) {
  ::InitializeCriticalSection(&impl_->section);
  impl_->sectionCreated = true;
}

Monopoly::Monopoly(const std::string& name) : impl_(std::make_unique<Impl>()) { setName(name); }

Monopoly::~Monopoly() {
  if (named_) {
    relax();
    // Levels left held: nothing can relax them once the object is gone, and a mutex left
    // open would keep every other process out until this one ends.
    if (impl_->mutex != nullptr) {
      ::ReleaseMutex(impl_->mutex);
      ::CloseHandle(impl_->mutex);
      impl_->mutex = nullptr;
      nestCount_ = 0;
    }
  }
  if (!impl_->sectionCreated) return;
  impl_->closing = true;
  // Levels still held by the destroying thread.
  while (nestCount_ > 0 && impl_->ownedByCaller()) relax();
  ::DeleteCriticalSection(&impl_->section);
}

// The named form has a name to try when it has a name at all.
void Monopoly::openLockFile() { lockFileOpen_ = !name_.empty(); }

// No form of this lock has a file of its own on Windows.
bool Monopoly::removeLockFile() { return false; }

bool Monopoly::setName(const std::string& name) {
  if (nestCount_ != 0 || impl_->mutex != nullptr) return false;
  name_ = name;
  for (char& c : name_) {
    if (c == '/' || c == '\\') c = '_';
  }
  named_ = true;
  openLockFile();
  return true;
}

bool Monopoly::enforce() {
  trace(kEnforce);
  if (named_) {
    if (nestCount_ > 0) {
      ++nestCount_;
      trace(kEnforced);
      return true;
    }
    if (name_.empty() || impl_->mutex != nullptr) {
      trace(kEnforceFail);
      return false;
    }
    HANDLE mutex = ::CreateMutexA(nullptr, TRUE, name_.c_str());
    if (mutex == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) {
      // Another holder made it: the lock is taken.
      if (mutex != nullptr) ::CloseHandle(mutex);
      trace(kEnforceFail);
      return false;
    }
    impl_->mutex = mutex;
    nestCount_ = 1;
    trace(kEnforced);
    return true;
  }
  // Waits while another thread holds it; the holder enters again.
  ::EnterCriticalSection(&impl_->section);
  impl_->owner = ::GetCurrentThreadId();
  ++nestCount_;
  trace(kEnforced);
  return true;
}

bool Monopoly::tryEnforce(bool& busy) {
  trace(kEnforce);
  if (named_) {
    trace(kEnforceFail);
    return false;
  }
  if (impl_->closing) {
    busy = true;
    trace(kEnforceFail);
    return false;
  }
  busy = false;
  if (::TryEnterCriticalSection(&impl_->section) == 0) {
    trace(kEnforceFail);
    return false;
  }
  impl_->owner = ::GetCurrentThreadId();
  ++nestCount_;
  trace(kEnforced);
  return true;
}

bool Monopoly::relax() {
  trace(kRelax);
  if (nestCount_ == 0) {
    trace(kRelaxFail);
    return true;
  }
  if (named_) {
    if (nestCount_ > 1) {
      --nestCount_;
      trace(kRelaxed);
      return true;
    }
    // The mutex belongs to the thread that made it; another thread cannot give it back.
    if (::ReleaseMutex(impl_->mutex) == 0) {
      trace(kRelaxFail);
      return false;
    }
    ::CloseHandle(impl_->mutex);
    impl_->mutex = nullptr;
    nestCount_ = 0;
    trace(kRelaxed);
    return true;
  }
  // Leaving a critical section that another thread holds would break it for both.
  if (!impl_->ownedByCaller()) {
    trace(kRelaxFail);
    return false;
  }
  if (--nestCount_ == 0) impl_->owner = 0;
  ::LeaveCriticalSection(&impl_->section);
  trace(kRelaxed);
  return true;
}

}  // namespace Zorvat
