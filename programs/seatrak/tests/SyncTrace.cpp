// A library for LD_PRELOAD that notes, in the order they happen, every fsync, fdatasync and
// rename of the process it is loaded into, one line each, in the file that SYNC_TRACE_FILE
// names, and then does what was asked:
//
//   fsync /tmp/run/Data/Seatrak.1700000000.Flex.4242.1.make
//   rename /tmp/run/Data/Seatrak.1700000000.Flex.4242.1.make /tmp/run/Data/Seatrak...1.data
//   fsync /tmp/run/Data
//
// A descriptor is named by the path the system gives for it. What reaches the disk, and when,
// cannot be seen from outside a process; the order of these calls can.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// One line, written in one call to a file opened for appending, so that lines of processes
// that share the file never mix.
void note(const char* what, const char* first, const char* second) {
  const char* file = getenv("SYNC_TRACE_FILE");
  if (file == nullptr) return;
  char line[3 * PATH_MAX];
  const int length = second == nullptr
                         ? snprintf(line, sizeof line, "%s %s\n", what, first)
                         : snprintf(line, sizeof line, "%s %s %s\n", what, first, second);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof line) return;
  const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!write(fd, line, static_cast<size_t>(length));
  close(fd);
}

void noteDescriptor(const char* what, int fd) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length < 0) return;
  path[length] = '\0';
  note(what, path, nullptr);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  noteDescriptor("fsync", fd);
  return next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  noteDescriptor("fsync", fd);
  return next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
  note("rename", from, to);
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  note("rename", from, to);
  return next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

}  // extern "C"
