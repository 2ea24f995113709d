#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "common/Clock.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"

namespace SeatrakTest {

// A clock that runs twenty times faster than the real one from the moment it is installed,
// for the object's lifetime: its seconds and its sleeps both shrink, so sessions with fake
// tools keep their order of events while time-outs and the idle waits between reads pass
// quickly.
class QuickClock : public Zorvat::Clock {
 public:
  static constexpr std::int64_t kSpeed = 20;

  QuickClock()
      : startSeconds_(static_cast<std::int64_t>(std::time(nullptr))),
        start_(std::chrono::steady_clock::now()),
        previous_(Zorvat::Clock::install(this)) {}
  ~QuickClock() override { Zorvat::Clock::install(previous_); }
  QuickClock(const QuickClock&) = delete;
  QuickClock& operator=(const QuickClock&) = delete;

  std::int64_t time() override {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    return startSeconds_ + elapsed.count() * kSpeed / 1000;
  }
  void sleep(std::uint64_t milliseconds) override {
    const std::uint64_t micros = milliseconds * 1000 / kSpeed + 1;
    timespec request{static_cast<time_t>(micros / 1000000),
                     static_cast<long>(micros % 1000000) * 1000};
    ::nanosleep(&request, nullptr);
  }

 private:
  std::int64_t startSeconds_;
  std::chrono::steady_clock::time_point start_;
  Zorvat::Clock* previous_;
};

// Makes type run a fake tool of tests/tools/ (through the shell, or as a mode of the fake tool
// program on Windows).
inline void useTool(Zorvat::LicenseType& type, const std::string& script,
                    const std::string& arguments, std::int64_t timeoutSeconds) {
  type.setStatusCommand(toolCommand());
  type.setStatusArguments(toolArguments(script, arguments));
  type.setTimeout(Zorvat::TimeSpan(timeoutSeconds));
}

}  // namespace SeatrakTest
