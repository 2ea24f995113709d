#include "seatrak/datalog/KeyFileAccess.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Zorvat {

// Anyone who can write the keys can make the poller sign with keys of their choosing, so
// every bit for group and others counts, not only reading.
std::string keyFileExposure(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return "cannot be examined: " + error.message();
  const auto mode = static_cast<unsigned>(status.permissions()) & 0777;
  if ((mode & 077) == 0) return "";
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode);
  return std::string("is open to group or others (mode ") + octal +
         "); allow its owner only (chmod 600)";
}

}  // namespace Zorvat
