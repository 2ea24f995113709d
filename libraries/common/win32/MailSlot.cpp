// Windows mailslots. Each WriteFile to a slot is one message of its own, so a reader never
// sees two messages run together; the named lock only keeps the writers of the machine in
// turn.

#include "common/MailSlot.h"

#include <windows.h>

#include <vector>

#include "common/Exception.h"
#include "common/win32/SystemText.h"

namespace Zorvat {

namespace {

[[noreturn]] void fail(int code, const std::string& text, int line) {
  throw IPCException(code, text, __FILE__, line);
}

}  // namespace

struct MailSlot::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

MailSlot::MailSlot(int role, const std::string& name)
    : MailSlot(role, name, std::make_unique<Monopoly>(kWriterLockName)) {}

MailSlot::MailSlot(int role, const std::string& name, std::unique_ptr<Monopoly> writerLock)
    : IPC(role), name_(name), writerLock_(std::move(writerLock)), impl_(std::make_unique<Impl>()) {
  if (!writerLock_) fail(IC_MEM, "", __LINE__);
  if (role_ != kReceiver) return;
  // Any message size, reads that wait for a message; the default security of the caller's
  // account, not access for everyone.
  const std::string path = "\\\\.\\mailslot\\" + name_;
  impl_->handle = ::CreateMailslotA(path.c_str(), 0, MAILSLOT_WAIT_FOREVER, nullptr);
  if (impl_->handle == INVALID_HANDLE_VALUE) {
    fail(IC_CANNOT_CREATE_COMM, std::to_string(::GetLastError()), __LINE__);
  }
}

MailSlot::~MailSlot() { close(); }

bool MailSlot::isOpen() const { return impl_->handle != INVALID_HANDLE_VALUE; }

void MailSlot::close() {
  if (impl_->handle != INVALID_HANDLE_VALUE) ::CloseHandle(impl_->handle);
  impl_->handle = INVALID_HANDLE_VALUE;
}

void MailSlot::open() {
  const std::string path =
      (role_ == kDomainSender ? "\\\\*\\mailslot\\" : "\\\\.\\mailslot\\") + name_;
  // A slot is made only by its receiver: a writer opens one that exists or fails.
  impl_->handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (impl_->handle == INVALID_HANDLE_VALUE) {
    fail(IC_CANNOT_SEND, systemErrorText(::GetLastError()), __LINE__);
  }
}

bool MailSlot::send(const std::string& text) {
  if (role_ == kReceiver) fail(IC_NOT_SENDER, "", __LINE__);
  if (!isOpen()) open();
  // The holder of the lock writes one message and gives it back at once: a lock held longer
  // belongs to a writer that hangs or died holding it, and the message is given up rather
  // than the logging of this process stalled behind it.
  bool locked = false;
  try {
    locked = writerLock_->enforce(kLockWaitMs);
  } catch (const Exception&) {
    locked = false;
  }
  if (!locked)
    fail(IC_CANNOT_SEND, "The writer lock " + std::string(kWriterLockName) + " is busy", __LINE__);
  unsigned long error = 0;
  const bool done = write(text.c_str(), text.size() + 1, error);
  const bool released = writerLock_->relax();
  if (done) return released;
  close();
  fail(IC_CANNOT_SEND,
       "Error " + std::to_string(error) +
           (error == ERROR_NETWORK_UNREACHABLE ? " - No network" : ""),
       __LINE__);
}

bool MailSlot::write(const char* data, std::size_t size, unsigned long& error) {
  DWORD written = 0;
  if (::WriteFile(impl_->handle, data, static_cast<DWORD>(size), &written, nullptr)) return true;
  error = ::GetLastError();
  return false;
}

int MailSlot::receive(std::list<std::string>& messages) {
  if (role_ != kReceiver) fail(IC_NOT_RECEIVER, "", __LINE__);
  for (;;) {
    DWORD nextSize = 0;
    DWORD waiting = 0;
    if (!::GetMailslotInfo(impl_->handle, nullptr, &nextSize, &waiting, nullptr)) {
      fail(IC_CANNOT_RECEIVE, std::to_string(::GetLastError()), __LINE__);
    }
    if (nextSize == MAILSLOT_NO_MESSAGE) return -1;
    std::vector<char> buffer(static_cast<std::size_t>(nextSize) + 1, '\0');
    DWORD read = 0;
    if (!::ReadFile(impl_->handle, buffer.data(), nextSize, &read, nullptr)) {
      fail(IC_CANNOT_RECEIVE, std::to_string(::GetLastError()), __LINE__);
    }
    buffer[read] = '\0';
    messages.emplace_back(buffer.data());
  }
}

}  // namespace Zorvat
