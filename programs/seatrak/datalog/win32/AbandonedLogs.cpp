// The Windows half of the finishing of abandoned data logs: not written yet. Every log counts
// as one of a live run, so nothing is ever taken over, and a move says why it cannot be made.

#include "seatrak/datalog/AbandonedLogs.h"

#include "common/win32/NotAvailable.h"

namespace Zorvat {

bool AbandonedLogs::processRuns(long) { return true; }

bool AbandonedLogs::lastChange(const std::string&, std::int64_t&) { return false; }

bool AbandonedLogs::moveIntoPlace(const std::string&, const std::string&, bool& taken,
                                  std::string& failure) {
  taken = false;
  failure = notAvailable("AbandonedLogs::moveIntoPlace");
  return false;
}

}  // namespace Zorvat
