#pragma once

#include <cstdint>
#include <string>

namespace ZorvatCorelib {

// Small text helpers for places that only need an integer or an errno text. Stateless;
// the operations are static.
class ToString {
 public:
  ToString() = default;
  virtual ~ToString() = default;

  // Same text as StringTools::toString(long long).
  static std::string fromInt(std::int64_t value);
  // "errno=2: No such file or directory"; "errno=N: Unknown error N" when the platform has
  // no text for N.
  static std::string fromErrno(int error);
};

}  // namespace ZorvatCorelib
