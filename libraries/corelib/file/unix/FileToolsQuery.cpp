// POSIX half of the single-entry queries and changes.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::kUnixEpochMs;
using FileToolsDetail::narrow;

// An empty path is refused without a system call. Links are not followed, so a dangling link still
// succeeds and describes the link itself.
bool lstatOf(const std::string& path, struct stat& st) {
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Sets one of the two times of the entry (links followed, as utime does) and leaves the other
// exactly as it was. Times before 1970 are refused rather than wrapped around.
bool setOneTime(const std::string& path, unsigned long long time, bool access) {
  struct stat st;
  // The lstat only checks that the entry exists. Times are milliseconds on the library's scale,
  // where kUnixEpochMs marks 1970.
  if (!lstatOf(path, st) || time < kUnixEpochMs) return false;
  struct timespec times[2];
  // UTIME_OMIT makes utimensat ignore that slot's seconds, so the slot not chosen below keeps its
  // current time.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  struct timespec& changed = access ? times[0] : times[1];
  // Sub-second parts are dropped: kUnixEpochMs + 1500 becomes 1 second with 0 nanoseconds.
  changed.tv_sec = static_cast<time_t>((time - kUnixEpochMs) / 1000);
  changed.tv_nsec = 0;
  // Flags 0 follow links. A dangling link passes the lstat above but fails here, so false is
  // returned.
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

// Built on lstat, so a dangling link counts as existing.
bool FileTools::exists(const std::string& path) {
  struct stat st;
  return lstatOf(path, st);
}
bool FileTools::exists(const std::wstring& path) { return exists(narrow(path)); }

// Anything that is not a directory counts as a file, including a link to a directory, a device or
// a pipe.
bool FileTools::isFile(const std::string& path) {
  struct stat st;
  return lstatOf(path, st) && !S_ISDIR(st.st_mode);
}
bool FileTools::isFile(const std::wstring& path) { return isFile(narrow(path)); }

bool FileTools::isLink(const std::string& path) {
  struct stat st;
  return lstatOf(path, st) && S_ISLNK(st.st_mode);
}
bool FileTools::isLink(const std::wstring& path) { return isLink(narrow(path)); }

bool FileTools::isDir(std::string path) {
  if (path.empty()) return false;
  contractPath(path);
  // The root keeps its one separator: "/" is a directory.
  if (path.size() > 1 && path.back() == DirSep) path.pop_back();
  struct stat st;
  // lstat is used, so a link to a directory answers false.
  return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

bool FileTools::isDir(std::wstring path) {
  correctSeparation(path);
  if (path.size() > 1 && path.back() == DirSepW) path.pop_back();
  const std::string converted = narrow(path);
  // An empty narrowed path is refused here. The narrow overload contracts the path again.
  return !converted.empty() && isDir(converted);
}

// stat follows links, so a link reports its target's size. The recursive flag and progress are not
// used, and a missing entry gives 0, the same as an empty file.
unsigned long long FileTools::size(const std::string& path, bool, ProgressFunction) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<unsigned long long>(st.st_size);
}
unsigned long long FileTools::size(const std::wstring& path, bool recursive, ProgressFunctionW) {
  return size(narrow(path), recursive, nullptr);
}

bool FileTools::isAllowed(const std::string& path, int permission, FileAccessEntity entity) {
  if (entity != AccessEffectiveUser) throw std::string("isAllowed() can only be on effective user");
  // Only permission 4 is checked, against the execute bits; any other value answers true
  // unchecked.
  if (permission != 4) return true;
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  // The classes are tried in turn. For example, mode 0701 owned by another user answers true
  // through the others bit.
  if ((st.st_mode & S_IXUSR) != 0 && ::geteuid() == st.st_uid) return true;
  if ((st.st_mode & S_IXGRP) != 0 && ::getegid() == st.st_gid) return true;
  return (st.st_mode & S_IXOTH) != 0;
}
bool FileTools::isAllowed(const std::wstring& path, int permission, FileAccessEntity entity) {
  return isAllowed(narrow(path), permission, entity);
}

// The creation time cannot be set here, so both forms always answer false.
bool FileTools::setFirstCreated(const std::string&, unsigned long long) { return false; }
bool FileTools::setFirstCreated(const std::wstring&, unsigned long long) { return false; }

bool FileTools::setLastAccessed(const std::string& path, unsigned long long time) {
  return setOneTime(path, time, true);
}
bool FileTools::setLastAccessed(const std::wstring& path, unsigned long long time) {
  return setLastAccessed(narrow(path), time);
}

bool FileTools::setLastModified(const std::string& path, unsigned long long time) {
  return setOneTime(path, time, false);
}
bool FileTools::setLastModified(const std::wstring& path, unsigned long long time) {
  return setLastModified(narrow(path), time);
}

bool FileTools::createLink(const std::string& link, const std::string& target) {
  // The target is stored as given, without checking that it exists.
  return !link.empty() && ::symlink(target.c_str(), link.c_str()) == 0;
}
bool FileTools::createLink(const std::wstring& link, const std::wstring& target) {
  return !link.empty() && createLink(narrow(link), narrow(target));
}

unsigned long long FileTools::freeSpace(const std::string& path) {
  struct statvfs st;
  if (path.empty() || ::statvfs(path.c_str(), &st) != 0) return 0;
  // Free blocks are counted in fragments where the system has them.
  const unsigned long long block = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  // f_bfree also counts blocks reserved for the superuser. For example, 4096-byte fragments times
  // 1000 free gives 4096000.
  return block * static_cast<unsigned long long>(st.f_bfree);
}
unsigned long long FileTools::freeSpace(const std::wstring& path) {
  return freeSpace(narrow(path));
}

}  // namespace ZorvatCorelib
