// Feeds arbitrary bytes to the handle-file reader as the content of a handle file: the whole
// validation (line machine, section rules, rule values, durations, ranges) and the name scan.
// The reader must end on every input with a list of errors; nothing may escape it. The first
// byte chooses whether files named in the handle are checked for existence.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "tasklint/HandleValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ZorvatFuzz::MemoryFile file("handle");
  const bool checkFiles = size > 0 && (data[0] & 1) != 0;
  if (size > 0) {
    ++data;
    --size;
  }
  const std::string& path = file.write(data, size);

  Zorvat::HandleValidator validator;
  if (!checkFiles) validator.setFilechecking();
  if (!validator.loadHandle(path)) std::abort();
  const bool valid = validator.validate();
  const auto errors = validator.getErrorList();
  // A file passes exactly when nothing was reported.
  if (valid != errors.empty()) std::abort();
  for (const auto& e : errors) {
    if (e.message.empty() || e.line.empty()) std::abort();
  }

  std::string name = "unchanged";
  if (!validator.loadHandle(path)) std::abort();
  validator.nameScanner(name);
  return 0;
}
