#pragma once

#include <cstdint>

#include "corelib/time/TickTimer.h"

namespace ZorvatCorelib {

// A TickTimer frozen at one reading: every operation of the base works on the kept tick
// until update() takes a new one.
class Ticker : public TickTimer {
 public:
  Ticker();
  ~Ticker() override;

  uint64_t getTick() const override;
  uint64_t update();

 private:
  uint64_t tick_;
};

}  // namespace ZorvatCorelib
