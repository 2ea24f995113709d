#pragma once

#include <cstdint>
#include <string>

namespace ZorvatCorelib {

class ImsAgent;

// What an agent answers to a message, and the running state of one delivery. Any other value
// an agent returns counts as NotHandled.
enum MessageHandleCode : int {
  NotHandled = 1,
  Handled = 2,      // delivery goes on with the next hook
  HandledStop = 3,  // no further hook is called
};

// Polymorphic base of every message payload.
class ImsMessageParameter {
 public:
  ImsMessageParameter() = default;
  ImsMessageParameter(const ImsMessageParameter&) = default;
  ImsMessageParameter& operator=(const ImsMessageParameter&) = default;
  virtual ~ImsMessageParameter();

  std::uint64_t value = 0;  // only the EMS path reads it
};

// A message of the bus: three type strings (general, group, message type) and an optional
// parameter. As a hook's pattern the strings are glob patterns and the source is the filter.
//
// The message deletes its parameter only when it owns it. Copying takes the parameter over
// together with its ownership: the copy holds it and the message copied from is left without
// one, even when passed as a constant reference (as the bus's queue does). A caller that keeps
// ownership must keep the parameter alive until the copy is delivered.
class ImsMessage {
 public:
  // Does not take ownership of parameter (may be null); the source is null.
  ImsMessage(const std::string& general, const std::string& group, const std::string& message,
             ImsMessageParameter* parameter);
  ImsMessage(const ImsMessage& other);
  ImsMessage& operator=(const ImsMessage&) = delete;
  ~ImsMessage();

  // Three-way comparison of the general, then group, then message types as byte strings;
  // parameter and source take no part.
  int compare(const ImsMessage& other) const;

  // "\tGeneral type: <g>\n\tGroup type  : <gr>\n\tMessage type: <m>", no final line feed.
  std::string getLogString() const;

  const std::string& getGeneralType() const { return general_; }
  const std::string& getGroupType() const { return group_; }
  const std::string& getMessageType() const { return message_; }
  void setGeneralType(const std::string& general) { general_ = general; }

  ImsMessageParameter* getParameter() const { return parameter_; }
  bool ownsParameter() const { return ownsParameter_; }
  // Replaces the parameter. The former one is not deleted: the caller takes care of it.
  void setParameter(ImsMessageParameter* parameter, bool owns) {
    parameter_ = parameter;
    ownsParameter_ = owns;
  }

  ImsAgent* getSource() const { return source_; }
  void setSource(ImsAgent* source) { source_ = source; }

 private:
  std::string general_;
  std::string group_;
  std::string message_;
  // Mutable because a copy takes them from a constant message.
  mutable ImsMessageParameter* parameter_;
  mutable bool ownsParameter_;
  ImsAgent* source_;
};

// Orders messages by compare(): the bus's registries are keyed by pattern triples.
struct ImsMessageLess {
  bool operator()(const ImsMessage& a, const ImsMessage& b) const { return a.compare(b) < 0; }
};

}  // namespace ZorvatCorelib
