#pragma once

#include <string>

namespace ZorvatTest {

// The note with which the log says that it goes on without its lock.
inline std::string lockNote(const std::string& lockPath) {
  return "Log file lock \"" + lockPath + "\" cannot be taken; the log is written without it.\n";
}

}  // namespace ZorvatTest
