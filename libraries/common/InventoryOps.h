#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/UserAndGroup.h"

namespace Zorvat {

// Facts about the host and the user for the programs: host name, domain, processor type and
// operating system, the machine-type triple, the login name, the X display, groups and the
// host's IPv4 addresses. The facts come through HostEnv; the group questions go to one shared
// UserAndGroup, whose tables are read on first need.
// Thread rule: one thread at a time (the shared tables and the system's host look-up).
class InventoryOps {
 public:
  InventoryOps() = delete;

  // The shared user and group tables; id-to-name answers stay valid for 3600 seconds.
  static UserAndGroup StaticUserAndGroupInfo;

  // host: the node name up to its first '.'; os: system name and release joined, cut before
  // the first '-' ("Linux" and "2.6.32-431.el6.x86_64" give "Linux2.6.32"); arch: the machine
  // name; domain: the resolved official name of host after its first '.', or "". All four are
  // left unchanged unless the identification and the resolution both succeed.
  // Windows: arch names the native processor ("i386", "amd64", ...); os is the system's
  // product name (getOSProductName) or else a name made from its version; host is
  // zorvat_hostname when set, else the computer name; domain the DNS domain, else the LAN
  // group, else "N/A".
  static void getStaticInfo(std::string& domain, std::string& host, std::string& arch,
                            std::string& os);
#ifdef _WIN32
  // The product name of the system from the registry, without "Microsoft ", blanks turned
  // into '_', lower case ("windows_10_pro"); "" when it cannot be read.
  static std::string getOSProductName();
#endif
  // From ZORVAT_ARCH when set ("x86_64-pc-linux"; false and nothing written unless it has
  // exactly three '-'-separated pieces); otherwise the lower-cased arch and os of
  // getStaticInfo with vendor "unknown".
  static bool getZorvatArch(std::string& machine, std::string& vendor, std::string& system);
  // Linux: always true. Windows: whether this process runs under WOW64.
  static bool is64Bits();
  // Linux: 0. Windows: major * 10 + minor of the system's version (Windows 10 gives 100).
  static int32_t getOSVersion();
  // The login name of the process's real user id; its decimal text when the user database
  // has no entry for it. Windows: the user's name, "[error]" when it cannot be read.
  static std::string getUser();
  // DISPLAY, or "0.0" when it is not set.
  static std::string getDisplay();
  // The names of all groups of the host, in ascending byte order.
  static std::vector<std::string> getGroups();
  // The groups of the user, primary first; for "" those of getUser(); empty for a user the
  // database lacks.
  static std::vector<std::string> getGroups(const std::string& user);
  // The members of the group that are users of the host; empty for "" or an absent group.
  static std::vector<std::string> getGroupUsers(const std::string& group);
  // Rewrites a local display ("localhost:10", ":0.1") into one naming the host ("alpha:10.0",
  // "alpha:0.1") and cuts host to its first label. Leaves both alone when either is empty or
  // the display is not local.
  static void makeGenuineDisplay(std::string& display, std::string& host);
  // Appends every IPv4 address of the host's own name, dotted; false when the name cannot be
  // resolved. The list is not emptied first.
  static bool getIP(std::vector<std::string>& addresses);
};

}  // namespace Zorvat
