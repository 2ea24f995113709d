#pragma once

#include <memory>
#include <string>

#include "common/IPCClient.h"
#include "logconf/LogMessenger.h"

namespace Zorvat {

// The log messenger of Windows: writes every record as LogMessenger does, and forwards each
// record that is not a debug record to the product's core service through its mailslot
// "Zorvat_Core" (type "LOGMSG", no argument, the record text as message). Forwarding never
// disturbs logging: a record the service did not get stays in the local log, log() then
// answers 0, and the next record tries the slot again.
class LogMessengerIPC : public LogMessenger {
 public:
  static constexpr char kCoreSlot[] = "Zorvat_Core";
  static constexpr char kMessageType[] = "LOGMSG";

  LogMessengerIPC();
  ~LogMessengerIPC() override;

  int log(const std::string& recordText) override;

 protected:
  // Makes the client on the first forwarded record; tests put one of their own in its place.
  virtual std::unique_ptr<IPCClient> makeClient();

 private:
  std::unique_ptr<IPCClient> client_;
};

}  // namespace Zorvat
