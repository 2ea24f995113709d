/*
 * Keeps the process-wide detail cache and the calls built on it. obtain looks a code up under
 * DetailsLock and, on a miss before the gathering pass has completed, runs obtainDetails and looks
 * again; the setters write straight into the cache. The report, user and host calls read details
 * through obtain, while the name look-ups by number go through two timed caches under IDMapLock
 * before asking SystemHost::current(), which also gives processor time and peak memory. The
 * gathering steps here (host-name override, platform, byte order, machine name) write through
 * detail and so expect DetailsLock held.
 */
#include "corelib/system/SystemTools.h"

#include <cstring>

#include "corelib/base/EnvTools.h"
#include "corelib/base/StringTools.h"
#include "corelib/system/ThreadLockHolder.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"

// Release texts of the report; the build may supply its own.
#ifndef REL_VERSION
#define REL_VERSION "7.0.0.0"
#endif
#ifndef REL_REVISION
#define REL_REVISION "25267"
#endif

namespace ZorvatCorelib {

std::map<SystemTools::DetailCode, std::string> SystemTools::Details;
ThreadLock SystemTools::DetailsLock;
bool SystemTools::DetailsObtained = false;
// Set during static initialisation, so up-time counts from then rather than from the first call.
std::uint64_t SystemTools::AppStart = DateTime::getCurrentTime();
std::map<long long, SystemTools::IDDef> SystemTools::UserIDMap;
std::map<long long, SystemTools::IDDef> SystemTools::GroupIDMap;
ThreadLock SystemTools::IDMapLock;
const TimeSpan SystemTools::IDTimeout(30000);

namespace {

// The folder keywords, indexed by their DirCode.
const char* const kDirKeywords[] = {
    "",
    "cur_personal",
    "cur_desktop",
    "cur_appdata",
    "cur_startmenu",
    "cur_startmenu_programs",
    "cur_startmenu_startup",
    "cur_temp",
    "all_documents",
    "all_startmenu",
    "all_startmenu_programs",
    "all_startmenu_startup",
    "all_desktop",
    "all_appdata",
    "sys_fonts",
    "sys_windows",
    "sys_system",
    "sys_programs",
    "sys_programs_common",
    "sys_temp",
};

bool isSafeNameByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero byte of its text, so byte 0 must be turned away
  // separately.
  return std::strchr("$%&'()+-_", c) != nullptr && c != '\0';
}

// "<KiB> KiB" of a byte count, or "N/A" when it is unknown (0).
std::string memoryText(std::uint64_t bytes) {
  if (bytes == 0) return "N/A";
  return StringTools::toString(static_cast<double>(bytes) / 1024.0) + " KiB";
}

// A decimal text read as an unsigned 32-bit number and written back: "031000" gives "31000".
std::string asNumber(const std::string& text) {
  return StringTools::toString(StringTools::toUInt32(text));
}

}  // namespace

// operator[] inserts an empty text for a missing code, and obtain then finds that entry and gives
// the empty text without gathering.
std::string& SystemTools::detail(DetailCode code) { return Details[code]; }

std::string SystemTools::obtain(DetailCode code) {
  // A code already set by a setter is found without any pass; once obtainDetails has set
  // DetailsObtained, the next round either finds the code or gives the empty text.
  for (;;) {
    ThreadLockHolder hold(DetailsLock);
    const auto found = Details.find(code);
    if (found != Details.end()) return found->second;
    if (DetailsObtained) return std::string();
    obtainDetails();
  }
}

void SystemTools::setAppName(const std::string& name) {
  ThreadLockHolder hold(DetailsLock);
  detail(AppName) = name;
}

void SystemTools::setAppInstance(const std::string& instance) {
  {
    ThreadLockHolder hold(DetailsLock);
    detail(AppInstance) = instance;
  }
  EnvTools::set("zorvat_application_instance", instance);
}

std::string SystemTools::getAppInstance() {
  std::string instance;
  {
    ThreadLockHolder hold(DetailsLock);
    // obtain may run the gathering pass here, in which the zorvat_hostname override can set the
    // instance before it is read; DetailsLock is recursive, so the nested lock inside obtain is
    // allowed.
    instance = obtain(AppInstance);
  }
  if (!instance.empty()) return instance;
  if (!EnvTools::get("zorvat_application_instance", instance)) return "0";
  ThreadLockHolder hold(DetailsLock);
  detail(AppInstance) = instance;
  return instance;
}

std::string SystemTools::getAppNameSafe() {
  const std::string name = obtain(AppName);
  std::string safe;
  safe.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (isSafeNameByte(byte)) {
      safe += c;
      continue;
    }
    // Three digits cover every byte: 32 gives "#032", 200 gives "#200".
    std::string code = StringTools::toString(static_cast<unsigned int>(byte));
    StringTools::padLeft(code, 3, '0');
    safe += '#';
    safe += code;
  }
  return safe;
}

void SystemTools::setNetworkMasterUrl(const std::string& url) {
  ThreadLockHolder hold(DetailsLock);
  detail(NetworkMasterUrl) = url;
}

std::string SystemTools::getHostName(bool /*fullyQualified*/) { return obtain(HostName); }

std::string SystemTools::getDomain(bool /*fromNetwork*/) { return obtain(Domain); }

std::string SystemTools::getCurrentUser(bool withDomain) {
  std::string result;
  if (withDomain) {
    const std::string domain = obtain(UserDomain);
    // With withDomain, a user domain "LAB" and the user "builder", the result is "LAB\builder";
    // "[unknown]" counts as no domain.
    if (!domain.empty() && domain != "[unknown]") result = domain + "\\";
  }
  return result + obtain(User);
}

std::uint64_t SystemTools::getUpTime() {
  const std::uint64_t now = DateTime::getCurrentTime();
  // A clock set back before the start counts as no time passed.
  return now > AppStart ? now - AppStart : 0;
}

SystemTools::DirCode SystemTools::mapDirCode(std::string name) {
  StringTools::lower(name);
  // Index 0 holds the empty keyword and is skipped; an empty or unknown name falls through to
  // DirNone. The table order must match the DirCode numbers.
  for (int code = CurPersonal; code <= SysTemp; ++code) {
    if (name == kDirKeywords[code]) return static_cast<DirCode>(code);
  }
  return DirNone;
}

std::set<std::string> SystemTools::obtainUserGroups(const std::string& user) {
  std::set<std::string> groups;
  for (const std::string& group : obtainGroups()) {
    // The member list of each group is fetched on its own; only an exact, case-sensitive match
    // counts.
    if (obtainGroupUsers(group).count(user) != 0) groups.insert(group);
  }
  return groups;
}

void SystemTools::resetDetails() {
  ThreadLockHolder hold(DetailsLock);
  Details.clear();
  DetailsObtained = false;
}

std::string SystemTools::getReport() {
  std::string report;
  report += "Version: " REL_VERSION " r" REL_REVISION "\n";
  // An instance never set and absent from the environment shows as "#0".
  report += "App: " + obtain(AppName) + " #" + getAppInstance() + "\n";
  report += "Host: " + obtain(HostName) + "\n";
  report += "Machine: " + obtain(MachineName) + "\n";
  report += "Domain: " + obtain(Domain) + "\n";
  report += "Platform: " + obtain(Platform) + "\n";
  report += "OS: " + obtain(Os) + " (" + asNumber(obtain(OsBits)) + "bits v" +
            asNumber(obtain(OsVersion)) + " lang=" + obtain(OsLanguage) + ")\n";
  report += "Architecture: " + obtain(Architecture) + "\n";
  const std::string master = obtain(NetworkMasterUrl);
  if (!master.empty()) report += "Networkmaster: " + master + "\n";
  report += "\n";

  const std::uint64_t upTime = getUpTime();
  report +=
      "Uptime: " + static_cast<std::string>(TimeSpan(static_cast<std::int64_t>(upTime))) + "\n\n";

  report += "Memory usage (peak): " + memoryText(getPeakRSS()) + "\n";
  report += "Memory usage (current): " + memoryText(getCurrentRSS()) + "\n";
  report += "Memory usage (private): " + memoryText(getPrivateUsage()) + "\n\n";

  const std::uint64_t cpu = getCpuTime();
  report +=
      "CPU usage (total): " + static_cast<std::string>(TimeSpan(static_cast<std::int64_t>(cpu))) +
      "\n";
  // No time has passed yet (or the clock went back): there is nothing to divide by.
  std::string utilisation = "N/A";
  if (upTime != 0) {
    // Hundredths of CPU milliseconds divided by elapsed milliseconds give a percentage: 1500 ms of
    // CPU over 6000 ms up-time give 25. A process busy on more than one core can show more than
    // 100.
    const auto hundredths = static_cast<std::int64_t>(cpu * 100);
    utilisation =
        StringTools::toString(static_cast<double>(hundredths) / static_cast<double>(upTime));
    StringTools::roundNumber(utilisation, 2, true);
    utilisation += " %";
  }
  report += "CPU utilization: " + utilisation + "\n";
  return report;
}

// ------------------------------------------- names, time-outs and figures of both halves
//
// The look-ups and figures ask SystemHost, so that each system's host answers them and tests
// can stand in for either.

std::string SystemTools::pureNodename(std::string name) {
  // "build01.lab.test" gives "build01"; a name without a dot is kept whole.
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string SystemTools::lookupUserName(long long id) {
  std::string name;
  // The id is cut to 32 bits: -1 asks for the entry of 4294967295.
  if (!SystemHost::current().userName(static_cast<std::uint32_t>(id), &name)) return "";
  return name;
}

std::string SystemTools::lookupGroupName(long long id) {
  std::string name;
  if (!SystemHost::current().groupName(static_cast<std::uint32_t>(id), &name)) return "";
  return name;
}

std::string SystemTools::cachedName(std::map<long long, IDDef>& cache, long long id, bool user) {
  ThreadLockHolder hold(IDMapLock);
  const auto found = cache.find(id);
  // A cached name is used only while it is younger than IDTimeout; an older one is looked up
  // again.
  if (found != cache.end() && !hasTimedOut(IDTimeout, found->second.time)) {
    return found->second.name;
  }
  // The time is taken before the look-up, so the entry's age counts from the start of the query.
  const std::uint64_t now = DateTime::getCurrentTime();
  std::string name = user ? lookupUserName(id) : lookupGroupName(id);
  // Empty names are never cached, so an id without an entry is looked up on every call.
  if (!name.empty()) cache[id] = IDDef{name, now};
  return name;
}

std::string SystemTools::getUserFromID(long long id) { return cachedName(UserIDMap, id, true); }

std::string SystemTools::getGroupFromID(long long id) { return cachedName(GroupIDMap, id, false); }

bool SystemTools::hasTimedOut(const TimeSpan& timeout, std::uint64_t since) {
  DateTimeDetails now;
  now.setCurrent();
  // The limit itself is not yet timed out: with a timeout of 30 s, exactly 30 s after since still
  // gives false.
  const DateTimeDetails limit = DateTimeDetails(since) + timeout;
  return now.compare(limit) > 0;
}

std::uint64_t SystemTools::getCpuTime() {
  const SystemHost::CpuSource sources[] = {SystemHost::kProcessClock, SystemHost::kUsage,
                                           SystemHost::kTimes, SystemHost::kProcessorClock};
  SystemHost& host = SystemHost::current();
  for (const SystemHost::CpuSource source : sources) {
    double milliseconds = 0;
    // The first source that answers wins, even when it answers 0; later sources are not asked.
    if (host.cpuMilliseconds(source, &milliseconds)) {
      // Fractions are dropped (12.9 gives 12) and a negative figure gives 0.
      return milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) : 0;
    }
  }
  return 0;
}

// KiB become bytes; an unknown figure stays 0.
std::uint64_t SystemTools::getPeakRSS() { return SystemHost::current().peakResidentKiB() * 1024; }

void SystemTools::processHostName() {
  std::string value;
  if (!EnvTools::get("zorvat_hostname", value) || value.empty()) return;
  const std::string host = detail(HostName);
  // The override may extend the gathered host name: with HostName "build01", "build01-3" sets
  // instance "3"; the one separator '-', '_' or '#' is dropped. An empty HostName matches every
  // value, so the whole value becomes the instance.
  if (value.compare(0, host.size(), host) == 0) {
    std::string rest = value.substr(host.size());
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '_' || rest[0] == '#')) rest.erase(0, 1);
    setAppInstance(rest);
  } else {
    // A value not starting with the host name gives an instance only after a '#': "web#7" sets
    // "7". Either way the host name becomes the whole value.
    const std::size_t mark = value.find('#');
    if (mark != std::string::npos) setAppInstance(value.substr(mark + 1));
  }
  detail(HostName) = value;
}

void SystemTools::obtainPlatform() {
#ifdef _WIN32
  std::string platform = "windows";
#else
  std::string platform = "linux";
#endif
  // A bit count of 64 gives "linux-64"; a count that reads as 0 leaves the bare name.
  const std::uint32_t bits = StringTools::toUInt32(obtain(OsBits));
  if (bits != 0) platform += "-" + StringTools::toString(bits);
  detail(Platform) = platform;
}

void SystemTools::obtainEndian() {
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  // The first byte in memory of the number 1 is 1 only when the low byte is stored first.
  std::memcpy(&first, &probe, 1);
  detail(Endian) = first == 1 ? "little" : "big";
}

void SystemTools::obtainMachineName() {
  std::string host = detail(HostName);
  const std::string domain = detail(Domain);
  // The domain must follow a separator character: a host name that is the domain itself is
  // kept whole.
  if (!domain.empty() && domain.size() < host.size() &&
      StringTools::subCompare(host, host.size() - domain.size(), domain) == 0) {
    // The character before the domain goes too: "build01.lab.test" with domain "lab.test" is cut
    // at 16 - 8 - 1 = 7, giving "build01".
    host.erase(host.size() - domain.size() - 1);
  }
  detail(MachineName) = host;
}

}  // namespace ZorvatCorelib
