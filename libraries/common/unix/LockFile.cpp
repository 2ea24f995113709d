// POSIX members of LockFile.

#include "common/LockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace Zorvat {

namespace {

constexpr std::uint64_t kTokenBase = 94;  // token characters run from ' ' (32) to '}' (125)

std::atomic<std::uint64_t> tokenCounter{0};
std::atomic<std::uint64_t> stagingCounter{0};

void appendDigits(std::string& out, std::uint64_t value, int digits) {
  for (int i = 0; i < digits; ++i) {
    out += static_cast<char>(32 + value % kTokenBase);
    value /= kTokenBase;
  }
}

std::uint64_t randomBits() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates path exclusively with the content; a failed write removes it again.
bool createAndWrite(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = writeAll(fd, content);
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string LockFile::makeTokenTail() {
  // Process id (unique among running processes), a per-process counter (unique within the
  // process) and random bits (apart across hosts sharing the directory): 4 + 3 + 3 characters.
  std::string tail;
  tail.reserve(10);
  appendDigits(tail, static_cast<std::uint64_t>(::getpid()), 4);
  appendDigits(tail, tokenCounter.fetch_add(1), 3);
  appendDigits(tail, randomBits(), 3);
  return tail;
}

bool LockFile::createExclusive(const std::string& path, const std::string& content) {
  // The lines are written under a private name and published with link(), which fails when
  // the lock name exists: no reader ever sees a lock file without its lines (an empty one
  // would count as expired and be taken over).
  const std::string staging =
      path + "." + std::to_string(::getpid()) + "-" + std::to_string(stagingCounter.fetch_add(1));
  if (!createAndWrite(staging, content)) return createAndWrite(path, content);
  const int linked = ::link(staging.c_str(), path.c_str());
  const int linkErrno = errno;
  ::unlink(staging.c_str());
  if (linked == 0) return true;
  if (linkErrno == EEXIST) return false;
  // File systems without hard links: create the lock name itself exclusively.
  return createAndWrite(path, content);
}

LockFile::Removal LockFile::removeLockOf(const std::string& token) const {
  // The lock file is first moved to a private name: rename is one step, so the file checked
  // is the file removed, whatever other writers do meanwhile.
  const std::string path = lockPath();
  const std::string aside = path + "." + std::to_string(::getpid()) + "-" +
                            std::to_string(stagingCounter.fetch_add(1)) + ".gone";
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    return errno == ENOENT ? Removal::kMissing : Removal::kFailed;
  }
  if (readToken(aside) == token) {
    ::unlink(aside.c_str());
    return Removal::kRemoved;
  }
  // Another holder's lock goes back, unless a newer one has appeared in its place.
  if (::link(aside.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    ::rename(aside.c_str(), path.c_str());
  }
  ::unlink(aside.c_str());
  return Removal::kOtherHolder;
}

}  // namespace Zorvat
