// Windows half of entry times.

#include <windows.h>

#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib::FileToolsDetail {

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr unsigned long long kFileTimeUnixEpoch = 116444736000000000ULL;

}  // namespace

// Windows records when an entry was made: that is the first of the three times here.
unsigned long long entryTime(const std::string& path, EntryTime which) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || ::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0) {
    return 0;
  }
  FILETIME value = data.ftLastWriteTime;
  if (which == EntryTime::kStatusChange) value = data.ftCreationTime;
  if (which == EntryTime::kAccess) value = data.ftLastAccessTime;
  const unsigned long long ticks =
      (static_cast<unsigned long long>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
  if (ticks < kFileTimeUnixEpoch) return 0;
  return (ticks - kFileTimeUnixEpoch) / 10000000ULL * 1000ULL + kUnixEpochMs;
}

}  // namespace ZorvatCorelib::FileToolsDetail
