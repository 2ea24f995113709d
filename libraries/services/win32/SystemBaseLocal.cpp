// Windows: the local settings live in the registry below the product key, one value per
// setting. A key "Client\Server\Port" names the value Port of the sub-key Client\Server; a
// leading "Resources" component names the product key itself, for reads and writes alike.
// Numbers are stored as decimal texts, lists as REG_MULTI_SZ. A setting missing below the
// product key is looked for once more below "SOFTWARE\Wow6432Node\Zorvat", where 32-bit
// installations on 64-bit systems keep it.

#include <cstdint>
#include <list>
#include <string>

#include "corelib/base/StringTools.h"
#include "corelib/system/SystemTools.h"
#include "corelib/system/win32/WinRegistry.h"
#include "services/SystemBase.h"

namespace ZorvatCorelib {

namespace {

constexpr int kLocalInt = 21;
constexpr int kLocalUInt = 22;
constexpr int kLocalFloat = 23;
constexpr int kLocalString = 24;
constexpr int kLocalSet = 25;

constexpr int kFound = 1;
constexpr int kNotFound = 3;
constexpr int kWrongType = 4;
constexpr int kUnreadable = 6;
constexpr int kInvalidType = 9;
constexpr int kAccessDenied = 10;
constexpr int kFailure = 11;

constexpr char kMachine[] = "HKEY_LOCAL_MACHINE";
constexpr char kUser[] = "HKEY_CURRENT_USER";
constexpr char kWow64Product[] = "SOFTWARE\\Wow6432Node\\Zorvat";
constexpr char kResources[] = "Resources";

bool isLocalType(int type) { return type >= kLocalInt && type <= kLocalSet; }

// The user's settings for the user scope, except for SYSTEM, whose settings are the machine's.
std::string hiveOf(const SystemQueryParam& request) {
  if ((request.flags & SystemBase::kUserScope) == 0) return kMachine;
  return SystemTools::getCurrentUser(false) == "SYSTEM" ? kMachine : kUser;
}

// Where a key's value lives: the sub-key path (components before the last, "" for none) and
// the value name (the last component).
struct Place {
  std::string directory;
  std::string valueName;
};

Place placeOf(const std::string& key) {
  const std::size_t cut = key.rfind('\\');
  if (cut == std::string::npos) return Place{std::string(), key};
  return Place{key.substr(0, cut), key.substr(cut + 1)};
}

// The path below the hive of a setting's sub-key: the product key, followed by the directory
// without a leading "Resources" component (which stands for the product key itself).
std::string productPath(const std::string& hive, const std::string& directory) {
  std::string below = directory;
  if (below == kResources) {
    below.clear();
  } else if (below.compare(0, sizeof kResources, std::string(kResources) + "\\") == 0) {
    below.erase(0, sizeof kResources);
  }
  const std::string product = WinRegistry::getProductKey(hive);
  return below.empty() ? product : product + "\\" + below;
}

// Reads the setting at path into the caller's variable; the result code of the attempt.
int readSetting(const SystemQueryParam& request, const std::string& hive, const std::string& path,
                const std::string& valueName) {
  try {
    switch (request.type) {
      case kLocalInt:
        *static_cast<long long*>(request.value) =
            StringTools::toInt64(WinRegistry::getString(hive, path, valueName, false));
        break;
      case kLocalUInt:
        *static_cast<unsigned long long*>(request.value) =
            StringTools::toUInt64(WinRegistry::getString(hive, path, valueName, false));
        break;
      case kLocalFloat:
        *static_cast<double*>(request.value) =
            StringTools::toDouble(WinRegistry::getString(hive, path, valueName, false));
        break;
      case kLocalString:
        *static_cast<std::string*>(request.value) =
            WinRegistry::getString(hive, path, valueName, false);
        break;
      default:
        *static_cast<std::list<std::string>*>(request.value) =
            WinRegistry::getList(hive, path, valueName, false);
        break;
    }
  } catch (const WinRegistry::Get_NotFound&) {
    return kNotFound;
  } catch (const WinRegistry::Get_BadArguments&) {
    return kNotFound;
  } catch (const WinRegistry::Get_WrongType&) {
    return kWrongType;
  } catch (const WinRegistry::Get_AccessDenied&) {
    return kUnreadable;
  } catch (const WinRegistry::Get_OutOfMemory&) {
    return kUnreadable;
  } catch (const WinRegistry::Get_UnknownError&) {
    return kUnreadable;
  }
  return kFound;
}

}  // namespace

bool SystemBase::routedToLocalStore(const SystemQueryParam& request) {
  return (request.flags & kLocalStore) != 0 && (request.flags & kFileStore) == 0;
}

bool SystemBase::defaultsFromLocalStore() { return true; }

MessageHandleCode SystemBase::queryLocalConf(SystemQueryParam& request) {
  const std::string hive = hiveOf(request);
  const Place place = placeOf(request.key);
  std::string path = productPath(hive, place.directory);
  if (!isLocalType(request.type)) {
    request.result = kNotFound;
    return Handled;
  }
  request.result = readSetting(request, hive, path, place.valueName);
  if (request.result == kNotFound && path.find("Wow6432Node") == std::string::npos) {
    // The directory as the caller wrote it, "Resources" included: the layout of that key.
    path = place.directory.empty() ? std::string(kWow64Product)
                                   : std::string(kWow64Product) + "\\" + place.directory;
    request.result = readSetting(request, hive, path, place.valueName);
  }
  return HandledStop;
}

MessageHandleCode SystemBase::setLocalConf(SystemQueryParam& request) {
  const std::string hive = hiveOf(request);
  const Place place = placeOf(request.key);
  const std::string path = productPath(hive, place.directory);
  if (!isLocalType(request.type)) {
    request.result = kInvalidType;
    return Handled;
  }
  try {
    switch (request.type) {
      case kLocalInt:
        WinRegistry::setString(hive, path, place.valueName,
                               StringTools::toString(*static_cast<const long long*>(request.value)),
                               false);
        break;
      case kLocalUInt:
        WinRegistry::setString(
            hive, path, place.valueName,
            StringTools::toString(*static_cast<const unsigned long long*>(request.value)), false);
        break;
      case kLocalFloat:
        WinRegistry::setString(hive, path, place.valueName,
                               StringTools::toString(*static_cast<const double*>(request.value)),
                               false);
        break;
      case kLocalString:
        WinRegistry::setString(hive, path, place.valueName,
                               *static_cast<const std::string*>(request.value), false);
        break;
      default:
        WinRegistry::setList(hive, path, place.valueName,
                             *static_cast<const std::list<std::string>*>(request.value), false);
        break;
    }
  } catch (const WinRegistry::Set_AccessDenied&) {
    request.result = kAccessDenied;
  } catch (const WinRegistry::Set_BadArguments&) {
    request.result = kFailure;
  } catch (const WinRegistry::Set_OutOfMemory&) {
    request.result = kFailure;
  } catch (const WinRegistry::Set_UnknownError&) {
    request.result = kFailure;
  }
  return HandledStop;
}

}  // namespace ZorvatCorelib
