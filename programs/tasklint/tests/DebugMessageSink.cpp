#include <string>

#include "common/DebugMessage.h"

namespace Zorvat {
// The common library's trace hook; the tests read no traces.
void debugMessage(const std::string&) {}
}  // namespace Zorvat
