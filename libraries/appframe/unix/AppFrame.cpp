// The POSIX members of the application framework: the signal handler and the detach step.

#include "appframe/AppFrame.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace ZorvatCorelib {

namespace {

// write() until everything is out; only async-signal-safe calls.
void writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// Signal context: no allocation, no stdio, no locks. The text was prepared by
// prepareSignalText; the stop request is recorded later by recordPendingSignal.
void AppFrame::signalQuit(int signal) {
  if (signal == SIGCHLD) return;
  const int savedErrno = errno;
  if (signal == SIGINT) writeAll("\b\b", 2);
  NoPopupOutput.store(true);

  const int current = CurrentSignalText.load();
  if (current >= 0) writeAll(SignalTexts[current].text, SignalTexts[current].size);
  char number[16];
  const std::size_t pos = signalNumberLine(signal, number);
  writeAll(number + pos, sizeof(number) - pos);

  // The first signal wins.
  int none = 0;
  PendingSignal.compare_exchange_strong(none, signal);

  if (signal == SIGABRT) {
    timespec pause{0, 500 * 1000 * 1000};
    while (::nanosleep(&pause, &pause) != 0) {
    }
    ::_exit(3);
  }
  errno = savedErrno;
}

void AppFrame::detachFromParentProcess(int, char**) {}

}  // namespace ZorvatCorelib
