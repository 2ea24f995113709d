// Windows half of the machine facts behind the system details. The Windows gathering reads
// most facts itself (through WinHost); these answer the look-ups and figures that both halves
// share: the processor time and memory of the process, and the name look-ups by number, which
// find nothing here because Windows names its users and groups by security identifiers, not
// by numbers. The identification and the group list follow the Windows details (the computer
// name, the architecture's Windows name, the local groups).

#include "corelib/system/SystemHost.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corelib/system/SystemTools.h"
#include "corelib/system/win32/ProcessFigures.h"
#include "corelib/system/win32/WinHost.h"
#include "corelib/system/win32/WinOsName.h"

namespace ZorvatCorelib {

namespace {

// Files read through readSmallFile are a few lines; anything longer is cut here.
constexpr std::size_t kLargestSmallFile = std::size_t{1} << 16;

// The id of no user and no group: the number stands for nobody on Windows.
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// "major.minor.build" of the running system. The version the system tells programs that
// declare no compatibility is capped; the kernel's own call is not.
std::string systemRelease() {
  using GetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto getVersion = reinterpret_cast<GetVersionCall>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion == nullptr || getVersion(&version) != 0) return std::string();
  return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
         "." + std::to_string(version.dwBuildNumber);
}

class WindowsHost final : public SystemHost {
 public:
  bool identify(Identity* id) override {
    *id = Identity();
    std::string name;
    if (!WinHost::current().computerName(&name)) return false;
    id->systemName = "Windows";
    id->nodeName = name;
    id->release = systemRelease();
    SYSTEM_INFO native{};
    ::GetNativeSystemInfo(&native);
    id->machine = WinOsName::architecture(native.wProcessorArchitecture, native.dwProcessorType);
    return true;
  }

  bool lookupHost(const std::string& name, HostEntry* entry) override {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const bool resolved = ::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0;
    if (resolved) {
      HostEntry answer;
      if (found->ai_canonname != nullptr) answer.canonicalName = found->ai_canonname;
      for (const addrinfo* next = found; next != nullptr; next = next->ai_next) {
        // In network order: the first byte is the first of the dotted form.
        const auto* bytes = reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in*>(next->ai_addr)->sin_addr);
        answer.addresses.push_back(std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                                   std::to_string(bytes[2]) + "." + std::to_string(bytes[3]));
      }
      ::freeaddrinfo(found);
      *entry = std::move(answer);
    }
    ::WSACleanup();
    return resolved;
  }

  std::uint32_t realUserId() override { return kNoId; }
  bool userName(std::uint32_t, std::string*) override { return false; }
  bool groupName(std::uint32_t, std::string*) override { return false; }

  // The local groups with their members, each without its "DOMAIN\" part, as the Windows
  // group queries of the details give them.
  std::vector<GroupEntry> listGroups() override {
    std::vector<GroupEntry> groups;
    for (const std::string& name : SystemTools::obtainGroups()) {
      const std::set<std::string> members = SystemTools::obtainGroupUsers(name);
      groups.push_back(GroupEntry{name, std::vector<std::string>(members.begin(), members.end())});
    }
    return groups;
  }

  bool readSmallFile(const std::string& path, std::string* text) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string content(kLargestSmallFile, '\0');
    in.read(&content[0], static_cast<std::streamsize>(content.size()));
    if (in.bad()) return false;
    content.resize(static_cast<std::size_t>(in.gcount()));
    *text = std::move(content);
    return true;
  }

  std::uint64_t pageSize() override {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
  }

  std::uint64_t peakResidentKiB() override {
    ProcessFigures::Memory memory;
    return ProcessFigures::readMemory(&memory) ? memory.peakWorkingSet / 1024 : 0;
  }

  // The process clock counts user and kernel time, the usage source user time alone, as on
  // Linux. Windows has no tick count of the process, and its C library's clock() counts the
  // time since the start, not processor time: those two sources do not work here.
  bool cpuMilliseconds(CpuSource source, double* milliseconds) override {
    if (source != kProcessClock && source != kUsage) return false;
    ProcessFigures::Times times;
    if (!ProcessFigures::readTimes(&times)) return false;
    *milliseconds = source == kProcessClock ? times.user + times.kernel : times.user;
    return true;
  }
};

}  // namespace

SystemHost& SystemHost::platform() {
  static WindowsHost host;
  return host;
}

}  // namespace ZorvatCorelib
