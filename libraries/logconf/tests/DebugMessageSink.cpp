#include "common/DebugMessage.h"

// The logging tests drop the trace lines of the common library.
namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat
