/*
 * Holds the stop request in three static fields; quit, restart and setSignal return at once when
 * SCode is already set, and only reset() clears it, so mustQuit reports the first request until
 * then.
 */
#include "corelib/base/GlobalData.h"

namespace ZorvatCorelib {

std::int32_t GlobalData::SCode = GlobalData::kNone;
std::string GlobalData::SReason;
std::int32_t GlobalData::Signal = 0;

void GlobalData::quit(const std::string& reason) {
  if (SCode != kNone) return;
  SCode = kQuit;
  SReason = reason;
}

void GlobalData::restart(const std::string& reason) {
  if (SCode != kNone) return;
  SCode = kRestart;
  SReason = reason;
}

void GlobalData::setSignal(std::int32_t signal, const std::string& reason) {
  if (SCode != kNone) return;
  SCode = kSignal;
  SReason = reason;
  Signal = signal;
}

void GlobalData::reset() {
  SCode = kNone;
  SReason.clear();
  Signal = 0;
}

bool GlobalData::mustQuit(std::string& reason) {
  if (SCode == kNone) return false;
  reason = SReason;
  return true;
}

}  // namespace ZorvatCorelib
