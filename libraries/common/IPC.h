#pragma once

#include <list>
#include <string>

namespace Zorvat {

// One end of a channel of messages between the processes of a machine (or of a domain). A
// receiver owns the channel and takes what was sent; a sender writes single messages to it.
// Windows only (MailSlot); failures throw IPCException.
class IPC {
 public:
  static constexpr int kReceiver = 0;
  // Sends to the channel of that name on this machine.
  static constexpr int kLocalSender = 1;
  // Sends to the channels of that name on every machine of the domain.
  static constexpr int kDomainSender = 2;

  explicit IPC(int role) : role_(role) {}
  virtual ~IPC() = default;
  IPC(const IPC&) = delete;
  IPC& operator=(const IPC&) = delete;

  // One message; true once it is written.
  virtual bool send(const std::string& text) = 0;
  // Appends every waiting message to messages; -1 when none is left.
  virtual int receive(std::list<std::string>& messages) = 0;

  int getRole() const { return role_; }

 protected:
  int role_;
};

}  // namespace Zorvat
