/*
 * Sends framed text messages to a mailslot named by the target. frame joins a fixed tag and the
 * parts, each preceded by kEscape, and sendRaw hands the result to a MailSlot that is created on
 * the first send and kept for later ones. For example, with type "a", argument "b", message "c"
 * and no extra, the text is the tag, kEscape, "a", kEscape, "b", kEscape, "c", kEscape.
 */
#include "common/IPCClient.h"

#include "common/Exception.h"

namespace Zorvat {

namespace {

constexpr char kTag[] = "Zorvat";

}  // namespace

IPCClient::IPCClient(const std::string& target) : target_(target) {}

IPCClient::~IPCClient() = default;

std::string IPCClient::frame(const std::string& type, const std::string& argument,
                             const std::string& message, const std::string& extra) {
  std::string text = kTag;
  for (const std::string* part : {&type, &argument, &message}) {
    text += kEscape;
    text += *part;
  }
  // The parts always end with kEscape. A non-empty extra is added after it, with a kEscape of its
  // own.
  text += kEscape;
  if (!extra.empty()) {
    text += extra;
    text += kEscape;
  }
  return text;
}

bool IPCClient::send(const std::string& type, const std::string& argument,
                     const std::string& message, const std::string& extra) {
  try {
    return sendRaw(frame(type, argument, message, extra));
  } catch (IPCException& failure) {
    failure.addLocation(__FILE__, __LINE__);
    throw;
  }
}

std::unique_ptr<MailSlot> IPCClient::makeSlot() {
  return std::make_unique<MailSlot>(IPC::kLocalSender, target_);
}

bool IPCClient::sendRaw(const std::string& text) {
  // The slot is made lazily. A makeSlot that returns null is reported as IC_MEM rather than
  // dereferenced.
  if (!slot_) {
    try {
      slot_ = makeSlot();
    } catch (IPCException& failure) {
      failure.addLocation(__FILE__, __LINE__);
      throw;
    }
    if (!slot_) throw IPCException(IC_MEM, "", __FILE__, __LINE__);
  }
  try {
    // MailSlot::send closes its handle after a failed write, so the kept slot_ reopens on the next
    // call.
    return slot_->send(text);
  } catch (const IPCException&) {
    // Not written; the slot opens again for the next message.
    return false;
  }
}

}  // namespace Zorvat
