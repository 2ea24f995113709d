#include "seatrak/datalog/KeyFileAccess.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/win32/SystemText.h"

namespace Zorvat {

namespace {

// The groups that take in other users of the machine, as an access list names them.
struct OtherUsers {
  WELL_KNOWN_SID_TYPE sid;
  const char* name;
};
constexpr OtherUsers kOtherUsers[] = {{WinWorldSid, "Everyone"},
                                      {WinBuiltinUsersSid, "Users"},
                                      {WinAuthenticatedUserSid, "Authenticated Users"}};

// What an allowing entry may let its holders do to the keys, as the message says it. Reading
// them forges check lines; writing, deleting (and making the file anew), changing the access
// list or taking ownership lets them choose the keys the logs are signed with.
struct Power {
  ACCESS_MASK rights;
  const char* done;
};
constexpr Power kPowers[] = {
    {FILE_READ_DATA | GENERIC_READ | GENERIC_ALL, "read"},
    {FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL, "written"},
    {DELETE | GENERIC_ALL, "deleted"},
    {WRITE_DAC | GENERIC_ALL, "given another access list"},
    {WRITE_OWNER | GENERIC_ALL, "taken over"},
};

// "a", "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// What to change, as the chmod of POSIX systems: the owner's own entry, nothing inherited,
// and no entry left for the groups above (named by their numbers, which every language of
// Windows takes).
std::string ownerOnly(const std::string& path) {
  return "allow its owner only (icacls \"" + path +
         "\" /inheritance:r /grant:r \"%USERNAME%:F\" /remove *S-1-1-0 *S-1-5-32-545 *S-1-5-11)";
}

}  // namespace

std::string keyFileExposure(const void* descriptor, const std::string& path) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(const_cast<void*>(descriptor), &present, &dacl, &defaulted)) {
    return "cannot be examined: " + systemErrorText(::GetLastError());
  }
  // Without an access list Windows lets everyone do everything.
  if (!present || dacl == nullptr) {
    return "has no access list, so anyone may read it; " + ownerOnly(path);
  }
  bool open[std::size(kOtherUsers)] = {};
  ACCESS_MASK granted = 0;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (!::GetAce(dacl, index, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // An entry only for what the file would hold, were it a folder, grants nothing on it.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    ACCESS_MASK rights = 0;
    for (const Power& power : kPowers) rights |= allowed->Mask & power.rights;
    if (rights == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    for (std::size_t group = 0; group < std::size(kOtherUsers); ++group) {
      if (!::IsWellKnownSid(sid, kOtherUsers[group].sid)) continue;
      open[group] = true;
      granted |= rights;
    }
  }
  std::vector<std::string> groups;
  for (std::size_t group = 0; group < std::size(kOtherUsers); ++group) {
    if (open[group]) groups.push_back(kOtherUsers[group].name);
  }
  if (groups.empty()) return "";
  std::vector<std::string> done;
  for (const Power& power : kPowers) {
    if ((granted & power.rights) != 0) done.push_back(power.done);
  }
  std::string who;
  for (const std::string& group : groups) who += (who.empty() ? "" : ", ") + group;
  return "can be " + alternatives(done) + " by " + who + " (its access list allows it); " +
         ownerOnly(path);
}

std::string keyFileExposure(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  const DWORD error =
      ::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return "cannot be examined: " + systemErrorText(error);
  std::string exposure = keyFileExposure(descriptor, path);
  ::LocalFree(descriptor);
  return exposure;
}

}  // namespace Zorvat
