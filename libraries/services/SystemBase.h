#pragma once

#include <cstdint>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/ImsMessage.h"

namespace ZorvatCorelib {

// One request to the system agent: a system value (type 20) or a local setting (types 21 to
// 25), read by a ("system", "query") message or written by a ("system", "set") one. The
// requester builds, sends and destroys it; the agent only reads and writes its fields.
class SystemQueryParam : public ImsMessageParameter {
 public:
  SystemQueryParam() = default;
  SystemQueryParam(const std::string& key, int type, void* value, int flags);
  ~SystemQueryParam() override;

  // A system key, optionally followed by '.' and an argument ("groupusers.staff"); or a local
  // setting, optionally followed by ':' and a scope ("InstallDir:Client").
  std::string key;
  int type = 0;
  // The requester's variable, not owned: std::string (20, 24), long long (21), unsigned long
  // long (22), double (23), std::list<std::string> (25).
  void* value = nullptr;
  int flags = 0;   // kTrim, kAdd; other bits are read only on other platforms
  int result = 0;  // the answer code; 0 until answered
};

// The bus agent "system-base" that answers system queries from the system details and local
// settings from the file registry, in the thread of the sender, before the send returns. Every
// problem with a request is answered in its result field; only the system details, and the
// registry's refusal of a key it cannot normalise, throw through to the sender.
//
// Answer codes: 1 found or stored; 3 unknown system key, no such setting, empty key or a type
// outside 21..25 asked of queryLocalConf; 4 no value of that type; 5 a query of a type outside
// 20..25; 6 the setting cannot be read; 9 setLocalConf of a type outside 21..25; 11 a set of a
// type outside 21..25, or a failed write.
//
// The class-wide operations work without an agent, on the file-registry root in force.
class SystemBase : public ImsAgent {
 public:
  // Flag bits of a request.
  static constexpr int kTrim = 2;  // trim white space of texts (types 24 and 25)
  static constexpr int kAdd = 16;  // add a number to the stored one (types 21 to 23, set only)
  // Windows only: the user's settings rather than the machine's; and the store, the registry
  // when kLocalStore is set without kFileStore.
  static constexpr int kUserScope = 1;
  static constexpr int kFileStore = 4;
  static constexpr int kLocalStore = 8;

  // Setting one of the agent's hooks failed; the cause is kept.
  class SystemBase_FailedToSetIMSHook : public Exception {
   public:
    SystemBase_FailedToSetIMSHook(const std::string& location, const Exception& cause);
    ~SystemBase_FailedToSetIMSHook() override;
  };

  // Joins the default message system and hooks ("system", "query") and ("system", "set").
  SystemBase();
  // Removes both hooks.
  ~SystemBase() override;

  MessageHandleCode hookMessage(std::uint64_t hookId, const ImsMessage& message) override;
  // A ("system", "query"/"set") message whose parameter is a SystemQueryParam with a value;
  // every other message, a null or foreign parameter included, is NotHandled.
  MessageHandleCode handleMessage(const ImsMessage& message) override;
  MessageHandleCode query(const ImsMessage& message);
  MessageHandleCode set(const ImsMessage& message);
  // Answers a system key: the value is replaced by the answer text. The key loses its
  // ".argument" part in place.
  MessageHandleCode querySystem(SystemQueryParam& request);

  // Cuts ".argument" off the key and looks the key up exactly; 0 for an unknown key.
  static int mapSysKey(std::string& key, std::string& argument);
  static MessageHandleCode queryLocalConfFileReg(SystemQueryParam& request);
  static MessageHandleCode setLocalConfFileReg(SystemQueryParam& request);
  // The machine's own store of local settings: on Linux the file registry (the two above); on
  // Windows the registry below the product key, where the flag bit 1 (kUserScope) selects the
  // user's hive unless the user is SYSTEM.
  static MessageHandleCode queryLocalConf(SystemQueryParam& request);
  static MessageHandleCode setLocalConf(SystemQueryParam& request);
  // The local string settings "InstallDir", "ConfigurationDir" and "TempDir" as stored; empty
  // when missing or unreadable.
  static std::string getInstallDir();
  static std::string getConfDir();
  static std::string getTempDir();
  static void useFileRegistry();

  // Set by the constructor and useFileRegistry; nothing reads them.
  static bool Active;
  static bool UseFileRegistry;

 private:
  // The request of a query or set message; null when the message carries none that can be
  // answered.
  static SystemQueryParam* requestOf(const ImsMessage& message);
  static std::string getLocalString(const std::string& key);
  // Whether a query or set of a local setting goes to queryLocalConf/setLocalConf rather than
  // the file registry; and whether the installation's own directories are read there. Both
  // are false on Linux, whose local settings live in the file registry.
  static bool routedToLocalStore(const SystemQueryParam& request);
  static bool defaultsFromLocalStore();

  std::uint64_t queryHookId_ = 0;
  std::uint64_t setHookId_ = 0;
};

}  // namespace ZorvatCorelib
