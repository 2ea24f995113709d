// The Windows half of the usage data-log writer: one file handle written without any buffer in
// between, so that a block is in the file when its write call returns. The handle is kept as a
// C runtime descriptor, as on the other platforms; every call below goes to the handle itself.

#include "seatrak/datalog/OutputWriter.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "common/Exception.h"
#include "common/win32/SystemText.h"

namespace Zorvat {

namespace {

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

}  // namespace

bool OutputWriter::createFile(const std::string& name) {
  // The log is always a new file: a name in use (a log of another run, a link planted in a
  // data folder that others may write) is never opened, so nothing is ever appended to
  // another file than our own. Others may read the log while it grows; nobody else may write
  // it, and the handle is not inherited by the status tools the poller starts.
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (nameTaken(name, error)) return false;
    throw FileException(FL_CANNOT_OPEN, name + " - " + systemErrorText(error), __FILE__, __LINE__);
  }
  // Its identity tells at the end whether the name still stands for this file.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    ::DeleteFileA(name.c_str());
    throw FileException(FL_CANNOT_OPEN, name + " - " + systemErrorText(error), __FILE__, __LINE__);
  }
  fileVolume_ = info.dwVolumeSerialNumber;
  fileNumber_ = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    ::DeleteFileA(name.c_str());
    throw FileException(FL_CANNOT_OPEN, name + " - " + std::generic_category().message(errno),
                        __FILE__, __LINE__);
  }
  descriptor_ = descriptor;
  return true;
}

std::size_t OutputWriter::appendBytes(const std::string& text, std::string& failure) {
  const HANDLE handle = handleOf(descriptor_);
  // Every block goes to the end, where the last one ended: that is where a failed one is cut
  // back to. Without that position nothing is written.
  LARGE_INTEGER before{};
  if (::SetFilePointerEx(handle, LARGE_INTEGER{}, &before, FILE_END) == 0) {
    failure = systemErrorText(::GetLastError());
    return 0;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    // A short write (the disk filled up, a quota reached) is followed by one for the rest,
    // which then reports the cause.
    DWORD written = 0;
    ::SetLastError(ERROR_SUCCESS);
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    if (::WriteFile(handle, text.data() + done, asked, &written, nullptr) != 0 && written > 0) {
      done += written;
      continue;
    }
    const DWORD error = ::GetLastError();
    failure = systemErrorText(written == 0 && error == ERROR_SUCCESS ? ERROR_DISK_FULL : error);
    if (done == 0) return 0;
    if (::SetFilePointerEx(handle, before, nullptr, FILE_BEGIN) != 0 &&
        ::SetEndOfFile(handle) != 0) {
      return 0;
    }
    return done;
  }
  return done;
}

bool OutputWriter::closeFile(std::string& failure) {
  // The descriptor is released even when closing reports an error: it is never retried.
  const int result = ::_close(descriptor_);
  descriptor_ = -1;
  if (result == 0) return true;
  failure = std::generic_category().message(errno);
  return false;
}

bool OutputWriter::namesOwnFile(std::string& failure) const {
  // While the log is open nobody may move or delete it (it is not shared for that); this
  // looks at the moment between its close and its rename.
  const HANDLE file =
      ::CreateFileA(fileName_.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = systemErrorText(::GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  const std::uint64_t number =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if (!known) {
    failure = systemErrorText(error);
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    failure = "a link stands there";
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failure = "a folder stands there";
  } else if (info.dwVolumeSerialNumber != fileVolume_ || number != fileNumber_) {
    failure = "another file stands there";
  } else {
    return true;
  }
  return false;
}

std::string OutputWriter::errorText(std::int64_t error) {
  return systemErrorText(static_cast<DWORD>(error));
}

bool OutputWriter::syncFile(std::string& failure) {
  if (::FlushFileBuffers(handleOf(descriptor_)) != 0) return true;
  failure = systemErrorText(::GetLastError());
  return false;
}

}  // namespace Zorvat
