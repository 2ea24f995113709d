#include "corelib/base/ToString.h"

#include <cstdio>
#include <cstring>

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

std::string ToString::fromInt(std::int64_t value) {
  return StringTools::toString(static_cast<long long>(value));
}

std::string ToString::fromErrno(int error) {
  char prefix[40];
  std::snprintf(prefix, sizeof(prefix), "errno=%d: ", error);
  std::string result(prefix);
  // strerror keeps its texts for unknown numbers in thread-local storage on glibc.
  const char* text = std::strerror(error);
  if (text != nullptr && *text != '\0') {
    result += text;
  } else {
    char unknown[40];
    std::snprintf(unknown, sizeof(unknown), "Unknown error %d", error);
    result += unknown;
  }
  return result;
}

}  // namespace ZorvatCorelib
