/*
 * Turns the monotonic clock into ticks and converts ticks to milliseconds, DateTime values and
 * spans. Each reading goes through readClock, which divides by the statics that the constructor
 * writes, so a TickTimer or derived object must exist before the first reading. The public methods
 * ask the virtual getTick, so a Ticker's kept tick stands in for now. sleep also watches
 * readClock, and drawRandom seeds the C generator once per process.
 */
#include "corelib/time/TickTimer.h"

#include <cstdlib>

#include "corelib/time/Clock.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

namespace {

// Set by the first drawRandom that has a whole second to draw, so srand runs once.
bool randomSeeded = false;

}  // namespace

uint64_t TickTimer::TICKS_PER_SEC = 0;
uint64_t TickTimer::TICKS_PER_MS = 0;

TickTimer::TickTimer() {
#ifdef _WIN32
  // A tick is one millisecond of the system's tick count.
  TICKS_PER_SEC = 1000;
  TICKS_PER_MS = 1;
#else
  TICKS_PER_SEC = 1000000000;
  TICKS_PER_MS = 1000000;
#endif
}

TickTimer::~TickTimer() = default;

uint64_t TickTimer::readClock() {
  // This is 1 on most systems and 1000000 on Windows. 5 s of monotonic time becomes 5000000000
  // ticks or 5000 ticks, above the offset.
  const uint64_t nanosecondsPerTick = 1000000 / TICKS_PER_MS;
  return kTickOffsetMs * TICKS_PER_MS +
         Clock::current().monotonicNanoseconds() / nanosecondsPerTick;
}

uint64_t TickTimer::getTick() const { return readClock(); }

uint64_t TickTimer::getTickFromNow(int64_t milliseconds) const {
  const uint64_t now = getTick();
  if (milliseconds >= 0) return now + static_cast<uint64_t>(milliseconds) * TICKS_PER_MS;
  // 0 minus the unsigned cast gives the magnitude, even for the lowest int64.
  return now - (0 - static_cast<uint64_t>(milliseconds)) * TICKS_PER_MS;
}

uint64_t TickTimer::toTicks(uint64_t milliseconds) const { return milliseconds * TICKS_PER_MS; }

uint64_t TickTimer::toMilliseconds(uint64_t ticks) const { return ticks / TICKS_PER_MS; }

uint64_t TickTimer::toTimeType(uint64_t tick) const {
  if (tick == 0) return 0;
  const uint64_t now = DateTime::getCurrentTime();
  // Each tick is cut to whole milliseconds before subtracting, so the result is the current
  // DateTime moved by the whole-millisecond gap between the tick and now.
  return now + tick / TICKS_PER_MS - getTick() / TICKS_PER_MS;
}

uint64_t TickTimer::fromTimeType(uint64_t value) const {
  const uint64_t start = DateTime::getCurrentTime() - getTick() / TICKS_PER_MS;
  if (value < start) return 0;
  return (value - start) * TICKS_PER_MS;
}

int64_t TickTimer::getSpanMS(uint64_t tick) const { return getSpanMS(tick, getTick()); }

int64_t TickTimer::getSpanMS(uint64_t a, uint64_t b) const {
  // Subtracting the smaller from the larger avoids unsigned wrap-around, and the division
  // truncates toward zero on both sides: 1000000 and 3500000 nanosecond ticks give 2, or -2 when
  // swapped.
  if (b >= a) return static_cast<int64_t>((b - a) / TICKS_PER_MS);
  return -static_cast<int64_t>((a - b) / TICKS_PER_MS);
}

uint64_t TickTimer::getTicksPerSecond() const { return TICKS_PER_SEC; }

void TickTimer::sleep(uint64_t target) const {
  const uint64_t now = getTick();
  if (now >= target) return;
  const uint64_t remaining = target - now;
  // With under 10 ms left, one full 10 ms sleep covers the rest.
  if (remaining < 10 * TICKS_PER_MS) {
    core_sleep(10);
    return;
  }
  // A Ticker's tick does not move; the clock's own tick bounds the wait.
  const uint64_t deadline = readClock() + remaining;
  do {
    core_sleep(10);
  } while (getTick() < target && readClock() < deadline);
}

uint64_t TickTimer::drawRandom(uint64_t limit) {
  if (limit == 0) return 0;
  // A limit of 5500000000 nanosecond ticks gives 5 seconds, so the draw is 0 to 4 seconds, in
  // ticks.
  const int32_t seconds = static_cast<int32_t>(static_cast<uint32_t>(limit / TICKS_PER_SEC));
  // A limit below one second leaves no whole second to draw.
  if (seconds == 0) return 0;
  if (!randomSeeded) {
    randomSeeded = true;
    std::srand(static_cast<unsigned>((DateTime::getCurrentTime() - DateTime::kUnixEpoch) / 1000));
  }
  const int64_t drawn = std::rand() % seconds;
  return static_cast<uint64_t>(drawn) * TICKS_PER_SEC;
}

}  // namespace ZorvatCorelib
