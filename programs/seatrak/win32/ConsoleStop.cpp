// The Windows stop query: a signal, or a close or destroy message posted to the poller's main
// thread (the way Windows programs ask a process without a window to end).

#include "seatrak/ConsoleStop.h"

#include <windows.h>

namespace Zorvat {

bool consoleStopQuery(int& code) {
  code = 0;
  if (consoleStopNoted()) {
    code = 1;
    return true;
  }
  // One message per query, whatever its window and kind: the poller has no message loop, so
  // anything else in its queue is of no use to it and is dropped here.
  MSG message;
  if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0 &&
      (message.message == WM_CLOSE || message.message == WM_DESTROY)) {
    // Noted for good: the query that takes the message may be the one that only ends a
    // status tool, and the run must not poll on once the tool is gone.
    noteConsoleStop();
    code = 1;
  }
  return code != 0;
}

}  // namespace Zorvat
