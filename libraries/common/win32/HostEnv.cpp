// Windows host facts. The environment, the machine's identification (its computer name, the
// system's version and the processor) and the resolver are read, so that the common inventory
// code runs on Windows until its Windows form, which reads the registry, replaces it. The user
// and group databases are those of numeric ids, which Windows does not have (it names users and
// groups by security identifiers): no id has a name, the lists are empty and the process's own
// id is the number of nobody. Tests install hosts of their own.

#include "common/HostEnv.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>

namespace Zorvat {

namespace {

class WindowsHostEnv final : public HostEnv {
 public:
  bool identify(Identity* id) override {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    if (::GetComputerNameA(name, &size) == 0) return false;
    id->nodeName.assign(name, size);
    id->systemName = "Windows";
    // The version the system reports to programs that declare no compatibility is capped;
    // the kernel's own call is not, and it is the one the kernel always has.
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    using GetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto getVersion = reinterpret_cast<GetVersionCall>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    if (getVersion != nullptr && getVersion(&version) == 0) {
      id->release = std::to_string(version.dwMajorVersion) + "." +
                    std::to_string(version.dwMinorVersion) + "." +
                    std::to_string(version.dwBuildNumber);
    }
    SYSTEM_INFO system;
    ::GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
      case PROCESSOR_ARCHITECTURE_AMD64:
        id->machine = "x86_64";
        break;
      case PROCESSOR_ARCHITECTURE_INTEL:
        id->machine = "i686";
        break;
      case PROCESSOR_ARCHITECTURE_ARM64:
        id->machine = "aarch64";
        break;
      default:
        id->machine = "unknown";
    }
    return true;
  }
  bool resolveHost(const std::string& name, HostAnswer* answer) override {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const bool resolved = ::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0;
    if (resolved) {
      answer->officialName = found->ai_canonname != nullptr ? found->ai_canonname : "";
      answer->addresses.clear();
      for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        char text[INET_ADDRSTRLEN];
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
          answer->addresses.emplace_back(text);
        }
      }
      ::freeaddrinfo(found);
    }
    ::WSACleanup();
    return resolved;
  }
  bool getEnv(const std::string& name, std::string* value) override {
    const char* text = std::getenv(name.c_str());
    if (text == nullptr) return false;
    *value = text;
    return true;
  }
  bool findUserName(uint32_t, std::string*) override { return false; }
  bool findGroupName(uint32_t, std::string*) override { return false; }
  std::vector<UserRecord> listUsers() override { return {}; }
  std::vector<GroupRecord> listGroups() override { return {}; }
  // The number the user tables keep for "no id".
  uint32_t realUserId() override { return 0xFFFFFFFFu; }
};

}  // namespace

HostEnv& HostEnv::system() {
  static WindowsHostEnv host;
  return host;
}

}  // namespace Zorvat
