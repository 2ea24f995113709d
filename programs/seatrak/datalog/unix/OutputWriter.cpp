// The POSIX half of the usage data-log writer: one descriptor opened for appending and written
// without any buffer in between, so that a block is in the file when its write call returns.

#include "seatrak/datalog/OutputWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Exception.h"

namespace Zorvat {

namespace {

std::string systemText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

bool OutputWriter::createFile(const std::string& name) {
  // The permissions of a new log are those that the site's umask leaves, as for any file the
  // poller creates. The log is always a new file: a name in use (a log of another run, a link
  // planted in a data folder that others may write) is never opened, so nothing is ever
  // appended to another file than our own.
  const int descriptor =
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST) return false;
    throw FileException(FL_CANNOT_OPEN, name + " - " + systemText(errno), __FILE__, __LINE__);
  }
  // Its identity tells at the end whether the name still stands for this file.
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    const int error = errno;
    ::close(descriptor);
    ::unlink(name.c_str());
    throw FileException(FL_CANNOT_OPEN, name + " - " + systemText(error), __FILE__, __LINE__);
  }
  fileVolume_ = static_cast<std::uint64_t>(info.st_dev);
  fileNumber_ = static_cast<std::uint64_t>(info.st_ino);
  descriptor_ = descriptor;
  return true;
}

bool OutputWriter::namesOwnFile(std::string& failure) const {
  struct stat info {};
  if (::lstat(fileName_.c_str(), &info) != 0) {
    failure = systemText(errno);
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    failure = "a symbolic link stands there";
  } else if (S_ISFIFO(info.st_mode)) {
    failure = "a FIFO stands there";
  } else if (!S_ISREG(info.st_mode)) {
    failure = "a special file stands there";
  } else if (static_cast<std::uint64_t>(info.st_dev) != fileVolume_ ||
             static_cast<std::uint64_t>(info.st_ino) != fileNumber_) {
    failure = "another file stands there";
  } else {
    return true;
  }
  return false;
}

std::string OutputWriter::errorText(std::int64_t error) {
  return systemText(static_cast<int>(error));
}

std::size_t OutputWriter::appendBytes(const std::string& text, std::string& failure) {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) {
    // Without the size to return to, nothing is written.
    failure = systemText(errno);
    return 0;
  }
  const off_t before = info.st_size;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(descriptor_, text.data() + done, text.size() - done);
    if (written > 0) {
      // A short write (the disk filled up, a size limit reached) is followed by one for the
      // rest, which then reports the cause.
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    failure = systemText(written < 0 ? errno : ENOSPC);
    if (done == 0 || ::ftruncate(descriptor_, before) == 0) return 0;
    return done;
  }
  return done;
}

bool OutputWriter::closeFile(std::string& failure) {
  // The descriptor is released even when close reports an error: it is never retried.
  const int result = ::close(descriptor_);
  descriptor_ = -1;
  if (result == 0) return true;
  failure = systemText(errno);
  return false;
}

bool OutputWriter::syncFile(std::string& failure) {
  int result;
  do {
    result = ::fsync(descriptor_);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  failure = systemText(errno);
  return false;
}

}  // namespace Zorvat
