#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/TzDef.h"
#include "testsupport/TestSupport.h"

namespace ZorvatTest {

// Zone rules the tests use, in the text form ZORVAT_TZ holds.
inline constexpr char kEurope[] = "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)";
inline constexpr char kNewYork[] = "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)";
inline constexpr char kSydney[] = "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)";
// The tests' "now": 2024-06-15 12:00:00 GMT.
inline constexpr int64_t kNow = 1718452800;

inline Zorvat::TzDef zone(const std::string& text) {
  Zorvat::TzDef parsed;
  parsed.fromDstString(text);
  return parsed;
}

// GMT instant of calendar fields, for readable expectations.
inline int64_t gmt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return Zorvat::DateTime(int64_t{0})
      .set(year, month, day, hour, minute, second, Zorvat::TzDef(), false)
      .getInternalTime();
}

// A clock for tests: "now" is set by hand and moves only by the sleeps taken on it, so that
// waits finish at once in real time. Readings can be scripted (for example -1 for a failed
// read) ahead of the clock's own. Installs itself for its lifetime.
class FakeClock : public Zorvat::Clock {
 public:
  explicit FakeClock(int64_t now) : millis_(now * 1000), previous_(Zorvat::Clock::install(this)) {}
  ~FakeClock() override { Zorvat::Clock::install(previous_); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t time() override {
    ++readings_;
    // Real time passes even for code that never sleeps: a caller spinning on the clock
    // sees it move now and then instead of hanging the test.
    if (++readingsSinceSleep_ % kSpinReadingsPerSecond == 0) millis_ += 1000;
    if (failing_) return -1;
    if (!scripted_.empty()) {
      const int64_t reading = scripted_.front();
      scripted_.pop_front();
      return reading;
    }
    return millis_ >= 0 ? millis_ / 1000 : -((-millis_ + 999) / 1000);
  }
  void sleep(uint64_t milliseconds) override {
    millis_ += static_cast<int64_t>(milliseconds);
    sleptMs_ += milliseconds;
    ++sleeps_;
    readingsSinceSleep_ = 0;
  }

  void setNow(int64_t seconds) { millis_ = seconds * 1000; }
  // The next readings return these values, in order, before the clock's own.
  void script(std::initializer_list<int64_t> readings) {
    scripted_.insert(scripted_.end(), readings);
  }
  // While set, every reading fails (-1).
  void setFailing(bool failing) { failing_ = failing; }
  uint64_t sleptMs() const { return sleptMs_; }
  int sleeps() const { return sleeps_; }
  int readings() const { return readings_; }

 private:
  static constexpr int kSpinReadingsPerSecond = 100000;
  int64_t millis_;
  Zorvat::Clock* previous_;
  std::deque<int64_t> scripted_;
  uint64_t sleptMs_ = 0;
  int sleeps_ = 0;
  int readings_ = 0;
  int readingsSinceSleep_ = 0;
  bool failing_ = false;
};

// Gives one test the C library zone TZ and the default zone ZORVAT_TZ (std::nullopt: unset)
// with the process zone state fresh, as at process start; restores both afterwards.
class ScopedZone {
 public:
  ScopedZone(std::optional<std::string> tz, std::optional<std::string> zorvatTz)
      : tz_("TZ", std::move(tz)), zorvatTz_("ZORVAT_TZ", std::move(zorvatTz)) {
    Zorvat::DateTime::resetZoneState();
    Zorvat::DateTime::setTZ(false);
  }
  ~ScopedZone() { Zorvat::DateTime::resetZoneState(); }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  ScopedEnv tz_;
  ScopedEnv zorvatTz_;
};

}  // namespace ZorvatTest
