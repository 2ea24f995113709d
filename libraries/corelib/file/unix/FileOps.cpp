// POSIX half of the stdio helpers: close-on-exec and the stream's access mode.

#include "corelib/file/FileOps.h"

#include <fcntl.h>
#include <stdio_ext.h>

namespace ZorvatCorelib {

void FileOps::markHandle(FILE* stream) {
  if (stream == nullptr) return;
  const int fd = fileno(stream);
  const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFD);
  // Standard error, not standard output: the validator prints its results on standard output.
  if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
    std::fputs("Failed to set FD_CLOEXEC\n", stderr);
  }
}

bool FileOps::isOpenForWriting(FILE* stream) { return __fwritable(stream) != 0; }

bool FileOps::isOpenForReading(FILE* stream) { return __freadable(stream) != 0; }

}  // namespace ZorvatCorelib
