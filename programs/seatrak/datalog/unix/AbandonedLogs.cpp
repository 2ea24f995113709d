// The POSIX half of the finishing of abandoned data logs: process ids, file times and a rename
// that never replaces.

#include "seatrak/datalog/AbandonedLogs.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "common/FileOps.h"

namespace Zorvat {

namespace {

std::string errorText(int error) { return std::generic_category().message(error); }

}  // namespace

bool AbandonedLogs::processRuns(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool AbandonedLogs::lastChange(const std::string& path, std::int64_t& seconds) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  seconds = static_cast<std::int64_t>(info.st_mtime);
  return true;
}

bool AbandonedLogs::moveIntoPlace(const std::string& from, const std::string& to, bool& taken,
                                  std::string& failure) {
  taken = false;
  const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failure = errorText(errno);
    return false;
  }
  int synced;
  do {
    synced = ::fsync(fd);
  } while (synced != 0 && errno == EINTR);
  const int syncError = errno;
  ::close(fd);
  if (synced != 0) {
    failure = errorText(syncError);
    return false;
  }
  // The check and the rename are one step: a ".data" file made meanwhile is never replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) {
      taken = true;
      return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      failure = errorText(errno);
      return false;
    }
    // A file system without that rename: a hard link is refused as well when the name is
    // taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
      taken = errno == EEXIST;
      failure = errorText(errno);
      return false;
    }
    ::unlink(from.c_str());
  }
  FileOps::syncFolderOf(to);
  return true;
}

}  // namespace Zorvat
