#include "corelib/system/SystemHost.h"

namespace ZorvatCorelib {

namespace {

// Set by tests only, before the readers run (see the thread rule of the class).
SystemHost* Installed = nullptr;

}  // namespace

SystemHost::~SystemHost() = default;

SystemHost& SystemHost::current() { return Installed != nullptr ? *Installed : platform(); }

SystemHost* SystemHost::install(SystemHost* host) {
  SystemHost* previous = Installed;
  Installed = host;
  return previous;
}

}  // namespace ZorvatCorelib
