/*
 * Keeps the installed clock in one process-wide pointer; current() falls back to system() while it
 * is null.
 */
#include "corelib/time/Clock.h"

namespace ZorvatCorelib {

namespace {

constinit Clock* installed = nullptr;

}  // namespace

Clock& Clock::current() { return installed != nullptr ? *installed : system(); }

Clock* Clock::install(Clock* clock) {
  Clock* previous = installed;
  installed = clock;
  return previous;
}

}  // namespace ZorvatCorelib
