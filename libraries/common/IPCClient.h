#pragma once

#include <memory>
#include <string>

#include "common/MailSlot.h"

namespace Zorvat {

// Sends framed messages to the mailslot of a local service (Windows only). A message is
// "Zorvat", ESC, type, ESC, argument, ESC, message, ESC, then the extra part and ESC when
// there is one; the mailslot adds the terminating NUL. ESC is the byte 0x1B. The slot is
// opened with the first message.
class IPCClient {
 public:
  static constexpr char kEscape = '\x1B';

  explicit IPCClient(const std::string& target);
  virtual ~IPCClient();
  IPCClient(const IPCClient&) = delete;
  IPCClient& operator=(const IPCClient&) = delete;

  // Throws IPCException when the slot's object cannot be made; false when the message could
  // not be written.
  bool send(const std::string& type, const std::string& argument, const std::string& message,
            const std::string& extra);
  bool sendRaw(const std::string& text);

  // The framed text of a message, without the NUL.
  static std::string frame(const std::string& type, const std::string& argument,
                           const std::string& message, const std::string& extra);

 protected:
  // Makes the slot on the first message; tests put one of their own in its place.
  virtual std::unique_ptr<MailSlot> makeSlot();

  std::string target_;

 private:
  std::unique_ptr<MailSlot> slot_;
};

}  // namespace Zorvat
