// Windows members of InventoryOps: the system's own calls, and the registry for the product
// name and version of the system.

#include "common/InventoryOps.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <lm.h>
// clang-format on

#include <cctype>
#include <cstdlib>
#include <string>

#include "common/SystemInfo.h"
#include "common/win32/InventorySeam.h"

namespace Zorvat {

namespace {

// Key under the local machine whose values the version and product-name reads take through
// InventorySeam.
constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// The process ends with this code on a system that is no NT: nothing here works there.
constexpr int kNotNtExitCode = 1005;

// The settings store answers for the local machine; a store that cannot be used (or throws)
// reads nothing.
bool storeString(const std::string& key, const std::string& name, std::string& value) {
  // The root is set before every read, so each read goes under the local machine whatever root was
  // set before.
  try {
    SystemInfo::setRoot("HKEY_LOCAL_MACHINE");
    return SystemInfo::getSystemInfo(key, name, value, SystemInfo::x64()) == SystemInfo::kDone;
  } catch (...) {
    return false;
  }
}

bool storeNumber(const std::string& key, const std::string& name, long& value) {
  try {
    SystemInfo::setRoot("HKEY_LOCAL_MACHINE");
    return SystemInfo::getSystemInfo(key, name, value, SystemInfo::x64()) == SystemInfo::kDone;
  } catch (...) {
    return false;
  }
}

// Looks the entry up only in a module that is already loaded and never loads one. It gives null
// when the module or the entry is missing, so callers can fall back on systems that lack the call.
template <class Function>
Function kernelEntry(const char* module, const char* name) {
  const HMODULE handle = ::GetModuleHandleA(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(handle, name)));
}

bool versionInfo(OSVERSIONINFOEXA& info) {
  // The struct is cleared and given its size so that GetVersionExA fills the extended form that
  // nameFromVersion reads.
  info = OSVERSIONINFOEXA{};
  info.dwOSVersionInfoSize = sizeof info;
  return ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) != 0;
}

std::string architectureName(WORD architecture) {
  switch (architecture) {
    case 0:
      return "i386";
    case 1:
      return "mips";
    case 2:
      return "alpha";
    case 3:
      return "powerpc";
    case 6:
      return "ia64";
    case 9:
      return "amd64";
    case 10:
      return "ia32_on_win64";
    case 0xFFFF:
      return "unknown";
    // Any number not listed above gives "error", which is distinct from the explicit "unknown".
    default:
      return "error";
  }
}

// " x64" or " ia64" for the 64-bit processors, nothing for the others.
std::string bitsSuffix(WORD architecture) {
  if (architecture == PROCESSOR_ARCHITECTURE_AMD64) return " x64";
  if (architecture == PROCESSOR_ARCHITECTURE_IA64) return " ia64";
  return std::string();
}

// The system's name made from its version, for a system whose product name cannot be read.
std::string nameFromVersion(const OSVERSIONINFOEXA& info, WORD architecture) {
  const DWORD major = info.dwMajorVersion;
  const DWORD minor = info.dwMinorVersion;
  const bool workstation = info.wProductType == VER_NT_WORKSTATION;
  std::string name = "Windows ";
  // The version digits are joined without a dot: major 4, minor 0 gives "Windows NT 40".
  if (major == 3 || major == 4) return name + "NT " + std::to_string(major) + std::to_string(minor);
  if (major == 5) {
    if (minor == 0) return name + "2000";
    if (minor == 1) return name + "XP";
    if (minor == 2) {
      if (::GetSystemMetrics(SM_SERVERR2) != 0) {
        name += "Server 2003 R2";
      } else if ((info.wSuiteMask & 0x2000) != 0) {
        name += "Storage Server 2003";
      } else if (workstation && architecture == PROCESSOR_ARCHITECTURE_AMD64) {
        // XP x64 returns here without bitsSuffix, so it never becomes "XP x64 x64".
        return name + "XP x64";
      } else {
        name += "Server 2003";
      }
      return name + bitsSuffix(architecture);
    }
  }
  if (major == 6 && minor <= 2) {
    static const char* const kWorkstations[] = {"Vista", "7", "8"};
    static const char* const kServers[] = {"Server 2008", "Server 2008 R2", "Server 2012"};
    // Indexing by minor is in range because minor is at most 2 here. Major 6, minor 1, a
    // workstation on AMD64, gives "Windows 7 x64".
    return name + (workstation ? kWorkstations[minor] : kServers[minor]) + bitsSuffix(architecture);
  }
  // A version not named above, such as major 10, minor 0, gives "Windows 10 0".
  return name + std::to_string(major) + " " + std::to_string(minor);
}

}  // namespace

bool (*InventorySeam::readString)(const std::string&, const std::string&,
                                  std::string&) = storeString;
bool (*InventorySeam::readNumber)(const std::string&, const std::string&, long&) = storeNumber;

std::string InventoryOps::getOSProductName() {
  std::string name;
  if (!InventorySeam::readString(kVersionKey, "ProductName", name)) return std::string();
  const std::string maker = "Microsoft ";
  // The search restarts at the erase point, so back-to-back occurrences are all removed.
  // "Microsoft Windows 10 Pro" becomes "windows_10_pro" after the lower-casing below.
  for (std::size_t at = name.find(maker); at != std::string::npos; at = name.find(maker, at)) {
    name.erase(at, maker.size());
  }
  for (char& c : name) {
    c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

int32_t InventoryOps::getOSVersion() {
  long major = 0;
  long minor = 0;
  if (InventorySeam::readNumber(kVersionKey, "CurrentMajorVersionNumber", major) &&
      InventorySeam::readNumber(kVersionKey, "CurrentMinorVersionNumber", minor)) {
    // Major 10, minor 0 gives 100. Both numbers must be read, or the string value is tried
    // instead.
    return static_cast<int32_t>(major * 10 + minor);
  }
  std::string text;
  if (InventorySeam::readString(kVersionKey, "CurrentVersion", text)) {
    const std::size_t dot = text.find('.');
    // The dot must have text on both sides: "6.3" gives 63, while "6." or ".3" fall through to the
    // system call. The function returns 0 when every source fails.
    if (dot != std::string::npos && dot > 0 && dot + 1 < text.size()) {
      return static_cast<int32_t>(std::atol(text.c_str()) * 10 + std::atol(text.c_str() + dot + 1));
    }
  }
  OSVERSIONINFOEXA info;
  if (!versionInfo(info)) return 0;
  return static_cast<int32_t>(info.dwMajorVersion * 10 + info.dwMinorVersion);
}

void InventoryOps::getStaticInfo(std::string& domain, std::string& host, std::string& arch,
                                 std::string& os) {
  SYSTEM_INFO system{};
  using NativeInfo = void(WINAPI*)(SYSTEM_INFO*);
  // The native form reports the machine's processor even to a 32-bit process on a 64-bit system.
  // GetSystemInfo is used where that entry is not exported.
  const auto native = kernelEntry<NativeInfo>("kernel32.dll", "GetNativeSystemInfo");
  if (native != nullptr) {
    native(&system);
  } else {
    ::GetSystemInfo(&system);
  }
  const WORD architecture = system.wProcessorArchitecture;
  arch = architectureName(architecture);

  os = getOSProductName();
  if (os.empty()) {
    OSVERSIONINFOEXA info;
    if (versionInfo(info)) {
      // A platform other than NT ends the whole process with kNotNtExitCode instead of returning.
      if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) std::exit(kNotNtExitCode);
      os = nameFromVersion(info, architecture);
    }
  }

  // The environment variable, when set, takes precedence over the computer name. If
  // GetComputerNameA fails, host keeps its previous value.
  const char* named = std::getenv("zorvat_hostname");
  if (named != nullptr) {
    host = named;
  } else {
    char name[64];
    DWORD size = sizeof name;
    if (::GetComputerNameA(name, &size) != 0) host.assign(name, size);
  }

  char dnsDomain[512];
  DWORD dnsSize = sizeof dnsDomain;
  if (::GetComputerNameExA(ComputerNameDnsDomain, dnsDomain, &dnsSize) != 0) {
    domain.assign(dnsDomain, dnsSize);
    // A DNS domain is kept only when it is non-empty and differs from the host name. Otherwise the
    // domain becomes "N/A", or the LAN group name when that can be read and converted.
    if (!domain.empty() && domain != host) return;
  }
  domain = "N/A";
  WKSTA_INFO_100* workstation = nullptr;
  if (::NetWkstaGetInfo(nullptr, 100, reinterpret_cast<LPBYTE*>(&workstation)) == NERR_Success &&
      workstation != nullptr) {
    char group[MAX_PATH];
    if (workstation->wki100_langroup != nullptr &&
        ::WideCharToMultiByte(CP_ACP, 0, workstation->wki100_langroup, -1, group, sizeof group,
                              nullptr, nullptr) > 0) {
      domain = group;
    }
  }
  // The buffer is freed whenever NetWkstaGetInfo allocated one, even when the conversion failed.
  if (workstation != nullptr) ::NetApiBufferFree(workstation);
}

std::string InventoryOps::getUser() {
  char name[257];
  DWORD size = sizeof name;
  if (::GetUserNameA(name, &size) == 0) return "[error]";
  return std::string(name);
}

bool InventoryOps::is64Bits() {
  using Wow64Query = BOOL(WINAPI*)(HANDLE, PBOOL);
  // The result is true only when the call exists, succeeds and reports the process as running
  // under WOW64. A native 64-bit process therefore gets false.
  const auto query = kernelEntry<Wow64Query>("kernel32", "IsWow64Process");
  BOOL wow64 = FALSE;
  return query != nullptr && query(::GetCurrentProcess(), &wow64) != 0 && wow64 != FALSE;
}

bool InventoryOps::getIP(std::vector<std::string>& addresses) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  bool found = false;
  char name[80];
  // One byte is left for the terminator written below, since a truncated name may not be
  // terminated.
  if (::gethostname(name, 79) == 0) {
    name[79] = '\0';
    const hostent* entry = ::gethostbyname(name);
    if (entry != nullptr && entry->h_addrtype == AF_INET) {
      found = true;
      // Addresses are appended, not replacing earlier entries. Each is printed from its four bytes
      // in order.
      for (char** address = entry->h_addr_list; *address != nullptr; ++address) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*address);
        addresses.push_back(std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                            std::to_string(bytes[2]) + "." + std::to_string(bytes[3]));
      }
    }
  }
  ::WSACleanup();
  // The result is true when the name resolved to IPv4, even if no address was listed. It is false
  // when WSAStartup, gethostname or the lookup fails.
  return found;
}

}  // namespace Zorvat
