// POSIX members of ResultFile.

#include "tasklint/ResultFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace Zorvat {

namespace {

constexpr std::chrono::milliseconds kRetryPause{10};

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ResultFile::lock(std::chrono::milliseconds wait) {
  if (lockHandle_ >= 0) return true;
  const std::string path = lockPath();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Not through a link, and a pipe planted at the name cannot block the open.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat held;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return false;
    }
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    const int error = errno;
    if (!busy) {
      // The holder waited for removes the lock file as it lets go: a lock on a file that has
      // lost the name guards nothing, and the name is tried again at once.
      struct stat named;
      if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
          named.st_ino == held.st_ino) {
        lockHandle_ = fd;
        return true;
      }
    }
    ::close(fd);
    if (busy && error != EWOULDBLOCK && error != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (busy) std::this_thread::sleep_for(kRetryPause);
  }
}

void ResultFile::unlock() {
  if (lockHandle_ < 0) return;
  // Removed while still held, so that the name never stands for a lock that nobody holds
  // once this writer is done.
  ::unlink(lockPath().c_str());
  ::close(static_cast<int>(lockHandle_));
  lockHandle_ = -1;
}

bool ResultFile::writeNew(const std::string& path, const std::string& text) {
  // O_EXCL refuses any name in use, a dangling link included. The permissions are those of any
  // new file of the user (the umask applies).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = writeAll(fd, text);
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool ResultFile::moveIntoPlace(const std::string& work, const std::string& path) {
  return std::rename(work.c_str(), path.c_str()) == 0;
}

}  // namespace Zorvat
