#include "common/Monopoly.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvat {

namespace {

constexpr char kLockPrefix[] = "/tmp/Zorvat-Lock-";
// Other users may read the lock file but never write into it; the mode of a file that is
// already there is left as its owner chose.
constexpr mode_t kLockFileMode = 0644;
// How often one attempt follows a lock file that its holders keep removing.
constexpr int kFileChanges = 3;

// One byte at the descriptor's position, which stays at the start since nothing is written.
bool recordLock(int fd, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_CUR;
  range.l_start = 0;
  range.l_len = 1;
  return ::fcntl(fd, F_SETLK, &range) == 0;
}

}  // namespace

struct Monopoly::Impl {
  pthread_mutex_t mutex;
  pthread_mutexattr_t attributes;
  bool mutexCreated = false;
  // 0 while no thread holds the unnamed form; read by threads that do not hold it.
  std::atomic<pthread_t> owner{0};

  bool ownedByCaller() const { return ::pthread_equal(owner.load(), ::pthread_self()) != 0; }
};

Monopoly::Monopoly() : impl_(std::make_unique<Impl>()) {
  ::pthread_mutexattr_init(&impl_->attributes);
  impl_->mutexCreated = ::pthread_mutex_init(&impl_->mutex, &impl_->attributes) == 0;
}

Monopoly::Monopoly(const std::string& name) : impl_(std::make_unique<Impl>()), named_(true) {
  name_ = name;
  openLockFile();
}

Monopoly::~Monopoly() {
  relax();
  if (lockFileOpen_) ::close(lockFile_);
  if (impl_->mutexCreated) {
    ::pthread_mutex_destroy(&impl_->mutex);
    ::pthread_mutexattr_destroy(&impl_->attributes);
  }
}

std::string Monopoly::lockPath() const {
  return !name_.empty() && name_[0] == '/' ? name_ : kLockPrefix + name_;
}

void Monopoly::openLockFile() {
  // The default folder is shared by every user: a link planted under the name must not
  // redirect the open, and a FIFO planted there must not block it.
  lockFile_ = ::open(lockPath().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                     kLockFileMode);
  lockFileOpen_ = lockFile_ >= 0;
}

bool Monopoly::lockFileCurrent() const {
  struct stat held {};
  struct stat named {};
  return ::fstat(lockFile_, &held) == 0 && ::lstat(lockPath().c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool Monopoly::removeLockFile() {
  if (!named_ || !lockFileOpen_ || nestCount_ == 0) return false;
  return ::unlink(lockPath().c_str()) == 0;
}

bool Monopoly::setName(const std::string& name) {
  if (lockFileOpen_ || nestCount_ > 0) return false;
  named_ = true;
  name_ = name;
  openLockFile();
  return true;
}

bool Monopoly::enforce() {
  trace(kEnforce);
  if (!named_) {
    if (nestCount_ > 0 && impl_->ownedByCaller()) {
      ++nestCount_;
      trace(kEnforced);
      return true;
    }
    if (!impl_->mutexCreated || ::pthread_mutex_lock(&impl_->mutex) != 0) {
      trace(kEnforceFail);
      return false;
    }
    impl_->owner = ::pthread_self();
    nestCount_ = 1;
    trace(kEnforced);
    return true;
  }
  if (!lockFileOpen_) {
    trace(kEnforceFail);
    return false;
  }
  if (nestCount_ > 0) {
    ++nestCount_;
    trace(kEnforced);
    return true;
  }
  // A lock taken on a file that its holder removed meanwhile excludes nobody: the lock moves
  // to the file now under the name, made afresh when there is none.
  for (int attempt = 0; attempt < kFileChanges; ++attempt) {
    if (!recordLock(lockFile_, F_WRLCK)) break;
    if (lockFileCurrent()) {
      nestCount_ = 1;
      trace(kEnforced);
      return true;
    }
    recordLock(lockFile_, F_UNLCK);
    ::close(lockFile_);
    openLockFile();
    if (!lockFileOpen_) break;
  }
  trace(kEnforceFail);
  return false;
}

bool Monopoly::tryEnforce(bool& /*busy*/) {
  trace(kEnforce);
  if (named_) {
    trace(kEnforceFail);
    return false;
  }
  if (nestCount_ > 0 && impl_->ownedByCaller()) {
    ++nestCount_;
    trace(kEnforced);
    return true;
  }
  if (!impl_->mutexCreated || ::pthread_mutex_trylock(&impl_->mutex) != 0) {
    trace(kEnforceFail);
    return false;
  }
  impl_->owner = ::pthread_self();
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
    if (!lockFileOpen_) {
      trace(kRelaxFail);
      return false;
    }
    if (--nestCount_ == 0) {
      recordLock(lockFile_, F_UNLCK);
      trace(kRelaxed);
    }
    return true;
  }
  if (!impl_->ownedByCaller()) {
    trace(kRelaxFail);
    return false;
  }
  if (--nestCount_ > 0) {
    trace(kRelaxed);
    return true;
  }
  impl_->owner = 0;
  if (::pthread_mutex_unlock(&impl_->mutex) != 0) {
    trace(kRelaxFail);
    return false;
  }
  trace(kRelaxed);
  return true;
}

}  // namespace Zorvat
