/*
 * Tests how a LogRecord turns into a text of fields, each ended by "\x1C", and back. The fields
 * are the tag, kind, application, module, time, severity or debug level, text, thread id and code.
 * fromText refuses a text whose tag or kind it does not know. Because the record text is not
 * escaped, a separator inside it shifts every field after it.
 */
#include <gtest/gtest.h>

#include "logconf/LogCommons.h"
#include "logconf/LogRecord.h"

namespace {

using Zorvat::LogRecord;

LogRecord catalogueRecord() {
  LogRecord record;
  record.kind = LogRecord::kMessage;
  record.application = 10;
  record.module = 12;
  record.time.setInternalTime(1700000000);
  record.severity = 2;
  record.code = 7;
  // Parameter pieces as ParamStream encodes them: the text "abc" and the number 42.
  record.text = "sabc\x1An42\x1A";
  record.threadId = 4711;
  return record;
}

// A field trace: tag, "LOG" as the kind, 10, 12, 1700000000, severity 2, the parameter text,
// thread 4711 and code 7, nine fields in all.
TEST(LogRecord, CatalogueMessageTextHasNineFields) {
  EXPECT_EQ(std::string("Zorvat\x1CLOG\x1C"
                        "10\x1C"
                        "12\x1C"
                        "1700000000\x1C"
                        "2\x1C"
                        "sabc\x1An42\x1A\x1C"
                        "4711\x1C"
                        "7\x1C"),
            catalogueRecord().toText());
}

TEST(LogRecord, SurvivesTextRoundTrip) {
  LogRecord debug;
  debug.kind = LogRecord::kDebug;
  debug.application = 10;
  debug.module = 1;
  debug.time.setInternalTime(1718452800);
  debug.debugLevel = 3;
  debug.code = 5;  // a debug record carries no code: it reads back as 99999
  debug.text = "ConfReader: Created.";
  debug.threadId = -1;
  for (const LogRecord& original : {catalogueRecord(), debug}) {
    SCOPED_TRACE(original.text);
    LogRecord copy;
    // The time mode is not part of the text, so a value set beforehand must survive fromText
    // unchanged.
    copy.timeMode = 2;
    ASSERT_TRUE(copy.fromText(original.toText()));
    EXPECT_EQ(original.kind, copy.kind);
    EXPECT_EQ(original.application, copy.application);
    EXPECT_EQ(original.module, copy.module);
    EXPECT_EQ(original.time, copy.time);
    EXPECT_EQ(original.text, copy.text);
    EXPECT_EQ(original.threadId, copy.threadId);
    EXPECT_EQ(2, copy.timeMode);
    if (original.kind == LogRecord::kMessage) {
      EXPECT_EQ(original.severity, copy.severity);
      EXPECT_EQ(original.code, copy.code);
    } else {
      EXPECT_EQ(original.debugLevel, copy.debugLevel);
      EXPECT_EQ(LogRecord::kDebugCode, copy.code);
    }
  }
}

TEST(LogRecord, RefusesWrongTagOrKind) {
  const std::string good = catalogueRecord().toText();
  // The bad texts are the tag in the wrong letter case, the tag with an extra character, the
  // unknown kind "NOTE", and an empty text.
  const std::string kBad[] = {"zorvat" + good.substr(6), "Zorvat2" + good.substr(6),
                              std::string("Zorvat\x1CNOTE\x1C"
                                          "10\x1C"),
                              ""};
  for (const std::string& text : kBad) {
    SCOPED_TRACE(text);
    LogRecord record;
    EXPECT_FALSE(record.fromText(text));
  }
}

// The "\x1C" inside the text ends the text field early. The "99" then fills the thread id slot,
// and the real thread id 4711 is read as the code.
TEST(LogRecord, SeparatorInsideTextShiftsTheFields) {
  LogRecord record = catalogueRecord();
  record.text =
      "a\x1C"
      "99";
  LogRecord copy;
  ASSERT_TRUE(copy.fromText(record.toText()));
  EXPECT_EQ("a", copy.text);
  EXPECT_EQ(99, copy.threadId);
  EXPECT_EQ(4711, copy.code);
}

// isDebugRecord looks at the kind at a fixed place after the tag, so a text cut off at "DEBU" is
// not a debug record.
TEST(LogRecord, KindIsReadableAtItsFixedPosition) {
  LogRecord debug = catalogueRecord();
  debug.kind = LogRecord::kDebug;
  EXPECT_TRUE(Zorvat::LogCommons::isDebugRecord(debug.toText()));
  EXPECT_FALSE(Zorvat::LogCommons::isDebugRecord(catalogueRecord().toText()));
  EXPECT_FALSE(
      Zorvat::LogCommons::isDebugRecord("Zorvat\x1C"
                                        "DEBU"));
}

}  // namespace
