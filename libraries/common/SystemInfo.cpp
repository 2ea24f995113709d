#include "common/SystemInfo.h"

#include "common/HostEnv.h"

namespace Zorvat {

std::string SystemInfo::Root;
SystemInfo::AppInfoDef SystemInfo::AppInfo;

bool SystemInfo::getEnv(const std::string& name, std::string& value) {
  return HostEnv::current().getEnv(name, &value);
}

std::string SystemInfo::getRoot() {
  return Root.empty() ? std::string("HKEY_LOCAL_MACHINE") : Root;
}

}  // namespace Zorvat
