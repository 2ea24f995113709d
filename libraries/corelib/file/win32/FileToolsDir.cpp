// Windows half of directory listing.

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <utility>

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"
#include "corelib/file/win32/ListedName.h"

namespace ZorvatCorelib {

namespace FileToolsDetail {

// Listed in UTF-16: a name the code page cannot hold comes with '?' for each such letter
// (ListedName), never as the look-alike of the ANSI listing, which may be another entry's name.
bool listEntries(const std::string& dir, std::vector<DirEntry>& entries) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileW(ListedName::toWide(joinPath(dir, std::string("*"))).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // Nothing to list at all is an empty directory, not a failure.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    const wchar_t* name = found.cFileName;
    if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
    // A reparse point (a link or junction to a directory) is not walked into: what it leads
    // to belongs to another tree, or to this one again.
    const DWORD attributes = found.dwFileAttributes;
    DirEntry entry;
    ListedName::toAnsi(name, entry.name);
    entry.isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                  (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    entries.push_back(std::move(entry));
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return true;
}

}  // namespace FileToolsDetail

// One element per drive: its root ("C:\"), its volume label (the root when it has none, so that
// no two drives share one) and the drive type of the system (3 a fixed disk, 4 a network share).
std::set<FileTools::FileSystem> FileTools::getFileSystems(int) {
  std::set<FileSystem> systems;
  char roots[512];
  const DWORD length = ::GetLogicalDriveStringsA(sizeof roots, roots);
  if (length == 0 || length >= sizeof roots) return systems;
  for (const char* root = roots; *root != '\0'; root += std::strlen(root) + 1) {
    FileSystem system;
    system.root = root;
    system.type = static_cast<std::int32_t>(::GetDriveTypeA(root));
    wchar_t label[MAX_PATH + 1] = {};
    const std::wstring wideRoot = StringTools::convert(system.root);
    // A drive with removable media is not asked: without a disk in it the question may wait.
    const bool removable = system.type == DRIVE_REMOVABLE || system.type == DRIVE_CDROM;
    if (!removable && ::GetVolumeInformationW(wideRoot.c_str(), label, MAX_PATH + 1, nullptr,
                                              nullptr, nullptr, nullptr, 0) != 0) {
      system.label = label;
    }
    if (system.label.empty()) system.label = wideRoot;
    systems.insert(std::move(system));
  }
  return systems;
}

}  // namespace ZorvatCorelib
