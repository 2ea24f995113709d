// Windows members of Monopoly. The unnamed form, the lock between the threads of one process
// that the configuration reader and the log agents take on every step, is a critical section.
// The named form, a lock between processes, is not written yet: making one works, so that the
// classes holding one can be built, but taking it throws a FileException rather than pretend.

#include "common/Monopoly.h"

#include <windows.h>

#include <atomic>

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

namespace {

[[noreturn]] void namedFormMissing(const char* operation) {
  throw FileException(FL_CANNOT_LOCK, notAvailable(operation));
}

}  // namespace

struct Monopoly::Impl {
  CRITICAL_SECTION section;
  bool sectionCreated = false;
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

Monopoly::Monopoly(const std::string& name) : impl_(std::make_unique<Impl>()), named_(true) {
  name_ = name;
}

Monopoly::~Monopoly() {
  if (!impl_->sectionCreated) return;
  impl_->closing = true;
  // Levels still held by the destroying thread.
  while (nestCount_ > 0 && impl_->ownedByCaller()) relax();
  ::DeleteCriticalSection(&impl_->section);
}

void Monopoly::openLockFile() { namedFormMissing("Monopoly: the named lock"); }

// No form of this lock has a file of its own on Windows.
bool Monopoly::removeLockFile() { return false; }

bool Monopoly::setName(const std::string&) { namedFormMissing("Monopoly::setName"); }

bool Monopoly::enforce() {
  if (named_) namedFormMissing("Monopoly::enforce of a named lock");
  trace(kEnforce);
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
  if (named_) namedFormMissing("Monopoly::relax of a named lock");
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
