/*
 * The Windows half of ThreadLock: Impl wraps a critical section. A blocking lock reports true, a
 * try reports whether TryEnterCriticalSection returned nonzero, and unlock always reports true.
 */
#include "corelib/base/ThreadLock.h"

#include <windows.h>

namespace ZorvatCorelib {

struct ThreadLock::Impl {
  CRITICAL_SECTION section;
};

ThreadLock::Impl* ThreadLock::create() {
  Impl* impl = new Impl;
  ::InitializeCriticalSection(&impl->section);
  return impl;
}

void ThreadLock::destroy(Impl* impl) {
  ::DeleteCriticalSection(&impl->section);
  delete impl;
}

bool ThreadLock::doLock(bool wait) {
  if (wait) {
    ::EnterCriticalSection(&impl_->section);
    return true;
  }
  return ::TryEnterCriticalSection(&impl_->section) != 0;
}

bool ThreadLock::doUnlock() {
  ::LeaveCriticalSection(&impl_->section);
  return true;
}

}  // namespace ZorvatCorelib
