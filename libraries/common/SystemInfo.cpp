/*
 * Defines SystemInfo's process-wide Root and AppInfo, reads environment variables through HostEnv,
 * and hands every client and server get or set form straight to the plain getSystemInfo or
 * setSystemInfo of the same type. A change to a plain form therefore changes its client and server
 * forms too.
 */
#include "common/SystemInfo.h"

#include "common/HostEnv.h"

namespace Zorvat {

// Starts empty, so getRoot answers the default hive until something assigns Root.
std::string SystemInfo::Root;
SystemInfo::AppInfoDef SystemInfo::AppInfo;

bool SystemInfo::getEnv(const std::string& name, std::string& value) {
  return HostEnv::current().getEnv(name, &value);
}

// The client and server forms are the plain ones on every platform.
int32_t SystemInfo::getClientSystemInfo(const std::string& key, std::string& value) {
  return getSystemInfo(key, value);
}

int32_t SystemInfo::getClientSystemInfo(const std::string& key, long& value) {
  return getSystemInfo(key, value);
}

int32_t SystemInfo::getServerSystemInfo(const std::string& key, std::string& value) {
  return getSystemInfo(key, value);
}

int32_t SystemInfo::getServerSystemInfo(const std::string& key, long& value) {
  return getSystemInfo(key, value);
}

int32_t SystemInfo::setClientSystemInfo(const std::string& key, const std::string& value) {
  return setSystemInfo(key, value);
}

int32_t SystemInfo::setClientSystemInfo(const std::string& key, long value) {
  return setSystemInfo(key, value);
}

int32_t SystemInfo::setServerSystemInfo(const std::string& key, const std::string& value) {
  return setSystemInfo(key, value);
}

int32_t SystemInfo::setServerSystemInfo(const std::string& key, long value) {
  return setSystemInfo(key, value);
}

std::string SystemInfo::getRoot() {
  // An empty Root and one never assigned read the same, so no Root can name the empty hive.
  return Root.empty() ? std::string("HKEY_LOCAL_MACHINE") : Root;
}

}  // namespace Zorvat
