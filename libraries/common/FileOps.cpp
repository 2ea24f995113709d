/*
 * Holds the process-wide LastError value and tells whether a program name includes its folder, by
 * looking for a path separator.
 */
#include "common/FileOps.h"

namespace Zorvat {

std::int64_t LastError = 0;

std::int64_t FileOps::getLastError() { return LastError; }

bool FileOps::namesFolder(const std::string& program) {
#ifdef _WIN32
  return program.find_first_of("\\/:") != std::string::npos;
#else
  return program.find('/') != std::string::npos;
#endif
}

}  // namespace Zorvat
