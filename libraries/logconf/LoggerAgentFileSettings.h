#pragma once

// Internal to the logging library: the process-wide settings of the file agents and small
// helpers their sources share. Not for other libraries.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/DateTime.h"
#include "common/Monopoly.h"

namespace Zorvat {

#ifdef _WIN32
inline const std::string kLineEnd = "\r\n";
#else
inline const std::string kLineEnd = "\n";
#endif

// How long a line waits for the log file's process lock before the agent goes on without it.
inline constexpr std::uint64_t kFileLockTimeoutMs = 2000;

// Holds one level of a monopoly for a scope.
class MonopolyGuard {
 public:
  explicit MonopolyGuard(Monopoly& monopoly) : monopoly_(monopoly), held_(monopoly.enforce()) {}
  MonopolyGuard(Monopoly& monopoly, std::uint64_t timeoutMs)
      : monopoly_(monopoly), held_(monopoly.enforce(timeoutMs)) {}
  ~MonopolyGuard() {
    if (held_) monopoly_.relax();
  }
  MonopolyGuard(const MonopolyGuard&) = delete;
  MonopolyGuard& operator=(const MonopolyGuard&) = delete;

  bool held() const { return held_; }

 private:
  Monopoly& monopoly_;
  bool held_;
};

// The clock's reading, retried once when it fails.
inline DateTime currentTime() {
  DateTime now{std::int64_t{0}};
  now.now(true);
  return now;
}

// Local time as the log writes it, "2024-01-15T13:34:56" (compact "20240115T133456");
// "INVALID TIME STAMP" when the instant has no text.
std::string localText(const DateTime& at, bool compact = false);

// What a log says once when its rotation was refused: "Log file rotation error.", on Windows
// with the system's error code of the refused rename ("Log file rotation error. (32)").
std::string rotationErrorNote();

// Process-wide settings shared by every file agent.
namespace LogFileSettings {

inline std::atomic<bool> notesOn{true};
inline std::atomic<int> flushInterval{1};
inline std::atomic<bool> echo{false};
inline std::atomic<int> scheme{0};
inline std::atomic<std::int64_t> periodSeconds{0};
inline std::atomic<unsigned long> sizeLimit{10};
inline std::atomic<bool> initPending{true};
// Grows whenever armInitRotation asks every agent to recompute its next rotation.
inline std::atomic<std::uint64_t> generation{0};
// Guards counterPrefix and counterText.
inline std::mutex textLock;
inline std::string counterPrefix = "core";
inline std::string counterText = "0";

}  // namespace LogFileSettings

}  // namespace Zorvat
