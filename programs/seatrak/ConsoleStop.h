#pragma once

namespace Zorvat {

// How the seatrak console program learns that it must stop. A run ends between polls, so
// that its data logs are closed in order: a termination signal only notes the request
// (nothing else is async-signal-safe), and the poller asks for it through consoleStopQuery
// while it waits. The request is never withdrawn.
//
// On Windows another program may also ask the poller's main thread, which has no window, to
// stop with a WM_CLOSE or WM_DESTROY thread message.

// Installs onConsoleStopSignal for the stop signals of the platform (SIGABRT, SIGINT and
// SIGTERM; on Linux also SIGQUIT and SIGHUP) and ignores SIGPIPE and SIGXFSZ on Linux. Each
// signal that cannot be trapped is named on standard output, e.g. "Unable to trap signal
// SIGINT".
void trapConsoleStopSignals();

// The stop query handed to Seatrak::setStopQuery: sets code to 1 and answers true when the
// poller must stop, else 0 and false. On Windows it takes at most one message from the calling
// thread's queue; a close or destroy message answers true for that one call only, a message of
// another kind (WM_QUIT included) is dropped.
bool consoleStopQuery(int& code);

// The handler of the stop signals.
extern "C" void onConsoleStopSignal(int signal);

// True once a stop signal came. Safe anywhere.
bool consoleStopSignalled();

// For tests: forgets a noted signal.
void resetConsoleStop();

}  // namespace Zorvat
