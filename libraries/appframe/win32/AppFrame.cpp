// The Windows members of the application framework. The Windows signal handling is not
// written yet: a signal ends the program with exit code 4 and says so, rather than being
// passed off as handled.

#include "appframe/AppFrame.h"

#include <io.h>

#include <csignal>
#include <cstdlib>

namespace ZorvatCorelib {

void AppFrame::signalQuit(int) {
  static const char kText[] = "ERROR: signal handling is not available on Windows\n";
  _write(1, kText, sizeof kText - 1);
  std::_Exit(4);
}

// Windows programs are not detached from their console; there is nothing to do, as on Linux.
void AppFrame::detachFromParentProcess(int, char**) {}

}  // namespace ZorvatCorelib
