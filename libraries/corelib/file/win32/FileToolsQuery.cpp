// Windows half of the single-entry queries and changes. A reparse point (symbolic link,
// junction) counts as a link, as a symbolic link does on Linux: never as the directory it may
// lead to.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "corelib/base/GlobMatcher.h"
#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"
#include "corelib/file/win32/ReparsePoint.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::kUnixEpochMs;
using FileToolsDetail::narrow;

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr unsigned long long kFileTimeUnixEpoch = 116444736000000000ULL;

DWORD attributesOf(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path.c_str());
}

enum class Which { kCreation, kAccess, kModification };

// Sets one time of the entry (links followed) and leaves the others as they are. Whole seconds;
// times before 1970 are refused rather than wrapped around.
bool setOneTime(const std::string& path, unsigned long long time, Which which) {
  if (attributesOf(path) == INVALID_FILE_ATTRIBUTES || time < kUnixEpochMs) return false;
  const unsigned long long seconds = (time - kUnixEpochMs) / 1000;
  const unsigned long long ticks = seconds * 10000000ULL + kFileTimeUnixEpoch;
  FILETIME value;
  value.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
  value.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // Backup semantics let a directory be opened as well.
  const HANDLE handle = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const BOOL done = ::SetFileTime(handle, which == Which::kCreation ? &value : nullptr,
                                  which == Which::kAccess ? &value : nullptr,
                                  which == Which::kModification ? &value : nullptr);
  ::CloseHandle(handle);
  return done != 0;
}

bool isDirectoryStat(const std::string& path) {
  struct _stat64 st;
  return ::_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}

}  // namespace

bool FileTools::exists(const std::string& path) {
  return !path.empty() && ::_access_s(path.c_str(), 0) == 0;
}
bool FileTools::exists(const std::wstring& path) { return exists(narrow(path)); }

bool FileTools::isFile(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool FileTools::isFile(const std::wstring& path) { return isFile(narrow(path)); }

bool FileTools::isLink(const std::string& path) { return !path.empty() && ReparsePoint::is(path); }
bool FileTools::isLink(const std::wstring& path) { return isLink(narrow(path)); }

bool FileTools::isDir(std::string path) {
  if (path.empty()) return false;
  contractPath(path);
  if (!path.empty() && path.back() == DirSep) path.pop_back();
  // A bare drive stands for its root directory.
  if (GlobMatcher::match(path, "?:")) return isDirectoryStat(path + DirSepStr);
  if (ReparsePoint::is(path)) return false;
  if (isDirectoryStat(path)) return true;
  // Some directories refuse to be examined but can be listed.
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((path + DirSepStr + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

bool FileTools::isDir(std::wstring path) {
  correctSeparation(path);
  if (path.size() > 1 && path.back() == DirSepW) path.pop_back();
  const std::string converted = narrow(path);
  return !converted.empty() && isDir(converted);
}

unsigned long long FileTools::size(const std::string& path, bool, ProgressFunction) {
  if (path.empty()) return 0;
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return 0;
  const long long end = ::_lseeki64(fd, 0, SEEK_END);
  const long long position = end < 0 ? 0 : ::_telli64(fd);
  ::_close(fd);
  return position < 0 ? 0 : static_cast<unsigned long long>(position);
}
unsigned long long FileTools::size(const std::wstring& path, bool recursive, ProgressFunctionW) {
  return size(narrow(path), recursive, nullptr);
}

// Windows files carry no execute bit: whatever exists may be run or entered.
bool FileTools::isAllowed(const std::string& path, int permission, FileAccessEntity entity) {
  if (entity != AccessEffectiveUser) throw std::string("isAllowed() can only be on effective user");
  if (permission != 4) return true;
  return exists(path);
}
bool FileTools::isAllowed(const std::wstring& path, int permission, FileAccessEntity entity) {
  return isAllowed(narrow(path), permission, entity);
}

bool FileTools::setFirstCreated(const std::string& path, unsigned long long time) {
  return setOneTime(path, time, Which::kCreation);
}
bool FileTools::setFirstCreated(const std::wstring& path, unsigned long long time) {
  return setFirstCreated(narrow(path), time);
}

bool FileTools::setLastAccessed(const std::string& path, unsigned long long time) {
  return setOneTime(path, time, Which::kAccess);
}
bool FileTools::setLastAccessed(const std::wstring& path, unsigned long long time) {
  return setLastAccessed(narrow(path), time);
}

bool FileTools::setLastModified(const std::string& path, unsigned long long time) {
  return setOneTime(path, time, Which::kModification);
}
bool FileTools::setLastModified(const std::wstring& path, unsigned long long time) {
  return setLastModified(narrow(path), time);
}

bool FileTools::createLink(const std::string& link, const std::string& target) {
  if (link.empty() || target.empty()) return false;
  // A relative target is seen from the link's folder, as the system will see it.
  std::string seen = target;
  correctSeparation(seen);
  if (!isComplete(seen) && seen[0] != DirSep) {
    std::string folder = link;
    correctSeparation(folder);
    const std::size_t lastSep = folder.rfind(DirSep);
    seen = (lastSep == std::string::npos ? std::string() : folder.substr(0, lastSep + 1)) + seen;
  }
  DWORD flags = isDirectoryStat(seen) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  // Without the right to make links, developer mode may still allow them to anybody.
  constexpr DWORD kAllowUnprivileged = 0x2;
  if (::CreateSymbolicLinkA(link.c_str(), target.c_str(), flags | kAllowUnprivileged) == 0 &&
      (::GetLastError() != ERROR_INVALID_PARAMETER ||
       ::CreateSymbolicLinkA(link.c_str(), target.c_str(), flags) == 0)) {
    return false;
  }
  // Some systems report success without making the link.
  return isLink(link);
}
bool FileTools::createLink(const std::wstring& link, const std::wstring& target) {
  return !link.empty() && createLink(narrow(link), narrow(target));
}

unsigned long long FileTools::freeSpace(const std::string& path) {
  ULARGE_INTEGER freeBytes;
  if (path.empty() || ::GetDiskFreeSpaceExA(path.c_str(), nullptr, nullptr, &freeBytes) == 0) {
    return 0;
  }
  return freeBytes.QuadPart;
}
unsigned long long FileTools::freeSpace(const std::wstring& path) {
  return freeSpace(narrow(path));
}

}  // namespace ZorvatCorelib
