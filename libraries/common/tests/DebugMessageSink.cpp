#include "common/DebugMessage.h"

// The programs drop the trace lines of the common library; so does the test binary.
namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat
