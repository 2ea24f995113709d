// Windows half of the directory tools.

#include "filelib/DirTools.h"

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwchar>

#include "corelib/base/StringTools.h"
#include "corelib/file/win32/ListedName.h"
#include "corelib/ims/Logger.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

// Links to links are followed this far; a longer chain is a loop.
constexpr int kMostLinksFollowed = 32;

std::string winError(DWORD error) {
  return "win-error#" + ZorvatCorelib::StringTools::toString(static_cast<unsigned long>(error));
}

DirTools::ReadDir_Failed readFailed(const std::string& path, DWORD error, unsigned int line) {
  return DirTools::ReadDir_Failed("@file.read-dir.failed{Failed to read directory \"%\" (%)};",
                                  ZorvatCorelib::Logger::formatSource(__FILE__, line),
                                  ZorvatCorelib::ParamStream() << path << winError(error));
}

bool hasDirectoryAttribute(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A link leads to a directory when what it names is one; a link whose target cannot be read
// (or that names itself) is a directory when its own entry is marked as one.
bool isDirFollowing(const std::string& path, int linksLeft) {
  if (path.empty()) return false;
  if (linksLeft > 0 && FileTools::isLink(path)) {
    std::string target;
    try {
      target = FileTools::getLinkTarget(path);
    } catch (const ZorvatCorelib::Exception&) {
    }
    if (!target.empty() &&
        PathTools::getStandard(target) != PathTools::getStandard(PathTools::getValid(path, 0))) {
      if (!FileTools::exists(target)) return false;
      if (isDirFollowing(target, linksLeft - 1)) return true;
    }
  }
  return hasDirectoryAttribute(path);
}

}  // namespace

bool DirTools::isDir(const std::string& path) { return isDirFollowing(path, kMostLinksFollowed); }

unsigned long long DirTools::getFreeByteSize(const std::string& path) {
  if (path.empty()) throw emptyParameter("path", "getFreeByteSize");
  ULARGE_INTEGER freeBytes;
  if (::GetDiskFreeSpaceExA(path.c_str(), nullptr, nullptr, &freeBytes) == 0) {
    throw accessDenied(path, "getFreeByteSize");
  }
  return freeBytes.QuadPart;
}

// Listed in UTF-16: a name the code page cannot hold is visited with '?' for each such letter
// (ListedName), never as the look-alike of the ANSI listing, which may be another entry's name.
void DirTools::readNames(const std::string& path,
                         const std::function<bool(const std::string&)>& visit) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileW(ZorvatCorelib::ListedName::toWide(path + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    throw readFailed(path, error, __LINE__);
  }
  bool full = false;
  std::string name;
  do {
    const wchar_t* wide = found.cFileName;
    if (std::wcscmp(wide, L".") == 0 || std::wcscmp(wide, L"..") == 0) continue;
    ZorvatCorelib::ListedName::toAnsi(wide, name);
    if (!visit(name)) {
      full = true;
      break;
    }
  } while (::FindNextFileW(search, &found) != 0);
  const DWORD error = full ? ERROR_NO_MORE_FILES : ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throw readFailed(path, error, __LINE__);
}

// The volume and the file index of what the path leads to, links followed as stat follows them.
bool DirTools::getIdentity(const std::string& path, DirIdentity& identity) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
  ::CloseHandle(handle);
  if (!known) return false;
  identity.device = information.dwVolumeSerialNumber;
  identity.inode =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

// A link to a directory goes itself: RemoveDirectoryA takes the link, not its target.
int DirTools::systemRemoveDir(const std::string& path) {
  return ::RemoveDirectoryA(path.c_str()) != 0 ? 0 : static_cast<int>(::GetLastError());
}

int DirTools::systemMakeDir(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) != 0 ? 0 : static_cast<int>(::GetLastError());
}

int DirTools::systemRename(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), 0) != 0 ? 0 : static_cast<int>(::GetLastError());
}

// The one permission of a Windows entry is its read-only attribute.
void DirTools::addOwnerWrite(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
}

// Windows lets every entry be read by its owner.
void DirTools::addOwnerRead(const std::string&) {}

}  // namespace ZorvatFilelib
