#include "seatrak/ConsoleStop.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace Zorvat {

namespace {

// Written by the signal handler, which on Windows may run on a thread of its own, and by the
// Windows stop query.
std::atomic<int> StopFlag{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag must be safe in a handler");

struct TrappedSignal {
  int number;
  const char* name;
};

constexpr TrappedSignal kStopSignals[] = {
    {SIGABRT, "SIGABRT"}, {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"},
#ifndef _WIN32
    {SIGQUIT, "SIGQUIT"}, {SIGHUP, "SIGHUP"},
#endif
};

void reportUntrapped(const char* name) {
  std::printf("Unable to trap signal %s\n", name);
  std::fflush(stdout);
}

}  // namespace

void noteConsoleStop() { StopFlag.store(1); }

extern "C" void onConsoleStopSignal(int signal) {
  noteConsoleStop();
  // The Windows run time resets a signal to its default before it calls the handler: without
  // this a second Ctrl+C would end the run at once, its data logs unfinished. Linux keeps the
  // handler, and the call changes nothing there.
  std::signal(signal, onConsoleStopSignal);
}

bool consoleStopNoted() { return StopFlag.load() != 0; }

void resetConsoleStop() {
  StopFlag.store(0);
  resetPlatformStop();
}

void trapConsoleStopSignals() {
  for (const TrappedSignal& trapped : kStopSignals) {
    if (std::signal(trapped.number, onConsoleStopSignal) == SIG_ERR) {
      reportUntrapped(trapped.name);
    }
  }
#ifndef _WIN32
  // A status command that closes its pipe early must not end the run.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) reportUntrapped("SIGPIPE");
  // A write past a file-size limit fails as on a full disk and is undone, instead of ending
  // the run half-way through a data-log block.
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) reportUntrapped("SIGXFSZ");
#endif
  trapPlatformStopEvents();
}

}  // namespace Zorvat
