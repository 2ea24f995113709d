#pragma once

// POSIX only: the C library's local time, which the zone tests hold the program's against.

#include <time.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace ZorvatTest {

// The offset from GMT that the C library's zone (TZ) gives at the instant, in seconds.
inline long systemOffset(int64_t instant) {
  const time_t value = static_cast<time_t>(instant);
  std::tm local{};
  localtime_r(&value, &local);
  return local.tm_gmtoff;
}

// The instants in [first, last) at which the C library's offset changes, to the second. The
// offset is looked at hourly, so changes less than an hour apart count as one.
inline std::vector<int64_t> systemOffsetChanges(int64_t first, int64_t last) {
  constexpr int64_t kHour = 3600;
  std::vector<int64_t> changes;
  for (int64_t at = first; at < last; at += kHour) {
    if (systemOffset(at) == systemOffset(at + kHour)) continue;
    int64_t before = at;
    int64_t after = at + kHour;
    while (after - before > 1) {
      const int64_t middle = before + (after - before) / 2;
      (systemOffset(middle) == systemOffset(before) ? before : after) = middle;
    }
    changes.push_back(after);
  }
  return changes;
}

}  // namespace ZorvatTest
