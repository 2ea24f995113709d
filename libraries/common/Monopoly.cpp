#include "common/Monopoly.h"

#include "common/DebugMessage.h"
#include "common/Timer.h"

namespace Zorvat {

namespace {
constexpr uint64_t kAttemptSpacingMs = 10;
}  // namespace

bool Monopoly::threadEnforce() { return enforce(); }

bool Monopoly::enforce(uint64_t timeoutMs) {
  if (timeoutMs == 0 || (named_ && !lockFileOpen_)) return enforce();
  // The count is kept in 32 bits; a timeout too long for that fails at once.
  const int32_t attempts = static_cast<int32_t>(timeoutMs / kAttemptSpacingMs + 1);
  for (int32_t attempt = 0; attempt < attempts; ++attempt) {
    bool busy = false;
    if (named_ ? enforce() : tryEnforce(busy)) return true;
    Timer::sleep(kAttemptSpacingMs);
  }
  return false;
}

void Monopoly::trace(const char* step) const {
  if (debugName_.empty()) return;
  debugMessage(step + debugName_);
}

}  // namespace Zorvat
