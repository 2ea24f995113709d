#pragma once

namespace Zorvat {

// How the seatrak console program learns that it must stop. A run ends between polls, so
// that its data logs are closed in order: a termination signal only notes the request
// (nothing else is async-signal-safe), and the poller asks for it through consoleStopQuery
// while it waits and while its status tools run. The request is never withdrawn: every query
// after the first that saw it answers true as well, so the run stops even where the query
// that saw it only ended a status tool.
//
// On Windows another program may also ask the poller's main thread, which has no window, to
// stop with a WM_CLOSE or WM_DESTROY thread message, which is noted as a signal is. Ctrl+Break,
// the closing of the console window, log-off and shut-down reach a console handler, which
// notes them too; as the poller has loaded user32.dll, log-off and shut-down reach it as
// WM_ENDSESSION in a hidden window of its own instead, which handles them alike. Windows ends
// the process as soon as the handler of the last three returns, so that handler waits until
// main calls noteConsoleRunFinished (or the system's grace time is nearly over).

// Installs onConsoleStopSignal for the stop signals of the platform (SIGABRT, SIGINT and
// SIGTERM; on Linux also SIGQUIT and SIGHUP) and ignores SIGPIPE and SIGXFSZ on Linux. Each
// signal that cannot be trapped is named on standard output, e.g. "Unable to trap signal
// SIGINT". On Windows it also installs the console handler and starts the thread of the window
// that hears of the end of the session.
void trapConsoleStopSignals();

// Called once the run is over and every data log is closed (or known to be lost): a console
// handler that waits for it may now let the system end the process. Safe from any thread.
void noteConsoleRunFinished();

// The stop query handed to Seatrak::setStopQuery: sets code to 1 and answers true when the
// poller must stop, else 0 and false. On Windows, until a stop is noted, it takes at most one
// message from the calling thread's queue: a close or destroy message is noted as a stop, a
// message of another kind (WM_QUIT included) is dropped.
bool consoleStopQuery(int& code);

// The handler of the stop signals.
extern "C" void onConsoleStopSignal(int signal);

// Notes a stop request for the rest of the run. Safe anywhere, a signal handler included.
void noteConsoleStop();

// True once a stop request was noted. Safe anywhere.
bool consoleStopNoted();

// For tests: forgets a noted request and a finished run.
void resetConsoleStop();

// The platform halves of trapConsoleStopSignals and resetConsoleStop (unix/ and win32/).
void trapPlatformStopEvents();
void resetPlatformStop();

}  // namespace Zorvat
