#pragma once

#include "corelib/base/ThreadLock.h"

namespace ZorvatCorelib {

// Holds one level of a ThreadLock for a scope, so that an exception leaves the lock free.
// REQUIRES: *lock outlives the holder.
class ThreadLockHolder {
 public:
  explicit ThreadLockHolder(ThreadLock& lock) : lock_(lock) { lock_.lock(true); }
  ~ThreadLockHolder() { lock_.unlock(); }
  ThreadLockHolder(const ThreadLockHolder&) = delete;
  ThreadLockHolder& operator=(const ThreadLockHolder&) = delete;

 private:
  ThreadLock& lock_;
};

}  // namespace ZorvatCorelib
