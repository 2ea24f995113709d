// Windows half of the system details: the gathering pass over the computer's names, the
// operating system (from the registry, else from the version calls), the languages, the user,
// the display and the session, and the folders, volume serials, local groups and addresses.
// No step throws: a fact that cannot be read leaves a marker text, an empty text or no detail.
// The facts tests must steer come through WinHost::current().
//
// The resident and private memory come from the system's memory counters. The look-ups by
// number and the processor time are shared with Linux and come through SystemHost.

#include "corelib/system/SystemTools.h"

// clang-format off
#include <windows.h>
#include <iphlpapi.h>
#include <shlobj.h>
// clang-format on

#include <vector>

#include "corelib/base/EnvTools.h"
#include "corelib/base/StringTools.h"
#include "corelib/system/win32/ProcessFigures.h"
#include "corelib/system/win32/WinHost.h"
#include "corelib/system/win32/WinOsName.h"
#include "corelib/system/win32/WinRegistry.h"

namespace ZorvatCorelib {

namespace {

constexpr char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kUnknown[] = "[unknown]";
constexpr char kNoDomain[] = "[nodomain]";

// The keys of the keyboard layouts' names, for both language details.
constexpr char kLayoutNames[] = "SYSTEM\\ControlSet001\\Control\\Keyboard Layouts\\";
constexpr char kLayoutShortNames[] =
    "SYSTEM\\ControlSet001\\Control\\Keyboard Layout\\DosKeybCodes";
constexpr char kLayoutText[] = "Layout Text";

// The native system information; GetSystemInfo stands in on a system without
// GetNativeSystemInfo, whose answer is then the same for a program of the system's own width.
SYSTEM_INFO nativeSystemInfo() {
  using NativeInfoCall = void(WINAPI*)(LPSYSTEM_INFO);
  const auto getNative = reinterpret_cast<NativeInfoCall>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo")));
  SYSTEM_INFO info{};
  if (getNative != nullptr) {
    getNative(&info);
  } else {
    ::GetSystemInfo(&info);
  }
  return info;
}

// A detail that is a domain name rather than a marker.
bool isDomainName(const std::string& domain) {
  return !domain.empty() && domain != kNoDomain && domain != kUnknown;
}

std::string number(std::uint32_t value) { return StringTools::toString(value); }

}  // namespace

// ------------------------------------------------------------------------ the gathering

// REQUIRES: DetailsLock held (obtain holds it), for this and every step below.
void SystemTools::obtainDetails() {
  obtainHostName();
  obtainDomain();
  processHostName();
  obtainMachineName();
  const SYSTEM_INFO native = nativeSystemInfo();
  obtainArchitecture(native.wProcessorArchitecture, native.dwProcessorType);
  obtainOs(native.wProcessorArchitecture);
  obtainOsBits();
  obtainPlatform();
  obtainOsLanguage();
  obtainKeyboardLanguage();
  obtainKeyboardType();
  obtainUser();
  obtainDisplay();
  obtainSession(static_cast<int>(::GetCurrentProcessId()));
  obtainEndian();
  DetailsObtained = true;
}

void SystemTools::obtainHostName() {
  std::string name;
  if (WinHost::current().computerName(&name)) detail(HostName) = name;
}

void SystemTools::obtainDomain() {
  WinHost& host = WinHost::current();
  std::string workgroup;
  if (host.workgroup(&workgroup)) detail(UserDomain) = workgroup;
  std::string domain;
  if (host.dnsDomain(&domain)) {
    if (domain.empty()) {
      detail(Domain) = kNoDomain;
      detail(UserDomain).clear();
    } else {
      detail(Domain) = domain;
    }
  }
  // Only a name the computer told is qualified: a host name that could not be read stays
  // missing rather than becoming ".<domain>".
  const auto computer = Details.find(HostName);
  const auto dns = Details.find(Domain);
  if (computer != Details.end() && !computer->second.empty() && computer->second != kUnknown &&
      dns != Details.end() && isDomainName(dns->second)) {
    computer->second += "." + dns->second;
  }
}

void SystemTools::obtainArchitecture(std::uint32_t architecture, std::uint32_t processorType) {
  detail(Architecture) = WinOsName::architecture(architecture, processorType);
}

void SystemTools::obtainOs(std::uint32_t architecture) {
  if (obtainOsFromRegistry()) return;
  if (isVersionOrGreater(6, 2, 0)) {
    obtainOsByVersionCheck();
    return;
  }
  OSVERSIONINFOEXA record{};
  record.dwOSVersionInfoSize = sizeof record;
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&record))) {
    detail(Os) = "windows_unknown";
    return;
  }
  detail(OsMajorVersion) = number(record.dwMajorVersion);
  detail(OsMinorVersion) = number(record.dwMinorVersion);
  detail(OsVersion) = number(record.dwMajorVersion * 100 + record.dwMinorVersion);
  WinOsName::Version version;
  version.major = record.dwMajorVersion;
  version.minor = record.dwMinorVersion;
  version.platformId = record.dwPlatformId;
  version.productType = record.wProductType;
  version.suiteMask = record.wSuiteMask;
  version.servicePackMajor = record.wServicePackMajor;
  version.serverR2 = ::GetSystemMetrics(SM_SERVERR2) != 0;
  version.architecture = architecture;
  if (const auto name = WinOsName::fromVersion(version)) detail(Os) = *name;
}

bool SystemTools::obtainOsFromRegistry() {
  try {
    detail(Os) = WinOsName::fromProductName(
        WinRegistry::getString(kLocalMachine, kCurrentVersionKey, "ProductName", false));
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    try {
      major = static_cast<std::uint32_t>(WinRegistry::getDWord(kLocalMachine, kCurrentVersionKey,
                                                               "CurrentMajorVersionNumber", false));
      minor = static_cast<std::uint32_t>(WinRegistry::getDWord(kLocalMachine, kCurrentVersionKey,
                                                               "CurrentMinorVersionNumber", false));
    } catch (const Exception&) {
      // Systems before Windows 10 keep only the version text.
      WinOsName::fromVersionText(
          WinRegistry::getString(kLocalMachine, kCurrentVersionKey, "CurrentVersion", false), major,
          minor);
    }
    detail(OsMajorVersion) = number(major);
    detail(OsMinorVersion) = number(minor);
    detail(OsVersion) = number(major * 100 + minor);
    return true;
  } catch (...) {
    detail(Os) = "windows_unknown";
    return false;
  }
}

void SystemTools::obtainOsByVersionCheck() {
  const bool atLeast63 = isVersionOrGreater(6, 3, 0);
  detail(OsMajorVersion) = "8";
  detail(OsMinorVersion) = atLeast63 ? "10" : "0";
  detail(OsVersion) = atLeast63 ? "810" : "800";
  detail(Os) = WinOsName::fromVersionCheck(atLeast63, isServer(), is64BitSystem());
}

bool SystemTools::isVersionOrGreater(std::uint32_t major, std::uint32_t minor,
                                     std::uint32_t servicePackMajor) {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = major;
  wanted.dwMinorVersion = minor;
  wanted.wServicePackMajor = static_cast<WORD>(servicePackMajor);
  DWORDLONG conditions = 0;
  conditions = ::VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
  conditions = ::VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
  conditions = ::VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return ::VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              conditions) != FALSE;
}

bool SystemTools::isServer() {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.wProductType = VER_NT_WORKSTATION;
  const DWORDLONG conditions = ::VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
  return ::VerifyVersionInfoW(&wanted, VER_PRODUCT_TYPE, conditions) == FALSE;
}

bool SystemTools::isWow64() { return WinHost::current().isWow64(); }

// IsWow64Process answers no for a 64-bit process: it is the 32-bit programs that WOW64 runs.
bool SystemTools::is64BitSystem() { return WinHost::current().is64BitProcess() || isWow64(); }

void SystemTools::obtainOsBits() { detail(OsBits) = is64BitSystem() ? "64" : "32"; }

std::string SystemTools::obtainLayoutName(const LayoutLookup& lookup) {
  std::string code;
  try {
    code = WinRegistry::getString(lookup.langRoot, lookup.langKey, lookup.langName, false);
  } catch (const Exception&) {
    return kUnknown;
  }
  StringTools::padLeft(code, 8, '0');
  std::string name;
  try {
    name = WinRegistry::getString(lookup.nameRoot, lookup.nameCode + code, lookup.nameValue, false);
  } catch (const Exception&) {
    return kUnknown;
  }
  try {
    return name + ":" + WinRegistry::getString(lookup.nameRoot, lookup.shortNameKey, code, false);
  } catch (const Exception&) {
    return name + ":" + kUnknown;
  }
}

void SystemTools::obtainOsLanguage() {
  static const LayoutLookup kOsLanguage = {
      kLocalMachine,    "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language",
      "Default",        kLocalMachine,
      kLayoutNames,     kLayoutText,
      kLayoutShortNames};
  detail(OsLanguage) = obtainLayoutName(kOsLanguage);
}

void SystemTools::obtainKeyboardLanguage() {
  static const LayoutLookup kKeyboardLanguage = {
      "HKEY_CURRENT_USER", "Keyboard Layout\\Preload", "1", kLocalMachine, kLayoutNames,
      kLayoutText,         kLayoutShortNames};
  detail(KeyboardLanguage) = obtainLayoutName(kKeyboardLanguage);
}

void SystemTools::obtainKeyboardType() {
  detail(KeyboardType) = std::to_string(::GetKeyboardType(0)) + "(" +
                         std::to_string(::GetKeyboardType(1)) + "," +
                         std::to_string(::GetKeyboardType(2)) + ")";
}

void SystemTools::obtainUser() {
  std::string name;
  detail(User) = WinHost::current().userName(&name) ? name : kUnknown;
}

void SystemTools::obtainDisplay() {
  std::string display;
  if (EnvTools::get("DISPLAY", display)) {
    detail(Display) = display;
    return;
  }
  // A terminal session shows on its client; the console on the host itself.
  WinHost& host = WinHost::current();
  std::uint32_t session = 0;
  std::string client;
  if (host.sessionOf(::GetCurrentProcessId(), &session) && host.clientName(session, &client) &&
      !client.empty()) {
    detail(Display) = client;
    return;
  }
  detail(Display) = detail(HostName);
}

void SystemTools::obtainSession(int processId) {
  std::uint32_t session = 0;
  if (WinHost::current().sessionOf(static_cast<std::uint32_t>(processId), &session)) {
    detail(Session) = number(session);
  } else {
    detail(Session).clear();
  }
}

// --------------------------------------------------------------------- platform queries

int SystemTools::mapDirCodeToFolder(DirCode code) {
  switch (code) {
    case CurPersonal:
      return CSIDL_PERSONAL;
    case CurDesktop:
      return CSIDL_DESKTOPDIRECTORY;
    case CurAppData:
    case CurTemp:
      return CSIDL_APPDATA;
    case CurStartMenu:
      return CSIDL_STARTMENU;
    case CurStartMenuPrograms:
      return CSIDL_PROGRAMS;
    case CurStartMenuStartup:
      return CSIDL_STARTUP;
    case AllDocuments:
      return CSIDL_COMMON_DOCUMENTS;
    case AllStartMenu:
      return CSIDL_COMMON_STARTMENU;
    case AllStartMenuPrograms:
      return CSIDL_COMMON_PROGRAMS;
    case AllStartMenuStartup:
      return CSIDL_COMMON_STARTUP;
    case AllDesktop:
      return CSIDL_COMMON_DESKTOPDIRECTORY;
    case AllAppData:
    case SysTemp:
      return CSIDL_COMMON_APPDATA;
    case SysFonts:
      return CSIDL_FONTS;
    case SysWindows:
      return CSIDL_WINDOWS;
    case SysSystem:
      return CSIDL_SYSTEM;
    case SysPrograms:
      return CSIDL_PROGRAM_FILES;
    case SysProgramsCommon:
      return CSIDL_PROGRAM_FILES_COMMON;
    case DirNone:
      break;
  }
  return -1;
}

std::string SystemTools::obtainDir(DirCode code) {
  const int folder = mapDirCodeToFolder(code);
  if (folder < 0) return std::string();
  char path[MAX_PATH + 2] = {};
  if (!::SHGetSpecialFolderPathA(nullptr, path, folder, FALSE)) return std::string();
  std::string dir = path;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (code == CurTemp || code == SysTemp) dir += "\\Zorvat\\temp";
  return dir;
}

std::string SystemTools::obtainDiskSerial(const std::string& drive) {
  DWORD serial = 0;
  if (!::GetVolumeInformationA(drive.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return kUnknown;
  }
  return number(serial);
}

std::set<std::string> SystemTools::obtainGroups() {
  std::vector<std::string> names;
  // A list too long for one answer (234) gives no groups rather than some of them.
  if (WinHost::current().localGroups(&names) != 0) return std::set<std::string>();
  return std::set<std::string>(names.begin(), names.end());
}

std::set<std::string> SystemTools::obtainGroupUsers(const std::string& group) {
  std::vector<std::string> members;
  std::set<std::string> users;
  if (WinHost::current().groupMembers(group, &members) != 0) return users;
  for (std::string& member : members) {
    // "DOMAIN\user" names the user.
    const std::size_t separator = member.find('\\');
    if (separator != std::string::npos) member.erase(0, separator + 1);
    users.insert(member);
  }
  return users;
}

std::vector<std::string> SystemTools::obtainIP() {
  std::vector<std::string> addresses;
  ULONG size = 28;
  std::vector<BYTE> buffer(size);
  DWORD rc = ::GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, TRUE);
  // The table may grow between the two calls; each round asks for what the last one needed.
  for (int round = 0; rc == ERROR_INSUFFICIENT_BUFFER && round < 4; ++round) {
    buffer.assign(size, 0);
    rc = ::GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, TRUE);
  }
  if (rc != NO_ERROR) return addresses;
  const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    // The address is stored in network order: its first byte is the first of the dotted form.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&table->table[i].dwAddr);
    const std::string address = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                                std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
    if (address != "127.0.0.1") addresses.push_back(address);
  }
  return addresses;
}

// ------------------------------------------------------------------ the process itself

// A console program or service has no desktop of its own to show a page on, and no program of
// this system asks for one: as on Linux, nothing opens.
void SystemTools::openURL(const std::string& /*url*/) {}

// Windows has no fork: a process cannot leave a copy of itself behind and hand its work over.
// The caller therefore always goes on itself, attached, as the framework's Windows entry does;
// a false answer would end the program with no one left to do its work.
bool SystemTools::detachFromParent(int /*argc*/, char** /*argv*/) { return true; }

std::uint64_t SystemTools::getCurrentRSS() {
  ProcessFigures::Memory memory;
  return ProcessFigures::readMemory(&memory) ? memory.workingSet : 0;
}

std::uint64_t SystemTools::getPrivateUsage() {
  ProcessFigures::Memory memory;
  return ProcessFigures::readMemory(&memory) ? memory.privateBytes : 0;
}

}  // namespace ZorvatCorelib
