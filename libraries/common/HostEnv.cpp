#include "common/HostEnv.h"

namespace Zorvat {

namespace {
HostEnv* installed = nullptr;
}  // namespace

HostEnv& HostEnv::current() { return installed != nullptr ? *installed : system(); }

HostEnv* HostEnv::install(HostEnv* env) {
  HostEnv* previous = installed;
  installed = env;
  return previous;
}

}  // namespace Zorvat
