#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZorvatCorelib {

// The naming rules of the Windows system details, apart from the calls that feed them, so that
// every row of their tables can be checked on any machine: the operating-system name from the
// registry's product name or from the version record, the version numbers from the registry's
// version text, and the processor architecture. Static members only; no state.
class WinOsName {
 public:
  // The fields of the extended version record (and of the system metrics and the native
  // system information) that name the system.
  struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t platformId = 0;        // 2: the NT platform
    std::uint32_t productType = 0;       // 1 workstation, 2 domain controller, 3 server
    std::uint32_t suiteMask = 0;         // 0x0200: a home edition
    std::uint32_t servicePackMajor = 0;  // 0: none
    bool serverR2 = false;               // the system metric of the R2 release is not 0
    std::uint32_t architecture = 0;      // processor architecture: 6 ia64, 9 amd64
  };

  WinOsName() = delete;

  // The product name without "Microsoft ", blanks as '_', lower case:
  // "Microsoft Windows Server 2008 R2 Standard" gives "windows_server_2008_r2_standard".
  static std::string fromProductName(const std::string& productName);
  // The major and minor number of a version text "major.minor": the leading digits of each
  // part; a part without digits, or a text without '.', gives 0.
  static void fromVersionText(const std::string& text, std::uint32_t& major, std::uint32_t& minor);
  // The name of a system of the NT platform by its version record ("windows_xp",
  // "windows_server2003_sp2", "windows_7_x64"); nothing for another platform or a major
  // version that has no name.
  static std::optional<std::string> fromVersion(const Version& version);
  // The name given when only the version check answers (a system of version 6.2 or later):
  // "windows_8", "windows_810", "windows_server2012", "windows_server2012R2", each with "_x64"
  // on a 64-bit system.
  static std::string fromVersionCheck(bool atLeast63, bool server, bool system64);
  // The architecture detail of a processor architecture number ("amd64"); the Intel family
  // (0) is "i" and the processor type ("i586").
  static std::string architecture(std::uint32_t architecture, std::uint32_t processorType);
};

}  // namespace ZorvatCorelib
