/*
 * Serves the clock in use: an installed clock if there is one, otherwise a function-local static
 * that wraps time() and a platform sleep.
 */
#include "common/Clock.h"

#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Zorvat {

namespace {

// The C library's clock and a single sleep that a signal may cut short.
class SystemClock : public Clock {
 public:
  int64_t time() override { return static_cast<int64_t>(::time(nullptr)); }

  void sleep(uint64_t milliseconds) override {
#ifdef _WIN32
    ::Sleep(static_cast<DWORD>(milliseconds));
#else
    timespec request{};
    // Splits milliseconds into seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
    request.tv_sec = static_cast<time_t>(milliseconds / 1000);
    request.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    ::nanosleep(&request, nullptr);
#endif
  }
};

SystemClock& systemClock() {
  static SystemClock clock;
  return clock;
}

// Not owned here; install only swaps this pointer.
Clock* installed = nullptr;

}  // namespace

Clock& Clock::current() { return installed != nullptr ? *installed : systemClock(); }

Clock* Clock::install(Clock* clock) {
  Clock* previous = installed;
  installed = clock;
  return previous;
}

}  // namespace Zorvat
