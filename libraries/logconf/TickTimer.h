#pragma once

#include <atomic>
#include <cstdint>

namespace Zorvat {

// A monotonic tick clock: nanosecond ticks from CLOCK_MONOTONIC (else CLOCK_REALTIME; where
// neither works, seconds from time()); the clock is chosen at the first reading and kept. On
// Windows a tick is a millisecond of the system's tick count (GetTickCount64), which grows
// with the time since the system started and ignores changes of the system time. getTick is
// virtual so that a timer can be driven by another tick source.
class TickTimer {
 public:
  // Sets the class-wide ticks per second to 1 000 000 000 (Windows: 1000) when it is still
  // unset.
  TickTimer();
  virtual ~TickTimer() = default;

  virtual std::uint64_t getTick() const;
  std::uint64_t getMaxTick() const { return ~std::uint64_t{0}; }
  // getTick() plus ms in ticks; ms may be negative.
  std::uint64_t getTickFromNow(std::int64_t ms) const;
  // Milliseconds from tick to now; negative when tick lies ahead.
  std::int64_t getSpanMS(std::uint64_t tick) const;
  // Milliseconds from a to b; negative when b < a.
  std::int64_t getSpanMS(std::uint64_t a, std::uint64_t b) const;
  // Returns once getTick() has reached untilTick, sleeping 10 ms at a time.
  void sleep(std::uint64_t untilTick) const;

  static std::uint64_t toTicks(std::uint64_t ms);
  static std::uint64_t toMilliseconds(std::uint64_t ticks);
  static std::uint64_t getTicksPerSecond();

 protected:
  // Set once, by the first timer or by the first reading that finds no tick clock.
  static std::atomic<std::uint64_t> ticksPerSecond_;
};

// The tick of its making, kept until update(). Safe to update in one thread and read in
// another.
class Ticker : public TickTimer {
 public:
  Ticker();
  // The kept tick.
  std::uint64_t getTick() const override { return tick_; }
  void update();

 private:
  std::atomic<std::uint64_t> tick_;
};

// A repeating interval: isTime() answers true once per interval, at a random offset below
// the random span after each interval start. Intervals missed during a long pause are
// skipped, not repeated. One thread at a time.
class TickInterval : public TickTimer {
 public:
  // intervalMs 0 means 1000; the random span is cut below one interval.
  TickInterval(std::uint64_t intervalMs, std::uint64_t randomMs);

  // Changes the interval only; the current due tick stays.
  virtual void setInterval(std::uint64_t ms);
  virtual bool isTime();
  // Moves the current interval back by one interval.
  void reset();
  // Starts a fresh interval from now.
  void recalc();
  // In milliseconds.
  std::uint64_t getInterval() const;
  // A fresh random offset in ticks, below the random span; 0 without a span.
  std::uint64_t getRandomOffset() const;
  std::uint64_t getNextStart() const { return nextStart_; }
  std::uint64_t getDueTick() const { return dueTick_; }

 protected:
  std::uint64_t interval_;
  std::uint64_t randomSpan_;
  std::uint64_t nextStart_;
  std::uint64_t dueTick_;
};

// An interval of whole seconds whose starts lie on multiples of the interval counted in
// wall-clock seconds since 1970 (a minute interval starts on every full minute), shifted by
// an offset of less than half an interval. The wall clock is Zorvat::Clock.
class AlignedTickInterval : public TickInterval {
 public:
  AlignedTickInterval(std::uint64_t intervalMs, std::int64_t offsetMs, std::uint64_t randomMs);

  // Whole seconds; 0 means one second.
  void setInterval(std::uint64_t ms) override;
  bool isTime() override;
  // Sets the next start on the next interval boundary and recomputes the due tick.
  void alignNextStart();
  // Recomputes the due tick from the next start.
  void setNextRealStart();
  std::int64_t getOffset() const { return offset_; }
  std::uint64_t getPreviousStart() const { return previousStart_; }

 private:
  std::int64_t offset_;
  std::uint64_t previousStart_ = 0;
};

}  // namespace Zorvat
