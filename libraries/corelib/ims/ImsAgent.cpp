/*
 * Gives named agents a way to send, queue and hook messages on a message bus, and shares one trace
 * logger among them. Each agent stores the bus system it is bound to. Each send or queue first
 * traces the message to the shared logger, then stamps the agent as the message's source, then
 * hands the message to the bus or calls the target directly. Agents not named "logger" keep a
 * reference count, so the first one creates the shared logger and the last one deletes it. Every
 * failure to set a hook reaches the caller as Hook_Duplicate, with the bus's exception nested
 * inside it.
 */
#include "corelib/ims/ImsAgent.h"

#include "corelib/ims/Logger.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"

namespace ZorvatCorelib {

namespace {

// The agents' shared trace logger and the count of its users. Agents are created and destroyed
// from one thread at a time, so these need no lock.
Logger* Log = nullptr;
// Number of live agents that are not named "logger"; Log exists exactly while this is above 0.
std::uint32_t LogInstances = 0;

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// Turns an absolute due time into readable text, used only for the queue trace lines.
std::string dueText(std::uint64_t due) {
  return DateTimeDetails(due).getString(true, false, false);
}

}  // namespace

// Counts every call, but only creates the logger when none exists and this is the first user. The
// new Logger is itself an agent named "logger", which skips createLogger, so building it does not
// recurse.
void createLogger() {
  ++LogInstances;
  if (Log == nullptr && LogInstances <= 1) {
    Log = new Logger();
    Log->setName("imsagent");
  }
}

// Returns early so that an unmatched call cannot wrap the unsigned counter below 0. The logger is
// deleted only when the count reaches 0.
void destroyLogger() {
  if (LogInstances == 0) return;
  --LogInstances;
  if (LogInstances == 0 && Log != nullptr) {
    delete Log;
    Log = nullptr;
  }
}

// Needs all three tests to pass. With MainLevel 7, a flood call (level 8) fails even when the
// logger's level is 8, while a trace call (level 7) passes whenever the logger's level is 7 or
// more.
bool checkLevel(int level) {
  return Log != nullptr && Log->getLevel() >= level && level <= Logger::MainLevel;
}

ImsAgent::Hook_Duplicate::Hook_Duplicate(const std::string& location, const Exception& cause)
    : Exception(location, cause) {
  name_ = "Hook_Duplicate";
}

ImsAgent::Hook_Duplicate::~Hook_Duplicate() = default;

EmsMessageParameter::~EmsMessageParameter() = default;

// isLogger_ is set from the name before createLogger is reached, so an agent named "logger" never
// counts as a user of the shared logger.
ImsAgent::ImsAgent(const std::string& name)
    : system_(nullptr), name_(name), isLogger_(name == "logger") {
  if (!isLogger_) createLogger();
  try {
    system_ = Ims::getDefaultMessageSystem();
  } catch (const Exception&) {
    // Without a system the agent's sends and queues do nothing and hooking fails.
    system_ = nullptr;
  }
}

ImsAgent::ImsAgent(const std::string& name, Ims& system)
    : system_(nullptr), name_(name), isLogger_(name == "logger") {
  if (!isLogger_) createLogger();
  system_ = &system;
}

// Gives back the count taken in the constructor; agents named "logger" took none.
ImsAgent::~ImsAgent() {
  if (!isLogger_) destroyLogger();
}

// Base agents handle nothing; subclasses override this to receive targeted messages.
MessageHandleCode ImsAgent::handleMessage(const ImsMessage& /*message*/) { return NotHandled; }

MessageHandleCode ImsAgent::hookMessage(std::uint64_t /*hookId*/, const ImsMessage& /*message*/) {
  return NotHandled;
}

bool ImsAgent::sendMessage(ImsMessage& message) {
  // Skips messages of general type "debug" because logger records have that type, and tracing them
  // would log the logging. Broadcast sends trace at level 8, while targeted sends and queues trace
  // at level 7.
  if (!isLogger_ && checkLevel(8) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << message.getLogString();
    Log->flood("ImsAgent::sendMessage:\n%", values);
  }
  // The source is stamped before the null-system test, so a send that returns false still leaves
  // the message stamped.
  message.setSource(this);
  if (system_ == nullptr) return false;
  return system_->send(message);
}

bool ImsAgent::sendMessage(ImsAgent& target, ImsMessage& message) {
  if (!isLogger_ && checkLevel(7) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << target.getName() << message.getLogString();
    Log->trace("ImsAgent::sendMessage: To \"%\":\n%", values);
  }
  message.setSource(this);
  // Any answer other than NotHandled (1) counts as success. For example, Handled (2) or
  // HandledStop (3) returns true.
  return static_cast<int>(target.handleMessage(message)) != NotHandled;
}

bool ImsAgent::queueMessage(ImsMessage& message, std::uint64_t due) {
  if (!isLogger_ && checkLevel(7) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << dueText(due) << message.getLogString();
    Log->trace("ImsAgent::queueMessageDelay: Send at %\n%", values);
  }
  message.setSource(this);
  if (system_ == nullptr) return false;
  return system_->queue(message, due);
}

bool ImsAgent::queueMessage(ImsAgent& target, ImsMessage& message, std::uint64_t due) {
  if (!isLogger_ && checkLevel(7) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << target.getName() << dueText(due) << message.getLogString();
    Log->trace("ImsAgent::queueMessageDelay: To \"%\", send at %\n%", values);
  }
  message.setSource(this);
  if (system_ == nullptr) return false;
  return system_->queue(target, message, due);
}

bool ImsAgent::queueMessageDelay(ImsMessage& message, std::uint64_t delay) {
  if (!isLogger_ && checkLevel(7) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << static_cast<unsigned long long>(delay) << message.getLogString();
    Log->trace("ImsAgent::queueMessageDelay: Delay % milliseconds\n%", values);
  }
  message.setSource(this);
  if (system_ == nullptr) return false;
  // The due time is the current time plus the delay. For example, a current time of 10000 and a
  // delay of 250 queue the message for 12050... correction: for 10250.
  return system_->queue(message, DateTime::getCurrentTime() + delay);
}

bool ImsAgent::queueMessageDelay(ImsAgent& target, ImsMessage& message, std::uint64_t delay) {
  if (!isLogger_ && checkLevel(7) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << target.getName() << static_cast<unsigned long long>(delay) << message.getLogString();
    Log->trace("ImsAgent::queueMessageDelay: To \"%\", delay % milliseconds\n%", values);
  }
  message.setSource(this);
  if (system_ == nullptr) return false;
  return system_->queue(target, message, DateTime::getCurrentTime() + delay);
}

bool ImsAgent::sendMessageThroughEMS(ImsMessage& message, const std::string& first,
                                     const std::string& second, const std::string& third) {
  if (!isLogger_ && checkLevel(7) && message.getGeneralType() != "debug") {
    ParamStream values;
    values << second << third << first << message.getLogString();
    Log->trace("ImsAgent::sendMessageThroughEMS: To \"%s@%s\", from \"%\"\n%s", values);
  }
  EmsMessageParameter ems;
  ems.formerGeneralType = message.getGeneralType();
  ems.second = second;
  ems.third = third;
  ems.first = first;
  // Keeps only the numeric value of the former parameter; a message without a parameter carries 0.
  ems.carriedValue = message.getParameter() != nullptr ? message.getParameter()->value : 0;

  // The EMS parameter ends with this call: the message gets its former parameter back, also
  // when a receiver throws.
  class Restore {
   public:
    // Captures the parameter pointer and its ownership flag before setParameter replaces them
    // below.
    explicit Restore(ImsMessage& m)
        : message_(m), parameter_(m.getParameter()), owns_(m.ownsParameter()) {}
    // Runs on every exit, including the early return when there is no system and any exception
    // from send. ems lives on the stack, so leaving its address in the message would leave a
    // dangling parameter.
    ~Restore() { message_.setParameter(parameter_, owns_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

   private:
    ImsMessage& message_;
    ImsMessageParameter* parameter_;
    bool owns_;
  } restore(message);

  // The general type is not restored, so the caller's message keeps "ems" afterwards.
  message.setGeneralType("ems");
  // The ownership flag is false so that the message never deletes the stack object ems.
  message.setParameter(&ems, false);
  message.setSource(this);
  if (system_ == nullptr) return false;
  return system_->send(message);
}

std::uint64_t ImsAgent::setMessageHook(bool once, const std::string& general,
                                       const std::string& group, const std::string& message,
                                       HookType type) {
  if (!isLogger_ && checkLevel(5) && general != "debug") {
    ParamStream values;
    values << yesNo(once) << general << group << message;
    Log->verbose(
        "ImsAgent::setMessageHook: Setting hook:\n\tHook only once   : %\n\tGeneral type glob: "
        "%\n\tGroup type glob  : %\n\tMessage type glob: %",
        values);
  }
  try {
    // A missing system is raised inside the try block, so it reaches the caller wrapped in
    // Hook_Duplicate like any failure from the bus.
    if (system_ == nullptr) {
      throw Ims::Ims_OutOfMemory("@out-of-memory{Out of memory};",
                                 Logger::formatSource(__FILE__, __LINE__), ParamStream());
    }
    return system_->setMessageHook(*this, once, general, group, message, nullptr, type);
  } catch (const Exception& e) {
    // Only Exception and its subclasses are wrapped; exceptions of other types pass through
    // unchanged.
    throw Hook_Duplicate(Logger::formatSource(__FILE__, __LINE__), e);
  }
}

std::uint64_t ImsAgent::setMessageHook(Ims& system, bool once, const std::string& general,
                                       const std::string& group, const std::string& message,
                                       HookType type) {
  if (!isLogger_ && checkLevel(5) && general != "debug") {
    ParamStream values;
    values << yesNo(once) << general << group << message;
    Log->verbose(
        "ImsAgent::setMessageHook: Setting hook for specific IMS system:\n\tHook only once   : "
        "%s\n\tGeneral type glob: %\n\tGroup type glob  : %\n\tMessage type glob: %",
        values);
  }
  try {
    // Uses the given system rather than system_, so an agent can set hooks on systems other than
    // its own.
    return system.setMessageHook(*this, once, general, group, message, nullptr, type);
  } catch (const Exception& e) {
    throw Hook_Duplicate(Logger::formatSource(__FILE__, __LINE__), e);
  }
}

std::uint64_t ImsAgent::setMessageHook(Ims& system, ImsAgent& source, bool once,
                                       const std::string& general, const std::string& group,
                                       const std::string& message, HookType type) {
  if (!isLogger_ && checkLevel(5) && general != "debug") {
    ParamStream values;
    values << source.getName() << yesNo(once) << general << group << message;
    Log->verbose(
        "ImsAgent::setMessageHook: Setting hook for specific IMS system:\n\tHook from source : "
        "%\n\tHook only once   : %s\n\tGeneral type glob: %\n\tGroup type glob  : %\n\tMessage "
        "type glob: %",
        values);
  }
  try {
    return system.setMessageHook(*this, once, general, group, message, &source, type);
  } catch (const Exception& e) {
    throw Hook_Duplicate(Logger::formatSource(__FILE__, __LINE__), e);
  }
}

std::uint64_t ImsAgent::setMessageHook(ImsAgent& source, bool once, const std::string& general,
                                       const std::string& group, const std::string& message,
                                       HookType type) {
  if (!isLogger_ && checkLevel(5) && general != "debug") {
    ParamStream values;
    values << source.getName() << yesNo(once) << general << group << message;
    Log->verbose(
        "ImsAgent::setMessageHook: Setting hook:\n\tHook from source : %\n\tHook only once   : "
        "%s\n\tGeneral type glob: %\n\tGroup type glob  : %\n\tMessage type glob: %",
        values);
  }
  try {
    // Uses the default system even when the agent is bound to another. A failure to obtain the
    // default system is wrapped in Hook_Duplicate as well.
    return Ims::getDefaultMessageSystem()->setMessageHook(*this, once, general, group, message,
                                                          &source, type);
  } catch (const Exception& e) {
    throw Hook_Duplicate(Logger::formatSource(__FILE__, __LINE__), e);
  }
}

bool ImsAgent::removeMessageHook(std::uint64_t id) {
  if (!isLogger_ && checkLevel(5)) {
    ParamStream values;
    values << static_cast<unsigned long long>(id);
    Log->verbose("ImsAgent::removeMessageHook: Removing hook %", values);
  }
  Ims* system = nullptr;
  try {
    // Always targets the default system; hooks set on any other system must be removed with the
    // overload that takes a system.
    system = Ims::getDefaultMessageSystem();
  } catch (const Exception&) {
    return false;  // no default system holds no hook
  }
  return system->removeMessageHook(id);
}

bool ImsAgent::removeMessageHook(Ims& system, std::uint64_t id) {
  if (!isLogger_ && checkLevel(5)) {
    ParamStream values;
    values << static_cast<unsigned long long>(id);
    Log->verbose("ImsAgent::removeMessageHook: Removing hook % from specific IMS system", values);
  }
  return system.removeMessageHook(id);
}

}  // namespace ZorvatCorelib
