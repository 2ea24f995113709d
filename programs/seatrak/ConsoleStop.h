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
// stop with a WM_CLOSE or WM_DESTROY thread message, which is noted as a signal is.

// Installs onConsoleStopSignal for the stop signals of the platform (SIGABRT, SIGINT and
// SIGTERM; on Linux also SIGQUIT and SIGHUP) and ignores SIGPIPE and SIGXFSZ on Linux. Each
// signal that cannot be trapped is named on standard output, e.g. "Unable to trap signal
// SIGINT".
void trapConsoleStopSignals();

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

// For tests: forgets a noted request.
void resetConsoleStop();

}  // namespace Zorvat
