// The seatrak executable: one polling run, ended by its period or by a termination signal.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "common/DebugMessage.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {
// The common library's trace lines are not part of the poller's log.
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// Set by the signal handler, read by the stop query; nothing else is shared with it.
volatile std::sig_atomic_t stopFlag = 0;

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

// A run ends between polls, so that its data logs are closed in order: the handler only
// raises the flag that the main loop asks for while it waits.
extern "C" void onStopSignal(int) { stopFlag = 1; }

bool stopRequested(int& code) {
  code = stopFlag;
  return code != 0;
}

int main(int argc, char** argv) {
  for (const TrappedSignal& trapped : kStopSignals) {
    if (std::signal(trapped.number, onStopSignal) == SIG_ERR) reportUntrapped(trapped.name);
  }
#ifndef _WIN32
  // A status command that closes its pipe early must not end the run.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) reportUntrapped("SIGPIPE");
  // A write past a file-size limit fails as on a full disk and is undone, instead of ending
  // the run half-way through a data-log block.
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) reportUntrapped("SIGXFSZ");
#endif
  return Zorvat::runSeatrak(argc, argv, stopRequested, std::cout, std::cerr);
}
