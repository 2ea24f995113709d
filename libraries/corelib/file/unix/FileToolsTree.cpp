// POSIX half of entry times.

#include <sys/stat.h>

#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib::FileToolsDetail {

unsigned long long entryTime(const std::string& path, EntryTime which) {
  struct stat st;
  // lstat gives the link's own times. A missing entry gives 0, and modification time is the
  // default.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return 0;
  time_t seconds = st.st_mtime;
  if (which == EntryTime::kStatusChange) seconds = st.st_ctime;
  if (which == EntryTime::kAccess) seconds = st.st_atime;
  // Seconds only, so the milliseconds are always 000. For example, 2 s gives kUnixEpochMs + 2000,
  // and any negative sum is clamped to 0.
  const long long value =
      static_cast<long long>(seconds) * 1000 + static_cast<long long>(kUnixEpochMs);
  return value < 0 ? 0 : static_cast<unsigned long long>(value);
}

}  // namespace ZorvatCorelib::FileToolsDetail
