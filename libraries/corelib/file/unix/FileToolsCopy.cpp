// POSIX half of copying: file data through a temporary file, and the tree containment test.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib::FileToolsDetail {

namespace {

// Keeps temporary names well below the system's limit for one name.
constexpr std::size_t kMaxBaseInTempName = 128;

std::string realPathOf(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The file that writing to `target` reaches: a link's target when the link resolves.
std::string writtenFile(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    const std::string resolved = realPathOf(target);
    if (!resolved.empty()) return resolved;
  }
  return target;
}

// A new, empty file beside `destination` that no one else has opened: ".<name>.<pid>.<n>.part"
// in the same directory, so that renaming it over the destination stays on one file system.
int createBeside(const std::string& destination, std::string& created) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = destination.rfind('/');
  const std::string dir =
      slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
  const std::string base = destination.substr(slash == std::string::npos ? 0 : slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = dir + "." + base.substr(0, kMaxBaseInTempName) + "." + std::to_string(::getpid()) +
              "." + std::to_string(counter++) + ".part";
    const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Reads at most `left` bytes, and no more than the buffer holds; 0 at the end or on an error.
bool setModificationTime(int fd, const std::string& source) {
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = st.st_mtime;
  times[1].tv_nsec = 0;
  return ::futimens(fd, times) == 0;
}

// The absolute form of a path with the links of its parents resolved and its last component
// kept. Parents that do not exist yet are taken as written.
std::string resolvedPath(const std::string& path) {
  std::string absolute = path;
  FileTools::makeComplete(absolute, FileTools::getCurrentDir());
  FileTools::trimDir(absolute);
  if (absolute.empty()) return "/";
  std::string parent = absolute.substr(0, absolute.rfind('/'));
  std::string tail = absolute.substr(absolute.rfind('/'));
  while (!parent.empty()) {
    const std::string real = realPathOf(parent);
    if (!real.empty()) return (real == "/" ? std::string() : real) + tail;
    const std::size_t slash = parent.rfind('/');
    tail = parent.substr(slash) + tail;
    parent.erase(slash);
  }
  return tail;
}

}  // namespace

bool copyFileData(const std::string& source, const std::string& target, std::size_t bufferSize,
                  bool carryTime, const CopyProgress& progress) {
  struct stat st;
  const unsigned long long expected =
      ::stat(source.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  Stream in(FileOps::openFIn(source));
  if (!in) return false;

  const std::string destination = writtenFile(target);
  struct stat old;
  const bool replacing = ::stat(destination.c_str(), &old) == 0;
  if (replacing) {
    // A target that could not be written in place is not replaced either.
    const int probe = ::open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return false;
    ::close(probe);
  }
  std::string temporary;
  const int fd = createBeside(destination, temporary);
  if (fd < 0) return false;
  if (replacing) {
    // The new file takes the place of the old one with its rights and, where allowed, owner.
    // Only the superuser may give a file away; otherwise the copy stays the caller's.
    const int givenAway = ::fchown(fd, old.st_uid, old.st_gid);
    static_cast<void>(givenAway);
    ::fchmod(fd, old.st_mode & 0777);
  }
  FILE* raw = ::fdopen(fd, "wb");
  if (raw == nullptr) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  Stream out(raw);

  bool ok = copyStreamData(in.get(), out.get(), expected, bufferSize, progress);
  in.close();
  ok = std::fflush(out.get()) == 0 && ok;
  if (ok && carryTime) setModificationTime(::fileno(out.get()), source);
  ok = out.close() && ok;
  ok = ok && std::rename(temporary.c_str(), destination.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool isSameOrInside(const std::string& inner, const std::string& outer) {
  const std::string in = resolvedPath(inner);
  std::string out = resolvedPath(outer);
  if (out == "/" || in == out) return true;
  out += '/';
  return in.compare(0, out.size(), out) == 0;
}

}  // namespace ZorvatCorelib::FileToolsDetail
