#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"
#include "corelib/base/ThreadLock.h"
#include "corelib/ims/ImsMessage.h"

namespace ZorvatCorelib {

class ImsAgent;

// The registry that holds a hook, and so its turn in delivery: first, normal, last. Any value
// other than HookFirst and HookNormal counts as HookLast.
enum HookType : int {
  HookFirst = 0,
  HookNormal = 1,
  HookLast = 2,
};

// The in-process message bus. Agents hook glob patterns on a message's three type strings,
// optionally only from one sending agent; send() calls every matching hook synchronously in
// the order registry (first, normal, last), pattern triple (ImsMessage::compare), hook id, and
// says whether anybody handled the message. Messages can be queued for a due time and are
// delivered by update().
//
// The bus keeps plain pointers to agents and never owns them: an agent must remove its hooks
// before it is destroyed. send() calls hooks with no lock of the bus held, so a hook may send,
// queue, and set or remove hooks, also through other threads. Two recursive locks guard the
// hook tables and the queue; update() holds the queue lock while it delivers (other threads'
// queue and update calls wait for it), and no operation takes the queue lock while holding
// the hook lock.
//
// The default system is created on first use (static loggers use it during static
// initialisation) and lives until the process ends.
class Ims {
 public:
  struct MessageHook {
    ImsAgent* agent;     // receives the message
    ImsMessage pattern;  // glob patterns; source = source filter (null: any sender)
    bool once;           // removed after the first send in which it or an earlier hook handled
  };

  struct TimeDelayMsg {
    ImsAgent* target;    // null: delivered through the hooks
    ImsMessage message;  // owns what the queued message owned
  };

  // Pattern triple -> ids of the hooks set on it. The key is the first such hook's pattern,
  // source filter included: later hooks on the same triple are filtered by it.
  using Registry = std::map<ImsMessage, std::set<std::uint64_t>, ImsMessageLess>;

  // An agent hooks the same pattern triple a second time on this system.
  class Hook_Duplicate : public Exception {
   public:
    Hook_Duplicate(const std::string& message, const std::string& location, ParamStream values);
    ~Hook_Duplicate() override;
  };

  // The default system cannot be created.
  class Ims_OutOfMemory : public Exception {
   public:
    Ims_OutOfMemory(const std::string& message, const std::string& location, ParamStream values);
    ~Ims_OutOfMemory() override;
  };

  Ims();
  virtual ~Ims();
  Ims(const Ims&) = delete;
  Ims& operator=(const Ims&) = delete;

  // Creates the default system on the first call.
  static Ims* getDefaultMessageSystem();

  // Registers a hook and returns its id: 1 on an empty table, else the largest id plus 1.
  // Empty patterns match anything. Throws Hook_Duplicate when agent already hooks the same
  // triple (in the first registry holding it), whatever once and source say.
  std::uint64_t setMessageHook(ImsAgent& agent, bool once, const std::string& general,
                               const std::string& group, const std::string& message,
                               ImsAgent* source, HookType type);
  // False when the id does not exist.
  bool removeMessageHook(std::uint64_t id);

  // Delivers through the hooks; true when some hook handled the message. An exception from a
  // hook leaves at once: later hooks are not called and once-hooks stay.
  bool send(const ImsMessage& message);
  // Queue a copy (which takes the message's parameter over) for due, in milliseconds on the
  // scale of DateTime::getCurrentTime. Always true.
  bool queue(const ImsMessage& message, std::uint64_t due);
  bool queue(ImsAgent& target, const ImsMessage& message, std::uint64_t due);
  // Delivers every queued message that is due, earliest due time first, in queued order
  // within one due time. A target's exception is dropped; one from the hooks reaches the
  // caller, its message is dropped and the undelivered messages stay queued.
  void update();

  static void updateDefault();
  static bool sendDefault(const ImsMessage& message);
  static bool queueDefault(const ImsMessage& message, std::uint64_t due);
  static bool queueDefault(ImsAgent& target, const ImsMessage& message, std::uint64_t due);

 protected:
  // Looks the pattern triple up in the first, second, then third registry. REQUIRES: hookLock_
  // held.
  bool findHooksReg(const ImsMessage& pattern, Registry::iterator* entry = nullptr,
                    Registry** registry = nullptr);
  // The match rule: every non-empty pattern string matches its type string as a whole glob,
  // and the pattern's source filter is null or the message's source.
  static bool messageMatchesHook(const ImsMessage& pattern, const ImsMessage& message);
  // True when the hook's agent already hooks its triple. REQUIRES: hookLock_ held.
  bool haveIdenticalHook(const MessageHook& hook);
  // Calls one hook (NotHandled when the id has no hook or agent) and reports its once flag.
  MessageHandleCode sendToHook(std::uint64_t id, const ImsMessage& message, bool& once);
  // Delivery through one registry, walking a snapshot of it.
  void sendToHooks(const ImsMessage& message, const Registry& registry,
                   std::list<std::uint64_t>& onceIds, MessageHandleCode& code);

  static Ims* DefaultMessageSystem;

 private:
  Registry& registryOf(HookType type);

  std::map<std::uint64_t, MessageHook> hooks_;
  Registry firstRegistry_;
  Registry secondRegistry_;
  Registry thirdRegistry_;
  ThreadLock hookLock_;
  std::map<std::uint64_t, std::list<TimeDelayMsg>> delayed_;
  ThreadLock queueLock_;
};

}  // namespace ZorvatCorelib
