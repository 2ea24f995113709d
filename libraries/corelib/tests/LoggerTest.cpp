/*
 * Tests Logger. It covers filtering by each logger's level under the global MainLevel cap,
 * "debug"/"level" control messages, record contents, name cutting, delivery to an owner instead of
 * the bus, exception logging, failed sends, mapping between level names and numbers, and fail
 * procedures. Collector agents hook "debug" messages on the default system and keep only records
 * from loggers of one name. recordOf flattens each message into a Record so tests can compare
 * fields. After each test the fixture sends level 7 to every logger and restores MainLevel.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <stdexcept>
#include <string>
#include <vector>

#include "corelib/base/GlobalData.h"
#include "corelib/ims/Logger.h"

namespace {

using ZorvatCorelib::Exception;
using ZorvatCorelib::GlobalData;
using ZorvatCorelib::Handled;
using ZorvatCorelib::HookNormal;
using ZorvatCorelib::Ims;
using ZorvatCorelib::ImsAgent;
using ZorvatCorelib::ImsMessage;
using ZorvatCorelib::Logger;
using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::NotHandled;
using ZorvatCorelib::ParamStream;

struct Record {
  std::string group;
  std::string type;
  int level;
  std::string text;    // as sent, placeholders included
  std::string filled;  // with the values filled in
  std::int64_t threadId;
  int processId;
  std::uint64_t time;
  ImsAgent* sender;
};

// Messages without a log parameter become level -1 with empty fields.
Record recordOf(const ImsMessage& m) {
  const auto* p = dynamic_cast<const Logger::LogMessageParameter*>(m.getParameter());
  if (p == nullptr)
    return Record{m.getGroupType(), m.getMessageType(), -1, "", "", 0, 0, 0, nullptr};
  // Placeholders are filled from a local copy of the values, so filled is the line as it would
  // read.
  ParamStream values = p->values;
  return Record{m.getGroupType(),       m.getMessageType(), p->level,     p->text,
                values.format(p->text), p->threadId,        p->processId, p->time,
                m.getSource()};
}

// Keeps the records of the default system that come from loggers of one name.
class Collector : public ImsAgent {
 public:
  // Named "logger" like the trace collector in ImsAgentTest, so it does not trace its own hook
  // calls.
  explicit Collector(const std::string& loggerName) : ImsAgent("logger"), name_(loggerName) {
    // This also matches the level control messages; they carry no log parameter and are dropped by
    // the cast below.
    hook_ = setMessageHook(false, "debug", "", "", HookNormal);
  }
  ~Collector() override { removeMessageHook(hook_); }
  MessageHandleCode hookMessage(uint64_t, const ImsMessage& m) override {
    const auto* p = dynamic_cast<const Logger::LogMessageParameter*>(m.getParameter());
    if (p != nullptr && p->source == name_) records.push_back(recordOf(m));
    return Handled;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& r : records) result.push_back(r.filled);
    return result;
  }
  std::vector<Record> records;

 private:
  std::string name_;
  uint64_t hook_;
};

// Receives records as a logger's owner; can fail the send.
class Owner : public ImsAgent {
 public:
  Owner() : ImsAgent("owner") {}
  MessageHandleCode handleMessage(const ImsMessage& m) override {
    // A library exception takes precedence over a standard one when both flags are set.
    if (throwLibrary) throw Exception("@test.owner{" + failText + "};");
    if (throwOther) throw std::runtime_error("other");
    records.push_back(recordOf(m));
    return Handled;
  }
  std::vector<Record> records;
  bool throwLibrary = false;
  bool throwOther = false;
  std::string failText = "Send failed";
};

ImsMessage levelMessage(const char* level) { return ImsMessage("debug", "level", level, nullptr); }

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { Logger::MainLevel = 7; }
  void TearDown() override {
    Ims::sendDefault(levelMessage("7"));
    Logger::MainLevel = 7;
  }

  // Calls each level method once with the text "<level>".
  static void logAllLevels(const Logger& logger) {
    logger.fatal("1");
    logger.error("2");
    logger.warning("3");
    logger.info("4");
    logger.verbose("5");
    logger.debug("6");
    logger.trace("7");
    logger.flood("8");
  }
};

TEST_F(LoggerTest, LevelsUpToSevenPassAtSevenAsTypedRecords) {
  Collector collector("lv");
  Logger logger("lv", nullptr);
  logAllLevels(logger);
  // Level 8 is missing because a new logger starts at 7.
  ASSERT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}), collector.texts());
  for (const auto& r : collector.records) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.text, r.type);
    EXPECT_EQ(std::stoi(r.text), r.level);
    // The message type carries the level number, and levels 1 to 3 go out in group "functional",
    // the rest in "debug". The logger itself is the sender.
    EXPECT_EQ(r.level <= 3 ? "functional" : "debug", r.group);
    EXPECT_EQ(&logger, r.sender);
  }
}

TEST_F(LoggerTest, MainLevelCapsEveryLogger) {
  Collector collector("cap");
  Logger logger("cap", nullptr);
  // MainLevel 2 cuts the logger down even though the logger's own level is 7.
  Logger::MainLevel = 2;
  logAllLevels(logger);
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), collector.texts());
}

TEST_F(LoggerTest, LevelMessagesSetTheLevelWithinMainLevel) {
  struct Case {
    const char* level;
    std::vector<std::string> passing;  // after the message
  };
  // The cases run in order on one logger, so each unchanged row keeps the level of the row before
  // it. "5x" reads its leading digits as 5.
  const Case kCases[] = {
      {"8", {"1", "2", "3", "4", "5", "6", "7"}},  // above MainLevel: unchanged
      {"3", {"1", "2", "3"}},
      {"-1", {"1", "2", "3"}},  // negative: unchanged
      {"5x", {"1", "2", "3", "4", "5"}},
      {"abc", {}},  // unreadable: 0, the logger is off
  };
  Collector collector("lm");
  Logger logger("lm", nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(Handled, logger.handleMessage(levelMessage(c.level)));
    collector.records.clear();
    logAllLevels(logger);
    EXPECT_EQ(c.passing, collector.texts());
  }
  // A different group or a different general type is not a level message, and level messages only
  // count through handleMessage, not as hooks.
  EXPECT_EQ(NotHandled, logger.handleMessage(ImsMessage("debug", "other", "3", nullptr)));
  EXPECT_EQ(NotHandled, logger.handleMessage(ImsMessage("conf", "level", "3", nullptr)));
  EXPECT_EQ(NotHandled, logger.hookMessage(987654, levelMessage("3")));
}

TEST_F(LoggerTest, LevelMessageOnTheBusReachesEveryLogger) {
  Collector first("first");
  Collector second("second");
  Logger a("first", nullptr);
  Logger b("second", nullptr);
  // The send is true because the loggers on the default system handle level messages.
  EXPECT_TRUE(Ims::sendDefault(levelMessage("5")));
  a.verbose("v");
  a.debug("d");
  b.verbose("v");
  b.debug("d");
  EXPECT_EQ((std::vector<std::string>{"v"}), first.texts());
  EXPECT_EQ((std::vector<std::string>{"v"}), second.texts());
}

TEST_F(LoggerTest, RecordCarriesSourceValuesAndCaller) {
  Collector collector("rec");
  Logger logger("rec", nullptr);
  // Each % takes the next streamed value in order. The record keeps the raw text, and the values
  // are filled only on formatting.
  logger.info("Found % of %", ParamStream() << 3 << "files");
  ASSERT_EQ(1u, collector.records.size());
  const Record& r = collector.records[0];
  EXPECT_EQ("Found % of %", r.text);
  EXPECT_EQ("Found 3 of files", r.filled);
#ifdef _WIN32
  EXPECT_EQ(static_cast<int>(GetCurrentProcessId()), r.processId);
  EXPECT_EQ(static_cast<std::int64_t>(GetCurrentThreadId()), r.threadId);
#else
  EXPECT_EQ(static_cast<int>(getpid()), r.processId);
  EXPECT_EQ(static_cast<std::int64_t>(syscall(SYS_gettid)), r.threadId);
#endif
  EXPECT_GT(r.time, 2209075200000u);  // after 1970
}

TEST_F(LoggerTest, NamesAreCutOnlyBySetName) {
  Collector longName("abcdefghijkl");
  Collector cutName("abcdefghij");
  Logger logger("abcdefghijkl", nullptr);
  logger.info("whole");
  // The constructor keeps all twelve characters, while setName cuts the same name to ten,
  // "abcdefghij".
  logger.setName("abcdefghijkl");
  logger.info("cut");
  EXPECT_EQ((std::vector<std::string>{"whole"}), longName.texts());
  EXPECT_EQ((std::vector<std::string>{"cut"}), cutName.texts());
}

TEST_F(LoggerTest, OwnerReceivesRecordsInsteadOfTheBus) {
  Collector collector("owned");
  Owner owner;
  // With an owner set, records reach the owner's handleMessage and never the bus.
  Logger logger("owned", &owner);
  logger.warning("w");
  EXPECT_TRUE(collector.records.empty());
  ASSERT_EQ(1u, owner.records.size());
  EXPECT_EQ("w", owner.records[0].text);
  EXPECT_EQ("functional", owner.records[0].group);
  EXPECT_EQ(&logger, owner.records[0].sender);
}

TEST_F(LoggerTest, ExceptionsAreLoggedCausesFirst) {
  Collector collector("exc");
  Logger logger("exc", nullptr);

  logger.error(Exception());

  Exception inner("@t.inner{Inner %};", " @logsrc{file=\"i.cc\" line=1};", ParamStream() << 7);
  Exception middle(" @logsrc{file=\"m.cc\" line=2};", inner);
  Exception outer;
  outer.addContained(middle);
  outer.addContained(Exception("@t.other{Other};"));
  // Causes come first: inner, then middle, which has no message of its own and prints as a
  // container line. Then the other exception, then outer's container line. Inner's source tag
  // stays appended to its text.
  logger.error(outer);
  logger.flood(outer);  // does not pass

  EXPECT_EQ((std::vector<std::string>{
                "Exception: <NO MESSAGE>",
                "Exception: @t.inner{Inner 7}; @logsrc{file=\"i.cc\" line=1};",
                "Exception: Container for above exceptions",
                "Exception: @t.other{Other};",
                "Exception: Container for above exceptions",
            }),
            collector.texts());
  // Exception records go out at error level 2, the level of the call that logged them.
  for (const auto& r : collector.records) EXPECT_EQ(2, r.level);
}

// A failed send must not reach the caller: it sets the quit state and says so on standard
// output.
TEST_F(LoggerTest, LibraryExceptionWhileSendingPrintsFatalErrorAndQuits) {
  // Clears any quit state left by earlier tests.
  GlobalData::reset();
  Owner owner;
  owner.throwLibrary = true;
  Logger logger("fails", &owner);
  testing::internal::CaptureStdout();
  logger.info("x");
  owner.failText = "Again";
  logger.info("y");
  const std::string out = testing::internal::GetCapturedStdout();
  // Each failed send prints its own line, and none reaches the caller.
  EXPECT_EQ("FATAL ERROR: Exception: Send failed\nFATAL ERROR: Exception: Again\n", out);
  std::string reason;
  // The quit reason keeps the first failure's text, not "Again".
  EXPECT_TRUE(GlobalData::mustQuit(reason));
  EXPECT_EQ("Exception: Send failed", reason);
  EXPECT_EQ(GlobalData::kQuit, GlobalData::SCode);
  GlobalData::reset();

  owner.throwLibrary = false;
  owner.throwOther = true;
  // Exceptions that are not library exceptions are passed on to the caller.
  EXPECT_THROW(logger.info("z"), std::runtime_error);
}

TEST(LoggerLevels, MapsNamesAndNumbers) {
  struct Case {
    const char* name;
    int level;
    bool valid;
  };
  // Names match without regard to case but must be exact, so a trailing space is invalid. Unknown
  // names map to 0 like "none" but are reported invalid.
  const Case kCases[] = {{"none", 0, true},    {"FATAL", 1, true}, {"Error", 2, true},
                         {"warning", 3, true}, {"Info", 4, true},  {"verbose", 5, true},
                         {"debug", 6, true},   {"TRACE", 7, true}, {"Flood", 8, true},
                         {"loud", 0, false},   {"", 0, false},     {"info ", 0, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.level, Logger::mapDebugLevel(std::string(c.name)));
    EXPECT_EQ(c.valid, Logger::isValidDebugLevel(c.name));
  }
  // Names come back in lower case, and numbers outside 0 to 8 give "undefined".
  EXPECT_EQ("none", Logger::mapDebugLevel(0));
  EXPECT_EQ("trace", Logger::mapDebugLevel(7));
  EXPECT_EQ("flood", Logger::mapDebugLevel(8));
  EXPECT_EQ("undefined", Logger::mapDebugLevel(9));
  EXPECT_EQ("undefined", Logger::mapDebugLevel(-1));
}

TEST_F(LoggerTest, FailLogsByProcedure) {
  Collector collector("fail");
  Logger logger("fail", nullptr);
  // FailDebug logs at level 6 with text "first: third"; the second and fourth arguments do not
  // appear.
  logger.fail(FailDebug, "first", "second", "third", "fourth");
  logger.fail(FailWarning, "first", "a.b", "Text %", ";", ParamStream() << 5);
  logger.fail(FailError, "first", "a.b", "third", "");
  logger.fail(FailFatal, "first", "a.b", "third", "");
  // An unknown procedure logs nothing, which leaves four records. Warning, error and fatal use
  // levels 3, 2 and 1 and build "@second{third}" followed by the fourth argument.
  logger.fail(static_cast<FailProcedure>(9), "first", "a.b", "third", "");
  ASSERT_EQ(4u, collector.records.size());
  EXPECT_EQ(6, collector.records[0].level);
  EXPECT_EQ("first: third", collector.records[0].text);
  EXPECT_EQ(3, collector.records[1].level);
  EXPECT_EQ("@a.b{Text %};", collector.records[1].text);
  EXPECT_EQ("@a.b{Text 5};", collector.records[1].filled);
  EXPECT_EQ(2, collector.records[2].level);
  EXPECT_EQ(1, collector.records[3].level);
  EXPECT_EQ("@a.b{third}", collector.records[3].text);
}

}  // namespace
