/*
 * Tests DataLogFormat, which writes colon-separated entry and feature records, and "@key=value"
 * header lines, for record versions 21 to 25. Later versions add fields: a cost field and a blank
 * field after the feature version in 22, one more field in 24, and a trailing field on entries in
 * 25. RecordTest holds one feature and one entry that each test changes before writing. fieldsOf
 * splits a record on every colon, so tests index fields by position. Values are made safe by
 * turning separators into '_' and escaping control bytes as "\xHH". The tests check that the field
 * count never shifts and that escaped bytes read back whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/SmartPointer.h"
#include "seatrak/datalog/Anonymizer.h"
#include "seatrak/datalog/DataLogFormat.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"

namespace {

using Zorvat::DataLogFormat;
using Zorvat::Entry;
using Zorvat::Feature;

// Splits on every colon without regard to escapes, so n colons give n + 1 fields; "a::b" gives
// "a", "" and "b".
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at = line.find(':'); at != std::string::npos; at = line.find(':', start)) {
    fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The solver checkout of the worked example: 10 licences on the feature, 2 held by jdoe.
class RecordTest : public testing::Test {
 protected:
  // The feature holds 10 licences, of which the entry holds 2, starting at internal time
  // 1700000100.
  RecordTest() : feature_(Zorvat::createFeature(nullptr)) {
    feature_->setName("solver");
    std::string version = "11.2";
    feature_->setVersion(version);
    feature_->setDaemon("vend1");
    feature_->setLicenses(10);
    entry_.setUser("jdoe");
    entry_.setDisplay("ws12");
    entry_.setHost("ws12");
    entry_.setServerHost("lic1");
    entry_.setServerPort(27000);
    entry_.setHandle("101");
    entry_.setStartTime(Zorvat::DateTime(std::int64_t{1700000100}));
    entry_.setVersion("11.2");
    entry_.setLicenses(2);
    entry_.setLock(Feature::kNoLock, "");
  }
  // Anonymizer rules are static, so they are cleared after each test to keep a rule from reaching
  // other tests.
  void TearDown() override { Zorvat::Anonymizer::clearRules(); }

  // The entry record without its line feed; fails the test when the line end is wrong.
  std::string entryLine(long version, bool expired = false) {
    std::string out;
    // An entry record names its feature and product too, which is why the feature and product name
    // are passed along with the entry.
    DataLogFormat::appendEntryRecord(out, *feature_, product_, entry_, expired, version);
    EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
    EXPECT_EQ('\n', out.back());
    out.pop_back();
    return out;
  }

  Zorvat::SmartComparisonPointer<Feature> feature_;
  Entry entry_;
  std::string product_ = "CAD_lic1";
};

TEST_F(RecordTest, EntryAndFeatureRecordsHaveTheFieldsOfTheirVersion) {
  struct Case {
    long version;
    const char* entry;
    const char* feature;
  };
  const Case cases[] = {
      {21, "1:0:CAD_lic1:solver:11.2:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99",
       "2:0:CAD_lic1:solver:11.2:10"},
      {22,
       "1:0:CAD_lic1:solver:11.2: :1:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
       "99",
       "2:0:CAD_lic1:solver:11.2: :1:10"},
      {23,
       "1:0:CAD_lic1:solver:11.2: :1:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
       "99",
       "2:0:CAD_lic1:solver:11.2: :1:10"},
      {24,
       "1:0:CAD_lic1:solver:11.2: :1:0:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11."
       "2:99",
       "2:0:CAD_lic1:solver:11.2: :1:0:10"},
      {25,
       "1:0:CAD_lic1:solver:11.2: :1:0:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11."
       "2:99:0",
       "2:0:CAD_lic1:solver:11.2: :1:0:10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(c.entry, entryLine(c.version));
    std::string feature;
    // The feature record of each version matches the first fields of its entry record.
    DataLogFormat::appendFeatureRecord(feature, DataLogFormat::kFeatureRecord, *feature_, product_,
                                       c.version);
    EXPECT_EQ(std::string(c.feature) + "\n", feature);
  }
}

TEST_F(RecordTest, ExpiredEntryWritesNoLicencesAndNoQueue) {
  // Even with licences 2 and queued 3, an expired entry writes 0 in both fields.
  entry_.setQueued(3);
  EXPECT_EQ(
      "1:0:CAD_lic1:solver:11.2: :1:0:10:0:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:"
      "99:0",
      entryLine(25, true));
}

TEST_F(RecordTest, SeparatorOrLineEndInsideAValueNeverShiftsTheFields) {
  struct Case {
    const char* name;
    std::function<void(Feature&, Entry&, std::string&)> set;
  };
  const std::vector<Case> cases = {
      {"user", [](Feature&, Entry& e, std::string&) { e.setUser("dom:jdoe"); }},
      {"user line feed", [](Feature&, Entry& e, std::string&) { e.setUser("jd\noe"); }},
      {"host", [](Feature&, Entry& e, std::string&) { e.setHost("ws12:0"); }},
      {"display", [](Feature&, Entry& e, std::string&) { e.setDisplay("ws12:0.0"); }},
      {"display carriage return", [](Feature&, Entry& e, std::string&) { e.setDisplay("ws\r12"); }},
      {"handle", [](Feature&, Entry& e, std::string&) { e.setHandle("10:1"); }},
      {"entry version", [](Feature&, Entry& e, std::string&) { e.setVersion("11:2"); }},
      {"server host", [](Feature&, Entry& e, std::string&) { e.setServerHost("lic\n1"); }},
      {"lock value", [](Feature&, Entry& e, std::string&) { e.setLock(4, "ws12:0"); }},
      {"feature version",
       [](Feature& f, Entry&, std::string&) {
         std::string version = "11:2";
         f.setVersion(version);
       }},
      {"token pool", [](Feature& f, Entry&, std::string&) { f.setTokenPool("pool:a"); }},
      {"feature name", [](Feature& f, Entry&, std::string&) { f.setName("sol\nver"); }},
      {"daemon", [](Feature& f, Entry&, std::string&) { f.setDaemon("ve\r\nnd1"); }},
      {"product name", [](Feature&, Entry&, std::string& p) { p = "CAD:x_lic1"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto feature = Zorvat::createFeature(nullptr);
    feature->setName("solver");
    std::string version = "11.2";
    feature->setVersion(version);
    feature->setDaemon("vend1");
    feature->setLicenses(10);
    // Each case copies the fixture entry and builds its own feature, so a change made by one case
    // never reaches the next.
    Entry entry = entry_;
    std::string product = product_;
    c.set(*feature, entry, product);

    std::string out;
    // A missing-feature record is appended after the entry record, so both must end at their own
    // line feed.
    DataLogFormat::appendEntryRecord(out, *feature, product, entry, false, 25);
    DataLogFormat::appendFeatureRecord(out, DataLogFormat::kMissingRecord, *feature, product, 25);
    const std::size_t firstEnd = out.find('\n');
    ASSERT_NE(std::string::npos, firstEnd);
    EXPECT_EQ(std::string::npos, out.find('\r'));
    // At version 25 an entry record has 22 fields and a missing-feature record 9, whatever colons,
    // CR or LF the values held.
    EXPECT_EQ(22u, fieldsOf(out.substr(0, firstEnd)).size()) << out;
    ASSERT_EQ(out.size() - 1, out.find('\n', firstEnd + 1)) << out;
    EXPECT_EQ(9u, fieldsOf(out.substr(firstEnd + 1, out.size() - firstEnd - 2)).size()) << out;
  }
}

TEST_F(RecordTest, LicencesAreCountedInTokensAndNoCostDividesByZero) {
  struct Case {
    std::int64_t cost;
    int licenses;
    long version;
    const char* costField;  // nullptr: the version has none
    const char* licensesField;
  };
  const Case cases[] = {
      {1, 2, 25, "1", "2"},     {2, 5, 25, "2", "2"},  {3, -7, 25, "3", "-2"},
      {1, -1, 25, "1", " "},    {2, -1, 25, "2", "0"}, {0, 4, 25, "1", "4"},
      {-3, 4, 25, "1", "4"},    {0, -1, 22, "1", " "}, {4, 8, 21, nullptr, "8"},
      {0, 8, 21, nullptr, "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "cost " << c.cost << ", licences " << c.licenses << ", version " << c.version);
    // The licences field holds licences divided by the token cost, truncated toward zero. For
    // example, 5 at cost 2 writes 2, -7 at cost 3 writes -2, and -1 at cost 2 writes 0. -1 at cost
    // 1 writes a blank. A cost of 0 or below is written as 1 and leaves the count undivided.
    // Version 21 has no cost field.
    feature_->setTokenCost(c.cost);
    entry_.setLicenses(c.licenses);
    const auto fields = fieldsOf(entryLine(c.version));
    // The licences field moves right as versions add fields: index 6 before 22, 8 in 22 and 23, 9
    // from 24.
    const std::size_t licensesAt = c.version >= 24 ? 9 : c.version >= 22 ? 8 : 6;
    ASSERT_GT(fields.size(), licensesAt);
    EXPECT_EQ(c.licensesField, fields[licensesAt]);
    if (c.costField != nullptr) {
      EXPECT_EQ(c.costField, fields[6]);
    }
  }
}

TEST_F(RecordTest, CountsAreWrittenInGeneralNotation) {
  struct Case {
    int licenses;
    int queued;
    const char* licensesField;
    const char* queuedField;
  };
  const Case cases[] = {
      {10, 0, "10", "0"},
      {1500000, 3, "1.5e+06", "3"},
      {2147483647, 0, "2.14748e+09", "0"},
      {123456, 1234567, "123456", "1.23457e+06"},
      {Entry::kQueuedRequest, 1, " ", "1"},
      {0, -1, "0", " "},
  };
  // Counts use general notation with six significant digits: 1500000 gives 1.5e+06, and 123456
  // stays whole. kQueuedRequest licences and queued -1 are written as blanks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.licenses);
    entry_.setLicenses(c.licenses);
    entry_.setQueued(c.queued);
    const auto fields = fieldsOf(entryLine(25));
    EXPECT_EQ(c.licensesField, fields[9]);
    EXPECT_EQ(c.queuedField, fields[10]);
  }
}

TEST_F(RecordTest, EmptyTextsAreBlanksAndAnEmptyHandleIsZero) {
  entry_.setUser("");
  entry_.setDisplay("");
  entry_.setHost("");
  entry_.setHandle("");
  entry_.setVersion("");
  entry_.setServerHost("");
  auto feature = Zorvat::createFeature(nullptr);
  feature->setName("");
  feature->setDaemon("");
  feature->setLicenses(10);
  std::string out;
  // Each empty text becomes a single blank so no field is empty; the empty handle becomes 0, and
  // the empty product a blank.
  DataLogFormat::appendEntryRecord(out, *feature, "", entry_, false, 25);
  EXPECT_EQ("1:0: : : : :1:0:10:2:0: : : : :27000:0: :1700000100: :99:0\n", out);
}

TEST_F(RecordTest, UserAndHostAreWrittenUnderTheirAnonymisationRules) {
  using Zorvat::Anonymizer;
  // The "clear" rule on usernames replaces field 11 with "_cleared_"; the display in field 12 and
  // the host in field 17 are written as they are.
  ASSERT_EQ(Anonymizer::RuleResult::kSet, Anonymizer::setRule("username", "clear"));
  auto fields = fieldsOf(entryLine(25));
  EXPECT_EQ("_cleared_", fields[11]);
  EXPECT_EQ("ws12", fields[12]) << "the display is never anonymised";
  EXPECT_EQ("ws12", fields[17]) << "the host has no rule";

  // The hash rule changes only the host field, and the username rule set before it still applies.
  ASSERT_EQ(Anonymizer::RuleResult::kSet, Anonymizer::setRule("hostname", "hash"));
  entry_.setHost("abc");
  fields = fieldsOf(entryLine(25));
  EXPECT_EQ("136518", fields[17]);
  EXPECT_EQ("_cleared_", fields[11]);
}

TEST(DataLogHeaderLine, LineEndInsideAValueCannotStartALine) {
  std::string out;
  // The line feed and carriage return in the value are escaped, so each header stays on one line.
  // The backslashes of the second value, which holds no control byte, are kept as they are.
  DataLogFormat::appendHeaderLine(out, "poller.serverlist", "27000@lic1\n9\r");
  DataLogFormat::appendHeaderLine(out, "poller.lmstat", "C:\\lm\\lmutil");
  EXPECT_EQ("@poller.serverlist=27000@lic1\\x0A9\\x0D\n@poller.lmstat=C:\\lm\\lmutil\n", out);
}

// Control bytes of a report reached the data log raw (NUL, ESC, a tab), or lost to '_' (CR,
// LF). A value that holds one is escaped, its backslashes too; any other value, backslashes
// included, is written as it always was, so that no record without control bytes changes.
struct EscapeCase {
  const char* name;
  std::string value;
  std::string field;
  // The value in a header line, which keeps its separators.
  std::string header;
};
// A field turns ':' into '_' while a header line keeps it. A backslash becomes "\x5C" only when
// the same value also holds a control byte, and bytes from 0x80 up, as in UTF-8, are left
// unchanged.
const EscapeCase kEscapes[] = {
    {"plain", "jdoe", "jdoe", "jdoe"},
    {"backslash without control bytes", "DOM\\jdoe", "DOM\\jdoe", "DOM\\jdoe"},
    {"text that looks escaped", "a\\x0Ab", "a\\x0Ab", "a\\x0Ab"},
    {"separator", "dom:jdoe", "dom_jdoe", "dom:jdoe"},
    {"UTF-8", "J\xC3\xB6rg", "J\xC3\xB6rg", "J\xC3\xB6rg"},
    {"ESC and NUL", "u\x1B[31m" + std::string(1, '\0') + "2", "u\\x1B[31m\\x002",
     "u\\x1B[31m\\x002"},
    {"tab and backslash", "DOM\\j\tdoe", "DOM\\x5Cj\\x09doe", "DOM\\x5Cj\\x09doe"},
    {"line ends and separator", "a:b\r\n", "a_b\\x0D\\x0A", "a:b\\x0D\\x0A"},
    {"DEL", "x\x7F", "x\\x7F", "x\\x7F"},
    {"lone control byte", "\x01", "\\x01", "\\x01"},
};

TEST(DataLogValues, ControlBytesAndTheirValuesBackslashesAreEscaped) {
  for (const EscapeCase& c : kEscapes) {
    SCOPED_TRACE(c.name);
    std::string field;
    DataLogFormat::appendText(field, c.value);
    EXPECT_EQ(c.field, field);
    std::string header;
    DataLogFormat::appendHeaderLine(header, "k", c.value);
    EXPECT_EQ("@k=" + c.header + "\n", header);
  }
}

// What a reader does with a field that holds an escaped control byte: every "\xHH" becomes
// its byte.
std::string unescaped(const std::string& field) {
  // Only a backslash followed by 'x' and two more characters is decoded; at += 3 plus the loop's
  // step skips all four characters.
  std::string value;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && at + 3 < field.size() && field[at + 1] == 'x') {
      value += static_cast<char>(std::stoi(field.substr(at + 2, 2), nullptr, 16));
      at += 3;
    } else {
      value += field[at];
    }
  }
  return value;
}

TEST(DataLogValues, EveryControlByteReadsBackWhole) {
  for (int byte = 0; byte < 0x80; ++byte) {
    SCOPED_TRACE(byte);
    // The backslash and ESC around each byte make every value need escaping, so its backslash must
    // come back as "\x5C" for the round trip to hold.
    const std::string value = std::string("a\\b") + static_cast<char>(byte) + "\x1B" + "c";
    std::string field;
    DataLogFormat::appendEscaped(field, value);
    // The search string is given length 5 because it starts with a NUL, which would otherwise end
    // it. No NUL, LF, CR, ESC or DEL may survive in the escaped field.
    EXPECT_EQ(std::string::npos, field.find_first_of(std::string("\0\n\r\x1B\x7F", 5))) << field;
    EXPECT_EQ(value, unescaped(field));
  }
}

}  // namespace
