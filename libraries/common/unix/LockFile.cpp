// POSIX members of LockFile.

#include "common/LockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Zorvat {

namespace {

bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates path exclusively with the content; a failed write removes it again.
bool createAndWrite(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = writeAll(fd, content);
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

unsigned long LockFile::processId() { return static_cast<unsigned long>(::getpid()); }

bool LockFile::createExclusive(const std::string& path, const std::string& content) {
  // The lines are written under a private name and published with link(), which fails when
  // the lock name exists: no reader ever sees a lock file without its lines (an empty one
  // would count as expired and be taken over).
  const std::string staging = privateName(path);
  if (!createAndWrite(staging, content)) return createAndWrite(path, content);
  const int linked = ::link(staging.c_str(), path.c_str());
  const int linkErrno = errno;
  ::unlink(staging.c_str());
  if (linked == 0) return true;
  if (linkErrno == EEXIST) return false;
  // File systems without hard links: create the lock name itself exclusively.
  return createAndWrite(path, content);
}

LockFile::Removal LockFile::removeLockOf(const std::string& token) const {
  // The lock file is first moved to a private name: rename is one step, so the file checked
  // is the file removed, whatever other writers do meanwhile.
  const std::string path = lockPath();
  const std::string aside = privateName(path) + ".gone";
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    return errno == ENOENT ? Removal::kMissing : Removal::kFailed;
  }
  if (readToken(aside) == token) {
    ::unlink(aside.c_str());
    return Removal::kRemoved;
  }
  // Another holder's lock goes back, unless a newer one has appeared in its place.
  if (::link(aside.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    ::rename(aside.c_str(), path.c_str());
  }
  ::unlink(aside.c_str());
  return Removal::kOtherHolder;
}

}  // namespace Zorvat
