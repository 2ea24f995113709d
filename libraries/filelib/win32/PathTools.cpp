// Windows half of the path tools: long names and the directories of the symbolic folder names.

#include "filelib/PathTools.h"

#include <windows.h>

#include <memory>
#include <new>

#include "corelib/ims/Logger.h"
#include "corelib/system/SystemTools.h"

namespace ZorvatFilelib {

ZORVAT_FILELIB_ERROR_DEFINE(PathTools, LongPath_NoSuchPath);
ZORVAT_FILELIB_ERROR_DEFINE(PathTools, LongPath_OutOfMemory);

namespace {

constexpr DWORD kFirstLongPathLength = 256;
// The second call has the size the first asked for; only a path renamed in between needs more.
constexpr int kLongPathTries = 4;

PathTools::LongPath_OutOfMemory outOfMemory(unsigned int line) {
  return PathTools::LongPath_OutOfMemory("@out-of-memory{Out of memory};",
                                         ZorvatCorelib::Logger::formatSource(__FILE__, line));
}

PathTools::LongPath_NoSuchPath noSuchPath(const std::string& path, unsigned int line) {
  return PathTools::LongPath_NoSuchPath(
      "@path-tools.long-path.no-such-path{Trying to get long path from \"%\" but no such path "
      "exists};",
      ZorvatCorelib::Logger::formatSource(__FILE__, line), ZorvatCorelib::ParamStream() << path);
}

}  // namespace

// The special folders are the system details' business.
bool PathTools::getFolderDir(const std::string& lowerName, std::string& dir) {
  const ZorvatCorelib::SystemTools::DirCode code =
      ZorvatCorelib::SystemTools::mapDirCode(lowerName);
  if (code == ZorvatCorelib::SystemTools::DirNone) return false;
  dir = ZorvatCorelib::SystemTools::obtainDir(code);
  return true;
}

std::string PathTools::getLongPath(const std::string& path) {
  // Only a '~' can mark a short name; every other path costs no system call.
  if (path.find('~') == std::string::npos) return path;
  DWORD length = kFirstLongPathLength;
  for (int attempt = 0; attempt < kLongPathTries; ++attempt) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[length]);
    if (!buffer) throw outOfMemory(__LINE__);
    const DWORD result = ::GetLongPathNameA(path.c_str(), buffer.get(), length);
    if (result == 0) throw noSuchPath(path, __LINE__);
    if (result < length) return std::string(buffer.get(), result);
    // Too small: the result is the size asked for, terminator included.
    length = result + 1;
  }
  // A path that keeps growing is being renamed under us: it is not there as asked.
  throw noSuchPath(path, __LINE__);
}

}  // namespace ZorvatFilelib
