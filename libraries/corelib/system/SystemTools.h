#pragma once

#include <map>
#include <string>

#include "corelib/base/ThreadLock.h"

namespace ZorvatCorelib {

// Facts about the running system and application, each a text in one process-wide cache keyed
// by a detail code. The platform facts are gathered in one pass on the first request for a
// code that is not cached; the application facts are set by the application framework.
// Static members only.
//
// DetailsLock (recursive) guards Details and DetailsObtained; the gathering steps run while
// obtain holds it and may call obtain again on the same thread. Results are copies.
class SystemTools {
 public:
  // The numbers are fixed; other parts of the system use them.
  enum DetailCode {
    AppName = 0,
    AppInstance = 1,
    NetworkMasterUrl = 2,
    HostName = 3,
    MachineName = 4,
    Platform = 5,
    Os = 6,
    OsVersion = 7,
    OsLanguage = 8,
    KeyboardLanguage = 9,
    KeyboardType = 10,
    Architecture = 11,
    Domain = 12,
    UserDomain = 13,
    User = 14,
    Session = 15,
    Display = 16,
    OsBits = 17,
    Endian = 18,  // byte order: "little" on the hosts served
  };

  SystemTools() = delete;

  // A copy of the detail's text. The first miss gathers all details and looks again; a detail
  // still missing then (or a miss after gathering) gives the empty text. An exception of the
  // gathering pass reaches the caller, and the next miss gathers again.
  static std::string obtain(DetailCode code);

  // Whether the host stores the low byte first.
  static bool isLittleEndian() { return obtain(Endian) == "little"; }

  static std::map<DetailCode, std::string> Details;
  static ThreadLock DetailsLock;
  static bool DetailsObtained;  // the gathering pass has completed

 protected:
  // The gathering pass; sets DetailsObtained at its end. REQUIRES: DetailsLock held.
  static void obtainDetails();
  // Detail 18. REQUIRES: DetailsLock held.
  static void obtainEndian();
};

}  // namespace ZorvatCorelib
