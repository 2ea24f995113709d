/*
 * Supplies the operating system's own answers behind WinHost, each method wrapping one Windows
 * call and turning the system's wide names into ANSI text with narrow and widen. A single
 * process-wide pointer decides what current() returns: while it is null the built-in
 * OperatingSystemHost answers, otherwise the installed object does. install swaps that pointer and
 * hands back the previous one.
 */
#include "corelib/system/win32/WinHost.h"

// clang-format off
#include <windows.h>
#include <lm.h>
#include <wtsapi32.h>
// clang-format on

namespace ZorvatCorelib {

namespace {

// Set by tests only, before the readers run (see the thread rule of the class).
WinHost* Installed = nullptr;

// A name of the system in the ANSI code page.
std::string narrow(const wchar_t* wide) {
  if (wide == nullptr) return std::string();
  // With -1 as the length the call counts the terminating null too, so a size of 1 is an empty
  // name and 0 is a failure; both give an empty text.
  const int size = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
  // Drops the null the second call wrote: "abc" needs 4 chars and ends as 3.
  text.resize(static_cast<std::size_t>(size) - 1);
  return text;
}

std::wstring widen(const std::string& text) {
  // The same two-call pattern as narrow, from the ANSI code page to wide text.
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
  wide.resize(static_cast<std::size_t>(size) - 1);
  return wide;
}

class OperatingSystemHost final : public WinHost {
 public:
  // Decided by the build's pointer width, not by asking the system.
  bool is64BitProcess() override { return sizeof(void*) == 8; }

  bool isWow64() override {
    // Older systems lack the call; it is looked up once and kept.
    using IsWow64Call = BOOL(WINAPI*)(HANDLE, PBOOL);
    // A function-local static, so the lookup runs on the first call only and its initialisation is
    // thread-safe.
    static const auto isWow64Process = reinterpret_cast<IsWow64Call>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    // A missing call and a failing call both answer false.
    if (isWow64Process == nullptr || !isWow64Process(::GetCurrentProcess(), &wow64)) return false;
    return wow64 != FALSE;
  }

  bool computerName(std::string* name) override {
    char buffer[128];
    // The size goes in as the buffer's capacity and comes back as the count written without the
    // null, so assign takes exactly the name.
    DWORD size = sizeof buffer;
    if (!::GetComputerNameA(buffer, &size)) return false;
    name->assign(buffer, size);
    return true;
  }

  bool dnsDomain(std::string* domain) override {
    char buffer[512];
    DWORD size = sizeof buffer;
    if (!::GetComputerNameExA(ComputerNameDnsDomain, buffer, &size)) return false;
    domain->assign(buffer, size);
    return true;
  }

  bool workgroup(std::string* name) override {
    WKSTA_INFO_100* info = nullptr;
    const NET_API_STATUS status = ::NetWkstaGetInfo(nullptr, 100, reinterpret_cast<BYTE**>(&info));
    // The name is written only on success, but the buffer is freed whenever the call returned one.
    if (status == NERR_Success && info != nullptr) *name = narrow(info->wki100_langroup);
    if (info != nullptr) ::NetApiBufferFree(info);
    return status == NERR_Success;
  }

  bool userName(std::string* name) override {
    char buffer[UNLEN + 1];
    // GetUserNameA returns a size that includes the null, so the name is copied as a C string
    // rather than by that size.
    DWORD size = sizeof buffer;
    if (!::GetUserNameA(buffer, &size)) return false;
    *name = buffer;
    return true;
  }

  std::uint32_t localGroups(std::vector<std::string>* names) override {
    LOCALGROUP_INFO_0* groups = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    // MAX_PREFERRED_LENGTH lets the call allocate everything in one buffer and no resume handle is
    // passed; any status but NERR_Success, such as 234, adds no names and is returned as it
    // stands.
    const NET_API_STATUS status = ::NetLocalGroupEnum(nullptr, 0, reinterpret_cast<BYTE**>(&groups),
                                                      MAX_PREFERRED_LENGTH, &read, &total, nullptr);
    if (status == NERR_Success) {
      for (DWORD i = 0; i < read; ++i) names->push_back(narrow(groups[i].lgrpi0_name));
    }
    if (groups != nullptr) ::NetApiBufferFree(groups);
    return status;
  }

  std::uint32_t groupMembers(const std::string& group, std::vector<std::string>* members) override {
    // An empty or unconvertible group gives an empty wide name, which the call then rejects with
    // its own status.
    const std::wstring name = widen(group);
    LOCALGROUP_MEMBERS_INFO_3* found = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    const NET_API_STATUS status =
        ::NetLocalGroupGetMembers(nullptr, name.c_str(), 3, reinterpret_cast<BYTE**>(&found),
                                  MAX_PREFERRED_LENGTH, &read, &total, nullptr);
    if (status == NERR_Success) {
      for (DWORD i = 0; i < read; ++i) members->push_back(narrow(found[i].lgrmi3_domainandname));
    }
    if (found != nullptr) ::NetApiBufferFree(found);
    return status;
  }

  bool sessionOf(std::uint32_t processId, std::uint32_t* session) override {
    DWORD id = 0;
    if (!::ProcessIdToSessionId(processId, &id)) return false;
    *session = id;
    return true;
  }

  bool clientName(std::uint32_t session, std::string* name) override {
    LPSTR text = nullptr;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, session, WTSClientName, &text,
                                       &bytes)) {
      return false;
    }
    *name = text != nullptr ? text : "";
    if (text != nullptr) ::WTSFreeMemory(text);
    return true;
  }
};

}  // namespace

WinHost::~WinHost() = default;

WinHost& WinHost::current() {
  // Built on the first call; the installed pointer is read on every call, so an install takes
  // effect at once.
  static OperatingSystemHost host;
  return Installed != nullptr ? *Installed : host;
}

WinHost* WinHost::install(WinHost* host) {
  // Returning the previous pointer lets the caller put it back when done.
  WinHost* previous = Installed;
  Installed = host;
  return previous;
}

}  // namespace ZorvatCorelib
