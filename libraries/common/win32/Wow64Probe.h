#pragma once

#include <optional>

namespace Zorvat {

// Whether this process is a 32-bit one running on 64-bit Windows (WOW64). Such a process finds
// the product's settings in the 32-bit registry view, below "SOFTWARE\Wow6432Node". No 32-bit
// program can run where the tests run, so the tests set the answer; otherwise it is the
// system's (IsWow64Process, looked up by name because older systems lack it).
// Thread rule: setAnswer is meant for tests and must not race with the readers.
class Wow64Probe {
 public:
  Wow64Probe() = delete;

  static bool underWow64();
  // Makes answer the reply of underWow64 (nothing: the system's again); returns the answer set
  // before.
  static std::optional<bool> setAnswer(std::optional<bool> answer);
};

}  // namespace Zorvat
