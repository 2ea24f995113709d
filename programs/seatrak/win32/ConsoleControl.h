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

// The class of the hidden top-level window that trapPlatformStopEvents makes, once per
// process, on a thread of its own. A process that has loaded user32.dll (the poller has) is told
// of log-off and shut-down only through its top-level windows, never through its console
// handler: WM_QUERYENDSESSION is answered TRUE, and a WM_ENDSESSION that ends the session is
// handled as the console handler handles CTRL_SHUTDOWN_EVENT. The thread is never joined: the
// end of the process ends it, and a run that ends by itself does not wait for it.
constexpr char kSessionWindowClass[] = "SeatrakSessionEnd";

}  // namespace Zorvat
