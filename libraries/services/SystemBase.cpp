/*
 * Implements the bus agent "system-base" and the static operations on local settings that also
 * work without one. A message passes hookMessage (hook id), handleMessage (general and group
 * type), then query or set, which take the request through requestOf and check its type range.
 * System values go to querySystem and local settings go to the local store or the file registry.
 * The file-registry handlers turn FileRegistry return codes into answer codes. getInstallDir and
 * its siblings build a request on the stack and call a handler directly, with no message at all.
 */
#include "services/SystemBase.h"

#include <list>
#include <map>

#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "corelib/system/SystemTools.h"
#include "services/FileRegistry.h"

namespace ZorvatCorelib {

// Set to true by the constructor only after both hooks are in place.
bool SystemBase::Active = false;
bool SystemBase::UseFileRegistry = false;

namespace {

// Type codes of the requests (see ConfType).
constexpr int kSystemString = 20;
// The range checks in query (20..25) and set (21..25) rely on these codes being contiguous, with
// kLocalSet the highest.
constexpr int kLocalInt = 21;
constexpr int kLocalUInt = 22;
constexpr int kLocalFloat = 23;
constexpr int kLocalString = 24;
constexpr int kLocalSet = 25;

// Answer codes (see ConfResult).
constexpr int kFound = 1;
constexpr int kNotFound = 3;
constexpr int kWrongType = 4;
constexpr int kUnknownType = 5;
constexpr int kUnreadable = 6;
constexpr int kInvalidType = 9;
constexpr int kFailure = 11;

// The values mapSysKey returns. KeyUnknown falls through to the default case of querySystem and is
// answered kNotFound.
enum SysKey : int {
  KeyUnknown = 0,
  KeyHostName = 1,
  KeyMachineName = 2,
  KeyPlatform = 3,
  KeyOs = 4,
  KeyOsVersion = 5,
  KeyOsLanguage = 6,
  KeyKeyboardLanguage = 7,
  KeyKeyboardType = 8,
  KeyArchitecture = 9,
  KeyDomain = 10,
  KeyCurrentUser = 11,
  KeyOsBits = 12,
  KeyGroups = 13,
  KeyGroupUsers = 14,
  KeyUserGroups = 15,
  KeyIp = 16,
  KeyDiskSerial = 17,
};

// Items are separated by one line feed with none at the end: {"a", "b"} gives "a\nb", and an empty
// container gives "".
template <class C>
std::string joinLines(const C& items) {
  std::string text;
  bool first = true;
  for (const std::string& item : items) {
    if (!first) text += '\n';
    first = false;
    text += item;
  }
  return text;
}

// Trims in place and returns the same string, so callers may ignore the result.
std::string& trim(std::string& text) {
  StringTools::trimLeft(text, true);
  return StringTools::trimRight(text, true);
}

// A number detail written back as an unsigned 32-bit decimal: "031000" gives "31000".
std::string numberDetail(SystemTools::DetailCode code) {
  return StringTools::toString(StringTools::toUInt32(SystemTools::obtain(code)));
}

}  // namespace

SystemQueryParam::SystemQueryParam(const std::string& k, int t, void* v, int f)
    : key(k), type(t), value(v), flags(f) {}

SystemQueryParam::~SystemQueryParam() = default;

SystemBase::SystemBase_FailedToSetIMSHook::SystemBase_FailedToSetIMSHook(
    const std::string& location, const Exception& cause)
    : Exception(location, cause) {
  // Set in the body because the base constructor runs first and fills name_ itself.
  name_ = "SystemBase_FailedToSetIMSHook";
}

SystemBase::SystemBase_FailedToSetIMSHook::~SystemBase_FailedToSetIMSHook() = default;

SystemBase::SystemBase() : ImsAgent("system-base") {
  try {
    // If this call throws, queryHookId_ is still 0, so the catch below removes nothing.
    queryHookId_ = setMessageHook(false, "system", "query", "", HookNormal);
    setHookId_ = setMessageHook(false, "system", "set", "", HookNormal);
  } catch (const Exception& e) {
    // The destructor will not run: leave no hook behind that points at this agent.
    if (queryHookId_ != 0) removeMessageHook(queryHookId_);
    // Wraps the cause with this source location.
    throw SystemBase_FailedToSetIMSHook(Logger::formatSource(__FILE__, __LINE__), e);
  }
  Active = true;
}

SystemBase::~SystemBase() {
  // An exception leaving a destructor would end the program, so removal errors are swallowed.
  try {
    removeMessageHook(queryHookId_);
    removeMessageHook(setHookId_);
  } catch (const Exception&) {
    // Nothing more can be done while the agent goes.
  }
}

MessageHandleCode SystemBase::hookMessage(std::uint64_t hookId, const ImsMessage& message) {
  // Messages that arrive through any other hook id are left to others.
  if (hookId != queryHookId_ && hookId != setHookId_) return NotHandled;
  return handleMessage(message);
}

MessageHandleCode SystemBase::handleMessage(const ImsMessage& message) {
  if (message.getGeneralType() != "system") return NotHandled;
  if (message.getGroupType() == "query") return query(message);
  if (message.getGroupType() == "set") return set(message);
  return NotHandled;
}

SystemQueryParam* SystemBase::requestOf(const ImsMessage& message) {
  // Any agent can send a "system" message: only a system request with a variable to answer
  // into is taken.
  auto* request = dynamic_cast<SystemQueryParam*>(message.getParameter());
  // A request with a null value has nowhere to receive an answer, so it is treated as no request.
  if (request == nullptr || request->value == nullptr) return nullptr;
  return request;
}

MessageHandleCode SystemBase::query(const ImsMessage& message) {
  SystemQueryParam* request = requestOf(message);
  if (request == nullptr) return NotHandled;
  // This refusal returns Handled, as every refusal here does, while answers that were carried out
  // return HandledStop.
  if (request->type < kSystemString || request->type > kLocalSet) {
    request->result = kUnknownType;
    return Handled;
  }
  if (request->type == kSystemString) return querySystem(*request);
  // Types 21..25 go to the machine's own store when routedToLocalStore says so, otherwise to the
  // file registry.
  return routedToLocalStore(*request) ? queryLocalConf(*request) : queryLocalConfFileReg(*request);
}

MessageHandleCode SystemBase::set(const ImsMessage& message) {
  SystemQueryParam* request = requestOf(message);
  if (request == nullptr) return NotHandled;
  // Type 20 is refused here too, because system values can only be read.
  if (request->type < kLocalInt || request->type > kLocalSet) {
    request->result = kFailure;
    return HandledStop;
  }
  return routedToLocalStore(*request) ? setLocalConf(*request) : setLocalConfFileReg(*request);
}

// Cuts at the first dot: "groupusers.staff" gives key "groupusers", argument "staff" and code 14.
// Without a dot the argument is left untouched. The lookup is case-sensitive, so "HostName" gives
// 0.
int SystemBase::mapSysKey(std::string& key, std::string& argument) {
  static const std::map<std::string, int> kKeys = {
      {"hostname", KeyHostName},
      {"machinename", KeyMachineName},
      {"platform", KeyPlatform},
      {"os", KeyOs},
      {"osversion", KeyOsVersion},
      {"oslang", KeyOsLanguage},
      {"keyboardlang", KeyKeyboardLanguage},
      {"keyboardtype", KeyKeyboardType},
      {"arch", KeyArchitecture},
      {"domain", KeyDomain},
      {"currentuser", KeyCurrentUser},
      {"osbits", KeyOsBits},
      {"groups", KeyGroups},
      {"groupusers", KeyGroupUsers},
      {"usergroups", KeyUserGroups},
      {"ip", KeyIp},
      {"diskserial", KeyDiskSerial},
  };
  const std::size_t dot = key.find('.');
  if (dot != std::string::npos) {
    argument = key.substr(dot + 1);
    key.erase(dot);
  }
  const auto found = kKeys.find(key);
  return found == kKeys.end() ? KeyUnknown : found->second;
}

MessageHandleCode SystemBase::querySystem(SystemQueryParam& request) {
  std::string argument;
  const int code = mapSysKey(request.key, argument);
  std::string answer;
  switch (code) {
    case KeyHostName:
      answer = SystemTools::getHostName(true);
      break;
    case KeyMachineName:
      answer = SystemTools::obtain(SystemTools::MachineName);
      break;
    case KeyPlatform:
      answer = SystemTools::obtain(SystemTools::Platform);
      break;
    case KeyOs:
      answer = SystemTools::obtain(SystemTools::Os);
      break;
    case KeyOsVersion:
      answer = numberDetail(SystemTools::OsVersion);
      break;
    case KeyOsLanguage:
      answer = SystemTools::obtain(SystemTools::OsLanguage);
      break;
    case KeyKeyboardLanguage:
      answer = SystemTools::obtain(SystemTools::KeyboardLanguage);
      break;
    case KeyKeyboardType:
      answer = SystemTools::obtain(SystemTools::KeyboardType);
      break;
    case KeyArchitecture:
      answer = SystemTools::obtain(SystemTools::Architecture);
      break;
    case KeyDomain:
      answer = SystemTools::getDomain(true);
      break;
    case KeyCurrentUser:
      answer = SystemTools::getCurrentUser(false);
      break;
    case KeyOsBits:
      answer = numberDetail(SystemTools::OsBits);
      break;
    case KeyGroups:
      answer = joinLines(SystemTools::obtainGroups());
      break;
    case KeyGroupUsers:
      answer = joinLines(SystemTools::obtainGroupUsers(argument));
      break;
    case KeyUserGroups:
      answer = joinLines(SystemTools::obtainUserGroups(argument));
      break;
    case KeyIp:
      answer = joinLines(SystemTools::obtainIP());
      break;
    case KeyDiskSerial:
      answer = SystemTools::obtainDiskSerial(argument);
      break;
    default:
      // The value is left untouched for an unknown key.
      request.result = kNotFound;
      return Handled;
  }
  *static_cast<std::string*>(request.value) = answer;
  return HandledStop;
}

// A scope moves the key below "Resources": "InstallDir:Client" reads "Resources\InstallDir", whose
// '\' the registry accepts as a separator. Any other scope is dropped, so "X:Other" reads "X".
MessageHandleCode SystemBase::queryLocalConfFileReg(SystemQueryParam& request) {
  // "<key>:Client" and "<key>:Server" are kept below the key "Resources".
  std::string key = request.key;
  const std::size_t colon = key.find(':');
  if (colon != std::string::npos) {
    const std::string scope = key.substr(colon + 1);
    key.erase(colon);
    if (scope == "Client" || scope == "Server") key = "Resources\\" + key;
  }
  const bool trimmed = (request.flags & kTrim) != 0;
  int code = 0;
  switch (request.type) {
    case kLocalInt:
      // Types 21 and 22 are read through the 64-bit overloads with the per-key lock, and the
      // requester's variable changes only on success.
      code = FileRegistry::get(key, *static_cast<long long*>(request.value), true);
      break;
    case kLocalUInt:
      code = FileRegistry::get(key, *static_cast<unsigned long long*>(request.value), true);
      break;
    case kLocalFloat:
      code = FileRegistry::get(key, *static_cast<double*>(request.value), true);
      break;
    case kLocalString: {
      auto& text = *static_cast<std::string*>(request.value);
      code = FileRegistry::get(key, text);
      // Trimming runs whatever code get returned.
      if (trimmed) trim(text);
      break;
    }
    case kLocalSet: {
      auto& list = *static_cast<std::list<std::string>*>(request.value);
      code = FileRegistry::get(key, list);
      if (trimmed) {
        for (std::string& item : list) trim(item);
      }
      break;
    }
    default:
      request.result = kNotFound;
      return Handled;
  }
  // Codes 1, 2 and 5 mean no usable setting, and 6 means a value of another type. Code 3 (lock
  // timeout), code 4 (file error) and any other code all read as unreadable.
  switch (code) {
    case 0:
      request.result = kFound;
      break;
    case 1:
    case 2:
    case 5:
      request.result = kNotFound;
      break;
    case 6:
      request.result = kWrongType;
      break;
    default:
      request.result = kUnreadable;
      break;
  }
  return HandledStop;
}

MessageHandleCode SystemBase::setLocalConfFileReg(SystemQueryParam& request) {
  // The same range check as set, so a direct caller still gets an answer, kInvalidType here.
  if (request.type < kLocalInt || request.type > kLocalSet) {
    request.result = kInvalidType;
    return Handled;
  }
  // Unlike queryLocalConfFileReg, the key is used as given, and a ':' scope is not moved below
  // "Resources".
  const std::string& key = request.key;
  const bool add = (request.flags & kAdd) != 0;
  const bool trimmed = (request.flags & kTrim) != 0;
  int code = 0;
  switch (request.type) {
    case kLocalInt: {
      const long long value = *static_cast<const long long*>(request.value);
      // With kAdd the delta is added under one hold of the lock, starting from 0 for a missing
      // key: stored "5" plus 3 gives 8. Without it the decimal text replaces the int64 value file.
      code = add ? FileRegistry::modify(key, value)
                 : FileRegistry::setRaw(key, FileRegistry::TypeInt64, StringTools::toString(value),
                                        true);
      break;
    }
    case kLocalUInt: {
      const unsigned long long value = *static_cast<const unsigned long long*>(request.value);
      code = add ? FileRegistry::modify(key, value)
                 : FileRegistry::setRaw(key, FileRegistry::TypeUInt64, StringTools::toString(value),
                                        true);
      break;
    }
    case kLocalFloat: {
      const double value = *static_cast<const double*>(request.value);
      code = add ? FileRegistry::modify(key, value)
                 : FileRegistry::setRaw(key, FileRegistry::TypeDouble, StringTools::toString(value),
                                        true);
      break;
    }
    case kLocalString: {
      // Copied, so trimming leaves the requester's variable as it was.
      std::string text = *static_cast<const std::string*>(request.value);
      if (trimmed) trim(text);
      code = FileRegistry::set(key, text);
      break;
    }
    // Only kLocalSet reaches this case after the range check above.
    default: {
      std::list<std::string> list = *static_cast<const std::list<std::string>*>(request.value);
      if (trimmed) {
        for (std::string& item : list) trim(item);
      }
      code = FileRegistry::set(key, list);
      break;
    }
  }
  // Every nonzero registry code collapses into kFailure, so a blocked key and a lock timeout look
  // the same to the sender.
  request.result = code == 0 ? kFound : kFailure;
  return HandledStop;
}

// No message is sent and the request's result is ignored, so a missing setting simply leaves the
// value as it was when it started, empty. UseFileRegistry overrides defaultsFromLocalStore.
std::string SystemBase::getLocalString(const std::string& key) {
  std::string value;
  SystemQueryParam request(key, kLocalString, &value, 0);
  if (UseFileRegistry || !defaultsFromLocalStore()) {
    queryLocalConfFileReg(request);
  } else {
    queryLocalConf(request);
  }
  return value;
}

std::string SystemBase::getInstallDir() { return getLocalString("InstallDir"); }

std::string SystemBase::getConfDir() { return getLocalString("ConfigurationDir"); }

std::string SystemBase::getTempDir() { return getLocalString("TempDir"); }

// From then on getLocalString reads the file registry. The routing of query and set is not
// affected.
void SystemBase::useFileRegistry() { UseFileRegistry = true; }

}  // namespace ZorvatCorelib
