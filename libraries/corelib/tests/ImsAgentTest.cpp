/*
 * Tests ImsAgent, the base for parties on an Ims message bus. It covers sending to the bus or
 * straight to a target, queueing with a delay, hooks, EMS sends, and the flood-level trace lines
 * that agents write through a shared logger named "imsagent". Trace tests catch those lines with a
 * collector hooked on the default system and raise every logger there to level 8, and the fixture
 * restores the levels afterwards. Agents built without an Ims argument live on the default system,
 * which outlives each test, so nothing may stay queued there for a destroyed target.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/Logger.h"
#include "corelib/tests/FakeCoreClock.h"

namespace {

using ZorvatCorelib::Handled;
using ZorvatCorelib::HandledStop;
using ZorvatCorelib::HookNormal;
using ZorvatCorelib::Ims;
using ZorvatCorelib::ImsAgent;
using ZorvatCorelib::ImsMessage;
using ZorvatCorelib::Logger;
using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::NotHandled;

// Answers targeted messages with a fixed code and keeps what it saw.
class Target : public ImsAgent {
 public:
  // answer_ is returned from every handleMessage call, which lets a test choose the code the
  // sender sees.
  Target(const std::string& name, MessageHandleCode answer) : ImsAgent(name), answer_(answer) {}
  MessageHandleCode handleMessage(const ImsMessage& m) override {
    seen.push_back(m.getMessageType());
    sources.push_back(m.getSource());
    return answer_;
  }
  std::vector<std::string> seen;
  // Each message's source is kept here so tests can check that the sending agent stamped itself as
  // the source.
  std::vector<ImsAgent*> sources;

 private:
  MessageHandleCode answer_;
};

// Collects the trace lines the shared "imsagent" logger sends on the default system. It is
// itself named "logger", so it neither traces nor keeps the shared logger alive.
class TraceCollector : public ImsAgent {
 public:
  TraceCollector() : ImsAgent("logger") {
    // Group "debug" matches the flood-level records and leaves out the "level" control messages
    // that setAllLoggerLevels sends under the same general type.
    hook_ = setMessageHook(false, "debug", "debug", "", HookNormal);
  }
  // The hook must be removed here because the base destructor leaves hooks registered (see
  // DestructorLeavesHooksInPlace), and the default system would keep calling a destroyed
  // collector.
  ~TraceCollector() override { removeMessageHook(hook_); }
  MessageHandleCode hookMessage(uint64_t, const ImsMessage& m) override {
    // Debug messages without a log record fail the cast and are skipped. The source check keeps
    // only the shared agent logger's lines.
    const auto* record = dynamic_cast<const Logger::LogMessageParameter*>(m.getParameter());
    if (record != nullptr && record->source == "imsagent") {
      // A local copy of the values fills the placeholders, so texts holds the line as it would be
      // printed.
      ZorvatCorelib::ParamStream values = record->values;
      texts.push_back(values.format(record->text));
    }
    return Handled;
  }
  std::vector<std::string> texts;

 private:
  uint64_t hook_;
};

// Every logger on the default system takes the message type as its new level, within
// Logger::MainLevel.
void setAllLoggerLevels(const char* level) {
  ImsMessage message("debug", "level", level, nullptr);
  Ims::sendDefault(message);
}

// Raises every logger of the default system, the shared one included, to flood level for one
// test and puts everything back afterwards.
class ImsAgentTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    // MainLevel caps every logger, so it has to be 8 before a level-8 message can take effect.
    savedMain_ = Logger::MainLevel;
    Logger::MainLevel = 8;
  }
  void TearDown() override {
    // Loggers go back to 7 before MainLevel is restored, so no logger stays at flood level into
    // the next test.
    setAllLoggerLevels("7");
    Logger::MainLevel = savedMain_;
  }

  // The collector is built before SetUp and destroyed after TearDown, so its hook covers the whole
  // test body.
  TraceCollector collector_;
  int savedMain_ = 7;
};

TEST_F(ImsAgentTrace, SendIsTracedAtFloodLevelExceptDebugMessagesAndLoggers) {
  ImsAgent agent("x");
  // This runs after agent x exists, so the shared logger it uses is already there and is raised
  // too.
  setAllLoggerLevels("8");
  ImsMessage plain("a", "b", "c", nullptr);
  agent.sendMessage(plain);
  ASSERT_EQ(1u, collector_.texts.size());
  EXPECT_EQ("ImsAgent::sendMessage:\n\tGeneral type: a\n\tGroup type  : b\n\tMessage type: c",
            collector_.texts[0]);

  // A message whose general type is "debug" is not traced, and neither is a send by an agent named
  // "logger", so the count stays at the one line above.
  ImsMessage debug("debug", "b", "c", nullptr);
  agent.sendMessage(debug);
  ImsAgent loggerNamed("logger");
  loggerNamed.sendMessage(plain);
  EXPECT_EQ(1u, collector_.texts.size());
}

TEST_F(ImsAgentTrace, HookAndTargetTracesKeepTheirTextsAsWritten) {
  ImsAgent agent("x");
  Target target("tgt", Handled);
  setAllLoggerLevels("8");
  ImsMessage message("a", "b", "c", nullptr);
  agent.sendMessage(target, message);
  agent.sendMessageThroughEMS(message, "one", "two", "three");
  // The hook is removed at once; only its two trace lines matter here.
  const uint64_t id = agent.setMessageHook(true, "g", "r", "m", HookNormal);
  agent.removeMessageHook(id);
  // Queued on a system of the test's own, which goes with it: the default system would keep
  // the message for a target destroyed at the end of this test.
  Ims own;
  ImsAgent ownAgent("y", own);
  ImsMessage queued("a", "b", "q", nullptr);
  ownAgent.queueMessage(target, queued, UINT64_MAX / 2);
  // There is one line each for the targeted send, the EMS send, setting the hook, removing it and
  // the queued message.
  ASSERT_EQ(5u, collector_.texts.size());
  EXPECT_EQ(
      "ImsAgent::sendMessage: To \"tgt\":\n\tGeneral type: a\n\tGroup type  : b\n\tMessage "
      "type: c",
      collector_.texts[0]);
  // The 's' after a placeholder stays in the line.
  EXPECT_EQ(
      "ImsAgent::sendMessageThroughEMS: To \"twos@threes\", from \"one\"\n\tGeneral type: "
      "a\n\tGroup type  : b\n\tMessage type: cs",
      collector_.texts[1]);
  EXPECT_EQ(
      "ImsAgent::setMessageHook: Setting hook:\n\tHook only once   : yes\n\tGeneral type glob: "
      "g\n\tGroup type glob  : r\n\tMessage type glob: m",
      collector_.texts[2]);
  EXPECT_EQ("ImsAgent::removeMessageHook: Removing hook " + std::to_string(id),
            collector_.texts[3]);
  // Only the start and a middle part are checked, because the line also holds the send time, which
  // depends on the clock.
  EXPECT_EQ(0u, collector_.texts[4].find("ImsAgent::queueMessageDelay: To \"tgt\", send at "));
  EXPECT_NE(std::string::npos, collector_.texts[4].find("\n\tGeneral type: a\n"));
}

TEST_F(ImsAgentTrace, LastAgentDeletesTheSharedLoggerAndTheNextCreatesANewOne) {
  {
    auto first = std::make_unique<ImsAgent>("x");
    auto second = std::make_unique<ImsAgent>("y");
    setAllLoggerLevels("8");
    // The second agent still holds the shared logger, so its send is traced at flood level. That
    // single line is what is counted below.
    first.reset();
    ImsMessage message("a", "b", "c", nullptr);
    second->sendMessage(message);
    EXPECT_EQ(1u, collector_.texts.size()) << "the shared logger went with the first agent";
  }
  // A new shared logger starts at level 7, so flood lines are silent again.
  ImsAgent third("z");
  ImsMessage message("a", "b", "c", nullptr);
  third.sendMessage(message);
  EXPECT_EQ(1u, collector_.texts.size());
}

TEST(ImsAgentCalls, SendToTargetIsTrueUnlessTheTargetDidNotHandle) {
  struct Case {
    MessageHandleCode answer;
    bool result;
  };
  // Any code other than NotHandled counts as delivered, even the out-of-range value 5.
  const Case kCases[] = {{NotHandled, false},
                         {Handled, true},
                         {HandledStop, true},
                         {static_cast<MessageHandleCode>(5), true}};
  ImsAgent sender("sender");
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    Target target("t", c.answer);
    ImsMessage message("a", "b", "c", nullptr);
    EXPECT_EQ(c.result, sender.sendMessage(target, message));
    ASSERT_EQ(1u, target.sources.size());
    // The send sets the sender as the message source before the target sees it.
    EXPECT_EQ(&sender, target.sources[0]);
  }
}

TEST(ImsAgentCalls, QueuedWithNoDelayIsDeliveredByTheNextUpdate) {
  // The fake clock holds time still until advance is called, so the hour delay below falls due
  // only when the test says so.
  ZorvatCorelibTest::FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 5, 1));
  ImsAgent sender("sender");
  Target target("t", Handled);
  ImsMessage now("a", "b", "now", nullptr);
  ImsMessage later("a", "b", "later", nullptr);
  // A delay of 0 is due at the next update, while 3600000 is the hour that the clock advances
  // below.
  EXPECT_TRUE(sender.queueMessageDelay(target, now, 0));
  EXPECT_TRUE(sender.queueMessageDelay(target, later, 3600000));
  Ims::updateDefault();
  EXPECT_EQ((std::vector<std::string>{"now"}), target.seen);
  EXPECT_EQ(&sender, target.sources[0]);
  // Delivered once its hour has passed, while the target still lives: the default system
  // outlives the test and must not keep a message for a destroyed agent.
  clock.advance(3600000);
  Ims::updateDefault();
  EXPECT_EQ((std::vector<std::string>{"now", "later"}), target.seen);
}

TEST(ImsAgentCalls, DuplicateHookWrapsTheBusException) {
  Ims system;
  ImsAgent agent("dup", system);
  agent.setMessageHook(system, false, "a", "b", "", HookNormal);
  try {
    // The once flag and a source filter do not make a hook on the same agent and triple distinct.
    // The bus's Hook_Duplicate comes back wrapped as ImsAgent::Hook_Duplicate, with an empty
    // message of its own, the bus exception as its single contained exception, and a location in
    // ImsAgent.cpp.
    agent.setMessageHook(system, agent, true, "a", "b", "", HookNormal);
    FAIL() << "no exception";
  } catch (ImsAgent::Hook_Duplicate& e) {
    EXPECT_EQ("Hook_Duplicate", e.getName());
    EXPECT_TRUE(e.getMessage().empty());
    ASSERT_EQ(1u, e.getContainedExceptions().size());
    EXPECT_EQ("@ims.hook.duplicate{Trying to set a hook identical to a hook already set};",
              e.getContainedExceptions()[0].getMessage());
    EXPECT_NE(std::string::npos, e.getLocations().find("ImsAgent.cpp"));
  }
  // Ids that were never handed out make both forms of removeMessageHook return false rather than
  // throw.
  EXPECT_FALSE(agent.removeMessageHook(system, 99));
  EXPECT_FALSE(agent.removeMessageHook(99999));
}

// The base destructor does not remove hooks (its subclasses do): the id stays registered.
TEST(ImsAgentCalls, DestructorLeavesHooksInPlace) {
  Ims system;
  uint64_t id = 0;
  {
    ImsAgent agent("short-lived", system);
    id = agent.setMessageHook(system, false, "a", "", "", HookNormal);
  }
  EXPECT_TRUE(system.removeMessageHook(id));
}

// Sees a message sent through EMS.
class EmsWatcher : public ImsAgent {
 public:
  explicit EmsWatcher(Ims& system) : ImsAgent("watcher", system) {}
  // After an EMS send the message carries general type "ems" and an EmsMessageParameter. That
  // parameter holds the former general type, the three address strings and the value of the
  // parameter it carried.
  MessageHandleCode hookMessage(uint64_t, const ImsMessage& m) override {
    general = m.getGeneralType();
    const auto* ems = dynamic_cast<const ZorvatCorelib::EmsMessageParameter*>(m.getParameter());
    if (ems != nullptr) {
      fields = ems->formerGeneralType + "|" + ems->first + "|" + ems->second + "|" + ems->third +
               "|" + std::to_string(ems->carriedValue);
    }
    return Handled;
  }
  std::string general;
  std::string fields;
};

TEST(ImsAgentCalls, EmsSendDescribesTheOriginalAndGivesItsParameterBack) {
  Ims system;
  ImsAgent sender("sender", system);
  ZorvatCorelib::ImsMessageParameter carried;
  carried.value = 42;
  ImsMessage message("conf", "query", "x", &carried);
  // Nothing hooks "ems" yet, so nobody handles the message and the call returns false.
  EXPECT_FALSE(sender.sendMessageThroughEMS(message, "me", "you", "host"));

  EmsWatcher watcher(system);
  watcher.setMessageHook(system, false, "ems", "", "", HookNormal);
  ImsMessage second("conf", "query", "x", &carried);
  EXPECT_TRUE(sender.sendMessageThroughEMS(second, "me", "you", "host"));
  EXPECT_EQ("ems", watcher.general);
  EXPECT_EQ("conf|me|you|host|42", watcher.fields);
  // The caller's message is left rewritten to general type "ems", but its own parameter pointer is
  // put back.
  EXPECT_EQ("ems", second.getGeneralType());
  EXPECT_EQ(&carried, second.getParameter());
}

}  // namespace
