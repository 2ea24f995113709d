#pragma once

#include <cstdint>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/ims/Ims.h"
#include "corelib/ims/ImsMessage.h"

namespace ZorvatCorelib {

// A named participant of the message bus, bound to one system for its life. It sends messages
// (stamping itself as their source), queues them, sets and removes hooks, and receives hooked
// messages through hookMessage and targeted ones through handleMessage, which subclasses
// override (the base answers NotHandled).
//
// Every agent not named "logger" counts as one user of the shared trace logger "imsagent",
// created by the first such agent and deleted by the last; agents are created and destroyed
// from one thread at a time. The destructor does not remove the agent's hooks: a subclass that
// sets hooks removes them in its own destructor.
class ImsAgent {
 public:
  // Setting a hook failed; the bus's exception is the nested cause.
  class Hook_Duplicate : public Exception {
   public:
    Hook_Duplicate(const std::string& location, const Exception& cause);
    ~Hook_Duplicate() override;
  };

  // On the default system (created on first use). Should that fail, the agent has no system:
  // its sends and queues do nothing and return false.
  explicit ImsAgent(const std::string& name);
  ImsAgent(const std::string& name, Ims& system);
  virtual ~ImsAgent();
  ImsAgent(const ImsAgent&) = delete;
  ImsAgent& operator=(const ImsAgent&) = delete;

  // Targeted delivery (sendMessage with a target, queued messages with a target).
  virtual MessageHandleCode handleMessage(const ImsMessage& message);
  // A message matching one of this agent's hooks, with the id setMessageHook returned.
  virtual MessageHandleCode hookMessage(std::uint64_t hookId, const ImsMessage& message);

  // Through the hooks of the agent's system; true when some hook handled it.
  bool sendMessage(ImsMessage& message);
  // Straight to target's handleMessage; true unless it answered NotHandled.
  bool sendMessage(ImsAgent& target, ImsMessage& message);
  // Queueing takes the message's parameter over: afterwards the caller's message has none.
  // due is absolute, delay relative to now, both in milliseconds of DateTime::getCurrentTime.
  bool queueMessage(ImsMessage& message, std::uint64_t due);
  bool queueMessage(ImsAgent& target, ImsMessage& message, std::uint64_t due);
  bool queueMessageDelay(ImsMessage& message, std::uint64_t delay);
  bool queueMessageDelay(ImsAgent& target, ImsMessage& message, std::uint64_t delay);
  // Sends the message with general type "ems" and an EmsMessageParameter describing the
  // original for the duration of the call. Afterwards the message keeps "ems" and gets its
  // former parameter back.
  bool sendMessageThroughEMS(ImsMessage& message, const std::string& first,
                             const std::string& second, const std::string& third);

  // Hooks on the agent's own system, a given one, a given one from one source, or the default
  // system from one source. Throw Hook_Duplicate wrapping the bus's exception.
  std::uint64_t setMessageHook(bool once, const std::string& general, const std::string& group,
                               const std::string& message, HookType type);
  std::uint64_t setMessageHook(Ims& system, bool once, const std::string& general,
                               const std::string& group, const std::string& message, HookType type);
  std::uint64_t setMessageHook(Ims& system, ImsAgent& source, bool once, const std::string& general,
                               const std::string& group, const std::string& message, HookType type);
  std::uint64_t setMessageHook(ImsAgent& source, bool once, const std::string& general,
                               const std::string& group, const std::string& message, HookType type);
  // On the default system, or a given one; false when the id does not exist.
  bool removeMessageHook(std::uint64_t id);
  bool removeMessageHook(Ims& system, std::uint64_t id);

  const std::string& getName() const { return name_; }
  Ims* getSystem() const { return system_; }

 protected:
  Ims* system_;  // null only when the default system could not be created
  std::string name_;
  bool isLogger_;  // the name is "logger": such agents never trace nor count for the logger
};

// Parameter of a message sent through EMS; lives only during sendMessageThroughEMS.
class EmsMessageParameter : public ImsMessageParameter {
 public:
  EmsMessageParameter() = default;
  ~EmsMessageParameter() override;

  std::string formerGeneralType;
  std::string second;              // the receiving name
  std::string third;               // written after '@'
  std::string first;               // the sender
  std::uint64_t carriedValue = 0;  // value of the message's former parameter, 0 without one
};

// The shared "imsagent" trace logger of the agents, counted by its users.
void createLogger();
void destroyLogger();
// True when the shared logger exists, its level is at least level and level is at most
// Logger::MainLevel.
bool checkLevel(int level);

}  // namespace ZorvatCorelib
