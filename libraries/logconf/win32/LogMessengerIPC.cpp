#include "logconf/LogMessengerIPC.h"

#include "common/Exception.h"

namespace Zorvat {

namespace {

// A record text names its kind in the field after the tag "Zorvat" and its separator.
bool isDebugRecord(const std::string& recordText) {
  return recordText.size() >= 12 && recordText.compare(7, 5, "DEBUG") == 0;
}

}  // namespace

LogMessengerIPC::LogMessengerIPC() = default;

LogMessengerIPC::~LogMessengerIPC() = default;

std::unique_ptr<IPCClient> LogMessengerIPC::makeClient() {
  return std::make_unique<IPCClient>(kCoreSlot);
}

int LogMessengerIPC::log(const std::string& recordText) {
  const int result = LogMessenger::log(recordText);
  // Debug records are for the local log only.
  if (isDebugRecord(recordText)) return result;
  try {
    if (!client_) client_ = makeClient();
    if (!client_) return 0;
    return client_->send(kMessageType, "", recordText, "") ? result : 0;
  } catch (...) {
    // The service is not there, or the slot cannot be made: the local log has the record.
    return 0;
  }
}

}  // namespace Zorvat
