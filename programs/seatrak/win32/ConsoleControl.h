#pragma once

// The Windows console handler of the poller, installed by trapConsoleStopSignals.

#include <windows.h>

namespace Zorvat {

// How long the handler of the closing of the console window, and of log-off and shut-down,
// waits for the run to close its logs: a little less than the system grants before it ends
// the process anyway (5 s for a closed window, 20 s at log-off and shut-down).
constexpr DWORD kCloseWaitMs = 4500;
constexpr DWORD kEndSessionWaitMs = 19000;

// Ctrl+Break is noted as a stop (TRUE at once). The closing of the console window, log-off and
// shut-down are noted as well, and the handler then blocks until noteConsoleRunFinished (at
// most the wait above) before it answers TRUE: the system ends the process as soon as it
// returns. Ctrl+C is left to the C run time, which raises SIGINT (FALSE). Runs on a thread
// the system starts for the event.
BOOL WINAPI onConsoleControl(DWORD event);

}  // namespace Zorvat
