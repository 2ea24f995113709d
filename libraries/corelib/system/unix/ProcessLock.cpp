#include "corelib/system/ProcessLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

namespace {

constexpr unsigned long long kRetryPauseMs = 10;

// Opens the lock file at path for writing, creating it when missing, and answers the
// descriptor or -1. Anybody may create files in /tmp, so a name planted there must not
// redirect us: a symbolic link is refused (O_NOFOLLOW), a pipe cannot block the open
// (O_NONBLOCK), and only a regular file of this user or of root is used. The mode is set only
// on a file that this call created, after the check.
int openLockFile(const std::string& path) {
  const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  // The file may vanish between a failed creation and the plain open; try again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool created = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0622);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = ::open(path.c_str(), flags);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_uid != ::geteuid() && status.st_uid != 0)) {
      ::close(fd);
      return -1;
    }
    // The creation mode passed through the umask. Should the change fail, the descriptor is
    // still open for writing, which is all the record lock needs.
    if (created) ::fchmod(fd, 0622);
    return fd;
  }
  return -1;
}

}  // namespace

ProcessLock::~ProcessLock() {
  if (nestCount_ >= 2) nestCount_ = 1;
  if (nestCount_ == 1 && initialized_ && ownerPid_ == ::getpid()) release();
  // A descriptor left open by failed attempts. This process holds no lock on the file then
  // (a try by a process that holds it succeeds), so closing it releases nothing of others.
  assertFDescClosed();
}

bool ProcessLock::assertFDescOpen() {
  if (fdOpen_) return true;
  // Before set-up the name is not a path yet.
  if (!initialized_) return false;
  fd_ = openLockFile(name_);
  if (fd_ < 0) return false;
  fdOpen_ = true;
  return true;
}

bool ProcessLock::assertFDescClosed() {
  if (fdOpen_) {
    ::close(fd_);
    fd_ = -1;
    fdOpen_ = false;
  }
  return true;
}

bool ProcessLock::unixLock(bool wait, int pid) {
  if (!assertFDescOpen()) return false;
  if (::lockf(fd_, wait ? F_LOCK : F_TLOCK, 1) != 0) return false;
  ownerPid_ = pid;
  ++nestCount_;
  return true;
}

bool ProcessLock::lock(bool wait) {
  if (!initialized_) initialize();
  const int pid = ::getpid();
  if (reEnforce(pid)) return true;
  return unixLock(wait, pid);
}

bool ProcessLock::lock(unsigned long long timeoutMs) {
  if (timeoutMs == 0) return lock(true);
  const int attempts = attemptsFor(timeoutMs);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (!initialized_) initialize();
    const int pid = ::getpid();
    if (reEnforce(pid)) return true;
    if (unixLock(false, pid)) return true;
    core_sleep(kRetryPauseMs);
  }
  return false;
}

bool ProcessLock::unlock() {
  if (!initialized_ || ownerPid_ == 0 || ownerPid_ != ::getpid()) return false;
  --nestCount_;
  if (nestCount_ > 0) return true;
  return release();
}

bool ProcessLock::release() {
  const int holder = ownerPid_;
  ownerPid_ = 0;
  if (!fdOpen_ || ::lockf(fd_, F_ULOCK, 1) != 0) {
    ownerPid_ = holder;
    return false;
  }
  nestCount_ = 0;
  assertFDescClosed();
  return true;
}

}  // namespace ZorvatCorelib
