/*
 * Keeps one clock reading, taken at construction and replaced only by update.
 */
#include "corelib/time/Ticker.h"

namespace ZorvatCorelib {

Ticker::Ticker() : tick_(readClock()) {}

Ticker::~Ticker() = default;

uint64_t Ticker::getTick() const { return tick_; }

uint64_t Ticker::update() {
  tick_ = readClock();
  return tick_;
}

}  // namespace ZorvatCorelib
