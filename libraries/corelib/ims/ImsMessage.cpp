/*
 * Holds a bus message's three type strings and its optional parameter. The copy constructor moves
 * the parameter and its ownership out of the message being copied, and the destructor deletes the
 * parameter only when it owns it. compare orders messages by their three strings.
 */
#include "corelib/ims/ImsMessage.h"

namespace ZorvatCorelib {

ImsMessageParameter::~ImsMessageParameter() = default;

ImsMessage::ImsMessage(const std::string& general, const std::string& group,
                       const std::string& message, ImsMessageParameter* parameter)
    : general_(general),
      group_(group),
      message_(message),
      parameter_(parameter),
      ownsParameter_(false),
      source_(nullptr) {}

ImsMessage::ImsMessage(const ImsMessage& other)
    : general_(other.general_),
      group_(other.group_),
      message_(other.message_),
      parameter_(other.parameter_),
      ownsParameter_(other.ownsParameter_),
      source_(other.source_) {
  // Clearing these leaves exactly one owner, so the two messages can never both delete the same
  // parameter.
  other.parameter_ = nullptr;
  other.ownsParameter_ = false;
}

ImsMessage::~ImsMessage() {
  if (parameter_ != nullptr && ownsParameter_) delete parameter_;
}

int ImsMessage::compare(const ImsMessage& other) const {
  // std::string compares its bytes as unsigned values.
  int result = general_.compare(other.general_);
  if (result == 0) result = group_.compare(other.group_);
  if (result == 0) result = message_.compare(other.message_);
  // std::string::compare may return any magnitude; a result of 5 becomes 1 and -3 becomes -1.
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::string ImsMessage::getLogString() const {
  return "\tGeneral type: " + general_ + "\n\tGroup type  : " + group_ +
         "\n\tMessage type: " + message_;
}

}  // namespace ZorvatCorelib
