/*
 * Turns raw Windows version facts into the lower-case name texts of the system details, without
 * calling the system, so each branch depends only on its arguments. fromVersion chooses first by
 * the major and then by the minor version and the product type, then appends the architecture and
 * service-pack suffixes built by the helpers; numbered covers minors it has no name for.
 */
#include "corelib/system/win32/WinOsName.h"

#include "corelib/base/Splitter.h"
#include "corelib/base/String.h"

namespace ZorvatCorelib {

namespace {

// Values of the fields of the version record and of the native system information.
constexpr std::uint32_t kNtPlatform = 2;
constexpr std::uint32_t kWorkstation = 1;
constexpr std::uint32_t kDomainController = 2;
constexpr std::uint32_t kServer = 3;
constexpr std::uint32_t kHomeSuite = 0x0200;
constexpr std::uint32_t kArchitectureIa64 = 6;
constexpr std::uint32_t kArchitectureAmd64 = 9;

std::string servicePackSuffix(const WinOsName::Version& version) {
  // No service pack gives no suffix; service pack 2 gives "_sp2".
  if (version.servicePackMajor == 0) return std::string();
  return "_sp" + std::to_string(version.servicePackMajor);
}

std::string architectureSuffix(const WinOsName::Version& version) {
  // Only amd64 and ia64 get a suffix; the 32-bit Intel value gets none.
  if (version.architecture == kArchitectureAmd64) return "_x64";
  if (version.architecture == kArchitectureIa64) return "_ia64";
  return std::string();
}

// "windows_<major>.<minor>", for versions newer than the table knows.
std::string numbered(const WinOsName::Version& version) {
  // Major 5, minor 3 gives "windows_5.3".
  return "windows_" + std::to_string(version.major) + "." + std::to_string(version.minor);
}

}  // namespace

std::string WinOsName::fromProductName(const std::string& productName) {
  String name(productName);
  // "Microsoft " is removed before blanks become '_', since afterwards it would no longer match.
  name.replace("Microsoft ", "");
  name.replace(" ", "_");
  name.toLower();
  return name.constText();
}

void WinOsName::fromVersionText(const std::string& text, std::uint32_t& major,
                                std::uint32_t& minor) {
  const StringSplit parts(text, '.');
  major = static_cast<std::uint32_t>(String(parts.before()).toUInt64());
  minor = static_cast<std::uint32_t>(String(parts.after()).toUInt64());
}

std::optional<std::string> WinOsName::fromVersion(const Version& version) {
  // Any other platform gives nothing, so the caller leaves the Os detail as it was.
  if (version.platformId != kNtPlatform) return std::nullopt;
  const bool workstation = version.productType == kWorkstation;
  switch (version.major) {
    case 3:
      return "windows_nt3" + servicePackSuffix(version);
    case 4:
      return "windows_nt4" + servicePackSuffix(version);
    case 5: {
      if (version.minor == 0) return std::string("windows2000");
      if (version.minor == 1) return std::string("windows_xp");
      // Minor 2 falls through to the XP x64 and Server 2003 family below.
      if (version.minor > 2) return numbered(version);
      std::string name = "windows";
      // The workstation test comes first, so an XP x64 workstation never reaches the R2 test;
      // product type 3 without R2 and with service pack 2 gives "windows_server2003_sp2".
      if (workstation) {
        name += "_xp_x64";
      } else if (version.serverR2) {
        name += "_server2003_r2";
      } else if (version.productType == kDomainController) {
        name += "_nt-domain-controller";
      } else if (version.productType == kServer) {
        name += "_server2003";
      } else {
        name += "_unknown";
      }
      // The home mark comes before the service-pack suffix.
      if ((version.suiteMask & kHomeSuite) != 0) name += "_home";
      return name + servicePackSuffix(version);
    }
    case 6: {
      const char* release = nullptr;
      switch (version.minor) {
        case 0:
          release = workstation ? "_vista" : "_server2008";
          break;
        case 1:
          release = workstation ? "_7" : "_server2008R2";
          break;
        case 2:
          release = workstation ? "_8" : "_server2012";
          break;
        default:
          // A minor of 3 or more is numbered, without architecture or service-pack suffix: 6.3
          // gives "windows_6.3".
          return numbered(version);
      }
      // 6.1, a workstation on amd64 with service pack 1, gives "windows_7_x64_sp1".
      return "windows" + std::string(release) + architectureSuffix(version) +
             servicePackSuffix(version);
    }
    default:
      // Every other major, such as 10, has no name here.
      return std::nullopt;
  }
}

std::string WinOsName::fromVersionCheck(bool atLeast63, bool server, bool system64) {
  std::string name = "windows";
  if (atLeast63) {
    name += server ? "_server2012R2" : "_810";
  } else {
    name += server ? "_server2012" : "_8";
  }
  if (system64) name += "_x64";
  return name;
}

std::string WinOsName::architecture(std::uint32_t architecture, std::uint32_t processorType) {
  switch (architecture) {
    case 0:
      // Processor type 586 gives "i586".
      return "i" + std::to_string(processorType);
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
    // 0xFFFF is "unknown"; any number not listed here is "error".
    case 0xFFFF:
      return "unknown";
    default:
      return "error";
  }
}

}  // namespace ZorvatCorelib
