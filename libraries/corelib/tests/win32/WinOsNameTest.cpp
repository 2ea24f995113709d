// The naming rules of the Windows system details, row by row, apart from the machine the
// tests run on.

#include <gtest/gtest.h>

#include <string>

#include "corelib/system/win32/WinOsName.h"

namespace {

using ZorvatCorelib::WinOsName;

// Each row pairs a product text with the name it should give: a leading "Microsoft " goes, blanks
// become underscores and letters turn lower case, so "Windows 10 Pro" gives "windows_10_pro".
TEST(WinOsName, ProductNamesLoseTheMakerAndBlanks) {
  const std::pair<const char*, const char*> kCases[] = {
      {"Microsoft Windows Server 2008 R2 Standard", "windows_server_2008_r2_standard"},
      {"Windows 10 Pro", "windows_10_pro"},
      {"Microsoft Windows 7", "windows_7"},
  };
  for (const auto& [product, name] : kCases) {
    SCOPED_TRACE(product);
    EXPECT_EQ(name, WinOsName::fromProductName(product));
  }
}

// One row for fromVersionText: the text, then the major and minor numbers it should yield.
struct VersionTextCase {
  const char* text;
  std::uint32_t major;
  std::uint32_t minor;
};

TEST(WinOsName, VersionTextGivesTheLeadingDigitsOfBothParts) {
  // "6.3.9600" gives 6 and 3 because only the leading digits of each part count; a major that is
  // not a number reads 0, as "x.3" shows, and a text with no dot gives 0 for both.
  const VersionTextCase kCases[] = {
      {"6.1", 6, 1}, {"10.0", 10, 0}, {"6.3.9600", 6, 3}, {"x.3", 0, 3}, {"6", 0, 0}, {"", 0, 0},
  };
  for (const VersionTextCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Both start at 99, so each row shows that both outputs are written, even for "6" and the
    // empty text, where both become 0.
    std::uint32_t major = 99;
    std::uint32_t minor = 99;
    WinOsName::fromVersionText(c.text, major, minor);
    EXPECT_EQ(c.major, major);
    EXPECT_EQ(c.minor, minor);
  }
}

struct VersionCase {
  const char* row;
  WinOsName::Version version;
  const char* name;  // nullptr: no name
};

// Builds a record with platformId 2, the platform every named row uses; with() adds serverR2 and
// suiteMask, and the remaining fields keep their defaults.
WinOsName::Version nt(std::uint32_t major, std::uint32_t minor, std::uint32_t productType,
                      std::uint32_t servicePack = 0, std::uint32_t architecture = 0) {
  WinOsName::Version version;
  version.major = major;
  version.minor = minor;
  version.platformId = 2;
  version.productType = productType;
  version.servicePackMajor = servicePack;
  version.architecture = architecture;
  return version;
}

WinOsName::Version with(WinOsName::Version version, bool serverR2, std::uint32_t suiteMask) {
  version.serverR2 = serverR2;
  version.suiteMask = suiteMask;
  return version;
}

TEST(WinOsName, VersionRecordNamesTheSystem) {
  // The same record as a named one except for platformId, which the "another platform" row expects
  // to get no name.
  WinOsName::Version otherPlatform = nt(5, 1, 1);
  otherPlatform.platformId = 1;
  // The rows show a service pack added as _spN except on 5.1, architecture 9 adding _x64 and 6
  // adding _ia64, productType 2 and 0 giving fixed names, and majors with no name of their own
  // falling back to windows_major.minor, as 5.3 and 6.3 do, while major 10 gets no name at all.
  const VersionCase kCases[] = {
      {"XP SP3: no service pack for 5.1", nt(5, 1, 1, 3), "windows_xp"},
      {"Server 2003 SP2", nt(5, 2, 3, 2), "windows_server2003_sp2"},
      {"2000", nt(5, 0, 1, 4), "windows2000"},
      {"XP x64", nt(5, 2, 1), "windows_xp_x64"},
      {"Server 2003 R2", with(nt(5, 2, 3, 1), true, 0), "windows_server2003_r2_sp1"},
      {"domain controller", nt(5, 2, 2), "windows_nt-domain-controller"},
      {"unknown product", nt(5, 2, 0), "windows_unknown"},
      {"home suite", with(nt(5, 2, 3), false, 0x0200), "windows_server2003_home"},
      {"NT 4 SP6", nt(4, 0, 1, 6), "windows_nt4_sp6"},
      {"NT 3.51", nt(3, 51, 1), "windows_nt3"},
      {"Vista x64 SP2", nt(6, 0, 1, 2, 9), "windows_vista_x64_sp2"},
      {"Server 2008", nt(6, 0, 3), "windows_server2008"},
      {"7", nt(6, 1, 1, 1), "windows_7_sp1"},
      {"Server 2008 R2 on Itanium", nt(6, 1, 3, 0, 6), "windows_server2008R2_ia64"},
      {"8", nt(6, 2, 1), "windows_8"},
      {"Server 2012 x64", nt(6, 2, 3, 0, 9), "windows_server2012_x64"},
      {"6.3", nt(6, 3, 1), "windows_6.3"},
      {"5.3", nt(5, 3, 1), "windows_5.3"},
      {"another platform", otherPlatform, nullptr},
      {"a major without a name", nt(10, 0, 1), nullptr},
  };
  for (const VersionCase& c : kCases) {
    SCOPED_TRACE(c.row);
    const auto name = WinOsName::fromVersion(c.version);
    if (c.name == nullptr) {
      // The message is streamed only when the expectation fails, that is when name holds a value,
      // so *name never reads an empty optional.
      EXPECT_FALSE(name.has_value()) << *name;
    } else {
      EXPECT_EQ(c.name, name.value_or("(none)"));
    }
  }
}

// The first flag picks the "810" and "server2012R2" names over "8" and "server2012", the second
// picks the server name and the third adds _x64, although the (true, true, false) row shows the
// 2012 R2 server name with no suffix.
TEST(WinOsName, VersionCheckNamesWindows8AndLater) {
  EXPECT_EQ("windows_810", WinOsName::fromVersionCheck(true, false, false));
  EXPECT_EQ("windows_810_x64", WinOsName::fromVersionCheck(true, false, true));
  EXPECT_EQ("windows_server2012R2", WinOsName::fromVersionCheck(true, true, false));
  EXPECT_EQ("windows_8", WinOsName::fromVersionCheck(false, false, false));
  EXPECT_EQ("windows_server2012_x64", WinOsName::fromVersionCheck(false, true, true));
}

TEST(WinOsName, ArchitectureNumbersHaveTheirNames) {
  const std::pair<std::uint32_t, const char*> kCases[] = {
      {1, "mips"},  {2, "alpha"},          {3, "powerpc"},      {6, "ia64"},
      {9, "amd64"}, {10, "ia32_on_win64"}, {0xFFFF, "unknown"}, {12, "error"},
  };
  for (const auto& [architecture, name] : kCases) {
    SCOPED_TRACE(architecture);
    // The second argument is the same in every row, so the names come from the first alone; 0xFFFF
    // gives "unknown" and an unlisted number such as 12 gives "error".
    EXPECT_EQ(name, WinOsName::architecture(architecture, 8664));
  }
  // For architecture 0 the name is built from the second argument instead: 586 gives "i586".
  EXPECT_EQ("i586", WinOsName::architecture(0, 586));
}

}  // namespace
