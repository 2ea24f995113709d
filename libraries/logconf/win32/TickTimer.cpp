#include "logconf/TickTimer.h"

#include <windows.h>

namespace Zorvat {

TickTimer::TickTimer() {
  std::uint64_t unset = 0;
  ticksPerSecond_.compare_exchange_strong(unset, 1000);
}

// Read afresh on every call: the tick count cannot fail and needs no offset.
std::uint64_t TickTimer::getTick() const { return ::GetTickCount64(); }

}  // namespace Zorvat
