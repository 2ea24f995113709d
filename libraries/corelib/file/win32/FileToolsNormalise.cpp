// Windows half of path normalisation: the current directory, links, symbolic roots and long
// names.

#include <windows.h>

#include <memory>
#include <new>

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"
#include "corelib/file/win32/ReparsePoint.h"

namespace ZorvatCorelib {

using FileToolsDetail::narrow;

namespace {

// Another thread may change the current directory between asking for its size and reading
// it; a few tries settle that.
constexpr int kCurrentDirTries = 3;
// The first buffer of makeLongPath; a longer answer is asked for again in the size reported.
constexpr DWORD kFirstLongPathLength = 50;
constexpr int kLongPathTries = 4;

}  // namespace

std::string& FileTools::expand(std::string& path) {
  std::string target;
  if (path.empty() || !ReparsePoint::is(path) || !ReparsePoint::readTarget(path, target) ||
      target.empty()) {
    path.clear();
    return path;
  }
  correctSeparation(target);
  const std::size_t lastSep = path.rfind(DirSep);
  if (isComplete(target) || target[0] == DirSep || lastSep == std::string::npos) {
    path.swap(target);
  } else {
    // A relative target is seen from the link's own folder, drive included.
    path = path.substr(0, lastSep + 1) + target;
  }
  return trimDir(path);
}

std::wstring& FileTools::expand(std::wstring& path) {
  if (path.empty() || !isLink(path)) return path;
  std::string narrowPath = narrow(path);
  path = StringTools::convert(expand(narrowPath));
  return path;
}

std::string FileTools::getCurrentDir() {
  for (int attempt = 0; attempt < kCurrentDirTries; ++attempt) {
    const DWORD size = ::GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::string();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) return std::string();
    const DWORD length = ::GetCurrentDirectoryA(size, buffer.get());
    if (length == 0) return std::string();
    // A larger answer is the size of a directory changed in the meantime.
    if (length >= size) continue;
    std::string dir(buffer.get(), length);
    return correctSeparation(dir);
  }
  return std::string();
}

std::wstring FileTools::getCurrentDirW() { return StringTools::convert(getCurrentDir()); }

bool FileTools::setCurrentDir(const std::string& path) {
  return !path.empty() && ::SetCurrentDirectoryA(path.c_str()) != 0;
}

bool FileTools::setCurrentDir(const std::wstring& path) { return setCurrentDir(narrow(path)); }

std::string& FileTools::makeLongPath(std::string& path) {
  if (path.empty()) return path;
  correctSeparation(path);
  if (path.size() > 1 && path[0] == DirSep && path[1] == DirSep) return path;
  DWORD length = kFirstLongPathLength;
  // The second try has the size the first asked for; only a path renamed in between needs more.
  for (int attempt = 0; attempt < kLongPathTries; ++attempt) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[length + 1]);
    if (!buffer) return path;
    const DWORD result = ::GetLongPathNameA(path.c_str(), buffer.get(), length);
    // 0: no such path, or another failure; the path stays as it was.
    if (result == 0) return path;
    if (result <= length) {
      path.assign(buffer.get());
      return path;
    }
    // Too small: the result is the size asked for, terminator included.
    length = result;
  }
  return path;
}

namespace FileToolsDetail {

void mapSymbolicRoot(std::string& path) {
  if (FileTools::compareNoCase(path, "\\c:") == 0) {
    path = "C:";
  } else if (FileTools::compareNoCase(path, "\\systemroot") == 0) {
    char buffer[MAX_PATH + 1];
    const UINT length = ::GetWindowsDirectoryA(buffer, MAX_PATH);
    if (length > 0 && length <= MAX_PATH) path.assign(buffer, length);
  } else if (path == "\\\?\?") {
    path.clear();
  }
}

}  // namespace FileToolsDetail

}  // namespace ZorvatCorelib
