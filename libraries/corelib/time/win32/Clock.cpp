#include "corelib/time/Clock.h"

#include <windows.h>

namespace ZorvatCorelib {

namespace {

// 100-ns intervals from 1601-01-01 (the FILETIME origin) to 1970-01-01.
constexpr int64_t kFileTimeOfUnixEpoch = 116444736000000000;

// The system's clocks: the system time in UTC, to the millisecond, and the tick count, which
// grows with the time since the system started and ignores changes of the system time.
class SystemClock final : public Clock {
 public:
  int64_t unixMicroseconds() override {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    FILETIME file;
    // Cannot fail for a time the system itself gives.
    ::SystemTimeToFileTime(&now, &file);
    const int64_t intervals = static_cast<int64_t>(
        (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
    return (intervals - kFileTimeOfUnixEpoch) / 10;
  }

  uint64_t monotonicNanoseconds() override { return ::GetTickCount64() * 1000000u; }

  void sleep(uint64_t milliseconds) override {
    // Sleep takes at most 49 days; a longer wait is made of several.
    while (milliseconds > 0) {
      const DWORD step = milliseconds >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(milliseconds);
      ::Sleep(step);
      milliseconds -= step;
    }
  }
};

constinit SystemClock systemClock;

}  // namespace

Clock& Clock::system() { return systemClock; }

}  // namespace ZorvatCorelib
