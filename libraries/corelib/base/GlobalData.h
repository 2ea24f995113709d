#pragma once

#include <cstdint>
#include <string>

namespace ZorvatCorelib {

// The process-wide request to stop: quit, restart or end because of a signal, with a reason.
// The first request wins: once a stop code is set, later requests change nothing until reset(),
// so a later quit never hides an earlier signal and a later signal never replaces the reason of
// an earlier quit. No locks: the state is written once per process and read by the main thread.
class GlobalData {
 public:
  // Stop codes held in SCode.
  static constexpr std::int32_t kNone = 0;
  static constexpr std::int32_t kQuit = 1;
  static constexpr std::int32_t kRestart = 2;
  static constexpr std::int32_t kSignal = 3;

  GlobalData() = default;
  virtual ~GlobalData() = default;

  static void quit(const std::string& reason);
  static void restart(const std::string& reason);
  static void setSignal(std::int32_t signal, const std::string& reason);
  static void reset();
  // True when a stop was requested; the reason is then copied out. Otherwise reason is left as
  // it was.
  static bool mustQuit(std::string& reason);

  static std::int32_t SCode;   // one of the stop codes above
  static std::string SReason;  // reason of the first request; empty when none
  static std::int32_t Signal;  // signal of a kSignal request; 0 otherwise
};

}  // namespace ZorvatCorelib
