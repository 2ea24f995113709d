/*
 * Sets up a ProcessLock: the exception types get their names, the name can be given only once,
 * initialize turns it into the lock file path (Windows: the mutex name) and marks the object
 * ready, attemptsFor turns a timeout into a count of 10 ms tries, and reEnforce adds a nesting
 * level for the holding process.
 */
#include "corelib/system/ProcessLock.h"

#include <climits>

namespace ZorvatCorelib {

ProcessLock::AlreadyHaveName::AlreadyHaveName() { name_ = "AlreadyHaveName"; }
ProcessLock::AlreadyHaveName::~AlreadyHaveName() = default;

ProcessLock::HaveNoName::HaveNoName() { name_ = "HaveNoName"; }
ProcessLock::HaveNoName::~HaveNoName() = default;

ProcessLock::LockFailed::LockFailed() { name_ = "LockFailed"; }
ProcessLock::LockFailed::~LockFailed() = default;

ProcessLock::ProcessLock() = default;

ProcessLock::ProcessLock(const std::string& name) : name_(name) {}

void ProcessLock::setName(const std::string& name) {
  if (!name_.empty()) throw AlreadyHaveName();
  name_ = name;
}

bool ProcessLock::initialize() {
  if (name_.empty()) throw HaveNoName();
#ifdef _WIN32
  std::string path = "Global\\";
#else
  std::string path = "/tmp/lock_";
  fdOpen_ = false;
#endif
  path.reserve(path.size() + name_.size());
  // Each separator becomes '_' so that the name stays one path component: "a/b:c" gives
  // "/tmp/lock_a_b_c" on Linux.
  for (const char c : name_) path += (c == '/' || c == ':' || c == '\\') ? '_' : c;
  name_ = path;
  initialized_ = true;
  return true;
}

int ProcessLock::attemptsFor(unsigned long long timeoutMs) {
  // One try at the start plus one per full 10 ms: 95 gives 10 tries, 25000 gives 2501.
  const unsigned long long tries = timeoutMs / 10 + 1;
  return tries > static_cast<unsigned long long>(INT_MAX)
             ? static_cast<int>(static_cast<unsigned int>(tries))
             : static_cast<int>(tries);
}

bool ProcessLock::reEnforce(int pid) {
  // An object with no holder has ownerPid_ 0, so no pid, 0 included, adds a level to it.
  if (ownerPid_ == 0 || ownerPid_ != pid) return false;
  ++nestCount_;
  return true;
}

}  // namespace ZorvatCorelib
