// The Windows rule on key files, applied to access lists built in memory: Wine shows a file's
// POSIX mode as its list, with Everyone for others, and has no Users or Authenticated Users.

// clang-format off
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <string>

#include "seatrak/datalog/KeyFileAccess.h"

namespace {

const std::string kPath = "C:\\keys\\signature.keys";
const std::string kWhatToChange =
    "allow its owner only (icacls \"" + kPath +
    "\" /inheritance:r /grant:r \"%USERNAME%:F\" /remove *S-1-1-0 *S-1-5-32-545 *S-1-5-11)";
// The entries every key file may have: the system, the administrators, its owner.
const std::string kOwnerOnly = "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)";

struct DescriptorCase {
  const char* name;
  std::string sddl;
  // "" when the file is kept to its owner; else what others may do, and who.
  const char* exposure;
};

const DescriptorCase kDescriptors[] = {
    {"owner, system and administrators", kOwnerOnly, ""},
    {"empty access list: nobody at all", "D:P", ""},
    {"Everyone may read", kOwnerOnly + "(A;;FR;;;WD)", "read by Everyone"},
    {"Users may read and execute, inherited", kOwnerOnly + "(A;ID;0x1200a9;;;BU)", "read by Users"},
    {"Authenticated Users may modify", kOwnerOnly + "(A;;0x1301bf;;;AU)",
     "read, written or deleted by Authenticated Users"},
    {"generic read", kOwnerOnly + "(A;;GR;;;BU)", "read by Users"},
    {"generic all", kOwnerOnly + "(A;;GA;;;WD)",
     "read, written, deleted, given another access list or taken over by Everyone"},
    {"all three, named in one order", kOwnerOnly + "(A;;FR;;;AU)(A;;FR;;;WD)(A;;FR;;;BU)",
     "read by Everyone, Users, Authenticated Users"},
    // Whoever may change the keys chooses those the logs are signed with: these passed.
    {"Everyone may write but not read", kOwnerOnly + "(A;;FW;;;WD)", "written by Everyone"},
    {"Users may only append", kOwnerOnly + "(A;;0x4;;;BU)", "written by Users"},
    {"generic write", kOwnerOnly + "(A;;GW;;;AU)", "written by Authenticated Users"},
    {"Everyone may delete", kOwnerOnly + "(A;;SD;;;WD)", "deleted by Everyone"},
    {"Users may change the access list", kOwnerOnly + "(A;;WD;;;BU)",
     "given another access list by Users"},
    {"Authenticated Users may take ownership", kOwnerOnly + "(A;;WO;;;AU)",
     "taken over by Authenticated Users"},
    {"one group reads, another writes", kOwnerOnly + "(A;;FR;;;BU)(A;;FW;;;WD)",
     "read or written by Everyone, Users"},
    // Rights that neither read nor change the keys.
    {"Users may read attributes and permissions only", kOwnerOnly + "(A;;0x20080;;;BU)", ""},
    {"Everyone may change attributes only", kOwnerOnly + "(A;;0x100;;;WD)", ""},
    {"Everyone denied everything", kOwnerOnly + "(D;;FA;;;WD)", ""},
    // An entry for what a folder would hold applies to nothing in a file.
    {"inherit-only entry", kOwnerOnly + "(A;OICIIO;FA;;;BU)", ""},
    {"another user may do everything", kOwnerOnly + "(A;;FA;;;S-1-5-21-1-2-3-1001)", ""},
};

PSECURITY_DESCRIPTOR descriptorOf(const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr))
      << sddl;
  return descriptor;
}

TEST(KeyFileAccess, OtherUsersWhoMayReadOrChangeTheKeysAreNamedWithWhatToChange) {
  for (const auto& c : kDescriptors) {
    SCOPED_TRACE(c.name);
    PSECURITY_DESCRIPTOR descriptor = descriptorOf(c.sddl);
    ASSERT_NE(nullptr, descriptor);
    const std::string exposure = c.exposure;
    EXPECT_EQ(exposure.empty()
                  ? ""
                  : "can be " + exposure + " (its access list allows it); " + kWhatToChange,
              Zorvat::keyFileExposure(descriptor, kPath));
    ::LocalFree(descriptor);
  }
}

// Windows lets everyone do everything to an object without an access list: one whose
// descriptor holds none, or a null one (made by hand: Wine reads "D:NO_ACCESS_CONTROL" as an
// empty list).
TEST(KeyFileAccess, NoAccessListIsOpenToAll) {
  const std::string expected = "has no access list, so anyone may read it; " + kWhatToChange;
  PSECURITY_DESCRIPTOR none = descriptorOf("O:SY");
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(expected, Zorvat::keyFileExposure(none, kPath));
  ::LocalFree(none);

  SECURITY_DESCRIPTOR nullList;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&nullList, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&nullList, TRUE, nullptr, FALSE));
  EXPECT_EQ(expected, Zorvat::keyFileExposure(&nullList, kPath));
}

}  // namespace
