// The Windows members of the application framework: the signal handler and the detach step.

#include "appframe/AppFrame.h"

#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdlib>

namespace ZorvatCorelib {

namespace {

// _write() until everything is out; it bypasses the buffer of standard output, which the
// interrupted flow may be in the middle of changing.
void writeAll(const char* data, unsigned int size) {
  while (size > 0) {
    const int n = ::_write(1, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<unsigned int>(n);
  }
}

}  // namespace

// Runs where the C run time delivers the signal: Ctrl+C and Ctrl+Break on a thread of their
// own while the main flow goes on, raise() and abort() on the raising thread. So the handler
// only writes the text prepared beforehand and notes the signal; the stop request is recorded
// by recordPendingSignal on the main thread. No allocation, no stdio, no locks.
void AppFrame::signalQuit(int signal) {
  // The run time resets a signal to its default before it calls the handler: a second Ctrl+C
  // would otherwise end the process at once instead of being noted.
  std::signal(signal, AppFrame::signalQuit);

  const int current = CurrentSignalText.load();
  if (current >= 0) {
    writeAll(SignalTexts[current].text, static_cast<unsigned int>(SignalTexts[current].size));
  }
  char number[16];
  const std::size_t pos = signalNumberLine(signal, number);
  writeAll(number + pos, static_cast<unsigned int>(sizeof(number) - pos));

  // The first signal wins.
  int none = 0;
  PendingSignal.compare_exchange_strong(none, signal);

  if (signal == SIGABRT) {
    ::Sleep(500);
    ::_exit(3);
  }
}

// Windows programs are not detached from their console; there is nothing to do, as on Linux.
void AppFrame::detachFromParentProcess(int, char**) {}

}  // namespace ZorvatCorelib
