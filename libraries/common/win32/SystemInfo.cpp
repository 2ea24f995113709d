// Windows members of the settings store (the registry): not written yet. Each throws a
// ConfigException rather than pretend.

#include "common/SystemInfo.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

namespace {

[[noreturn]] void fail(const char* operation) {
  throw ConfigException(CF_CONF, notAvailable(operation));
}

}  // namespace

// What the store's messages name; the registry key of the store once it is written.
std::string ConfigFile;
std::map<std::string, InfoValue> ValueMap;

int32_t readInfoData() { fail("SystemInfo: reading the store"); }
bool saveInfoData() { fail("SystemInfo: writing the store"); }

int32_t SystemInfo::getSystemInfo(const std::string&, std::string&) {
  fail("SystemInfo::getSystemInfo");
}
int32_t SystemInfo::getSystemInfo(const std::string&, long&) { fail("SystemInfo::getSystemInfo"); }
int32_t SystemInfo::getClientSystemInfo(const std::string&, std::string&) {
  fail("SystemInfo::getClientSystemInfo");
}
int32_t SystemInfo::getClientSystemInfo(const std::string&, long&) {
  fail("SystemInfo::getClientSystemInfo");
}
int32_t SystemInfo::getServerSystemInfo(const std::string&, std::string&) {
  fail("SystemInfo::getServerSystemInfo");
}
int32_t SystemInfo::getServerSystemInfo(const std::string&, long&) {
  fail("SystemInfo::getServerSystemInfo");
}
int32_t SystemInfo::getSystemInfo(const std::string&, const std::string&, std::string&, bool) {
  fail("SystemInfo::getSystemInfo");
}
int32_t SystemInfo::getSystemInfo(const std::string&, const std::string&, long&, bool) {
  fail("SystemInfo::getSystemInfo");
}
int32_t SystemInfo::setSystemInfo(const std::string&, const std::string&) {
  fail("SystemInfo::setSystemInfo");
}
int32_t SystemInfo::setSystemInfo(const std::string&, long) { fail("SystemInfo::setSystemInfo"); }
int32_t SystemInfo::setClientSystemInfo(const std::string&, const std::string&) {
  fail("SystemInfo::setClientSystemInfo");
}
int32_t SystemInfo::setClientSystemInfo(const std::string&, long) {
  fail("SystemInfo::setClientSystemInfo");
}
int32_t SystemInfo::setServerSystemInfo(const std::string&, const std::string&) {
  fail("SystemInfo::setServerSystemInfo");
}
int32_t SystemInfo::setServerSystemInfo(const std::string&, long) {
  fail("SystemInfo::setServerSystemInfo");
}
int32_t SystemInfo::setSystemInfo(const std::string&, const std::string&, const std::string&,
                                  bool) {
  fail("SystemInfo::setSystemInfo");
}
int32_t SystemInfo::setSystemInfo(const std::string&, const std::string&, long, bool) {
  fail("SystemInfo::setSystemInfo");
}
bool SystemInfo::setRoot(const std::string&) { fail("SystemInfo::setRoot"); }
bool SystemInfo::x64() { fail("SystemInfo::x64"); }
bool SystemInfo::getSubKeys(const std::string&, std::vector<std::string>&, bool) {
  fail("SystemInfo::getSubKeys");
}
bool SystemInfo::setSystemInfo(const std::string&, const std::string&, long, const void*, long,
                               bool) {
  fail("SystemInfo::setSystemInfo");
}
void SystemInfo::createMap() { fail("SystemInfo::createMap"); }
std::string SystemInfo::getZorvatLocation(const std::string&) {
  fail("SystemInfo::getZorvatLocation");
}

}  // namespace Zorvat
