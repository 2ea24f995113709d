// Feeds arbitrary bytes to the handle-file reader as the content of a handle file: the whole
// validation (line machine, section rules, rule values, durations, ranges) and the name scan.
// The reader must end on every input with a list of errors; nothing may escape it. The first
// byte chooses whether files named in the handle are checked for existence.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/DebugMessage.h"
#include "tasklint/HandleValidator.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// One in-memory file for all inputs, reached by a path as the validator wants it.
struct MemoryFile {
  MemoryFile() : fd(::memfd_create("handle", 0)) {
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void set(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  int fd;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  const bool checkFiles = size > 0 && (data[0] & 1) != 0;
  if (size > 0) {
    ++data;
    --size;
  }
  file.set(data, size);

  Zorvat::HandleValidator validator;
  if (!checkFiles) validator.setFilechecking();
  if (!validator.loadHandle(file.path)) std::abort();
  const bool valid = validator.validate();
  const auto errors = validator.getErrorList();
  // A file passes exactly when nothing was reported.
  if (valid != errors.empty()) std::abort();
  for (const auto& e : errors) {
    if (e.message.empty() || e.line.empty()) std::abort();
  }

  std::string name = "unchanged";
  if (!validator.loadHandle(file.path)) std::abort();
  validator.nameScanner(name);
  return 0;
}
