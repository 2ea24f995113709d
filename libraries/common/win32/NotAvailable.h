#pragma once

#include <string>

namespace Zorvat {

// The description of the exception thrown by an operation whose Windows half is not written
// yet, so that a Windows build never passes such a call off as done:
// "FileOps::makeDir is not available on Windows". Each throws the exception of its own kind
// with this description.
inline std::string notAvailable(const char* operation) {
  return std::string(operation) + " is not available on Windows";
}

}  // namespace Zorvat
