// Access lists of files for the tests, written as SDDL.

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <string>

#include "testsupport/TestSupport.h"

namespace ZorvatTest {

namespace {

// The SID of the user this process runs as, as SDDL text; "" when it cannot be had.
std::string processUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
  std::string text;
  char* sid = nullptr;
  if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
      ::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
    text = sid;
    ::LocalFree(sid);
  }
  ::CloseHandle(token);
  return text;
}

}  // namespace

bool setFileAccess(const std::string& path, const std::string& others) {
  const std::string user = processUserSid();
  if (user.empty()) return false;
  const std::string sddl = "D:P(A;;FA;;;SY)(A;;FA;;;" + user + ")" + others;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return false;
  }
  // SetFileSecurity rather than SetNamedSecurityInfo: Wine carries only the former's list
  // over to the file's POSIX mode, which is where it keeps it.
  const bool set = ::SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != FALSE;
  ::LocalFree(descriptor);
  return set;
}

}  // namespace ZorvatTest
