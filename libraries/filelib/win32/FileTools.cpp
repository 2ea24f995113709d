// Windows half of the file tools: what counts as a file or a link (shortcuts and reparse
// points), the shell's shortcut reader, times, the read-only attribute as the one permission,
// the attributes as status flags, and the removal and rename primitives.

#include "filelib/FileTools.h"

// clang-format off
#include <windows.h>
#include <io.h>
#include <objbase.h>
#include <shlobj.h>
#include <sys/stat.h>
// clang-format on

#include <algorithm>
#include <cctype>

#include "corelib/file/win32/ReparsePoint.h"
#include "filelib/DirTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;
// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr unsigned long long kFileTimeUnixEpoch = 116444736000000000ULL;

DWORD attributesOf(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path.c_str());
}

bool hasReparseAttribute(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string withSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// COM for the length of one call on this thread; a thread that had it keeps it as it was.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(::CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialised_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// Releases a COM interface when it goes.
template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  Interface* get() const { return pointer_; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// The path as the shell takes it: backslashes, UTF-16 from the system's code page.
bool toShellPath(const std::string& path, std::wstring& wide) {
  const std::string native = PathTools::getWindowsPath(path);
  const int length = ::MultiByteToWideChar(CP_ACP, 0, native.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_ACP, 0, native.c_str(), -1, wide.data(), length) != length) {
    return false;
  }
  wide.pop_back();
  return true;
}

FILETIME toFileTime(unsigned long long time) {
  const unsigned long long ticks = (time - kUnixEpochMs) / 1000 * 10000000ULL + kFileTimeUnixEpoch;
  FILETIME value;
  value.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
  value.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return value;
}

unsigned long long toTimeValue(const FILETIME& value) {
  const unsigned long long ticks =
      (static_cast<unsigned long long>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
  if (ticks < kFileTimeUnixEpoch) return kUnixEpochMs;
  return (ticks - kFileTimeUnixEpoch) / 10000000ULL * 1000ULL + kUnixEpochMs;
}

enum class Which { kCreation, kAccess, kModification };

unsigned long long readTime(const std::string& path, Which which, const char* operation) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0) {
    throw accessDenied(path, operation);
  }
  if (which == Which::kCreation) return toTimeValue(data.ftCreationTime);
  if (which == Which::kAccess) return toTimeValue(data.ftLastAccessTime);
  return toTimeValue(data.ftLastWriteTime);
}

}  // namespace

// ------------------------------------------------------------------------------ queries

bool FileTools::isFile(const std::string& path) {
  if (path.empty()) return false;
  // A link that leads to a directory is no file.
  if ((isShortcut(path) || hasReparseAttribute(path)) && DirTools::isDir(path)) return false;
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FileTools::isLink(const std::string& path) {
  return isShortcut(path) || hasReparseAttribute(path);
}

bool FileTools::isShortcut(const std::string& path) {
  std::string suffix = PathTools::getSuffix(path);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix != "lnk") return false;
  try {
    return !getShellLinkTarget(path).empty();
  } catch (...) {
    return false;
  }
}

bool FileTools::havePermission(const std::string& path, int permission, int) {
  if (path.empty() || ::_access_s(path.c_str(), 0) != 0) throw noSuchFile(path, "havePermission");
  if ((permission & 1) != 0 && ::_access(path.c_str(), 4) != 0) return false;
  if ((permission & 2) != 0) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      throw accessDenied(path, "getStatus / GetFileAttributes");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 || ::_access(path.c_str(), 2) != 0) {
      return false;
    }
  }
  return true;
}

// -------------------------------------------------------------------------------- links

std::string FileTools::getRawLinkTarget(const std::string& path) {
  return isShortcut(path) ? getShellLinkTarget(path) : getSymlinkTarget(path);
}

std::string FileTools::getShellLinkTarget(const std::string& path) {
  ComScope com;
  ComRef<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.out()))) {
    throw accessDenied(path, "getLinkTarget");
  }
  std::string target;
  ComRef<IPersistFile> file;
  std::wstring wide;
  // A name in the system's code page, accented letters included, is widened by the system;
  // a file that does not load is no shortcut.
  if (SUCCEEDED(link.get()->QueryInterface(IID_IPersistFile, file.out())) &&
      toShellPath(path, wide) && SUCCEEDED(file.get()->Load(wide.c_str(), STGM_READ))) {
    char buffer[MAX_PATH] = {};
    WIN32_FIND_DATAA data;
    if (SUCCEEDED(link.get()->GetPath(buffer, MAX_PATH, &data, 0))) target = buffer;
  }
  return withSlashes(target);
}

std::string FileTools::getSymlinkTarget(const std::string& path) {
  std::string target;
  if (!ZorvatCorelib::ReparsePoint::readTarget(path, target)) {
    throw accessDenied(path, "getLinkTarget");
  }
  return withSlashes(target);
}

// -------------------------------------------------------------------------------- times

unsigned long long FileTools::getCreationTime(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getCreationTime");
  return readTime(path, Which::kCreation, "getCreationTime");
}

unsigned long long FileTools::getLastAccessTime(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getLastAccessTime");
  return readTime(path, Which::kAccess, "getLastAccessTime");
}

unsigned long long FileTools::getLastModifiedTime(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getLastModifiedTime");
  return readTime(path, Which::kModification, "getLastModifiedTime");
}

void FileTools::setCreationTime(const std::string& path, unsigned long long time) {
  if (!exists(path)) throw noSuchFile(path, "setCreationTime");
  if (time < kUnixEpochMs) throw accessDenied(path, "setCreationTime");
  const HANDLE handle = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw accessDenied(path, "setCreationTime");
  const FILETIME value = toFileTime(time);
  const BOOL set = ::SetFileTime(handle, &value, nullptr, nullptr);
  ::CloseHandle(handle);
  if (set == 0) throw accessDenied(path, "setCreationTime");
}

// -------------------------------------------------------------------------- permissions

int FileTools::getPermissions(const std::string& path, int) {
  if (!exists(path)) throw noSuchFile(path, "getPermissions");
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 5 : 7;
}

void FileTools::setPermission(const std::string& path, int permission, int) {
  if (path.empty() || ::_access_s(path.c_str(), 0) != 0) throw noSuchFile(path, "setPermission");
  // The mode is set, not added to: without the write bit the entry becomes read-only.
  const int mode = ((permission & 1) != 0 ? _S_IREAD : 0) | ((permission & 2) != 0 ? _S_IWRITE : 0);
  if (::_chmod(path.c_str(), mode) != 0) throw accessDenied(path, "setPermission");
}

void FileTools::removePermission(const std::string& path, int permission, int) {
  if (!exists(path)) throw noSuchFile(path, "removePermission");
  // Only write can be taken away, by the read-only attribute.
  if ((permission & 2) == 0) return;
  if (::_chmod(path.c_str(), _S_IREAD) != 0) throw accessDenied(path, "removePermission");
}

// --------------------------------------------------------------------------- status flags

int FileTools::getStatus(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getStatus");
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) throw accessDenied(path, "getStatus");
  return static_cast<int>(attributes);
}

void FileTools::setStatus(const std::string& path, int status) {
  const DWORD attributes = static_cast<DWORD>(getStatus(path));
  if (::SetFileAttributesA(path.c_str(), attributes | static_cast<DWORD>(status)) == 0) {
    throw accessDenied(path, "setStatus");
  }
}

void FileTools::unsetStatus(const std::string& path, int status) {
  const DWORD attributes = static_cast<DWORD>(getStatus(path));
  if (::SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(status)) == 0) {
    throw accessDenied(path, "unsetStatus");
  }
}

bool FileTools::haveStatus(const std::string& path, int status) {
  return (getStatus(path) & status) == status;
}

// ---------------------------------------------------------------------- remove and rename

// A link to a directory (a directory reparse point) is removed as the directory entry it is,
// never through to what it leads to; everything else is deleted as a file.
int FileTools::systemRemove(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  const bool directoryLink = attributes != INVALID_FILE_ATTRIBUTES &&
                             (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const BOOL removed =
      directoryLink ? ::RemoveDirectoryA(path.c_str()) : ::DeleteFileA(path.c_str());
  return removed != 0 ? 0 : static_cast<int>(::GetLastError());
}

// The target is replaced in one step: readers find the old file or the new one, never none.
int FileTools::systemRename(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0
             ? 0
             : static_cast<int>(::GetLastError());
}

// The read-only attribute is what refuses a removal here; it goes, the folder is not touched.
int FileTools::removeWithParentGrant(const std::string& path) {
  if (::_chmod(path.c_str(), _S_IREAD | _S_IWRITE) != 0) return static_cast<int>(::GetLastError());
  return systemRemove(path);
}

bool FileTools::isCrossDevice(int error) { return error == ERROR_NOT_SAME_DEVICE; }

bool FileTools::isRefusal(int error) { return error == ERROR_ACCESS_DENIED; }

// Only the lowest bit forces: a directory's clear hands on its whole flag word, and its bit 16
// ("clear the contents") must not take a read-only file with it.
bool FileTools::forces(int force) { return (force & DirTools::kForce) != 0; }

}  // namespace ZorvatFilelib
