// Mailslot messages and the forwarding of log records: the tests are the slot's receiver and
// read what the writers sent. The writers' cross-process lock is replaced by an in-process
// one, which these tests can hold from a thread of their own.

#include <gtest/gtest.h>
#include <windows.h>

#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Exception.h"
#include "common/IPCClient.h"
#include "common/MailSlot.h"
#include "common/Monopoly.h"
#include "logconf/LogMessengerIPC.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerAgent.h"

namespace {

using Zorvat::IPC;
using Zorvat::IPCClient;
using Zorvat::IPCException;
using Zorvat::MailSlot;
using Zorvat::Monopoly;

// A slot name of this test process: parallel test processes never share one.
std::string slotName(const std::string& base) {
  return base + "-" + std::to_string(::GetCurrentProcessId());
}

// A writer with the in-process lock in place of the named one.
std::unique_ptr<MailSlot> sender(const std::string& name) {
  return std::make_unique<MailSlot>(IPC::kLocalSender, name, std::make_unique<Monopoly>());
}

std::list<std::string> received(MailSlot& receiver) {
  std::list<std::string> messages;
  EXPECT_EQ(-1, receiver.receive(messages));
  return messages;
}

template <typename Call>
int ipcCode(Call call) {
  try {
    call();
  } catch (const IPCException& failure) {
    return failure.getCode();
  }
  return -1;
}

struct FrameCase {
  const char* name;
  const char* type;
  const char* argument;
  const char* message;
  const char* extra;
  std::string framed;
};

TEST(MailSlotMessage, FrameHoldsTheTagAndEveryPartEachFollowedByEscape) {
  const std::string esc = "\x1B";
  const FrameCase kCases[] = {
      {"empty argument, no extra part", "LOGMSG", "", "abc", "",
       "Zorvat" + esc + "LOGMSG" + esc + esc + "abc" + esc},
      {"with an extra part", "T", "arg", "m", "x y",
       "Zorvat" + esc + "T" + esc + "arg" + esc + "m" + esc + "x y" + esc},
  };
  for (const FrameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.framed, IPCClient::frame(c.type, c.argument, c.message, c.extra));
  }
  // On the wire the slot adds the terminating NUL: 20 bytes for the first case.
  EXPECT_EQ(19u, IPCClient::frame("LOGMSG", "", "abc", "").size());
}

TEST(MailSlot, ReceiverGetsEachMessageWholeAndInOrder) {
  const std::string name = slotName("Zorvat_Test_Order");
  MailSlot receiver(IPC::kReceiver, name, std::make_unique<Monopoly>());
  EXPECT_TRUE(received(receiver).empty());
  auto writer = sender(name);
  EXPECT_TRUE(writer->send("first"));
  EXPECT_TRUE(writer->send(""));
  EXPECT_TRUE(writer->send(std::string("third\0hidden", 12)));
  EXPECT_EQ((std::list<std::string>{"first", "", "third"}), received(receiver));
  EXPECT_TRUE(received(receiver).empty());
}

TEST(MailSlot, EachEndRefusesTheOtherEndsOperation) {
  const std::string name = slotName("Zorvat_Test_Roles");
  MailSlot receiver(IPC::kReceiver, name, std::make_unique<Monopoly>());
  auto writer = sender(name);
  std::list<std::string> messages;
  EXPECT_EQ(IPCException::IC_NOT_SENDER, ipcCode([&] { receiver.send("x"); }));
  EXPECT_EQ(IPCException::IC_NOT_RECEIVER, ipcCode([&] { writer->receive(messages); }));
  // A second receiver of the same slot cannot create it.
  EXPECT_EQ(IPCException::IC_CANNOT_CREATE_COMM,
            ipcCode([&] { MailSlot second(IPC::kReceiver, name, std::make_unique<Monopoly>()); }));
}

// A writer whose write of that number (counted from 1) fails with a system error.
class FailingSlot : public MailSlot {
 public:
  FailingSlot(const std::string& name, int failingWrite, unsigned long error)
      : MailSlot(IPC::kLocalSender, name, std::make_unique<Monopoly>()),
        failingWrite_(failingWrite),
        error_(error) {}

 protected:
  bool write(const char* data, std::size_t size, unsigned long& error) override {
    if (++writes_ != failingWrite_) return MailSlot::write(data, size, error);
    error = error_;
    return false;
  }

 private:
  int failingWrite_;
  unsigned long error_;
  int writes_ = 0;
};

// The receiver may be restarted: a writer that finds no slot, or whose write fails, tries the
// slot afresh with its next message.
TEST(MailSlot, WriterThatLostItsSlotOpensItAgainForTheNextMessage) {
  const std::string name = slotName("Zorvat_Test_Reopen");
  auto writer = sender(name);
  EXPECT_EQ(IPCException::IC_CANNOT_SEND, ipcCode([&] { writer->send("lost"); }));
  EXPECT_FALSE(writer->isOpen());
  MailSlot receiver(IPC::kReceiver, name, std::make_unique<Monopoly>());
  EXPECT_TRUE(writer->send("one"));
  EXPECT_TRUE(writer->isOpen());
  EXPECT_EQ((std::list<std::string>{"one"}), received(receiver));

  struct WriteFailure {
    unsigned long error;
    const char* description;
  };
  const WriteFailure kFailures[] = {{ERROR_NETWORK_UNREACHABLE, "Error 1231 - No network"},
                                    {ERROR_BROKEN_PIPE, "Error 109"}};
  for (const WriteFailure& failure : kFailures) {
    SCOPED_TRACE(failure.description);
    FailingSlot failing(name, 2, failure.error);
    EXPECT_TRUE(failing.send("two"));
    std::string description;
    try {
      failing.send("gone");
      ADD_FAILURE() << "the failed write was not reported";
    } catch (const IPCException& caught) {
      EXPECT_EQ(IPCException::IC_CANNOT_SEND, caught.getCode());
      description = caught.getDescription();
    }
    EXPECT_EQ(failure.description, description);
    EXPECT_FALSE(failing.isOpen()) << "a failed write closes the slot";
    EXPECT_TRUE(failing.send("three"));
    EXPECT_TRUE(failing.isOpen());
    EXPECT_EQ((std::list<std::string>{"two", "three"}), received(receiver));
  }
}

// A writer that finds the lock held waits a bounded time and gives its message up; the slot
// stays open, and the next message after the holder let go is written.
TEST(MailSlot, WriterGivesUpAMessageWhenTheLockStaysHeld) {
  const std::string name = slotName("Zorvat_Test_Lock");
  MailSlot receiver(IPC::kReceiver, name, std::make_unique<Monopoly>());
  auto lock = std::make_unique<Monopoly>();
  Monopoly* shared = lock.get();
  MailSlot writer(IPC::kLocalSender, name, std::move(lock));
  EXPECT_TRUE(writer.send("before"));

  HANDLE held = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    shared->enforce();
    ::SetEvent(held);
    ::WaitForSingleObject(release, 30000);
    shared->relax();
  });
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held, 10000));
  const ULONGLONG started = ::GetTickCount64();
  EXPECT_EQ(IPCException::IC_CANNOT_SEND, ipcCode([&] { writer.send("while held"); }));
  const ULONGLONG waited = ::GetTickCount64() - started;
  EXPECT_GE(waited, MailSlot::kLockWaitMs - 100);
  EXPECT_LT(waited, MailSlot::kLockWaitMs + 5000);
  EXPECT_TRUE(writer.isOpen());
  ::SetEvent(release);
  holder.join();
  ::CloseHandle(held);
  ::CloseHandle(release);
  EXPECT_TRUE(writer.send("after"));
  EXPECT_EQ((std::list<std::string>{"before", "after"}), received(receiver));
}

// The local log's lines.
class LineRecorder : public Zorvat::LoggerAgent {
 public:
  LineRecorder() : LoggerAgent(kFileKind) {}
  std::string getURL() const override { return "memory"; }
  bool write(const std::string& line) override {
    lines.push_back(line);
    return true;
  }
  std::vector<std::string> lines;
};

// The slot's writer of the forwarding messenger, with the in-process lock; it notes the
// target it was made for.
class TestClient : public IPCClient {
 public:
  TestClient(const std::string& target, const std::string& slot, std::string* madeFor)
      : IPCClient(target), slot_(slot) {
    *madeFor = target;
  }

 protected:
  std::unique_ptr<MailSlot> makeSlot() override {
    return std::make_unique<MailSlot>(IPC::kLocalSender, slot_, std::make_unique<Monopoly>());
  }

 private:
  std::string slot_;
};

class TestMessenger : public Zorvat::LogMessengerIPC {
 public:
  explicit TestMessenger(const std::string& slot) : slot_(slot) {}
  std::string target;
  int clientsMade = 0;

 protected:
  std::unique_ptr<IPCClient> makeClient() override {
    ++clientsMade;
    return std::make_unique<TestClient>(kCoreSlot, slot_, &target);
  }

 private:
  std::string slot_;
};

std::string recordText(std::uint8_t kind, const std::string& text) {
  Zorvat::LogRecord record;
  record.kind = kind;
  record.application = 10;
  record.module = 12;
  record.severity = 2;
  record.debugLevel = 1;
  record.code = kind == Zorvat::LogRecord::kMessage ? 7 : Zorvat::LogRecord::kDebugCode;
  record.text = text;
  return record.toText();
}

class LogForwarding : public testing::Test {
 protected:
  LogForwarding() : messenger_(slot_) {
    agent_ = new LineRecorder();
    messenger_.setAgent(Zorvat::SmartPointer<Zorvat::LoggerAgent>(agent_));
  }

  std::string slot_ = slotName("Zorvat_Test_Core");
  TestMessenger messenger_;
  LineRecorder* agent_;
};

// Records reach the local log and, debug records aside, the core service's slot, framed.
TEST_F(LogForwarding, MessagesAreForwardedAndDebugRecordsStayLocal) {
  MailSlot receiver(IPC::kReceiver, slot_, std::make_unique<Monopoly>());
  const std::string message = recordText(Zorvat::LogRecord::kMessage, "disk full");
  const std::string debug = recordText(Zorvat::LogRecord::kDebug, "detail");
  EXPECT_EQ(1, messenger_.log(debug));
  EXPECT_EQ(0, messenger_.clientsMade) << "no client for debug records";
  EXPECT_EQ(1, messenger_.log(message));
  EXPECT_EQ(2u, agent_->lines.size());
  EXPECT_EQ("Zorvat_Core", messenger_.target);
  EXPECT_EQ((std::list<std::string>{IPCClient::frame("LOGMSG", "", message, "")}),
            received(receiver));
}

// Without the service's slot every record stays in the local log and log() answers 0; each
// later record tries the slot again, and once it is there the records reach it.
TEST_F(LogForwarding, MissingServiceLeavesTheRecordsLocalAndEveryRecordTriesAgain) {
  const std::string first = recordText(Zorvat::LogRecord::kMessage, "one");
  const std::string second = recordText(Zorvat::LogRecord::kMessage, "two");
  EXPECT_EQ(0, messenger_.log(first));
  EXPECT_EQ(0, messenger_.log(second));
  EXPECT_EQ(2u, agent_->lines.size());
  MailSlot receiver(IPC::kReceiver, slot_, std::make_unique<Monopoly>());
  const std::string third = recordText(Zorvat::LogRecord::kMessage, "three");
  EXPECT_EQ(1, messenger_.log(third));
  EXPECT_EQ(1, messenger_.clientsMade);
  EXPECT_EQ((std::list<std::string>{IPCClient::frame("LOGMSG", "", third, "")}),
            received(receiver));
}

}  // namespace
