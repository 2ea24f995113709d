/*
 * Unit tests for the static helpers and base behaviour of LicenseType, run through SeatrakTest's
 * TestType and a fixture that records every logged message. Table-driven cases cover month keys,
 * line-end unifying, year guessing for dates without a year, and text fields. Fixture tests then
 * cover server lists, licence files, status commands, temp-file names, command signatures, prime
 * time, copying, and when a data log is completed. Messages are checked by catalogue code through
 * the fixture's messages().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/datalog/Crypto.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::TestType;
using Zorvat::DateTime;
using Zorvat::LicenseType;
using Zorvat::TimeSpan;

struct MonthCase {
  const char* text;
  int number;
};
// Only exact keys map to a month: "avri" gives 4 but "avr", "august", a leading blank, digits and
// the empty string all give 0, so a lookup never accepts prefixes or longer words.
const MonthCase kMonths[] = {
    {"AUG", 8},
    {"Aug", 8},
    {"aug", 8},
    {"ao\xFBt", 8},
    {"AO\xFBT", 8},
    {"ago", 8},
    {"august", 0},
    {"ao\xC3\xBBt", 0},
    {"janv", 1},
    {"gen", 1},
    {"f\xE9vr", 2},
    {"MARS", 3},
    {"avri", 4},
    {"avr", 0},
    {"mai", 5},
    {"mag", 5},
    {"giu", 6},
    {"juil", 7},
    {"lug", 7},
    {"sept", 9},
    {"set", 9},
    {"ott", 10},
    {"Oct", 10},
    {"nov", 11},
    {"d\xE9"
     "c",
     12},
    {"dic", 12},
    {"", 0},
    {"12", 0},
    {" jan", 0},
    {"D\xC9"
     "C",
     0},
};

// SCOPED_TRACE names the failing key, since one test walks the whole table.
TEST(LicenseTypeMonths, KnowsEveryMonthKeyAndNoPrefixes) {
  for (const MonthCase& c : kMonths) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.number, LicenseType::getMonthNumber(c.text));
  }
}

struct StartCase {
  const char* name;
  int nowMonth, nowDay, nowHour;
  int month, day;
  int year;
};
// Each case is the clock time (2024, month, day, hour) and a start date at 23:59, with the year it
// must get. For example, on 1 January at 12:00 a start of 31 December 23:59 would lie ahead this
// year, so it must be 2023. On 15 June at 12:00, 15 June 23:59 still counts as 2024: the day
// decides, not the hour.
const StartCase kStarts[] = {
    {"New Year's Day reads 31 December as last year", 1, 1, 12, 12, 31, 2023},
    {"31 December reads the same day as this year", 12, 31, 12, 12, 31, 2024},
    {"a later day of this month lies in the past year", 6, 15, 12, 6, 16, 2023},
    {"today is this year even for a later hour", 6, 15, 12, 6, 15, 2024},
    {"an earlier month is this year", 6, 15, 12, 2, 29, 2024},
};

// Carriage returns were all removed from a tool's output: a report with lone carriage
// returns for line ends became one line, which EOD took for its product's name and other
// types for no feature at all.
TEST(LicenseTypeLineEnds, CrLfAndLoneCrEndLines) {
  struct Case {
    const char* name;
    std::string text;
    std::string lines;
  };
  // A CR directly before LF merges into that one line end ("a\r\r\nb" gives "a\nb"), while a CR
  // after an LF starts a line of its own, giving an empty line.
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR", "a\rb\r", "a\nb\n"},
      {"CRs before LF, as a second text-mode write leaves them", "a\r\r\nb", "a\nb"},
      {"CR after LF ends an empty line", "a\n\rb", "a\n\nb"},
      {"run of lone CRs, each a line end", "a\r\r\rb", "a\n\n\nb"},
      {"only CRs", "\r\r", "\n\n"},
      {"LF only", "a\nb", "a\nb"},
      {"none", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    LicenseType::unifyLineEnds(text);
    EXPECT_EQ(c.lines, text);
  }
}

TEST(LicenseTypeStartTime, DateWithoutYearNeverLiesInTheFuture) {
  // The zone is set to UTC so that the local start time built by makeStartTime can be compared
  // with gmt() values.
  ZorvatTest::ScopedZone zone("UTC", std::nullopt);
  for (const StartCase& c : kStarts) {
    SCOPED_TRACE(c.name);
    ZorvatTest::FakeClock clock(ZorvatTest::gmt(2024, c.nowMonth, c.nowDay, c.nowHour));
    const DateTime start = LicenseType::makeStartTime(c.month, c.day, 23, 59);
    EXPECT_EQ(ZorvatTest::gmt(c.year, c.month, c.day, 23, 59), start.getInternalTime());
  }
}

TEST(LicenseTypeText, FormsTheDataLogFields) {
  // A negative number is written as a single blank, while zero stays "0". The largest uint64 value
  // is printed in full, with no rounding through a double.
  EXPECT_EQ(" ", LicenseType::toString(-1.0));
  EXPECT_EQ("2.5", LicenseType::toString(2.5));
  EXPECT_EQ("0", LicenseType::toString(0.0));
  EXPECT_EQ("18446744073709551615", LicenseType::toString(std::uint64_t{18446744073709551615u}));
  EXPECT_EQ(" ", LicenseType::blankIfEmpty(""));
  EXPECT_EQ("x", LicenseType::blankIfEmpty("x"));
  EXPECT_EQ("", LicenseType::repeat("ab", 0));
  EXPECT_EQ("ababab", LicenseType::repeat("ab", 3));
  // The expected codes are 9 for 1, 10 for 2 and -1 for 0.
  EXPECT_EQ(9, LicenseType::missingRecordCode(1));
  EXPECT_EQ(10, LicenseType::missingRecordCode(2));
  EXPECT_EQ(-1, LicenseType::missingRecordCode(0));
}

class LicenseTypeBase : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Puts a file in the fixture's temporary folder so that existence checks pass. The default
  // content "x" keeps it non-empty.
  std::string makeFile(const std::string& name, const std::string& content = "x") {
    const std::string path = dir_.file(name);
    ZorvatTest::writeFile(path, content);
    return path;
  }
};

TEST_F(LicenseTypeBase, ServerListLeavesOutTheEntryNameOfSomeTypes) {
  const std::string one = makeFile("one.lic");
  const std::string two = makeFile("two.lic");
  // The blank entry between the two separators is dropped. RLM, STI and SimpleFlex leave the
  // server entry out of the list, and the other types put it first. Passing true joins with ';',
  // passing false with ','.
  for (const char* name : {"RLM", "STI", "SimpleFlex", "Flex", "LM-X"}) {
    SCOPED_TRACE(name);
    TestType type(name);
    type.setServer("entry");
    ASSERT_TRUE(type.setLicenseFiles(one + "; ;" + two));
    const bool withoutEntry = std::string(name) == "RLM" || std::string(name) == "STI" ||
                              std::string(name) == "SimpleFlex";
    EXPECT_EQ(withoutEntry ? one + ";" + two : "entry;" + one + ";" + two,
              type.getServerList(true));
    EXPECT_EQ(withoutEntry ? one + "," + two : "entry," + one + "," + two,
              type.getServerList(false));
  }
}

TEST_F(LicenseTypeBase, MissingLicenceFilesAreReportedAndNoneAtAllRejected) {
  const std::string present = makeFile("present.lic");
  TestType type("Flex");
  // Surrounding spaces are trimmed, and a file that does not exist is left out of servers_ rather
  // than failing the call. Message 23 carries the type name and the missing path.
  EXPECT_TRUE(type.setLicenseFiles("  " + present + " ;" + dir_.file("gone.lic")));
  EXPECT_EQ((std::vector<std::string>{present}), type.servers_);
  const auto warnings = messages(23);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"Flex", dir_.file("gone.lic")}), warnings[0].params);

  TestType empty("Flex");
  // When no file remains, the call returns false and logs message 24 with only the type name.
  EXPECT_FALSE(empty.setLicenseFiles(dir_.file("gone.lic") + ";"));
  const auto errors = messages(24);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ((std::vector<std::string>{"Flex"}), errors[0].params);
}

TEST_F(LicenseTypeBase, MissingStatusCommandIsRefused) {
  TestType type;
  try {
    // A status command that does not exist is refused by throwing, with ST_STAT_NOT_FOUND and the
    // path as the description, rather than by a return value.
    type.setStatusCommand(dir_.file("lmutil"));
    FAIL() << "no exception";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_STAT_NOT_FOUND, caught.getCode());
    EXPECT_EQ(dir_.file("lmutil"), caught.getDescription());
  }
}

TEST_F(LicenseTypeBase, TempFileGetsTheProcessIdBeforeItsSuffix) {
  const std::string pid = std::to_string(::getpid());
  struct Case {
    const char* path;
    std::string expected;
  };
  // The process id goes before the last dot of the file name only. A dot in a folder name ("z.d")
  // is not taken as a suffix, and "Seatrak.a.tmp" becomes "Seatrak.a-PID.tmp".
  const Case cases[] = {
      {"/opt/z/temp/Seatrak.tmp", "/opt/z/temp/Seatrak-" + pid + ".tmp"},
      {"/opt/z/temp/Seatrak", "/opt/z/temp/Seatrak-" + pid},
      {"/opt/z.d/temp/Seatrak", "/opt/z.d/temp/Seatrak-" + pid},
      {"Seatrak.a.tmp", "Seatrak.a-" + pid + ".tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LicenseType::setTempFile(c.path);
    EXPECT_EQ(c.expected, LicenseType::getTempFile());
  }
}

TEST_F(LicenseTypeBase, CommandSignatureCoversTheWholeProgramFile) {
  std::string content;
  // 1500 bytes are used, and then only the last byte is changed. A signature that stopped short of
  // the end would give the same result for both files.
  for (int i = 0; i < 1500; ++i) content += static_cast<char>('a' + i % 26);
  const std::string program = makeFile("tool", content);
  Zorvat::Crypto::Signature* digest = nullptr;
  Zorvat::Crypto::createDigest(digest, true);
  Zorvat::Crypto::addToDigest(digest, content);
  const std::string expected = Zorvat::Crypto::getSignatureAES(digest, true);
  Zorvat::Crypto::deleteDigest(digest);

  TestType type;
  EXPECT_EQ(expected, type.getCommandSignature(program));
  const std::string changed = makeFile("tool2", content.substr(0, 1499) + "!");
  EXPECT_NE(expected, type.getCommandSignature(changed));

  // A missing program gives an empty signature and message 12, whose first parameter is the path.
  EXPECT_EQ("", type.getCommandSignature(dir_.file("missing")));
  const auto errors = messages(12);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(dir_.file("missing"), errors[0].params.at(0));
}

TEST_F(LicenseTypeBase, MissingPrimeTimeScheduleGivesNoPrimeTime) {
  LicenseType::setPrimeTimeFile(dir_.file("primetime"));
  // A missing schedule logs message 13 once, and from then on every time counts as prime-time
  // status 0.
  ASSERT_EQ(1u, messages(13).size());
  EXPECT_EQ(0, LicenseType::getPrimeTimeStatus(DateTime()));
}

TEST_F(LicenseTypeBase, CopyKeepsTheSettingsButNeitherDataNorWriter) {
  ZorvatTest::ScopedZone zone("UTC", std::nullopt);
  ZorvatTest::FakeClock clock(ZorvatTest::gmt(2024, 6, 15, 10, 2));
  LicenseType::setWorkingDir(dir_.path());
  TestType original("RLM");
  original.setStatusCommand("/bin/sh");
  original.setStatusArguments("-c true");
  original.setServer("entry");
  original.setInterval(TimeSpan(std::int64_t{600}));
  original.products_ = SeatrakTest::makeProduct("cad");
  ASSERT_TRUE(original.createOutputWriter("Seatrak"));
  original.setNextPollTime(DateTime(ZorvatTest::gmt(2030, 1, 1)));

  // The copy is made at 10:08 with a 600-second interval, and its next poll is expected at 10:10.
  // The original's 2030 poll time is not carried over.
  clock.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 8));
  TestType copy(original);
  EXPECT_EQ("RLM", copy.getType());
  EXPECT_EQ(original.servers_, copy.servers_);
  EXPECT_EQ(600, copy.getInterval().getSeconds());
  EXPECT_TRUE(copy.products_.isNull());
  EXPECT_TRUE(copy.writer_.isNull());
  EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, 10, 10), copy.getNextPollTime().getInternalTime());
}

TEST_F(LicenseTypeBase, OnlyATypeThatPolledCompletesItsDataLog) {
  // Each pass uses its own working folder, and the type is destroyed at the inner brace, so the
  // folder shows what destruction left behind.
  for (const bool polled : {false, true}) {
    SCOPED_TRACE(polled ? "polled" : "never polled");
    ZorvatTest::TempDir work;
    LicenseType::setWorkingDir(work.path());
    {
      TestType type;
      type.setStatusCommand("/bin/sh");
      type.setStatusArguments("-c true");
      ASSERT_TRUE(type.createOutputWriter("Seatrak"));
      if (polled) {
        type.poll(false);
        type.writer_.get()->write("first poll\n");
      }
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
      names.push_back(entry.path().filename().string());
    }
    // After a poll exactly one ".data" file remains. Without a poll the output writer leaves no
    // file at all.
    if (polled) {
      ASSERT_EQ(1u, names.size());
      EXPECT_TRUE(names[0].ends_with(".data")) << names[0];
    } else {
      EXPECT_TRUE(names.empty());
    }
    // Finalising a log that got nothing would be refused: it must not be tried.
    EXPECT_TRUE(messages(18).empty());
  }
}

}  // namespace
