// POSIX half of the file tools: link contents, times, permission bits, status flags and the
// removal and rename primitives.

#include "filelib/FileTools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "corelib/file/FileTools.h"
#include "filelib/DirTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;
// Link contents longer than this are refused rather than read in ever larger pieces.
constexpr std::size_t kLongestLinkContent = 1 << 20;

bool lstatOf(const std::string& path, struct stat& st) {
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Permission bits (1 read, 2 write, 4 execute) as one mode digit (4 read, 2 write, 1 execute)
// and back.
unsigned int toModeDigit(int permission) {
  return ((permission & 1) != 0 ? 4U : 0U) | ((permission & 2) != 0 ? 2U : 0U) |
         ((permission & 4) != 0 ? 1U : 0U);
}

int fromModeDigit(unsigned int digit) {
  return ((digit & 4U) != 0 ? 1 : 0) | ((digit & 2U) != 0 ? 2 : 0) | ((digit & 1U) != 0 ? 4 : 0);
}

// The digit repeated in every class that the mask selects.
unsigned int spread(unsigned int digit, unsigned int classMask) {
  return (digit | (digit << 3) | (digit << 6)) & classMask;
}

}  // namespace

// ------------------------------------------------------------------------- queries

bool FileTools::isFile(const std::string& path) { return ZorvatCorelib::FileTools::isFile(path); }

bool FileTools::isLink(const std::string& path) { return ZorvatCorelib::FileTools::isLink(path); }

bool FileTools::isShortcut(const std::string&) { return false; }

bool FileTools::havePermission(const std::string& path, int permission, int who) {
  if (!exists(path)) throw noSuchFile(path, "havePermission");
  return (getPermissions(path, who) & permission) == permission;
}

// ----------------------------------------------------------------------------- links

std::string FileTools::getRawLinkTarget(const std::string& path) {
  struct stat st;
  if (!lstatOf(path, st) || !S_ISLNK(st.st_mode)) throw accessDenied(path, "getLinkTarget");
  // The size lstat reports is the content's length; some system links report 0, and a link
  // can change between the two calls, so a full buffer is tried again larger, never cut.
  std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256;
  while (size <= kLongestLinkContent) {
    std::vector<char> buffer(size);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) break;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    size *= 2;
  }
  throw accessDenied(path, "getLinkTarget");
}

// ---------------------------------------------------------------------------------- times

namespace {

unsigned long long toTimeValue(time_t seconds) {
  return static_cast<unsigned long long>(seconds) * 1000ULL + kUnixEpochMs;
}

}  // namespace

unsigned long long FileTools::getCreationTime(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getCreationTime");
  struct stat st;
  if (!lstatOf(path, st)) throw accessDenied(path, "getCreationTime");
  return toTimeValue(st.st_ctime);
}

unsigned long long FileTools::getLastAccessTime(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getLastAccessTime");
  struct stat st;
  if (!lstatOf(path, st)) throw accessDenied(path, "getLastAccessTime");
  return toTimeValue(st.st_atime);
}

unsigned long long FileTools::getLastModifiedTime(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getLastModifiedTime");
  struct stat st;
  if (!lstatOf(path, st)) throw accessDenied(path, "getLastModifiedTime");
  return toTimeValue(st.st_mtime);
}

void FileTools::setCreationTime(const std::string& path, unsigned long long) {
  if (!exists(path)) throw noSuchFile(path, "setCreationTime");
  throw accessDenied(path, "setCreationTime");
}

// ---------------------------------------------------------------------------- permissions

int FileTools::getPermissions(const std::string& path, int who) {
  if (!exists(path)) throw noSuchFile(path, "getPermissions");
  struct stat st;
  if (!lstatOf(path, st)) return 0;
  const unsigned int granted = static_cast<unsigned int>(st.st_mode) & selectedBits(who);
  return fromModeDigit((granted | (granted >> 3) | (granted >> 6)) & 7U);
}

void FileTools::setPermission(const std::string& path, int permission, int who) {
  if (!exists(path)) throw noSuchFile(path, "setPermission");
  unsigned int digit = toModeDigit(permission);
  if (DirTools::isDir(path)) digit |= 1U;  // a directory is of no use unless it can be entered
  const unsigned int mode = spread(digit, selectedBits(who));
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    throw accessDenied(path, "setPermission");
  }
}

void FileTools::removePermission(const std::string& path, int permission, int who) {
  if (!exists(path)) throw noSuchFile(path, "removePermission");
  // The mode that chmod will change is the one of what the path leads to.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw accessDenied(path, "removePermission");
  const unsigned int cleared = spread(toModeDigit(permission), selectedBits(who));
  const unsigned int mode = static_cast<unsigned int>(st.st_mode) & 07777U & ~cleared;
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    throw accessDenied(path, "removePermission");
  }
}

// --------------------------------------------------------------------------- status flags

int FileTools::getStatus(const std::string& path) {
  if (!exists(path)) throw noSuchFile(path, "getStatus");
  return 0;
}

void FileTools::setStatus(const std::string& path, int) {
  if (!exists(path)) throw noSuchFile(path, "setStatus");
}

void FileTools::unsetStatus(const std::string& path, int) {
  if (!exists(path)) throw noSuchFile(path, "unsetStatus");
}

bool FileTools::haveStatus(const std::string& path, int) {
  if (!exists(path)) throw noSuchFile(path, "haveStatus");
  return false;
}

// ------------------------------------------------------------------- remove and rename

int FileTools::systemRemove(const std::string& path) {
  return std::remove(path.c_str()) == 0 ? 0 : errno;
}

int FileTools::systemRename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileTools::removeWithParentGrant(const std::string& path) {
  // Whether an entry may be removed is decided by its directory alone; its own mode is not
  // consulted, so it is never touched.
  std::string parent = PathTools::getParent(path);
  if (parent.empty()) parent = ".";
  struct stat st;
  if (::stat(parent.c_str(), &st) != 0) return errno;
  const mode_t old = st.st_mode & 07777;
  const mode_t lent = old | S_IWUSR | S_IXUSR;
  if (lent == old) return systemRemove(path);
  if (::chmod(parent.c_str(), lent) != 0) return errno;
  const int result = systemRemove(path);
  ::chmod(parent.c_str(), old);
  return result;
}

bool FileTools::isCrossDevice(int error) { return error == EXDEV; }

bool FileTools::isRefusal(int error) { return error == EACCES; }

bool FileTools::forces(int force) { return force != 0; }

}  // namespace ZorvatFilelib
