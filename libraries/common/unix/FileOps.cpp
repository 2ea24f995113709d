// POSIX members of FileOps.

#include "common/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/DateTime.h"

namespace Zorvat {

namespace {

// Bytes read per pass of copy (128 KiB), and how many fwrite calls one chunk gets before the copy
// gives up.
constexpr std::size_t kCopyChunk = 131072;
constexpr int kWriteAttempts = 11;

}  // namespace

// taken is true only when the open failed with EEXIST, so callers can tell a name in use from
// other failures. The mode keeps the low 12 bits: access plus setuid, setgid and sticky.
std::FILE* FileOps::createNew(const std::string& path, std::uint32_t permissions, bool& taken) {
  taken = false;
  // O_EXCL refuses any name in use, a link included; O_NOFOLLOW says the same once more for
  // the last component.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(permissions & 07777));
  if (fd < 0) {
    taken = errno == EEXIST;
    return nullptr;
  }
  // The umask may have taken bits away that the caller wants kept.
  std::FILE* stream =
      ::fchmod(fd, static_cast<mode_t>(permissions & 07777)) == 0 ? ::fdopen(fd, "wb") : nullptr;
  // A descriptor that cannot get its mode or a stream is closed and the new file unlinked, so no
  // half-made file stays behind.
  if (stream == nullptr) {
    ::close(fd);
    ::unlink(path.c_str());
  }
  return stream;
}

// lstat does not follow a final link, so a link, a directory or a device gives false and
// permissions is left as it was.
bool FileOps::getPermissions(const std::string& path, std::uint32_t& permissions) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  return true;
}

// Syncs the folder holding path so that a new or renamed entry lasts: "a/b.txt" syncs "a/",
// "b.txt" syncs "." and "/x" syncs "/". fsync is retried while interrupted by a signal.
bool FileOps::syncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  ::close(fd);
  return result == 0;
}

bool FileOps::remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool FileOps::makeDir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool FileOps::removeDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

// Takes path by value so one trailing slash can be dropped before stat, which follows links:
// "dir/" is checked as "dir".
bool FileOps::isDir(std::string path) {
  if (path.empty()) return false;
  if (path.back() == '/') path.pop_back();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

// LastError is reset and set only on failure. errno is cleared before each readdir because a null
// result means either the end or an error. Any error but EBADF drops the entries gathered so far.
// FNM_NOESCAPE makes a backslash in the pattern match itself. "." and ".." are listed when the
// pattern matches them.
std::list<DirEntryT> FileOps::readDir(const std::string& dir, const std::string& pattern) {
  LastError = 0;
  std::list<DirEntryT> entries;
  std::string base = dir;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  DIR* handle = ::opendir(base.c_str());
  if (handle == nullptr) {
    LastError = errno;
    return entries;
  }
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(handle);
    if (entry == nullptr) {
      if (errno != 0) {
        LastError = errno;
        if (errno != EBADF) entries.clear();
      }
      break;
    }
    if (::fnmatch(pattern.c_str(), entry->d_name, FNM_NOESCAPE) != 0) continue;
    DirEntryT item;
    item.name = entry->d_name;
    // isDir follows links, so a link to a folder is marked as no file.
    item.isFile = isDir(base + item.name) ? 0 : 1;
    entries.push_back(std::move(item));
  }
  ::closedir(handle);
  return entries;
}

// Owner bits count only for the effective user and group bits only for the effective group; the
// others bit counts for anyone.
bool FileOps::isExecutable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return ((st.st_mode & S_IXUSR) != 0 && st.st_uid == ::geteuid()) ||
         ((st.st_mode & S_IXGRP) != 0 && st.st_gid == ::getegid()) || (st.st_mode & S_IXOTH) != 0;
}

// Starts at PATH_MAX and doubles on ERANGE; beyond 1 MiB, or on any other error, the result is an
// empty string.
std::string FileOps::getCWD() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool FileOps::setCWD(const std::string& path) { return ::chdir(path.c_str()) == 0; }

// f_bavail counts the blocks open to unprivileged users; with 4096-byte fragments and 1000 such
// blocks, freeBytes is 4096000.
bool FileOps::getFreeSpace(const std::string& path, std::uint64_t& freeBytes) {
  freeBytes = 0;
  if (path.empty()) return false;
  struct statvfs fs;
  if (::statvfs(path.c_str(), &fs) != 0) return false;
  // f_bavail counts fundamental blocks of f_frsize bytes.
  const std::uint64_t blockSize = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  if (blockSize == 0) return false;
  freeBytes = blockSize * static_cast<std::uint64_t>(fs.f_bavail);
  return true;
}

// FA_NORMAL wins over FA_READONLY; flags with no POSIX mode are accepted without change, and
// attributes with none of the known flags give false.
bool FileOps::setFileAttributes(const std::string& path, std::uint16_t attributes) {
  mode_t mode;
  if ((attributes & FA_NORMAL) != 0) {
    mode = 0644;
  } else if ((attributes & FA_READONLY) != 0) {
    mode = 0444;
  } else if ((attributes & (FA_ARCHIVE | FA_HIDDEN | FA_OFFLINE | FA_SYSTEM | FA_TEMPORARY)) != 0) {
    return true;
  } else {
    return false;
  }
  return ::chmod(path.c_str(), mode) == 0;
}

// Shortcuts do not exist here: always false, target untouched.
bool FileOps::getShortcutTarget(const std::string& /*shortcut*/, std::string& /*target*/) {
  return false;
}

// PATH is split at ':' and only entries starting with '/' are tried, so empty and relative entries
// are skipped; with "/bin::rel:/usr/bin" it tries /bin/prog, then /usr/bin/prog. The loop runs
// while start <= size so the last entry counts.
std::string FileOps::whichPath(const std::string& program) {
  if (program.empty()) return std::string();
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr ? env : "";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start && path[start] == '/') {
      const std::string candidate = path.substr(start, end - start) + "/" + program;
      if (isExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

bool FileOps::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Names with '?' or '*' give false before any lookup. fullPath is the resolved path when realpath
// succeeds, else path as given. Times are seconds turned into GMT through DateTime.
bool FileOps::getFileInfo(const std::string& path, FileInfoT& info) {
  info.exists = false;
  info.attributes = 0;
  if (path.find_first_of("?*") != std::string::npos) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  info.exists = true;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved != nullptr) {
    info.fullPath = resolved;
    std::free(resolved);
  } else {
    info.fullPath = path;
  }
  if (S_ISDIR(st.st_mode)) info.attributes |= FA_DIRECTORY;
  if ((st.st_mode & 0xA000) != 0) info.attributes |= FA_UNIX;
  info.created = DateTime(static_cast<std::int64_t>(st.st_ctime)).getDateTimeGmt();
  info.accessed = DateTime(static_cast<std::int64_t>(st.st_atime)).getDateTimeGmt();
  info.written = DateTime(static_cast<std::int64_t>(st.st_mtime)).getDateTimeGmt();
  info.size = static_cast<std::int64_t>(st.st_size);
  return true;
}

// One trailing slash is dropped; wildcard names never exist, since getFileInfo refuses them.
bool FileOps::exists(std::string path) {
  if (path.empty()) return false;
  if (path.back() == '/') path.pop_back();
  FileInfoT info;
  return getFileInfo(path, info) && info.exists;
}

bool FileOps::copy(const std::string& source, const std::string& target, bool overwrite) {
  // The target's existence is checked once, at the start.
  const bool targetExists = exists(target);
  if (targetExists && !overwrite) return false;
  // The source is opened before the target goes: a copy that cannot start keeps the target.
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) return false;
  if (targetExists) {
    // Removing the target first would destroy the source when both name one file.
    FileInfoT sourceInfo;
    FileInfoT targetInfo;
    // Comparing resolved paths catches one file reached by two names, e.g. through a link.
    if ((getFileInfo(source, sourceInfo) && getFileInfo(target, targetInfo) &&
         sourceInfo.fullPath == targetInfo.fullPath) ||
        !remove(target)) {
      std::fclose(in);
      return false;
    }
  }
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  std::vector<char> chunk(kCopyChunk);
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    std::size_t done = 0;
    // Each chunk gets up to kWriteAttempts fwrite calls, each continuing where the last stopped;
    // what is still unwritten after them fails the copy.
    for (int attempt = 0; attempt < kWriteAttempts && done < got; ++attempt) {
      done += std::fwrite(chunk.data() + done, 1, got - done, out);
    }
    if (done < got) {
      ok = false;
      break;
    }
  }
  // errno is taken before the fcloses, which may change it.
  int failure = ok ? 0 : errno;
  std::fclose(in);
  // Buffered bytes reach the disk only here; a failure (a full disk) means an incomplete copy.
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    std::remove(target.c_str());
    errno = failure;  // the caller may keep it as LastError
  }
  return ok;
}

// std::rename is tried first; when it fails, e.g. across file systems, the file is copied and the
// source removed. If that removal fails, the copy stays at target and the source remains too.
bool FileOps::rename(const std::string& source, const std::string& target, bool overwrite) {
  if (!overwrite && exists(target)) {
    LastError = EEXIST;
    return false;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    if (!copy(source, target, overwrite)) {
      LastError = errno;
      return false;
    }
    if (!remove(source)) {
      LastError = errno;
      return false;
    }
  }
  LastError = 0;
  return true;
}

// Moves already done are skipped, so a second call retries only failed ones; each move keeps its
// own error, and LastError is put back as it was before.
void FileOps::renameEach(std::vector<Move>& moves) {
  const std::int64_t before = LastError;
  for (Move& move : moves) {
    if (move.done) continue;
    move.done = rename(move.source, move.target, false);
    move.error = move.done ? 0 : LastError;
  }
  LastError = before;
}

// PATH_MAX counts the terminating NUL, which a path string does not.
std::size_t FileOps::maxPathLength() { return PATH_MAX - 1; }

std::string FileOps::systemPath(const std::string& path) { return path; }

// A relative path is counted after the working folder and one slash: in "/home/u", "a.txt" gives 8
// + 5 = 13.
std::size_t FileOps::pathLength(const std::string& path) {
  if (isAbsolutePath(path)) return path.size();
  std::string cwd = getCWD();
  if (!cwd.empty() && cwd.back() != '/') cwd += '/';
  return cwd.size() + path.size();
}

// A bare rename with no copy fallback: it fails across file systems, and LastError is 0 only on
// success.
bool FileOps::replace(const std::string& source, const std::string& target) {
  LastError = std::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
  return LastError == 0;
}

}  // namespace Zorvat
