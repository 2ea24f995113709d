// Windows half of the system details: not written yet. The gathering pass and every platform
// query throw NotAvailable rather than pretend, so a detail that is not set by the
// application (its name, instance, network master) cannot be read on Windows yet. The one
// exception is the byte order, a fact of the program rather than of the system, which the
// text and file tools need.

#include "corelib/system/SystemTools.h"

#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatCorelib {

// REQUIRES: DetailsLock held (obtain holds it).
void SystemTools::obtainDetails() {
  if (Details.count(Endian) == 0) {
    obtainEndian();
    return;
  }
  throw NotAvailable("SystemTools: the system details");
}
void SystemTools::obtainSystemInfo() { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainOs(const SystemHost::Identity&) {
  throw NotAvailable("SystemTools: the system details");
}
void SystemTools::obtainOsVersion(const SystemHost::Identity&) {
  throw NotAvailable("SystemTools: the system details");
}
void SystemTools::obtainDomain() { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainHostName(const SystemHost::Identity&) {
  throw NotAvailable("SystemTools: the system details");
}
void SystemTools::obtainOsLanguage() { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainKeyboardLanguage() {
  throw NotAvailable("SystemTools: the system details");
}
void SystemTools::obtainKeyboardType() { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainUser() { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainSession(int) { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainDisplay() { throw NotAvailable("SystemTools: the system details"); }
void SystemTools::obtainOsBits() { throw NotAvailable("SystemTools: the system details"); }

void SystemTools::openURL(const std::string&) { throw NotAvailable("SystemTools::openURL"); }

std::string SystemTools::pureNodename(std::string) {
  throw NotAvailable("SystemTools::pureNodename");
}

std::string SystemTools::obtainDir(DirCode) { throw NotAvailable("SystemTools::obtainDir"); }

std::set<std::string> SystemTools::obtainGroups() {
  throw NotAvailable("SystemTools::obtainGroups");
}

std::set<std::string> SystemTools::obtainGroupUsers(const std::string&) {
  throw NotAvailable("SystemTools::obtainGroupUsers");
}

std::vector<std::string> SystemTools::obtainIP() { throw NotAvailable("SystemTools::obtainIP"); }

std::string SystemTools::obtainDiskSerial(const std::string&) {
  throw NotAvailable("SystemTools::obtainDiskSerial");
}

std::string SystemTools::lookupUserName(long long) {
  throw NotAvailable("SystemTools::lookupUserName");
}

std::string SystemTools::lookupGroupName(long long) {
  throw NotAvailable("SystemTools::lookupGroupName");
}

std::string SystemTools::cachedName(std::map<long long, IDDef>&, long long, bool) {
  throw NotAvailable("SystemTools: user and group names");
}

std::string SystemTools::getUserFromID(long long) {
  throw NotAvailable("SystemTools::getUserFromID");
}

std::string SystemTools::getGroupFromID(long long) {
  throw NotAvailable("SystemTools::getGroupFromID");
}

bool SystemTools::hasTimedOut(const TimeSpan&, std::uint64_t) {
  throw NotAvailable("SystemTools::hasTimedOut");
}

bool SystemTools::detachFromParent(int, char**) {
  throw NotAvailable("SystemTools::detachFromParent");
}

std::uint64_t SystemTools::getCpuTime() { throw NotAvailable("SystemTools::getCpuTime"); }

std::uint64_t SystemTools::getPeakRSS() { throw NotAvailable("SystemTools::getPeakRSS"); }

void SystemTools::readMemoryPages(std::int32_t&, std::int32_t&) {
  throw NotAvailable("SystemTools: memory figures");
}

std::uint64_t SystemTools::getCurrentRSS() { throw NotAvailable("SystemTools::getCurrentRSS"); }

std::uint64_t SystemTools::getPrivateUsage() { throw NotAvailable("SystemTools::getPrivateUsage"); }

}  // namespace ZorvatCorelib
