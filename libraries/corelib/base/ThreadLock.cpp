#include "corelib/base/ThreadLock.h"

#include "corelib/base/ParamStream.h"
#include "corelib/base/ProcessIds.h"
#include "corelib/ims/Logger.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

namespace {

// Trace logger of every lock. Built during static initialisation and never destroyed, so locks
// used by other static objects' destructors find it still alive; null until built, and locks
// taken while it is being built (the bus locks its tables) simply do not trace.
Logger* TraceLog = new Logger();

// A trace line goes through the bus, whose own locks trace again: a thread that is already
// writing a trace writes no further ones, or raised levels would recurse without end.
thread_local bool InTrace = false;

class TraceGuard {
 public:
  TraceGuard() { InTrace = true; }
  ~TraceGuard() { InTrace = false; }
  TraceGuard(const TraceGuard&) = delete;
  TraceGuard& operator=(const TraceGuard&) = delete;
};

// The level tests run before any text or value is built.
bool traceOn(int level) {
  return TraceLog != nullptr && !InTrace && Logger::MainLevel >= level &&
         TraceLog->getLevel() >= level;
}

void flood(const char* text) {
  if (!traceOn(8)) return;
  TraceGuard guard;
  TraceLog->flood(text);
}

template <typename T>
void flood(const char* text, T value) {
  if (!traceOn(8)) return;
  TraceGuard guard;
  ParamStream values;
  values << value;
  TraceLog->flood(text, values);
}

void floodLockStart(const void* lock, bool blocking) {
  if (!traceOn(8)) return;
  TraceGuard guard;
  ParamStream values;
  values << static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(lock))
         << (blocking ? "blocking" : "non-blocking");
  TraceLog->flood("ThreadLock::lock: Going to lock % (%)", values);
}

void debug(const char* text) {
  if (!traceOn(6)) return;
  TraceGuard guard;
  TraceLog->debug(text);
}

// Asked on every step, so each thread asks the system once.
std::uint64_t selfId() {
  thread_local const std::uint64_t id = currentThreadId();
  return id;
}

}  // namespace

ThreadLock::~ThreadLock() {
  if (nestCount_ >= 2) nestCount_ = 1;
  if (nestCount_ != 0) unlock();
  if (initialised_.load()) destroy(impl_);
}

void ThreadLock::initialize() {
  std::call_once(initOnce_, [this] {
    impl_ = create();
    initialised_.store(true);
  });
}

void ThreadLock::doNestedLocking() { ++nestCount_; }

bool ThreadLock::doNestedUnlocking() {
  --nestCount_;
  return nestCount_ > 0;
}

bool ThreadLock::ensureHaveLock() const { return ownerThread_.load() == selfId(); }

bool ThreadLock::lock(bool blocking) {
  floodLockStart(this, blocking);
  initialize();
  const std::uint64_t self = selfId();
  const std::uint64_t owner = ownerThread_.load();
  // Only this thread can make the owner equal to itself, so the test needs no mutex.
  if (owner == self) {
    doNestedLocking();
    flood("ThreadLock::lock: Already locked");
    return true;
  }
  if (owner != 0 && !blocking) {
    flood("ThreadLock::lock: Failed to lock - lock belongs to thread %",
          static_cast<unsigned long long>(owner));
    return false;
  }
  if (!doLock(blocking)) {
    debug("ThreadLock::lock: FAILED TO LOCK");
    return false;
  }
  doNestedLocking();
  ownerThread_.store(self);
  flood("ThreadLock::lock: Locked");
  return true;
}

bool ThreadLock::lock(std::uint32_t timeoutMs) {
  const std::int32_t attempts = static_cast<std::int32_t>(timeoutMs) / 10;
  if (attempts < 0) return false;
  for (std::int32_t attempt = 0; attempt <= attempts; ++attempt) {
    if (lock(false)) return true;
    core_sleep(10);
  }
  return false;
}

bool ThreadLock::unlock() {
  flood("ThreadLock::unlock: Going to unlock %",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  if (!initialised_.load()) return false;
  if (!ensureHaveLock()) {
    flood("ThreadLock::unlock: Cannot unlock - locked by other thread %",
          static_cast<unsigned long long>(ownerThread_.load()));
    return false;
  }
  if (doNestedUnlocking()) {
    flood("ThreadLock::unlock: Nested locking (now at level % - actual unlock at zero)",
          static_cast<unsigned int>(nestCount_));
    return true;
  }
  const std::uint64_t owner = ownerThread_.load();
  ownerThread_.store(0);
  if (!doUnlock()) {
    ownerThread_.store(owner);
    doNestedLocking();
    debug("ThreadLock::unlock: FAILED TO UNLOCK");
    return false;
  }
  flood("ThreadLock::unlock: Unlocked");
  return true;
}

}  // namespace ZorvatCorelib
