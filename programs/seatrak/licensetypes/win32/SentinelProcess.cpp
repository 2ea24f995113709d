// The Windows run of the Sentinel status tool (input redirected): not written yet. Creating
// one throws a JobException rather than pretend.

#include "seatrak/licensetypes/SentinelProcess.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

std::unique_ptr<SentinelProcess> SentinelProcess::create(const std::string&, const std::string&) {
  throw JobException(JB_UNABLE_TO_START, notAvailable("SentinelProcess"));
}

}  // namespace Zorvat
