/*
 * The Linux half of ThreadLock: Impl holds a pthread mutex and its attributes, and doLock and
 * doUnlock report success when the pthread call returns 0.
 */
#include "corelib/base/ThreadLock.h"

#include <pthread.h>

namespace ZorvatCorelib {

struct ThreadLock::Impl {
  pthread_mutexattr_t attributes;
  pthread_mutex_t mutex;
};

ThreadLock::Impl* ThreadLock::create() {
  Impl* impl = new Impl;
  // Uses default attributes; nesting is left to ThreadLock's own level count.
  pthread_mutexattr_init(&impl->attributes);
  pthread_mutex_init(&impl->mutex, &impl->attributes);
  return impl;
}

void ThreadLock::destroy(Impl* impl) {
  pthread_mutex_destroy(&impl->mutex);
  pthread_mutexattr_destroy(&impl->attributes);
  delete impl;
}

bool ThreadLock::doLock(bool wait) {
  const int result =
      wait ? pthread_mutex_lock(&impl_->mutex) : pthread_mutex_trylock(&impl_->mutex);
  return result == 0;
}

bool ThreadLock::doUnlock() { return pthread_mutex_unlock(&impl_->mutex) == 0; }

}  // namespace ZorvatCorelib
