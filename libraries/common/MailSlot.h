#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "common/IPC.h"
#include "common/Monopoly.h"

namespace Zorvat {

// A Windows mailslot: the receiver creates "\\.\mailslot\<name>" and reads the messages
// waiting in it; a sender opens the slot on its first message ("\\*\mailslot\<name>" for the
// whole domain) and writes each text with its terminating NUL as one message. The writers of
// every process on the machine take the named lock "Zorvat_MailSlot" around each write; a
// writer waits for it at most kLockWaitMs and then gives the message up. A failed write closes
// the slot: the next message opens it again (its receiver may have been restarted).
//
// The slot and its writers get the default security of the caller's account.
// One object belongs to one thread at a time.
class MailSlot : public IPC {
 public:
  static constexpr char kWriterLockName[] = "Zorvat_MailSlot";
  static constexpr std::uint64_t kLockWaitMs = 2000;

  // Throws IPCException IC_CANNOT_CREATE_COMM when a receiver cannot create its slot.
  MailSlot(int role, const std::string& name);
  // As above, with the writer lock given (tests give an unnamed one).
  MailSlot(int role, const std::string& name, std::unique_ptr<Monopoly> writerLock);
  ~MailSlot() override;

  // Throws IPCException: IC_NOT_SENDER for a receiver, IC_CANNOT_SEND when the slot cannot be
  // opened (the system's text for the error), when the writer lock stays busy, or when the
  // write fails ("Error <n>", with " - No network" when the network is unreachable). True
  // when the lock was given back after the write.
  bool send(const std::string& text) override;
  // Throws IPCException IC_NOT_RECEIVER for a sender, IC_CANNOT_RECEIVE when the slot cannot
  // be read. Each message's text up to its first NUL.
  int receive(std::list<std::string>& messages) override;

  const std::string& getName() const { return name_; }
  // Whether a sender has its slot open.
  bool isOpen() const;

 protected:
  // One write of size bytes of data to the open slot; on failure false with the system's
  // error number. Tests put failures of their own in its place.
  virtual bool write(const char* data, std::size_t size, unsigned long& error);

 private:
  struct Impl;  // the slot's handle

  void open();
  void close();

  std::string name_;
  std::unique_ptr<Monopoly> writerLock_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Zorvat
