#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corelib/base/ThreadLock.h"
#include "corelib/system/SystemHost.h"
#include "corelib/time/TimeSpan.h"

namespace ZorvatCorelib {

// Facts about the running system and application, each a text in one process-wide cache keyed
// by a detail code. The platform facts are gathered in one pass on the first request for a
// code that is not cached; the application facts are set by the application framework. Beside
// the cache: symbolic folders, users and groups, the host's addresses, the process's resource
// use and a text report. Static members only. The platform facts come from
// SystemHost::current() on Linux and from the system itself on Windows, where the facts tests
// must steer come from WinHost::current(); so tests can supply them. The processor time, the
// peak memory and the name look-ups by number come from SystemHost::current() on both.
//
// DetailsLock (recursive) guards Details and DetailsObtained; the gathering steps run while
// obtain holds it and may call obtain and the setters again on the same thread. IDMapLock
// guards the two name caches. No operation holds both. Results are copies.
class SystemTools {
 public:
  // The numbers are fixed; other parts of the system use them.
  enum DetailCode {
    AppName = 0,
    AppInstance = 1,
    NetworkMasterUrl = 2,
    HostName = 3,
    MachineName = 4,
    Platform = 5,
    Os = 6,
    OsVersion = 7,
    OsLanguage = 8,
    KeyboardLanguage = 9,
    KeyboardType = 10,
    Architecture = 11,
    Domain = 12,
    UserDomain = 13,
    User = 14,
    Session = 15,
    Display = 16,
    OsBits = 17,
    Endian = 18,          // byte order: "little" on the hosts served
    OsMajorVersion = 19,  // Windows only
    OsMinorVersion = 20,  // Windows only
  };

  // Symbolic folders, named after their keywords ("cur_personal" ... "sys_temp").
  enum DirCode {
    DirNone = 0,
    CurPersonal = 1,
    CurDesktop = 2,
    CurAppData = 3,
    CurStartMenu = 4,
    CurStartMenuPrograms = 5,
    CurStartMenuStartup = 6,
    CurTemp = 7,
    AllDocuments = 8,
    AllStartMenu = 9,
    AllStartMenuPrograms = 10,
    AllStartMenuStartup = 11,
    AllDesktop = 12,
    AllAppData = 13,
    SysFonts = 14,
    SysWindows = 15,
    SysSystem = 16,
    SysPrograms = 17,
    SysProgramsCommon = 18,
    SysTemp = 19,
  };

  // One cached user or group name and when it was looked up (DateTime::getCurrentTime).
  struct IDDef {
    std::string name;
    std::uint64_t time = 0;
  };

  SystemTools() = delete;

  // ------------------------------------------------------------------ the detail cache

  // A copy of the detail's text. The first miss gathers all details and looks again; a detail
  // still missing then (or a miss after gathering) gives the empty text. An exception of the
  // gathering pass reaches the caller, and the next miss gathers again.
  static std::string obtain(DetailCode code);
  // Whether the host stores the low byte first.
  static bool isLittleEndian() { return obtain(Endian) == "little"; }

  static void setAppName(const std::string& name);
  // Also exports the instance as zorvat_application_instance.
  static void setAppInstance(const std::string& instance);
  // The cached instance; else zorvat_application_instance when set (even empty), which is then
  // cached; else "0", cached nowhere.
  static std::string getAppInstance();
  // The application name with every byte other than letters, digits and $%&'()+-_ written as
  // '#' and its three-digit decimal value: "my app.cfg" gives "my#032app#046cfg".
  static std::string getAppNameSafe();
  static void setNetworkMasterUrl(const std::string& url);
  // The flags have no effect on this platform.
  static std::string getHostName(bool fullyQualified);
  static std::string getDomain(bool fromNetwork);
  // The user name, with "<domain>\" in front when withDomain is set and a user domain is known.
  static std::string getCurrentUser(bool withDomain);
  // Milliseconds since AppStart on the core-library clock.
  static std::uint64_t getUpTime();
  // Does nothing on this platform.
  static void openURL(const std::string& url);
  // The folder keyword in any case; DirNone for an unknown one.
  static DirCode mapDirCode(std::string name);
  // The groups whose member lists name the user exactly.
  static std::set<std::string> obtainUserGroups(const std::string& user);
  // Empties the cache, set values included; the next miss gathers again.
  static void resetDetails();
  // The multi-line report: version, application, host, platform, up-time, memory and CPU use.
  // Every line ends with a line feed.
  static std::string getReport();

  // ----------------------------------------------------------------- platform queries

  // The folder of a symbolic code; empty for DirNone and unknown codes.
  static std::string obtainDir(DirCode code);
  // Every group name of the group database.
  static std::set<std::string> obtainGroups();
  // The members listed for the first group of that exact name; empty when there is none.
  static std::set<std::string> obtainGroupUsers(const std::string& group);
  // The host's IPv4 addresses: on Linux as the resolver gives them for the node name, on
  // Windows those of the interfaces without the loopback address.
  static std::vector<std::string> obtainIP();
  // The serial number of the volume whose root is drive ("C:\") in decimal, or "[unknown]";
  // always "[unknown]" on Linux.
  static std::string obtainDiskSerial(const std::string& drive);
  // The name up to its first '.'.
  static std::string pureNodename(std::string name);
  // Database look-ups without cache; empty when there is no entry, which is always the case on
  // Windows: it names users and groups by security identifiers, never by numbers.
  static std::string lookupUserName(long long id);
  static std::string lookupGroupName(long long id);
  // The same through caches that keep a found name for IDTimeout.
  static std::string getUserFromID(long long id);
  static std::string getGroupFromID(long long id);
  // True when more than timeout has passed since `since` (a DateTime value).
  static bool hasTimedOut(const TimeSpan& timeout, std::uint64_t since);
  // Forks and lets the child go on in a new session with its standard streams on /dev/null;
  // the caller gets false (also when the fork fails) and should end. With "--nodetach" as the
  // first of several arguments nothing forks and the result is true. Both set umask 022.
  // Windows cannot fork: there the process always goes on itself and the result is true.
  static bool detachFromParent(int argc, char** argv);
  // CPU milliseconds of the process from the first source that works; 0 when none does.
  static std::uint64_t getCpuTime();
  // Bytes; 0 when unknown.
  static std::uint64_t getPeakRSS();
  static std::uint64_t getCurrentRSS();
  static std::uint64_t getPrivateUsage();

  // ----------------------------------------------------------------------- the state

  static std::map<DetailCode, std::string> Details;
  static ThreadLock DetailsLock;
  static bool DetailsObtained;    // the gathering pass has completed
  static std::uint64_t AppStart;  // core-library time at program start

  static std::map<long long, IDDef> UserIDMap;
  static std::map<long long, IDDef> GroupIDMap;
  static ThreadLock IDMapLock;
  static const TimeSpan IDTimeout;  // 30 seconds

 protected:
  // The gathering pass; sets DetailsObtained at its end. REQUIRES (for every step below):
  // DetailsLock held.
  static void obtainDetails();
  static void obtainSystemInfo();
  static void obtainOs(const SystemHost::Identity& id);
  static void obtainOsVersion(const SystemHost::Identity& id);
  static void obtainHostName(const SystemHost::Identity& id);
  static void obtainDomain();
  static void obtainOsLanguage();
  static void obtainKeyboardLanguage();
  static void obtainKeyboardType();
  static void obtainUser();
  static void obtainSession(int unused);
  static void obtainDisplay();
  static void obtainOsBits();
  // The zorvat_hostname override of host name and instance.
  static void processHostName();
  static void obtainPlatform();
  static void obtainEndian();
  // Detail 4 from the host name without its domain; not part of the Linux pass.
  static void obtainMachineName();

  // Steps and helpers of the Windows pass (defined in the Windows half only).
  //
  // Where a keyboard layout's name is read from the registry: the layout code is the text
  // value langName of the key langKey in the hive langRoot; padded with '0' to 8 digits it
  // names the key nameCode + code of the hive nameRoot, whose value nameValue is the layout's
  // name, and the value of that name in the key shortNameKey of nameRoot its short name.
  struct LayoutLookup {
    std::string langRoot;
    std::string langKey;
    std::string langName;
    std::string nameRoot;
    std::string nameCode;
    std::string nameValue;
    std::string shortNameKey;
  };
  // "<name>:<short name>"; "[unknown]" when the code or the name cannot be read, and
  // "<name>:[unknown]" when only the short name cannot.
  static std::string obtainLayoutName(const LayoutLookup& lookup);
  // Detail 3 from the computer's name.
  static void obtainHostName();
  // Detail 11 from the native system information's processor architecture and type.
  static void obtainArchitecture(std::uint32_t architecture, std::uint32_t processorType);
  // Details 6, 7, 19 and 20; architecture as for obtainArchitecture.
  static void obtainOs(std::uint32_t architecture);
  // The registry's product name and version; false (detail 6 "windows_unknown") when any of
  // them cannot be read.
  static bool obtainOsFromRegistry();
  static void obtainOsByVersionCheck();
  static bool isVersionOrGreater(std::uint32_t major, std::uint32_t minor,
                                 std::uint32_t servicePackMajor);
  static bool isServer();
  static bool isWow64();
  // Whether the system is a 64-bit one: this process is 64-bit or runs under WOW64.
  static bool is64BitSystem();
  // The shell-folder number of a symbolic folder; -1 for none.
  static int mapDirCodeToFolder(DirCode code);

 private:
  // The detail's text, an empty one created when missing. REQUIRES: DetailsLock held.
  static std::string& detail(DetailCode code);
  // A name through one of the caches.
  static std::string cachedName(std::map<long long, IDDef>& cache, long long id, bool user);
  // Resident and shared pages of the process's memory figures ("/proc/self/statm"); 0 each
  // when unreadable. Linux only: Windows gives bytes through its memory counters.
  static void readMemoryPages(std::int32_t& resident, std::int32_t& shared);
};

}  // namespace ZorvatCorelib
