// Windows members of FileOps. Those not written yet throw a FileException rather than pretend.

#include "common/FileOps.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdint>

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

namespace {

[[noreturn]] void fail(const char* operation) {
  throw FileException(FL_ERROR, notAvailable(operation));
}

}  // namespace

bool FileOps::remove(const std::string&) { fail("FileOps::remove"); }
bool FileOps::makeDir(const std::string&) { fail("FileOps::makeDir"); }
bool FileOps::removeDir(const std::string&) { fail("FileOps::removeDir"); }
bool FileOps::isDir(std::string) { fail("FileOps::isDir"); }
std::list<DirEntryT> FileOps::readDir(const std::string&, const std::string&) {
  fail("FileOps::readDir");
}
bool FileOps::isExecutable(const std::string&) { fail("FileOps::isExecutable"); }
std::string FileOps::getCWD() {
  char buffer[MAX_PATH];
  const DWORD length = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return "";
  std::string dir(buffer, length);
  if (dir.back() != '\\') dir += '\\';
  return dir;
}
bool FileOps::setCWD(const std::string&) { fail("FileOps::setCWD"); }
bool FileOps::getFreeSpace(const std::string&, std::uint64_t&) { fail("FileOps::getFreeSpace"); }
bool FileOps::setFileAttributes(const std::string&, std::uint16_t) {
  fail("FileOps::setFileAttributes");
}
bool FileOps::getShortcutTarget(const std::string&, std::string&) {
  fail("FileOps::getShortcutTarget");
}
std::string FileOps::whichPath(const std::string&) { fail("FileOps::whichPath"); }
// A drive with its root ("C:\\x", "C:/x") or a network path ("\\\\host\\share").
bool FileOps::isAbsolutePath(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      separator(path[2])) {
    return true;
  }
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}
bool FileOps::getFileInfo(const std::string&, FileInfoT&) { fail("FileOps::getFileInfo"); }
// CREATE_NEW refuses any name in use, a link included, in the same step as it creates the
// file. Windows files carry no permission bits: the new file takes its folder's access rules.
std::FILE* FileOps::createNew(const std::string& path, std::uint32_t, bool& taken) {
  taken = false;
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return nullptr;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(descriptor, "wb");
  if (stream == nullptr) ::_close(descriptor);
  return stream;
}

// No permission bits to carry over: the caller keeps its own.
bool FileOps::getPermissions(const std::string&, std::uint32_t&) { return false; }

// A folder's entries cannot be flushed on their own here.
bool FileOps::syncFolderOf(const std::string&) { return false; }

}  // namespace Zorvat
