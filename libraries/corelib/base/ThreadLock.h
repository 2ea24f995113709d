#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ZorvatCorelib {

// Recursive lock between the threads of one process. The holding thread may lock again; every
// lock counts one level and the lock is free for other threads only after as many unlocks.
// Offers a blocking, a non-blocking and a timed lock. No operation throws: failures are false.
//
// The mutex is created on the first lock, so a lock costs nothing until used and a static lock
// is ready during static initialisation. Each step may write a trace line through a logger
// kept by this unit (flood level 8, failures at debug level 6).
//
// Any thread may call any operation. Destroying a lock that another thread holds is not
// allowed; the destroying thread's own levels are released by the destructor.
class ThreadLock {
 public:
  constexpr ThreadLock() = default;
  virtual ~ThreadLock();
  ThreadLock(const ThreadLock&) = delete;
  ThreadLock& operator=(const ThreadLock&) = delete;

  // Takes one level. blocking: waits while another thread holds the lock; otherwise fails at
  // once.
  bool lock(bool blocking);
  // Tries without waiting timeoutMs / 10 + 1 times, 10 ms apart (also after the last failed
  // attempt). The time is read as signed: a "negative" one fails at once. Pass an unsigned
  // value (25u): a plain int literal is ambiguous with the bool form.
  bool lock(std::uint32_t timeoutMs);
  // Gives back one level; the last one frees the lock. False when the calling thread does not
  // hold it (also for a lock never used).
  bool unlock();

 protected:
  // Creates the mutex once; safe when several threads use a fresh lock at the same time.
  void initialize();
  // Locks the mutex (waiting when wait is true, else trying); true on success.
  bool doLock(bool wait);
  // Unlocks the mutex; true on success.
  bool doUnlock();
  void doNestedLocking();
  // Counts one level down; true while levels remain.
  bool doNestedUnlocking();
  // True when the calling thread holds the lock.
  bool ensureHaveLock() const;

 private:
  // The platform's mutex: a plain pthread mutex on Linux, a critical section on
  // Windows. Only the platform halves know its layout.
  struct Impl;
  static Impl* create();
  // Destroys the mutex and frees impl.
  static void destroy(Impl* impl);

  std::atomic<bool> initialised_{false};
  // Kernel thread id of the holder, 0 when free. Written only by the holder, read by anyone.
  std::atomic<std::uint64_t> ownerThread_{0};
  // Levels held by the owner, 0 when free. Touched only by the holder.
  std::uint32_t nestCount_ = 0;
  std::once_flag initOnce_;
  // The mutex and its attributes once initialised_; owned, deleted by the destructor. A plain
  // pointer keeps the constructor constant, so static locks need no dynamic initialisation.
  Impl* impl_ = nullptr;
};

}  // namespace ZorvatCorelib
