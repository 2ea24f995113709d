// POSIX members of FileUtils.

#include "common/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace Zorvat {

bool FileUtils::isSymLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string FileUtils::threadId() {
  return std::to_string(static_cast<long>(::syscall(SYS_gettid)));
}

int FileUtils::createExclusive(const std::string& path) {
  // O_EXCL also refuses a name that is a link, dangling or not.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  ::close(fd);
  return 1;
}

}  // namespace Zorvat
