// Linux: the local settings live in the file registry.

#include "services/SystemBase.h"

namespace ZorvatCorelib {

MessageHandleCode SystemBase::queryLocalConf(SystemQueryParam& request) {
  return queryLocalConfFileReg(request);
}

MessageHandleCode SystemBase::setLocalConf(SystemQueryParam& request) {
  return setLocalConfFileReg(request);
}

bool SystemBase::routedToLocalStore(const SystemQueryParam& /*request*/) { return false; }

bool SystemBase::defaultsFromLocalStore() { return false; }

}  // namespace ZorvatCorelib
