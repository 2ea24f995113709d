// The seatrak executable: one polling run, ended by its period or by a stop request.

#include <iostream>
#include <string>

#include "common/DebugMessage.h"
#include "seatrak/ConsoleStop.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {
// The common library's trace lines are not part of the poller's log.
void debugMessage(const std::string&) {}
}  // namespace Zorvat

int main(int argc, char** argv) {
  Zorvat::trapConsoleStopSignals();
  const int code = Zorvat::runSeatrak(argc, argv, Zorvat::consoleStopQuery, std::cout, std::cerr);
  // Only now may a console handler that waits for the run let Windows end the process.
  Zorvat::noteConsoleRunFinished();
  return code;
}
