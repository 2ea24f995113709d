// What the libFuzzer targets share. Every target is a single source file that includes this
// header once; that also gives its binary the debug-message sink the libraries call.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/DebugMessage.h"
#include "common/Exception.h"

namespace Zorvat {
// Debug output would only slow the runs down.
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace ZorvatFuzz {

// The bytes of an input (or of its part after a selector byte) as text.
inline std::string textOf(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A licence type whose status command answers with one report, which the caller keeps alive.
template <typename T>
class FedReport : public T {
 public:
  explicit FedReport(const std::string& report) : report_(report) {}
  bool runStatusCommand(std::string& output) override {
    output = report_;
    return true;
  }

 private:
  const std::string& report_;
};

// Runs body. A report the parser refuses or cannot read fails with a SeatrakException, a valid
// outcome; anything else escapes to the fuzzer as the fault it is.
template <typename Body>
void allowingRefusal(Body&& body) {
  try {
    body();
  } catch (const Zorvat::SeatrakException&) {
  }
}

// One poll cycle of a fresh type: its build (a preliminary poll), a poll of the report again and
// the update of the data structure. A refused report ends the cycle.
template <typename Type>
void buildPollAndUpdate(Type& type) {
  allowingRefusal([&] {
    if (!type.buildDataStructure()) return;
    type.poll(false);
    type.update();
  });
}

// A reader of the text after an input's selector byte.
using Reader = void (*)(const std::string& text);

// Hands the text after the first byte to the reader that byte picks (its value modulo the
// number of readers); an empty input picks none.
template <std::size_t N>
void toSelectedReader(const std::uint8_t* data, std::size_t size, const Reader (&readers)[N]) {
  if (size == 0) return;
  readers[data[0] % N](textOf(data + 1, size - 1));
}

// One in-memory file for all inputs of a run, reached by a path for readers that want one and
// rewritten for every input. Any failure of the file itself ends the run.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : descriptor_(::memfd_create(name, 0)) {
    if (descriptor_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content with the input; returns the path.
  const std::string& write(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(descriptor_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ssize_t written =
          ::pwrite(descriptor_, data + done, size - done, static_cast<off_t>(done));
      if (written <= 0) std::abort();
      done += static_cast<std::size_t>(written);
    }
    return path_;
  }

 private:
  int descriptor_;
  std::string path_;
};

}  // namespace ZorvatFuzz
