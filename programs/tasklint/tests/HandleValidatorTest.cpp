// The handle-file reader on its own: value conversions, rule values, the records a valid
// handle leaves, and reading files that are not what they claim.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/StringTools.h"
#include "tasklint/HandleValidator.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::HandleValidator;

// Flattens the error list into "message @line" strings so whole lists can be compared. The line is
// a string, and errors raised outside any file, as by parseValue here, carry line "0".
std::vector<std::string> messages(const HandleValidator& v) {
  std::vector<std::string> result;
  for (const auto& e : v.getErrorList()) result.push_back(e.message + " @" + e.line);
  return result;
}

// One validator serves every file a test writes, which the tests on state carried between files
// rely on.
class HandleValidatorTest : public ::testing::Test {
 protected:
  // Validates the text as a handle file.
  bool validateText(const std::string& text) {
    // The counter names the files h1.conf, h2.conf and so on, so each call writes a file of its
    // own in the temporary folder.
    const std::string path = dir_.file("h" + std::to_string(++files_) + ".conf");
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    // A failed load is recorded as a test failure, but validation still runs and its result is
    // returned.
    EXPECT_TRUE(validator_.loadHandle(path));
    return validator_.validate();
  }

  ZorvatTest::TempDir dir_;
  HandleValidator validator_;
  int files_ = 0;
};

// Colon-separated fields count from the right: seconds, then minutes, hours and days, so "1:0:0:0"
// is 86400. Empty fields are dropped rather than read as zero, so "1::30" gives 90, like "1:30".
// An empty text or ":" gives 0 without error; a fifth field, a sign, a letter or a value too large
// gives 0 and one error naming the bad part.
TEST_F(HandleValidatorTest, DurationsCountFieldsFromTheSeconds) {
  struct Case {
    const char* text;
    std::int64_t seconds;
    const char* error;  // "" for none
  };
  const Case kCases[] = {
      {"90", 90, ""},
      {"1:30", 90, ""},
      {"2:0:0", 7200, ""},
      {"1:0:0:0", 86400, ""},
      {"10:0:0:0", 864000, ""},
      {"", 0, ""},
      {":", 0, ""},
      {"1::30", 90, ""},
      {"1:x", 0, "Invalid value of \"x\""},
      {"-5", 0, "Invalid value of \"-5\""},
      {"1:2:3:4:5", 0, "Invalid value of \"1:2:3:4:5\""},
      {"99999999999", 0, "Invalid value of \"99999999999\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Clearing first leaves only this conversion's errors in the list.
    validator_.clear();
    EXPECT_EQ(c.seconds, validator_.getHMS(c.text));
    const auto errors = validator_.getErrorList();
    if (*c.error == '\0') {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(1u, errors.size());
      EXPECT_EQ(c.error, errors[0].message);
    }
  }
}

// An end earlier than the start runs past midnight and gets a day added, so 06:00:00 after
// 22:00:00 becomes 6*3600 + 86400 = 30*3600. Two fields are minutes and seconds, so "22:00-06:00"
// is 1320 to 360, and the end becomes 86760. Equal ends are refused although both are stored
// (480), and a text without a dash leaves the range at 0.
TEST_F(HandleValidatorTest, TimeRangesRunPastMidnightAndMustNotBeEmpty) {
  struct Case {
    const char* text;
    bool valid;
    std::int64_t start, end;
  };
  const Case kCases[] = {
      {"08:00:00-17:00:00", true, 8 * 3600, 17 * 3600},
      {"22:00:00-06:00:00", true, 22 * 3600, 30 * 3600},
      {"22:00-06:00", true, 22 * 60, 86400 + 6 * 60},  // fields count from the seconds
      {"8:00-8:00", false, 480, 480},
      {"8:00", false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // A fresh range for each case means the zeros expected for "8:00" are defaults, not a previous
    // case's values.
    Zorvat::RangeDef range;
    EXPECT_EQ(c.valid, validator_.getTimeRange(c.text, range));
    EXPECT_EQ(c.start, range.start);
    EXPECT_EQ(c.end, range.end);
  }
}

TEST_F(HandleValidatorTest, DateRangesNeedTimesAndAnEndAfterTheStart) {
  Zorvat::RangeDef range;
  // ZORVAT_TZ is GMT only within this scope, so both dates are read in one fixed zone. 2015 has
  // 365 days; ending one second before the next midnight gives 365*86400 - 1 = 31535999 seconds.
  ZorvatTest::ScopedEnv zone("ZORVAT_TZ", "GMT");
  EXPECT_TRUE(validator_.getDateRange("2015-01-01T00:00:00-2015-12-31T23:59:59", range));
  EXPECT_EQ(365 * 86400 - 1, range.end - range.start);
  // Also refused: an end before the start, dates without their "T" times, and text that is not a
  // date.
  EXPECT_FALSE(validator_.getDateRange("2015-12-31T00:00:00-2015-01-01T00:00:00", range));
  EXPECT_FALSE(validator_.getDateRange("2015-01-01-2015-12-31", range));
  EXPECT_FALSE(validator_.getDateRange("xTy-z", range));
  std::int64_t seconds = 0;
  EXPECT_FALSE(validator_.strToDate("not a date", seconds));
}

// A value is square-bracketed, comma-separated key=value pairs. Keys and values are trimmed,
// quotes keep commas and spaces, and only the first "=" splits a pair.
TEST_F(HandleValidatorTest, RuleValuesSplitIntoTrimmedPairs) {
  using Params = HandleValidator::Params;
  struct Case {
    const char* name;
    const char* value;
    bool ok;
    Params params;
    std::vector<std::string> errors;
  };
  const Case kCases[] = {
      {"plain pairs", "[a=1, b=2]", true, {{"a", "1"}, {"b", "2"}}, {}},
      {"empty value", "", true, {}, {}},
      {"quoted comma", "[a=1, b=\" x, y \"]", true, {{"a", "1"}, {"b", "x, y"}}, {}},
      {"escapes in quotes", "[a=\"t\\tq\\\"\\\\\\z\"]", true, {{"a", "t\tq\"\\\\z"}}, {}},
      {"second equals sign in the value", "[a=b=c]", true, {{"a", "b=c"}}, {}},
      {"repeated key kept in order", "[h=1, h=2]", true, {{"h", "1"}, {"h", "2"}}, {}},
      {"quote never closed", "[a=1, b=\"x]", true, {{"a", "1"}}, {}},
      {"quote in a key", "[a\"=1]", false, {}, {}},
      {"no opening bracket", "a=1]", false, {}, {"Missing \"[\" in \"a=1]\" @0"}},
      {"no brackets",
       "a=1",
       false,
       {{"a", "1"}},
       {"Missing \"[\" in \"a=1\" @0", "Missing \"]\" in \"a=1\" @0"}},
      {"empty brackets", "[]", false, {}, {"Invalid expression \"\" @0"}},
      {"trailing comma", "[a=1,]", false, {{"a", "1"}}, {"Invalid expression \"\" @0"}},
      {"key without value", "[a, b=1]", false, {{"b", "1"}}, {"Invalid expression \"a\" @0"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    validator_.clear();
    // The stale entry shows that parseValue empties the list it is given before filling it.
    Params params{{"stale", "x"}};
    EXPECT_EQ(c.ok, validator_.parseValue(c.value, params));
    EXPECT_EQ(c.params, params);
    EXPECT_EQ(c.errors, messages(validator_));
  }
}

// Booleans take only lower-case words or empty text, integers only digits or empty text, and
// floats a plain decimal without sign or exponent.
TEST_F(HandleValidatorTest, BooleansAndNumbersTakeOnlyTheirOwnForms) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case c : {Case{"true", true}, Case{"no", true}, Case{"", true}, Case{"Yes", false},
                       Case{"1", false}}) {
    SCOPED_TRACE(c.text);
    bool value = false;
    EXPECT_EQ(c.ok, validator_.trueOrFalse(c.text, value));
  }
  for (const Case c : {Case{"12", true}, Case{"", true}, Case{"-5", false}, Case{"+5", false},
                       Case{"1.5", false}}) {
    SCOPED_TRACE(c.text);
    int value = 0;
    EXPECT_EQ(c.ok, validator_.strToIntValidator(c.text, value));
  }
  for (const Case c : {Case{"1.5", true}, Case{"7", true}, Case{"1.2.3", false}, Case{"1e3", false},
                       Case{"-1", false}}) {
    SCOPED_TRACE(c.text);
    double value = 0;
    EXPECT_EQ(c.ok, validator_.strToFloatValidator(c.text, value));
  }
  // Checks the stored number, not just that the text was accepted.
  double value = 0;
  EXPECT_TRUE(validator_.strToFloatValidator("1.5", value));
  EXPECT_EQ(1.5, value);
}

TEST_F(HandleValidatorTest, ValidHandleKeepsWhatItsSectionsSay) {
  const std::string licence = dir_.file("cad.lic");
  // l2 asks for license-file=yes after this file is named, so its content is what gets hashed.
  ASSERT_TRUE(ZorvatTest::writeFile(licence, "FEATURE cad\n"));
  // A repeated setting is reported, and its value still counts.
  EXPECT_FALSE(validateText(
      "handle\n{\n  name = all # every section\n  executables\n  {\n"
      "    app = [type=include, exe=app.bin, child=helper, required=yes]\n"
      "    poll-interval = 1:30\n  }\n"
      "  licenses\n  {\n    license-type = flex\n    license-file = " +
      licence +
      "\n    license-server = 80@h1\n    license-server = 81\n"
      "    required = A, b,,\n    require-available = v:f=10%\n    require-available = 3\n"
      "    centralized-license = c 1, c2\n    l1 = [vendor=ABC]\n"
      "    l2 = [license-file=yes, certain=yes]\n  }\n"
      "  idle-detection\n  {\n    idle-threshold = 2.5\n    counters\n    {\n"
      "      cpu = [threshold=10, weight=0.5]\n    }\n  }\n"
      "  optimization\n  {\n    method = suspend:x\n    suspend-timeout-action = Terminate\n"
      "  }\n"
      "  cpu-overuse\n  {\n    action = terminate-notify\n    notify-timeout = 1:0:0\n  }\n"
      "  filter\n  {\n    r1 = [type=exclude, host=a, host=b, wday=mon, count=5-, "
      "time=22:00:00-02:00:00]\n  }\n"
      "  priorities\n  {\n    p1 = [priority=high, group=]\n  }\n}\n"));
  EXPECT_EQ((std::vector<std::string>{"Multiple definition of \"license-server\" @14",
                                      "Multiple definition of \"require-available\" @17"}),
            messages(validator_));
  const HandleValidator::Settings& s = validator_.settings();
  EXPECT_EQ("all", validator_.getHandleName());
  EXPECT_EQ(3u, validator_.getNameLine());

  // A rule without args records "*", and required=yes puts both its exe and its child into the
  // required set.
  const auto& app = s.executableRules.at("app");
  EXPECT_EQ("*", app.args);
  EXPECT_EQ("*", app.childArgs);
  EXPECT_EQ((std::set<std::string>{"app.bin", "helper"}), s.requiredExecutables);
  EXPECT_EQ(90, s.pollInterval);

  EXPECT_EQ(2, s.licenseType);
  ASSERT_EQ(2u, s.licenseServers.size());
  EXPECT_EQ("h1", s.licenseServers.front().host);
  EXPECT_EQ(80, s.licenseServers.front().port);
  // The second server, "81", has no "@host" part and so an empty host.
  EXPECT_EQ("", s.licenseServers.back().host);
  EXPECT_EQ(3, s.requiredMode);
  // The required list is lowered and its empty entries dropped, so "A, b,," gives a and b.
  EXPECT_EQ((std::list<std::string>{"a", "b"}), s.requiredList);
  ASSERT_EQ(2u, s.availableReqs.size());
  EXPECT_EQ("v", s.availableReqs.front().vendor);  // a named vendor goes first
  EXPECT_EQ("f", s.availableReqs.front().feature);
  EXPECT_TRUE(s.availableReqs.front().percent);
  EXPECT_EQ(3, s.availableReqs.back().count);
  // Spaces inside centralized names are removed ("c 1" gives "c1"). Vendors are lowered, and a
  // licence rule without license-file=yes has hash 0.
  EXPECT_EQ((std::list<std::string>{"c1", "c2"}), s.centralizedLicenses);
  ASSERT_EQ(2u, s.licenseDefs.size());
  EXPECT_EQ("abc", s.licenseDefs.front().vendor);
  EXPECT_EQ(0u, s.licenseDefs.front().hash);
  EXPECT_EQ(Zorvat::StringTools::hashLarge("FEATURE cad\n"), s.licenseDefs.back().hash);
  EXPECT_TRUE(s.licenseDefs.back().certain);

  EXPECT_EQ(2.5, s.idleThreshold);
  EXPECT_EQ(10.0, s.counters.at(Zorvat::CounterCpu).threshold);
  EXPECT_EQ(0.5, s.counters.at(Zorvat::CounterCpu).weight);
  // "suspend:x" splits into the method and its argument. Here "Terminate" in capitals is accepted,
  // unlike "Suspend" for method in the message table.
  EXPECT_EQ(4, s.disableMethod);
  EXPECT_EQ("x", s.disableMethodArgument);
  EXPECT_EQ(2, s.suspendTimeoutAction);
  // notify-timeout is accepted because it follows its action; 1:0:0 gives 3600.
  EXPECT_EQ(3600, s.cpuNotifyTimeout);

  const Zorvat::FilterDef& r1 = s.filters.at("r1");
  EXPECT_EQ(1, r1.type);
  EXPECT_EQ((std::list<std::string>{"a", "b"}), r1.host);
  EXPECT_EQ((std::list<Zorvat::WeekDayCode>{Zorvat::WeekDayMon}), r1.wday);
  // "count=5-" has no upper bound, so the range is recorded as 5 to 100.
  EXPECT_EQ(5u, r1.countRange[0]);
  EXPECT_EQ(100u, r1.countRange[1]);
  ASSERT_EQ(1u, r1.time.size());
  // 22:00:00 to 02:00:00 crosses midnight, so the end is 2*3600 + 86400 = 26*3600.
  EXPECT_EQ(26 * 3600, r1.time.front().end);
  ASSERT_EQ(1u, s.priorities.size());
  EXPECT_EQ(2, s.priorities.front().priority);
  // Host defaults to "*", and an empty group stays empty.
  EXPECT_EQ("*", s.priorities.front().host);
  EXPECT_EQ("", s.priorities.front().group);
}

// Validating the same text twice gives no repeat errors, so the previous file's rules and settings
// do not count as earlier definitions.
TEST_F(HandleValidatorTest, NothingOfOneFileReachesTheNext) {
  const std::string handle =
      "handle\n{\n  name = a\n  executables\n  {\n    app = [type=include, exe=app.bin]\n"
      "    multiple = yes\n  }\n}\n";
  ASSERT_TRUE(validateText(handle));
  // The same rule and setting in the next file are no repeats.
  EXPECT_TRUE(validateText(handle)) << ::testing::PrintToString(messages(validator_));
  EXPECT_TRUE(validator_.settings().multiple);
  // A handle without a name or executables fails, and its empty name and empty rules show that
  // nothing of the previous file survives.
  EXPECT_FALSE(validateText("handle\n{\n}\n"));
  EXPECT_EQ("", validator_.getHandleName());
  EXPECT_TRUE(validator_.settings().executableRules.empty());
}

TEST_F(HandleValidatorTest, FileCheckSwitchOutlivesEachFile) {
  const std::string handle =
      "handle\n{\n  name = a\n  executables\n  {\n    app = [type=include, exe=app.bin]\n  }\n"
      "  licenses\n  {\n    license-type = flex\n    l1 = [vendor=abc]\n  }\n}\n";
  EXPECT_FALSE(validateText(handle));
  EXPECT_EQ((std::vector<std::string>{"Licenses were specified but no valid license-file or "
                                      "license-server or centralized details @8"}),
            messages(validator_));
  validator_.setFilechecking();
  EXPECT_TRUE(validateText(handle));
  EXPECT_TRUE(validateText(handle));
}

// The scan needs no handle structure: it takes the last "name =" line, even one inside a section.
// A file without such a line leaves the argument as it was.
TEST_F(HandleValidatorTest, NameScanTakesTheLastNameLineAnywhere) {
  const std::string path = dir_.file("n.conf");
  ASSERT_TRUE(ZorvatTest::writeFile(path, "name = first\nexecutables\n{\n  name = last\n}\n"));
  std::string name = "unchanged";
  ASSERT_TRUE(validator_.loadHandle(path));
  validator_.nameScanner(name);
  EXPECT_EQ("last", name);
  ASSERT_TRUE(ZorvatTest::writeFile(path, "handle\n{\n}\n"));
  ASSERT_TRUE(validator_.loadHandle(path));
  validator_.nameScanner(name);
  EXPECT_EQ("last", name);
}

// None of them may pass for an empty handle; a pipe without a writer would block the read.
TEST_F(HandleValidatorTest, PathsThatAreNoReadableRegularFileAreNotLoaded) {
  const std::string folder = dir_.file("folder.conf");
  ASSERT_EQ(0, ZorvatTest::makeDir(folder, 0755));
  const std::string fifo = dir_.file("fifo.conf");
  ASSERT_EQ(0, ZorvatTest::makeFifo(fifo, 0644));
  const std::string zero = dir_.file("zero.conf");
  // A link to /dev/zero, which never reaches end of file.
  ASSERT_EQ(0, ZorvatTest::makeSymlink("/dev/zero", zero));
  const std::string dangling = dir_.file("dangling.conf");
  ASSERT_EQ(0, ZorvatTest::makeSymlink("missing.conf", dangling));
  const std::string looping = dir_.file("looping.conf");
  // The link points to itself, so resolving it can never end at a file.
  ASSERT_EQ(0, ZorvatTest::makeSymlink("looping.conf", looping));
  for (const std::string& path :
       {dir_.file("missing.conf"), folder, fifo, zero, dangling, looping}) {
    SCOPED_TRACE(path);
    // Each is refused at load, before any text is read.
    EXPECT_FALSE(validator_.loadHandle(path));
  }
  // Nothing of a path it refused reaches the next file.
  EXPECT_TRUE(validateText(
      "handle\n{\n  name = a\n  executables\n  {\n    app = [type=include, exe=a]\n  }\n}\n"))
      << ::testing::PrintToString(messages(validator_));
}

// An empty list gives empty text. Otherwise each error becomes "\n\t- <message> in line <n>",
// followed by the closing "Ignoring Handle" entry.
TEST_F(HandleValidatorTest, ErrorTextListsEachErrorAndIgnoresTheHandle) {
  validator_.clear();
  EXPECT_EQ("", validator_.getErrors());
  validator_.addToErrorList("First", 3);
  validator_.addToErrorList("Second", 12);
  EXPECT_EQ("\n\t- First in line 3\n\t- Second in line 12\n\t- Ignoring Handle",
            validator_.getErrors());
}

// Windows editors start UTF-8 files with a byte-order mark: only there is it no text.
TEST_F(HandleValidatorTest, ByteOrderMarkAtTheStartIsPassedOver) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string handle =
      "handle\n{\n  name = marked\n  executables\n  {\n    app = [type=include, exe=a]\n  }\n}\n";
  EXPECT_TRUE(validateText(bom + handle)) << ::testing::PrintToString(messages(validator_));
  EXPECT_EQ("marked", validator_.getHandleName());
  // A second mark is text.
  EXPECT_FALSE(validateText(bom + bom + handle));
  ASSERT_FALSE(validator_.getErrorList().empty());
  EXPECT_EQ("Invalid characters outside of handle, \"" + bom + "handle\" @1",
            messages(validator_).front());

  // The name scan reads the first line's key without the mark too.
  const std::string path = dir_.file("n.conf");
  // The scan drops both the mark and the carriage return, giving "first".
  ASSERT_TRUE(ZorvatTest::writeFile(path, bom + "name = first\r\n"));
  std::string name;
  ASSERT_TRUE(validator_.loadHandle(path));
  validator_.nameScanner(name);
  EXPECT_EQ("first", name);
}

TEST_F(HandleValidatorTest, LinesEndingInCarriageReturnsReadLikeOthers) {
  // Carriage returns end every line, and the final brace has no newline after it.
  EXPECT_TRUE(validateText(
      "handle\r\n{\r\n  name = crlf\r\n  executables\r\n  {\r\n    app = [type=include, "
      "exe=app.bin]\r\n  }\r\n}"))
      << ::testing::PrintToString(messages(validator_));
  EXPECT_EQ("crlf", validator_.getHandleName());
}

}  // namespace
