/*
 * Tests Ims, the message bus. It covers hook ids, duplicate detection, glob matching of the three
 * type strings, delivery order across the first, normal and last registries, once-hooks, removal
 * during delivery, lock behaviour when agents block or throw, and the timed queue that update
 * drains. Recorder agents append "name:general/group/message" to a shared CallLog, so each test
 * compares one ordered list of calls. An optional action lets a handler send, queue, update or
 * remove hooks in the middle of a delivery. The fixture gives each test a fresh system, and the
 * last test uses the process-wide default system instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "corelib/ims/Ims.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/Logger.h"

namespace {

using ZorvatCorelib::Handled;
using ZorvatCorelib::HandledStop;
using ZorvatCorelib::HookFirst;
using ZorvatCorelib::HookLast;
using ZorvatCorelib::HookNormal;
using ZorvatCorelib::Ims;
using ZorvatCorelib::ImsAgent;
using ZorvatCorelib::ImsMessage;
using ZorvatCorelib::ImsMessageParameter;
using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::NotHandled;

// Everything the agents of one test were called with, in call order.
struct CallLog {
  std::vector<std::string> calls;  // "<agent>:<general>/<group>/<message>"
};

// An agent that records its calls and answers a fixed code, optionally running an action.
class Recorder : public ImsAgent {
 public:
  Recorder(const std::string& name, Ims& system, CallLog& log, MessageHandleCode answer = Handled)
      : ImsAgent(name, system), log_(log), answer_(answer) {}

  // Hook deliveries and targeted deliveries record alike, so the log shows one entry whichever
  // path reached the agent.
  MessageHandleCode hookMessage(uint64_t, const ImsMessage& m) override { return record(m); }
  MessageHandleCode handleMessage(const ImsMessage& m) override { return record(m); }

  std::function<void(const ImsMessage&)> action;

 private:
  MessageHandleCode record(const ImsMessage& m) {
    log_.calls.push_back(getName() + ":" + m.getGeneralType() + "/" + m.getGroupType() + "/" +
                         m.getMessageType());
    // The action runs before the answer goes back, that is, while the bus is still delivering.
    // Tests rely on this to reenter the bus from inside a handler.
    if (action) action(m);
    return answer_;
  }

  CallLog& log_;
  MessageHandleCode answer_;
};

// A parameter that tells when it is deleted.
class Tracked : public ImsMessageParameter {
 public:
  explicit Tracked(bool& deleted) : deleted_(deleted) {}
  // The flag is held by reference, so it must outlive the parameter.
  ~Tracked() override { deleted_ = true; }

 private:
  bool& deleted_;
};

// Runs fn on a thread of its own and says whether it finished in time. A thread stuck on a
// lock is left behind detached, so the test fails instead of hanging.
bool finishesOnOtherThread(std::function<void()> fn) {
  // The promise is shared with the thread, so a thread that finishes after the wait has given up
  // still sets a live promise.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([fn, done] {
    fn();
    done->set_value();
  }).detach();
  // This is true only if fn returned within 20 seconds.
  return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

class ImsTest : public ::testing::Test {
 protected:
  uint64_t hook(ImsAgent& agent, const std::string& general, const std::string& group,
                const std::string& message, bool once = false, ImsAgent* source = nullptr,
                ZorvatCorelib::HookType type = HookNormal) {
    return system_.setMessageHook(agent, once, general, group, message, source, type);
  }

  bool send(const std::string& general, const std::string& group, const std::string& message,
            ImsAgent* source = nullptr) {
    ImsMessage m(general, group, message, nullptr);
    m.setSource(source);
    return system_.send(m);
  }

  Ims system_;
  CallLog log_;
};

TEST_F(ImsTest, HookIdsReuseOnlyTheLatestRemovedId) {
  Recorder a("a", system_, log_);
  EXPECT_EQ(1u, hook(a, "x", "", ""));
  EXPECT_EQ(2u, hook(a, "y", "", ""));
  EXPECT_EQ(3u, hook(a, "z", "", ""));
  EXPECT_TRUE(system_.removeMessageHook(3));
  // Removing the highest id, 3, lets the next hook get 3 again.
  EXPECT_EQ(3u, hook(a, "z", "", ""));
  EXPECT_TRUE(system_.removeMessageHook(1));
  // With 2 and 3 still set, the removed id 1 is not refilled, and the next id is 4.
  EXPECT_EQ(4u, hook(a, "x", "", ""));
  EXPECT_FALSE(system_.removeMessageHook(1));
  // Ids start at 1, so 0 is never registered.
  EXPECT_FALSE(system_.removeMessageHook(0));
}

TEST_F(ImsTest, SameAgentCannotHookATripleTwice) {
  Recorder a("a", system_, log_);
  Recorder b("b", system_, log_);
  hook(a, "a", "b", "");
  // Neither the once flag nor a source filter makes an otherwise identical hook of the same agent
  // distinct.
  EXPECT_THROW(hook(a, "a", "b", ""), Ims::Hook_Duplicate);
  EXPECT_THROW(hook(a, "a", "b", "", true), Ims::Hook_Duplicate);
  EXPECT_THROW(hook(a, "a", "b", "", false, &b), Ims::Hook_Duplicate);
  try {
    hook(a, "a", "b", "");
  } catch (Ims::Hook_Duplicate& e) {
    EXPECT_EQ("Hook_Duplicate", e.getName());
    // With false, getFullMessage gives the bare text, without the "@ims.hook.duplicate{...};"
    // wrapper seen in ImsAgentTest.
    EXPECT_EQ("Trying to set a hook identical to a hook already set", e.getFullMessage(false));
  }
  // A different agent may hook the same triple, and both are called in the order they were hooked.
  hook(b, "a", "b", "");
  EXPECT_TRUE(send("a", "b", "x"));
  EXPECT_EQ((std::vector<std::string>{"a:a/b/x", "b:a/b/x"}), log_.calls);
}

TEST_F(ImsTest, PatternsMatchWholeTypeStringsAsGlobs) {
  struct Case {
    const char* general;
    const char* group;
    const char* message;
    const char* sentGeneral;
    bool delivered;
  };
  // Each pattern must match the whole string: "a*" refuses "xa", and "a?" takes exactly one more
  // character. An empty pattern matches anything, and case matters. Every message is sent with
  // group "q" and message type "r".
  const Case kCases[] = {
      {"a*", "", "", "abc", true},  {"a*", "", "", "xa", false},    {"a?", "", "", "ab", true},
      {"a?", "", "", "abc", false}, {"", "", "", "anything", true}, {"abc", "", "", "ABC", false},
      {"", "q", "", "x", true},     {"", "w", "", "x", false},      {"", "", "r*", "x", true},
      {"", "", "s", "x", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.general) + "/" + c.group + "/" + c.message + " <- " + c.sentGeneral);
    // Each case gets a fresh system, so a hook from an earlier case cannot deliver.
    Ims system;
    CallLog log;
    Recorder agent("a", system, log);
    system.setMessageHook(agent, false, c.general, c.group, c.message, nullptr, HookNormal);
    EXPECT_EQ(c.delivered, system.send(ImsMessage(c.sentGeneral, "q", "r", nullptr)));
    EXPECT_EQ(c.delivered ? 1u : 0u, log.calls.size());
  }
}

TEST_F(ImsTest, SourceFilterOfTheFirstHookOnATripleFiltersLaterHooks) {
  Recorder a("a", system_, log_);
  Recorder b("b", system_, log_);
  Recorder sender("s", system_, log_);
  hook(a, "t", "", "", false, &sender);
  // Shares the entry of a's hook, so it sees only what a's filter lets through.
  hook(b, "t", "", "");
  // When b is the sender, a's filter lets nothing through, so neither hook runs and the send is
  // unhandled.
  EXPECT_FALSE(send("t", "g", "m", &b));
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_TRUE(send("t", "g", "m", &sender));
  EXPECT_EQ((std::vector<std::string>{"a:t/g/m", "b:t/g/m"}), log_.calls);
}

TEST_F(ImsTest, AgentReceivesItsOwnMessagesWithoutSourceFilter) {
  Recorder a("a", system_, log_);
  hook(a, "t", "", "");
  // Without a source filter, an agent is also handed the messages it sent itself.
  EXPECT_TRUE(send("t", "g", "m", &a));
  EXPECT_EQ(1u, log_.calls.size());
}

TEST_F(ImsTest, DeliversByRegistryThenPatternThenIdAndStopsOnHandledStop) {
  Recorder last("last", system_, log_);
  Recorder normalB("normalB", system_, log_);
  Recorder normalA("normalA", system_, log_, NotHandled);
  Recorder first("first", system_, log_);
  hook(last, "t", "", "", false, nullptr, HookLast);
  hook(normalB, "t", "b", "", false, nullptr, HookNormal);
  hook(normalA, "t", "a*", "", false, nullptr, HookNormal);
  hook(normalB, "t", "a*", "", false, nullptr, HookNormal);
  hook(first, "t", "", "", false, nullptr, HookFirst);
  // An out-of-range hook type is accepted without an error; its "u" hook never matches the "t"
  // messages sent here.
  hook(first, "u", "", "", false, nullptr, static_cast<ZorvatCorelib::HookType>(7));
  // Group "ab" does not match normalB's "b" hook. Within the normal registry, normalA's id 3 runs
  // before normalB's id 4 on the same "a*" pattern. normalA's NotHandled does not stop delivery,
  // and the send is true because others handled it.
  EXPECT_TRUE(send("t", "ab", "m"));
  EXPECT_EQ(
      (std::vector<std::string>{"first:t/ab/m", "normalA:t/ab/m", "normalB:t/ab/m", "last:t/ab/m"}),
      log_.calls);

  Ims system;
  CallLog log;
  Recorder stopper("stopper", system, log, HandledStop);
  Recorder normal("normal", system, log);
  Recorder late("late", system, log);
  // Hooks are set in reverse order, so the registry decides the order, not the sequence of
  // hooking. The first hook's HandledStop ends delivery, yet the send still counts as handled.
  system.setMessageHook(late, false, "t", "", "", nullptr, HookLast);
  system.setMessageHook(normal, false, "t", "", "", nullptr, HookNormal);
  system.setMessageHook(stopper, false, "t", "", "", nullptr, HookFirst);
  EXPECT_TRUE(system.send(ImsMessage("t", "g", "m", nullptr)));
  EXPECT_EQ((std::vector<std::string>{"stopper:t/g/m"}), log.calls);
}

TEST_F(ImsTest, SendWithoutHandlingHookIsFalse) {
  // With no hook at all the send is false.
  EXPECT_FALSE(send("t", "g", "m"));
  Recorder refuser("r", system_, log_, NotHandled);
  // A hook on every message that answers NotHandled is called once, but the send stays false.
  hook(refuser, "", "", "");
  EXPECT_FALSE(send("t", "g", "m"));
  EXPECT_EQ(1u, log_.calls.size());
}

TEST_F(ImsTest, OnceHookGoesAfterTheFirstHandledSend) {
  Recorder handler("h", system_, log_);
  Recorder refuser("r", system_, log_, NotHandled);
  const uint64_t handledOnce = hook(handler, "t", "", "", true);
  const uint64_t refusedOnce = hook(refuser, "u", "", "", true);
  EXPECT_TRUE(send("t", "g", "m"));
  // The once-hook went after its first handled delivery, so the second send finds nobody and its
  // id no longer removes.
  EXPECT_FALSE(send("t", "g", "m"));
  EXPECT_FALSE(system_.removeMessageHook(handledOnce));
  // Nobody handled its messages, so it stays.
  EXPECT_FALSE(send("u", "g", "m"));
  EXPECT_FALSE(send("u", "g", "m"));
  EXPECT_EQ((std::vector<std::string>{"h:t/g/m", "r:u/g/m", "r:u/g/m"}), log_.calls);
  EXPECT_TRUE(system_.removeMessageHook(refusedOnce));
}

TEST_F(ImsTest, HookRemovedDuringDeliveryIsSkipped) {
  Recorder a("a", system_, log_);
  Recorder b("b", system_, log_);
  hook(a, "t", "", "");
  const uint64_t bHook = hook(b, "t", "", "");
  // The hook is removed while a is being called; b's hook matched the same message but is then
  // skipped.
  a.action = [&](const ImsMessage&) { system_.removeMessageHook(bHook); };
  EXPECT_TRUE(send("t", "g", "m"));
  EXPECT_EQ((std::vector<std::string>{"a:t/g/m"}), log_.calls);
}

// Agents run with no hook lock held: one that waits for another thread using the bus must not
// deadlock.
TEST_F(ImsTest, AgentMayWaitForAnotherThreadThatUsesTheBus) {
  Recorder waiter("w", system_, log_);
  Recorder other("o", system_, log_);
  hook(waiter, "t", "", "");
  hook(other, "inner", "", "");
  bool queuedDelivery = false;
  bool innerFinished = false;
  // The other thread's send must finish while this delivery is still inside waiter, which works
  // only if no hook lock is held around agent calls.
  waiter.action = [&](const ImsMessage&) {
    innerFinished = finishesOnOtherThread([&] {
      system_.send(ImsMessage("inner", "g", "m", nullptr));
      // update holds the queue lock while it delivers: only a send may come from elsewhere.
      if (!queuedDelivery) system_.queue(ImsMessage("inner", "q", "m", nullptr), 0);
    });
  };
  EXPECT_TRUE(send("t", "g", "m"));
  EXPECT_TRUE(innerFinished);

  // The same from a queued delivery.
  innerFinished = false;
  // On a queued delivery the thread only sends, since update holds the queue lock.
  queuedDelivery = true;
  system_.queue(ImsMessage("t", "g", "queued", nullptr), 0);
  system_.update();
  EXPECT_TRUE(innerFinished);
}

class Thrower : public ImsAgent {
 public:
  explicit Thrower(Ims& system) : ImsAgent("thrower", system) {}
  MessageHandleCode hookMessage(uint64_t, const ImsMessage&) override {
    throw ZorvatCorelib::Exception("@test.thrown{Thrown};");
  }
  MessageHandleCode handleMessage(const ImsMessage&) override {
    throw ZorvatCorelib::Exception("@test.thrown{Thrown};");
  }
};

TEST_F(ImsTest, ThrowingHookLeavesNoLockHeldAndStopsDelivery) {
  Recorder before("before", system_, log_);
  Recorder after("after", system_, log_);
  Thrower thrower(system_);
  const uint64_t onceId = hook(before, "t", "", "", true, nullptr, HookFirst);
  hook(thrower, "t", "", "");
  hook(after, "t", "", "", false, nullptr, HookLast);
  // The exception leaves send and after is never called.
  EXPECT_THROW(send("t", "g", "m"), ZorvatCorelib::Exception);
  EXPECT_EQ((std::vector<std::string>{"before:t/g/m"}), log_.calls);
  // The once-hook collected before the throw is still there.
  EXPECT_TRUE(finishesOnOtherThread([&] {
    Recorder late("late", system_, log_);
    hook(late, "v", "", "");
  }));
  EXPECT_TRUE(system_.removeMessageHook(onceId));
}

TEST_F(ImsTest, UpdateDeliversDueMessagesInOrder) {
  Recorder agent("a", system_, log_);
  Recorder target("target", system_, log_);
  hook(agent, "t", "", "");
  system_.update();  // nothing queued
  system_.queue(ImsMessage("t", "g", "2-first", nullptr), 2);
  system_.queue(ImsMessage("t", "g", "future", nullptr), UINT64_MAX);
  system_.queue(ImsMessage("t", "g", "1", nullptr), 1);
  system_.queue(target, ImsMessage("direct", "g", "2-second", nullptr), 2);
  system_.queue(ImsMessage("t", "g", "2-third", nullptr), 2);
  // Values 1 and 2 fall due at this update, but UINT64_MAX does not. Equal values keep queue
  // order, and a targeted message interleaves with hook messages in that same order.
  system_.update();
  EXPECT_EQ((std::vector<std::string>{"a:t/g/1", "a:t/g/2-first", "target:direct/g/2-second",
                                      "a:t/g/2-third"}),
            log_.calls);
  log_.calls.clear();
  // Delivered messages are gone, and the far-future one is still not due.
  system_.update();
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(ImsTest, MessageQueuedByAHandlerForNowIsDeliveredInTheSameUpdate) {
  Recorder agent("a", system_, log_);
  hook(agent, "t", "", "");
  // The message queued from inside the handler, with the same value 5, is delivered in this same
  // update after the messages already queued.
  agent.action = [&](const ImsMessage& m) {
    if (m.getMessageType() == "outer") system_.queue(ImsMessage("t", "g", "inner", nullptr), 5);
  };
  system_.queue(ImsMessage("t", "g", "outer", nullptr), 5);
  system_.queue(ImsMessage("t", "g", "second", nullptr), 5);
  system_.update();
  EXPECT_EQ((std::vector<std::string>{"a:t/g/outer", "a:t/g/second", "a:t/g/inner"}), log_.calls);
}

TEST_F(ImsTest, HandlerThatUpdatesAgainDeliversNothingTwice) {
  Recorder agent("a", system_, log_);
  hook(agent, "t", "", "");
  agent.action = [&](const ImsMessage& m) {
    if (m.getMessageType() == "first") system_.update();
  };
  system_.queue(ImsMessage("t", "g", "first", nullptr), 1);
  system_.queue(ImsMessage("t", "g", "second", nullptr), 1);
  system_.queue(ImsMessage("t", "g", "third", nullptr), 2);
  // The nested update from "first" must not deliver "second" a second time. Each message appears
  // once, in order.
  system_.update();
  EXPECT_EQ((std::vector<std::string>{"a:t/g/first", "a:t/g/second", "a:t/g/third"}), log_.calls);
}

TEST_F(ImsTest, QueueTakesTheParameterOverAndDeletesItAfterDelivery) {
  Recorder agent("a", system_, log_);
  hook(agent, "t", "", "");
  bool deleted = false;
  ImsMessage message("t", "g", "m", new Tracked(deleted));
  // The message now owns the parameter. Queueing moves that ownership into the queue, which leaves
  // the original null and deletes the parameter only after delivery.
  message.setParameter(message.getParameter(), true);
  ImsMessageParameter* seen = nullptr;
  agent.action = [&](const ImsMessage& m) { seen = m.getParameter(); };
  system_.queue(message, 0);
  EXPECT_EQ(nullptr, message.getParameter());
  EXPECT_FALSE(deleted);
  system_.update();
  EXPECT_NE(nullptr, seen);
  EXPECT_TRUE(deleted);
}

TEST_F(ImsTest, ThrowingTargetIsSkippedAndThrowingHookKeepsTheRestQueued) {
  Thrower thrower(system_);
  Recorder agent("a", system_, log_);
  hook(agent, "ok", "", "");
  system_.queue(thrower, ImsMessage("x", "g", "m", nullptr), 1);
  system_.queue(ImsMessage("ok", "g", "after-target", nullptr), 1);
  // The throw from the targeted thrower is swallowed, and later messages still arrive.
  system_.update();
  EXPECT_EQ((std::vector<std::string>{"a:ok/g/after-target"}), log_.calls);

  log_.calls.clear();
  hook(thrower, "bad", "", "");
  system_.queue(ImsMessage("bad", "g", "m", nullptr), 1);
  system_.queue(ImsMessage("ok", "g", "kept", nullptr), 1);
  // A throwing hook ends the update: "kept" is not delivered but stays queued.
  EXPECT_THROW(system_.update(), ZorvatCorelib::Exception);
  EXPECT_TRUE(log_.calls.empty());
  // Queueing from another thread needs the queue lock, so finishing in time shows that the throw
  // released it.
  EXPECT_TRUE(
      finishesOnOtherThread([&] { system_.queue(ImsMessage("ok", "g", "later", nullptr), 2); }));
  system_.update();
  EXPECT_EQ((std::vector<std::string>{"a:ok/g/kept", "a:ok/g/later"}), log_.calls);
}

TEST(ImsMessageCopy, TakesTheParameterOverAndComparesTypeStrings) {
  bool deleted = false;
  {
    ImsMessage original("a", "b", "c", new Tracked(deleted));
    original.setParameter(original.getParameter(), true);
    const ImsMessage& asConst = original;
    // Copying even through a const reference takes the owned parameter over, so only the copy
    // deletes it.
    ImsMessage copy(asConst);
    EXPECT_EQ(nullptr, original.getParameter());
    EXPECT_TRUE(copy.ownsParameter());
    EXPECT_EQ(0, copy.compare(original));
  }
  EXPECT_TRUE(deleted);

  // Messages compare by general, then group, then message type. A prefix sorts first.
  EXPECT_EQ(-1, ImsMessage("a", "b", "c", nullptr).compare(ImsMessage("a", "b", "d", nullptr)));
  EXPECT_EQ(1, ImsMessage("a", "c", "", nullptr).compare(ImsMessage("a", "b", "z", nullptr)));
  EXPECT_EQ(-1, ImsMessage("a", "", "", nullptr).compare(ImsMessage("ab", "", "", nullptr)));
  // The expected 1 means bytes compare as unsigned, so 0xC3 sorts after 'a'.
  EXPECT_EQ(1, ImsMessage("\xC3", "", "", nullptr).compare(ImsMessage("a", "", "", nullptr)));
  EXPECT_EQ("\tGeneral type: g\n\tGroup type  : r\n\tMessage type: m",
            ImsMessage("g", "r", "m", nullptr).getLogString());
}

TEST(ImsDefault, DefaultSystemIsCreatedOnceOnFirstUse) {
  // The default system is created on first use and then returned each time. sendDefault,
  // queueDefault and updateDefault all act on it.
  Ims* system = Ims::getDefaultMessageSystem();
  ASSERT_NE(nullptr, system);
  EXPECT_EQ(system, Ims::getDefaultMessageSystem());
  CallLog log;
  Recorder agent("a", *system, log);
  const uint64_t id =
      system->setMessageHook(agent, false, "default-test", "", "", nullptr, HookNormal);
  EXPECT_TRUE(Ims::sendDefault(ImsMessage("default-test", "g", "m", nullptr)));
  Ims::queueDefault(ImsMessage("default-test", "g", "q", nullptr), 0);
  Ims::queueDefault(agent, ImsMessage("default-test", "g", "direct", nullptr), 0);
  Ims::updateDefault();
  EXPECT_EQ((std::vector<std::string>{"a:default-test/g/m", "a:default-test/g/q",
                                      "a:default-test/g/direct"}),
            log.calls);
  // The default system outlives the test, so the hook must be removed before the recorder is
  // destroyed.
  EXPECT_TRUE(system->removeMessageHook(id));
}

}  // namespace
