// The POSIX stop query: only signals ask the poller to stop.

#include "seatrak/ConsoleStop.h"

namespace Zorvat {

bool consoleStopQuery(int& code) {
  code = consoleStopNoted() ? 1 : 0;
  return code != 0;
}

// A signal handler returns at once and the run goes on to close its logs: nothing waits for
// the end of the run.
void noteConsoleRunFinished() {}

void trapPlatformStopEvents() {}

void resetPlatformStop() {}

}  // namespace Zorvat
