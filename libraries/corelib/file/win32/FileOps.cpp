// Windows half of the stdio helpers: an inheritance-free handle and the stream's access mode.

#include "corelib/file/FileOps.h"

#include <io.h>
#include <windows.h>

// The access mode is read from the C run time's stream flags, which only the classic msvcrt
// run time shows.
#ifdef _UCRT
#error "the stdio helpers read msvcrt's stream flags; build against msvcrt"
#endif

namespace ZorvatCorelib {

void FileOps::markHandle(FILE* stream) {
  if (stream == nullptr) return;
  const int fd = _fileno(stream);
  const intptr_t handle = fd < 0 ? -1 : _get_osfhandle(fd);
  // A child process started later must not inherit the file; the same message as on Linux.
  if (handle == -1 ||
      ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0) == 0) {
    std::fputs("Failed to set FD_CLOEXEC\n", stderr);
  }
}

// The update flag stays for the stream's life; the read and write flags of an update stream
// only tell the direction it last moved in.
bool FileOps::isOpenForWriting(FILE* stream) { return (stream->_flag & (_IOWRT | _IORW)) != 0; }

bool FileOps::isOpenForReading(FILE* stream) { return (stream->_flag & (_IOREAD | _IORW)) != 0; }

}  // namespace ZorvatCorelib
