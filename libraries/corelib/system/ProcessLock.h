#pragma once

#include <string>

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// A lock between processes, named by a text; every '/', ':' and '\' of the name becomes '_'.
//
// On Linux it is a record lock on the first byte of the lock file "/tmp/lock_<name>", so every
// process that names the same lock locks the same file. The file is created when missing
// (mode 0622), never written and never removed. The lock file lies in a directory everybody
// can write to, so it is opened without following a symbolic link and without blocking, and
// used only when it is a regular file owned by this user or by root; the mode is set only on a
// file this object has just created.
//
// On Windows it is the mutex "Global\<name>", in the namespace that all logon sessions share.
// The holder is the process that created the mutex: it keeps the handle and never waits on or
// owns the mutex, and the mutex goes when the holder closes the handle or ends. A process that
// finds the name taken closes its handle at once and tries again 10 ms later.
//
// The lock is re-entrant by process: the holding process counts nesting levels, and every
// thread of it passes through the same object; a forked child is not the holder. The object
// has no guard of its own: use one object per thread, or one object for the life of the
// application from one thread.
class ProcessLock {
 public:
  // setName on a lock that already has a name.
  class AlreadyHaveName : public Exception {
   public:
    AlreadyHaveName();
    ~AlreadyHaveName() override;
  };
  // The first lock of an object without a name.
  class HaveNoName : public Exception {
   public:
    HaveNoName();
    ~HaveNoName() override;
  };
  // Not thrown here: for users whose lock call answered false.
  class LockFailed : public Exception {
   public:
    LockFailed();
    ~LockFailed() override;
  };

  ProcessLock();
  explicit ProcessLock(const std::string& name);
  // Releases a held lock completely and closes the lock file.
  virtual ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  // Throws AlreadyHaveName when the lock has a name.
  void setName(const std::string& name);

  // Takes the lock, waiting for it when wait is true, trying once otherwise. A holder only
  // counts one more level. Throws HaveNoName for a lock without a name.
  bool lock(bool wait);
  // Takes the lock within timeoutMs: timeoutMs / 10 + 1 tries, each followed by a pause of
  // 10 ms when it fails. 0 waits without limit. Pass an unsigned value (10000ULL): a plain int
  // literal is ambiguous with the bool form.
  bool lock(unsigned long long timeoutMs);
  // Gives up one level; the last releases the record lock and closes the file. False when
  // this process does not hold the lock through this object.
  bool unlock();
  // Adds a level when pid holds the lock through this object.
  bool reEnforce(int pid);
#ifndef _WIN32
  // The bare file-lock step on behalf of pid, without set-up or re-entry test.
  bool unixLock(bool wait, int pid);
  // Opens the lock file unless it is open; false when it cannot be opened or is not a
  // regular file owned by this user or root.
  bool assertFDescOpen();
  // Closes the lock file when it is open; always true.
  bool assertFDescClosed();
#endif
  // Turns the name into the lock file path (Windows: the mutex name); throws HaveNoName for an
  // empty name.
  bool initialize();

  // The name, or the lock file path (Windows: the mutex name) once set up.
  const std::string& getName() const { return name_; }

 private:
  // The number of attempts of lock(timeoutMs): timeoutMs / 10 + 1, cut to a signed 32-bit
  // number as the count has always been kept.
  static int attemptsFor(unsigned long long timeoutMs);
  // The last-level step: releases the record lock and closes the file (Windows: closes the
  // mutex). False (and still the holder) when the release fails.
  bool release();

  std::string name_;
  bool initialized_ = false;
  int ownerPid_ = 0;  // process holding the lock through this object; 0 when none
  int nestCount_ = 0;
#ifdef _WIN32
  enum Attempt { kAcquired, kExists, kError };
  // One creation of the mutex on behalf of pid.
  Attempt tryCreate(int pid);
  void* mutexHandle_ = nullptr;  // the mutex this object created while it holds the lock
#else
  int fd_ = -1;
  bool fdOpen_ = false;
#endif
};

}  // namespace ZorvatCorelib
