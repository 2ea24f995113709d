/*
 * Tests the shared logging helpers. It covers the name and id lookups for modules, severities and
 * applications, and format, which fills printf-like placeholders from the parameter text
 * ParamStream builds. It also covers toLogLine, which renders a record as a line, and
 * loadMessages, which reads "*.mess" catalogues from a LogMessages folder below a given path. The
 * cases show that the parameter text is a run of pieces, each a type letter, then the value, then
 * "\x1A", for example "sa\x1A" for the text "a", and that format uses these pieces in order.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "common/FileUtils.h"
#include "common/tests/TimeTestSupport.h"
#include "logconf/LogCommons.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerCentre.h"
#include "logconf/ParamStream.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::LogCommons;
using Zorvat::LogRecord;
using Zorvat::ParamStream;

// Aliases share an id ("LOG" and "Logger" both give 2), and "notice" and "seatrak" show that
// matching ignores letter case. An unknown application name gives 0. Unknown module and
// application ids give "<<Unknown>>", but a severity without a name, such as 5 or -1, gives an
// empty text.
TEST(LogCommonsTables, LookupsGiveTheirNoRowValues) {
  EXPECT_EQ(2, LogCommons::getModuleId("LOG"));
  EXPECT_EQ(2, LogCommons::getModuleId("Logger"));
  EXPECT_EQ(12, LogCommons::getModuleId("seatrak"));
  EXPECT_EQ(1, LogCommons::getModuleId("Configuration"));
  EXPECT_EQ(64, LogCommons::getModuleId("flex"));
  EXPECT_EQ("<<Unknown>>", LogCommons::getModuleName(11));
  EXPECT_EQ("Seatrak", LogCommons::getModuleName(12));
  EXPECT_EQ(5, LogCommons::getSeverityId("NOTHING"));
  EXPECT_EQ(5, LogCommons::getSeverityId("NONE"));
  EXPECT_EQ(6, LogCommons::getSeverityId("notice"));
  EXPECT_EQ(3, LogCommons::getSeverityId("CRITICAL"));
  EXPECT_EQ("", LogCommons::getSeverityName(5));
  EXPECT_EQ("", LogCommons::getSeverityName(-1));
  EXPECT_EQ("FATAL", LogCommons::getSeverityName(4));
  EXPECT_EQ(10, LogCommons::getApplicationId("SeaTrak"));
  EXPECT_EQ(0, LogCommons::getApplicationId("tasklint"));
  EXPECT_EQ("<<Unknown>>", LogCommons::getApplicationName(9));
}

// Turns a stream into its encoded text, so that the case table can hold plain strings next to
// hand-written encodings.
std::string params(const ParamStream& stream) { return stream.getText(); }

TEST(LogCommonsFormat, FillsPlaceholdersByType) {
  struct Case {
    const char* name;
    std::string text;
    std::string paramText;
    std::string expected;
  };
  const Case kCases[] = {
      {"in order", "%i items in %s", params(ParamStream() << 3 << "box"), "3 items in box"},
      {"wrong types", "%i items in %s", params(ParamStream() << "box" << 3),
       "\\box\\ items in \\3\\"},
      {"no entries", "%i items in %s", "", "<\?\?\?> items in <\?\?\?>"},
      {"surplus dropped", "%s",
       params(ParamStream() << "a"
                            << "b"),
       "a"},
      {"percent with entry left", "100%% of %s", params(ParamStream() << "x"), "100% of x"},
      {"percent without entry", "100%%", "", "100<\?\?\?>"},
      {"percent last", "x%", params(ParamStream() << "y"), "x<\?\?\?>"},
      {"date and span", "%d/%p",
       params(ParamStream() << Zorvat::DateTime(int64_t{5}) << Zorvat::TimeSpan(int64_t{6})),
       "5/6"},
      {"real as number", "%f", params(ParamStream() << 0.5), "0.5"},
      {"unknown placeholder", "%x", params(ParamStream() << "v"), "\\v\\"},
      {"empty text entry", "[%s]", params(ParamStream() << ""), "[]"},
      {"empty pieces dropped", "%s%s", "\x1A\x1Asa\x1A\x1Asb\x1A", "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // Format rewrites text in place, which is why each case copies it first.
    LogCommons::format(text, c.paramText);
    EXPECT_EQ(c.expected, text);
  }
}

// Builds records with a fixed time, application 10 and thread 4711, so that each expected line is
// exact. TearDown clears the process-wide line prefix so that a test which sets it cannot change
// the lines of the others.
class LogLine : public testing::Test {
 protected:
  void TearDown() override { Zorvat::LoggerCentre::setLinePrefix(""); }

  static LogRecord record(std::uint8_t kind, int module, int code, const std::string& text) {
    LogRecord r;
    r.kind = kind;
    r.application = 10;
    r.module = module;
    // Only catalogue messages keep a code. Debug records always carry kDebugCode.
    r.code = kind == LogRecord::kMessage ? code : LogRecord::kDebugCode;
    r.severity = 0;
    r.debugLevel = 3;
    r.time.setInternalTime(ZorvatTest::kNow);
    r.threadId = 4711;
    r.text = text;
    return r;
  }

  ZorvatTest::ScopedZone zone_{"UTC", std::nullopt};
};

// In the full form, the severity name is padded to nine columns, then comes the time, then
// "(application.module.code)" with the module and code padded to two digits (05, 07, 123), then
// the thread id. When found is false, the line reads "(Message not found.)" followed by each
// parameter and two spaces. "\x1B" also separates pieces, as the "old separator" case shows. Debug
// lines show "debug-N" and omit the code. The short form starts with the severity digit, or 9 for
// debug.
TEST_F(LogLine, RendersEachKindOfRecord) {
  struct Case {
    const char* name;
    LogRecord record;
    bool full;
    bool found;
    std::string expected;
  };
  LogRecord error = record(LogRecord::kMessage, 5, 123, "Disk full.");
  error.severity = 2;
  LogRecord oddSeverity = record(LogRecord::kMessage, 12, 7, "x");
  // Severity 9 has no name, so nine blanks stand where the name would go.
  oddSeverity.severity = 9;
  const Case kCases[] = {
      {"missing text", record(LogRecord::kMessage, 12, 7, ""), true, false,
       "NOTICE   2024-06-15T12:00:00 (10.12.07) 4711: (Message not found.)"},
      {"missing text with parameters",
       record(LogRecord::kMessage, 12, 7, params(ParamStream() << "abc" << 42)), true, false,
       "NOTICE   2024-06-15T12:00:00 (10.12.07) 4711: (Message not found.) Parameters: abc  42  "},
      {"old separator", record(LogRecord::kMessage, 12, 7, "sa\x1Bnb\x1A"), true, false,
       "NOTICE   2024-06-15T12:00:00 (10.12.07) 4711: (Message not found.) Parameters: a  b  "},
      {"found", error, true, true, "ERROR    2024-06-15T12:00:00 (10.05.123) 4711: Disk full."},
      {"debug", record(LogRecord::kDebug, 12, 0, "Polling."), true, false,
       "debug-3  2024-06-15T12:00:00 (10.12)    4711: Polling."},
      {"short form", error, false, true, "2(10.05.123) 4711: Disk full."},
      {"short debug", record(LogRecord::kDebug, 1, 0, "t"), false, false, "9(10.01)    4711: t"},
      {"no severity name", oddSeverity, true, true,
       "         2024-06-15T12:00:00 (10.12.07) 4711: x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, LogCommons::toLogLine(c.record, c.full, c.found));
  }
}

TEST_F(LogLine, PrefixStandsBeforeTheThreadId) {
  // The prefix goes before the thread id, joined with a dot: "poll.4711".
  Zorvat::LoggerCentre::setLinePrefix("poll");
  EXPECT_EQ("debug-3  2024-06-15T12:00:00 (10.12)    poll.4711: go",
            LogCommons::toLogLine(record(LogRecord::kDebug, 12, 0, "go"), true, false));
}

class Catalogue : public testing::Test {
 protected:
  // Each catalogue file must sit in a LogMessages folder below the path passed to loadMessages.
  void SetUp() override { ASSERT_TRUE(Zorvat::FileUtils::makeDir(dir_.file("LogMessages"))); }

  void writeCatalogue(const std::string& name, const std::string& content) {
    ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("LogMessages/" + name), content));
  }

  ZorvatTest::TempDir dir_;
  LogCommons commons_;
};

TEST_F(Catalogue, ReadsTrimmedEntriesAndKeepsTheFirstOfARepeatedCode) {
  writeCatalogue("seatrak.mess",
                 "// comment: 1: not a message\n"
                 "\n"
                 "  7 :  Polled %s.  \n"
                 "7: Second text for seven.\n"
                 "word\n"
                 "12:a: b\r\n"
                 "-3:negative\n");
  // The second argument is a comma-separated list of the module names to load.
  const LogCommons::LoadReport report = commons_.loadMessages(dir_.path(), "seatrak,configuration");
  ASSERT_TRUE(report.success) << report.error;
  EXPECT_EQ(std::list<std::string>{"seatrak"}, report.loadedModules);
  // Five lines are read as entries: both 7s, "word", 12 and -3. The count includes the repeated
  // code, and "word", which has no code, is stored under code 0 with an empty text.
  EXPECT_EQ(std::list<int>{5}, report.messageCounts);
  struct Case {
    int code;
    const char* text;
  };
  // The code and text are trimmed, only the first text for code 7 is kept, and text after the
  // first colon stays whole ("a: b").
  const Case kCases[] = {{7, "Polled %s."}, {0, ""}, {12, "a: b"}, {-3, "negative"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    std::string text = "untouched";
    ASSERT_TRUE(commons_.getMessage(12, c.code, text));
    EXPECT_EQ(c.text, text);
  }
  std::string text = "untouched";
  // Nothing was loaded for module 1, so the lookup fails and leaves text untouched.
  EXPECT_FALSE(commons_.getMessage(1, 7, text));
  EXPECT_EQ("untouched", text);
}

TEST_F(Catalogue, ByteOrderMarkBeforeTheFirstEntryIsPassedOver) {
  // The three bytes before the first entry are skipped, so code 7 still parses. The trailing "\r"
  // is dropped from each text.
  writeCatalogue("seatrak.mess",
                 "\xEF\xBB\xBF"
                 "7: Polled %s.\r\n8: Done.\r\n");
  const LogCommons::LoadReport report = commons_.loadMessages(dir_.path(), "seatrak");
  ASSERT_TRUE(report.success) << report.error;
  EXPECT_EQ(std::list<int>{2}, report.messageCounts);
  std::string text;
  ASSERT_TRUE(commons_.getMessage(12, 7, text));
  EXPECT_EQ("Polled %s.", text);
}

TEST_F(Catalogue, RejectsUnknownAndUnwantedModules) {
  writeCatalogue("logger.mess", "1: logger text\n");
  writeCatalogue("flex.mess", "1: no such module\n");
  writeCatalogue("configuration.mess", "1: File %s cannot be read: %s\n");
  writeCatalogue("notes.txt", "1: not a catalogue\n");
  // A trailing slash on the path gives the same result. Files not ending in ".mess" are neither
  // loaded nor reported as rejected. "logger" is not in the requested list and lands in
  // rejectedModules.
  const LogCommons::LoadReport report =
      commons_.loadMessages(dir_.path() + "/", "seatrak,configuration");
  ASSERT_TRUE(report.success) << report.error;
  EXPECT_EQ(std::list<std::string>{"configuration"}, report.loadedModules);
  std::list<std::string> rejected = report.rejectedModules;
  rejected.sort();
  EXPECT_EQ((std::list<std::string>{"flex", "logger"}), rejected);
  std::string text;
  EXPECT_TRUE(commons_.getMessage(1, 1, text));
  EXPECT_FALSE(commons_.getMessage(2, 1, text));
}

// Under "all", "log.mess" loads as module 2, the id shared by the logger's names, yet "flex" is
// still rejected.
TEST_F(Catalogue, AllLoadsEveryKnownModuleButNoUnknownOne) {
  writeCatalogue("log.mess", "4: alias of the logger\n");
  writeCatalogue("flex.mess", "1: no such module\n");
  const LogCommons::LoadReport report = commons_.loadMessages(dir_.path(), "all");
  ASSERT_TRUE(report.success);
  EXPECT_EQ(std::list<std::string>{"log"}, report.loadedModules);
  EXPECT_EQ(std::list<std::string>{"flex"}, report.rejectedModules);
  std::string text;
  EXPECT_TRUE(commons_.getMessage(2, 4, text));
}

TEST_F(Catalogue, MissingFolderLoadsNothingSuccessfully) {
  // A folder that does not exist is not an error: the load succeeds with nothing loaded and an
  // empty error.
  const LogCommons::LoadReport report = commons_.loadMessages(dir_.file("elsewhere"), "all");
  EXPECT_TRUE(report.success);
  EXPECT_TRUE(report.loadedModules.empty());
  EXPECT_TRUE(report.error.empty());
}

}  // namespace
