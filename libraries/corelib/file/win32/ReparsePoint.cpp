#include "corelib/file/win32/ReparsePoint.h"

// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on

#include <memory>

#include "corelib/file/ReparseData.h"

namespace ZorvatCorelib {

namespace {

// The largest reparse data the system hands out.
constexpr DWORD kReparseBufferSize = 32768;

}  // namespace

bool ReparsePoint::is(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ReparsePoint::readTarget(const std::string& path, std::string& target) {
  target.clear();
  // Reading the attributes is all it takes; every sharing mode is allowed so that nobody else's
  // open file stands in the way.
  const HANDLE handle = ::CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReparseBufferSize]);
  DWORD returned = 0;
  if (::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.get(),
                        kReparseBufferSize, &returned, nullptr) != 0) {
    // Only the bytes the call returned are looked at.
    target = ReparseData::decodeTarget(buffer.get(), returned);
  }
  ::CloseHandle(handle);
  return true;
}

}  // namespace ZorvatCorelib
