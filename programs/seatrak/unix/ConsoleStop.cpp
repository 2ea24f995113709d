// The POSIX stop query: only signals ask the poller to stop.

#include "seatrak/ConsoleStop.h"

namespace Zorvat {

bool consoleStopQuery(int& code) {
  code = consoleStopNoted() ? 1 : 0;
  return code != 0;
}

}  // namespace Zorvat
