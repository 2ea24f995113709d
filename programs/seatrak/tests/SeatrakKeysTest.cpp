/*
 * Checks how one start-up of the seatrak application turns command-line words and configuration
 * keys into its run-wide settings: polling period, offset, time-out, test-run options, debug
 * level, log files, input logging, working and temporary files, anonymisation and feature lists.
 * Each test writes a configuration into a temporary installation and builds a SeatrakProbe from a
 * fake command line. It then reads the probe's fields, the static state of LicenseType, or the log
 * and data files. The static state outlives each application, so the fixture clears it after every
 * test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logconf/LoggerUnit.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::activeEntryKeys;
using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::Probe;
using SeatrakTest::SeatrakProbe;

// The run-wide keys of one start-up in a temporary installation.
class SeatrakKeys : public testing::Test {
 protected:
  // Members are initialised in declaration order, and install_ is declared before env_, so
  // settingsFile() already names the installation's file when ZORVAT_ENV is set to it.
  SeatrakKeys() : env_("ZORVAT_ENV", install_.settingsFile()) {
    SeatrakTest::installProbe<"Flex">();
  }
  ~SeatrakKeys() override {
    // The registry and LicenseType's modes and directories are static and survive the application,
    // so they are put back here; otherwise one test's input mode or working directory would carry
    // into the next.
    Zorvat::LicenseTypeRegistry::reset();
    Zorvat::LicenseType::setInputDataMode(Zorvat::LicenseType::kInputLogOff);
    Zorvat::LicenseType::setCompleteLogDir("");
    Zorvat::LicenseType::setWorkingDir("");
  }

  // Starts with the keys (inside "seatrak") and the log keys of the whole configuration.
  std::unique_ptr<SeatrakProbe> start(const std::string& seatrakKeys,
                                      std::vector<std::string> words = {},
                                      const std::string& topLevel = "") {
    // topLevel goes before the whole configuration, so keys given there sit outside the seatrak
    // block, as the global logging keys of the debug-level test do.
    install_.writeConfiguration(
        topLevel + configuration(entry("main", "Flex", activeEntryKeys()), seatrakKeys));
    SeatrakTest::CommandLine line(std::move(words));
    auto app = std::make_unique<SeatrakProbe>(line.argc(), line.argv());
    // EXPECT rather than ASSERT, so the probe is still returned and the caller's checks report
    // what start-up left behind.
    EXPECT_EQ("", app->getStartupError());
    return app;
  }
  std::string logAfter(std::unique_ptr<SeatrakProbe>& app) {
    // The application is destroyed first, so the log text includes everything it writes up to and
    // during its destruction.
    app.reset();
    return install_.logText();
  }

  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
};

struct PeriodCase {
  const char* name;
  std::vector<std::string> words;
  const char* keys;
  std::int64_t period;
  std::int64_t offset;
};

// Periods and offsets in seconds: "P10M" is 600 and "P5M" is 300. In "command line wins", -p 600
// overrides the key's P2H (7200), while the offset, given only as a key, stays P1M, i.e. 60.
const PeriodCase kPeriods[] = {
    {"defaults", {}, "", 3600, 0},
    {"seconds on the command line", {"-p", "600", "-o", "30"}, "", 600, 30},
    {"duration text on the command line", {"-p", "P10M", "-o", "P5M"}, "", 600, 300},
    {"keys",
     {},
     "  period (TimeSpan) = \"P2H\" { }\n  offset (TimeSpan) = \"P1M\" { }\n",
     7200,
     60},
    {"command line wins",
     {"-p", "600"},
     "  period (TimeSpan) = \"P2H\" { }\n  offset (TimeSpan) = \"P1M\" { }\n",
     600,
     60},
};

TEST_F(SeatrakKeys, PeriodAndOffsetComeFromOptionsKeysOrDefaults) {
  for (const PeriodCase& c : kPeriods) {
    SCOPED_TRACE(c.name);
    auto app = start(c.keys, c.words);
    EXPECT_EQ(c.period, app->period_.getSeconds());
    EXPECT_EQ(c.offset, app->offset_.getSeconds());
  }
}

// A negative period or time-out, or one past the 32-bit range of spans (which wrapped round
// to a negative one), made a run that polled nothing, or failed every poll, without a word;
// an offset past that range moved the period's end to wherever it wrapped round to. Such a
// value is warned about like one of the wrong form, and the default is used.
TEST_F(SeatrakKeys, SpansThatCannotWorkAreWarnedAboutAndTheDefaultUsed) {
  struct Case {
    const char* keys;
    std::int64_t period;
    std::int64_t timeout;
    std::int64_t offset;
    const char* note;
  };
  // The bounds are traced like this: P24855DT3H14M7S is 24855*86400 + 11647 = 2147483647 seconds,
  // the largest accepted span. P24856D is 2147558400 and is rejected. A time-out of P0S is
  // accepted because the range starts at 0. Offsets allow -2147483647 but not -2147483648.
  const Case cases[] = {
      {"  period (TimeSpan) = \"P-1H\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.period\" has the value \"P-1H\", which is not a time span "
       "from 0 to 2147483647 seconds, such as \"P5M\"; P1H is used instead."},
      {"  period (TimeSpan) = \"P24856D\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.period\" has the value \"P24856D\", which is not a time "
       "span from 0 to 2147483647 seconds, such as \"P5M\"; P1H is used instead."},
      {"  timeout (TimeSpan) = \"P-1M\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.timeout\" has the value \"P-1M\", which is not a time span "
       "from 0 to 2147483647 seconds, such as \"P5M\"; P5M is used instead."},
      {"  period (TimeSpan) = \"P24855DT3H14M7S\" { }\n  timeout (TimeSpan) = \"P0S\" { }\n",
       2147483647, 0, 0, nullptr},
      // Parts written in seconds were clamped to the largest span that fits and taken.
      {"  period (TimeSpan) = \"P99999999999S\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.period\" has the value \"P99999999999S\", which is not a "
       "time span from 0 to 2147483647 seconds, such as \"P5M\"; P1H is used instead."},
      {"  timeout (TimeSpan) = \"P2147483648S\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.timeout\" has the value \"P2147483648S\", which is not a "
       "time span from 0 to 2147483647 seconds, such as \"P5M\"; P5M is used instead."},
      // An offset may be negative, but it wrapped round past the 32-bit range.
      {"  offset (TimeSpan) = \"P-5M\" { }\n", 3600, 300, -300, nullptr},
      {"  offset (TimeSpan) = \"P-24855DT3H14M7S\" { }\n", 3600, 300, -2147483647, nullptr},
      {"  offset (TimeSpan) = \"P24856D\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.offset\" has the value \"P24856D\", which is not a time "
       "span from -2147483647 to 2147483647 seconds, such as \"P5M\"; P0S is used instead."},
      {"  offset (TimeSpan) = \"P-2147483648S\" { }\n", 3600, 300, 0,
       "Configuration key \"seatrak.offset\" has the value \"P-2147483648S\", which is not a "
       "time span from -2147483647 to 2147483647 seconds, such as \"P5M\"; P0S is used "
       "instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto app = start(c.keys);
    EXPECT_EQ(c.period, app->period_.getSeconds());
    // One licence-type entry ("main") is configured, so exactly one probe must exist before
    // probes()[0] is read.
    ASSERT_EQ(1u, app->probes().size());
    EXPECT_EQ(c.timeout, app->probes()[0]->timeout_.getSeconds());
    EXPECT_EQ(c.offset, app->offset_.getSeconds());
    // takeNotes returns the warnings collected during start-up; a valid value must leave none and
    // a rejected one exactly the expected text.
    const std::vector<std::string> notes = app->takeNotes();
    EXPECT_EQ(c.note == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.note},
              notes);
  }
}

struct TestRunCase {
  std::vector<std::string> words;
  long polls;
  std::int64_t interval;
  bool fast;
  std::int64_t period;
};

// -# gives the number of polls and -? the interval in seconds. A period follows as polls times
// interval, for example 3 * 2 = 6. An interval of 0 becomes 1 and sets the fast flag, and a count
// of 0 keeps the default period of 3600.
const TestRunCase kTestRuns[] = {
    {{}, 0, 3, false, 3600},
    {{"-#", "5", "-?", "0"}, 5, 1, true, 5},
    {{"-#", "2", "-?", "1"}, 2, 1, false, 2},
    {{"-#", "3"}, 3, 1, false, 3},
    {{"-#", "3", "-?", "2"}, 3, 2, false, 6},
    {{"-#", "0", "-?", "4"}, 0, 4, false, 3600},
};

TEST_F(SeatrakKeys, TestRunSettingsFollowTheHiddenOptions) {
  for (const TestRunCase& c : kTestRuns) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    auto app = start("", c.words);
    EXPECT_EQ(c.polls, app->testPolls_);
    EXPECT_EQ(c.interval, app->testInterval_.getSeconds());
    EXPECT_EQ(c.fast, app->fastTest_);
    EXPECT_EQ(c.period, app->period_.getSeconds());
  }
}

struct DebugLevelCase {
  const char* name;
  std::vector<std::string> words;
  const char* keys;
  int level;
};

// The logging configuration sets level 2 first; the run's own key or -d may replace it.
const DebugLevelCase kDebugLevels[] = {
    {"no key and no option", {}, "", 0},
    {"key", {}, "  log () = \"\" { debug-level (Integer) = 3 { } }\n", 3},
    {"key out of range", {}, "  log () = \"\" { debug-level (Integer) = 7 { } }\n", 2},
    {"negative key", {}, "  log () = \"\" { debug-level (Integer) = -1 { } }\n", 2},
    {"option wins", {"-d", "4"}, "  log () = \"\" { debug-level (Integer) = 3 { } }\n", 4},
    {"option out of range", {"-d", "9"}, "", 2},
};

TEST_F(SeatrakKeys, DebugLevelTakesOnlyValuesFromZeroToFive) {
  // Passed as topLevel, so level 2 is set by the global logging block. In the table, a key or
  // option outside 0 to 5 leaves that 2 in place, while a run with neither key nor option ends at
  // 0.
  const std::string logging =
      "log () = \"\" { global () = \"\" { debug-level (Integer) = 2 { } } }\n";
  for (const DebugLevelCase& c : kDebugLevels) {
    SCOPED_TRACE(c.name);
    auto app = start(c.keys, c.words, logging);
    EXPECT_EQ(c.level, Zorvat::LoggerUnit::getDebugLevel());
  }
}

TEST_F(SeatrakKeys, UniqueFilesGiveTheRunItsOwnLogFileWithoutLinePrefix) {
  auto app = start("  log () = \"\" { unique-files (Bool) = \"true\" { } }\n");
  app.reset();
  const std::string pid = std::to_string(::getpid());
  // With unique files the log's name carries the process id twice, both before and after
  // "SeatrakDebug".
  const std::string file = install_.path("Log/" + pid + "-SeatrakDebug-" + pid + ".log");
  ASSERT_TRUE(ZorvatTest::pathExists(file));
  const std::string text = ZorvatTest::readFile(file);
  const std::size_t started = text.find("Seatrak started.");
  ASSERT_NE(std::string::npos, started) << text;
  // When "Seatrak started." is on the first line, rfind finds no newline and returns npos, and
  // npos + 1 wraps to 0, so the line still starts at the beginning of the text.
  const std::size_t lineStart = text.rfind('\n', started) + 1;
  const std::string line = text.substr(lineStart, started - lineStart);
  // Everything on that line before the message must not contain the process id followed by a dot.
  EXPECT_EQ(std::string::npos, line.find(pid + ".")) << line;
}

TEST_F(SeatrakKeys, DeleteOldRemovesOnlyRotatedFilesOfThisLog) {
  const std::string pid = std::to_string(::getpid());
  // These two names have the rotated form: this log's name, a timestamp, a sequence number and
  // ".log".
  const std::vector<std::string> gone = {pid + "-SeatrakDebug_20240101T000000_1.log",
                                         pid + "-SeatrakDebug_20231231T235959_22.log"};
  // Kept: a name without the timestamp and number, another log's rotated file, and this log's
  // rotated name with another extension.
  const std::vector<std::string> kept = {pid + "-SeatrakDebug_2024.log",
                                         "Other_20240101T000000_1.log",
                                         pid + "-SeatrakDebug_20240101T000000_1.txt"};
  // All files are written before start, so whatever removes them runs during start-up.
  for (const auto& names : {gone, kept}) {
    for (const std::string& name : names) {
      ASSERT_TRUE(ZorvatTest::writeFile(install_.path("Log/" + name), "old\n"));
    }
  }
  auto app = start(
      "  log () = \"\" { unique-files (Bool) = \"true\" {\n"
      "    delete-old (Bool) = \"true\" { } } }\n");
  for (const std::string& name : gone)
    EXPECT_FALSE(ZorvatTest::pathExists(install_.path("Log/" + name))) << name;
  for (const std::string& name : kept)
    EXPECT_TRUE(ZorvatTest::pathExists(install_.path("Log/" + name))) << name;
}

struct InputDataCase {
  const char* value;
  int mode;
};

// "ALWAYS" in capitals is taken as always; an unknown value such as "sometimes" leaves input
// logging off.
const InputDataCase kInputData[] = {
    {"on-error", Zorvat::LicenseType::kInputLogOnError},
    {"ALWAYS", Zorvat::LicenseType::kInputLogAlways},
    {"sometimes", Zorvat::LicenseType::kInputLogOff},
};

TEST_F(SeatrakKeys, InputLoggingWritesIntoTheWorkingDirectory) {
  for (const InputDataCase& c : kInputData) {
    SCOPED_TRACE(c.value);
    // The static mode and directory are cleared before each case, so an off case cannot see the
    // directory set by the case before it.
    Zorvat::LicenseType::setInputDataMode(Zorvat::LicenseType::kInputLogOff);
    Zorvat::LicenseType::setCompleteLogDir("");
    auto app =
        start(std::string("  log () = \"\" { input-data (String) = \"") + c.value + "\" { } }\n");
    EXPECT_EQ(c.mode, Probe::inputDataMode_);
    // The complete-log directory is the installation's Data directory only when input logging is
    // on; with it off it stays empty.
    EXPECT_EQ(c.mode == Zorvat::LicenseType::kInputLogOff ? "" : install_.path("Data/"),
              Probe::completeLogDir_);
  }
}

TEST_F(SeatrakKeys, WorkingDirectoryBecomesTheDataDirectory) {
  auto app = start("");
  EXPECT_EQ(install_.path("Data/"), Zorvat::LicenseType::getWorkingDir());
}

TEST_F(SeatrakKeys, TemporaryFileMovesToTheCurrentDirectoryWhenItsFolderIsMissing) {
  std::string text = "  temp-file (FileName) = \"@ROOT@gone/Seatrak.tmp\" { }\n";
  // The configuration is written by hand so the temp-file key, pointing into a missing "gone"
  // directory, sits beside the working directory and entry list.
  install_.writeConfiguration(
      "seatrak () = \"\" {\n  working-dir (DirName) = \"@ROOT@Data\" { }\n" + text +
      "  license-types () = \"\" {\n" + entry("main", "Flex", activeEntryKeys()) + "  }\n}\n" +
      "Zorvat () = \"\" { directories () = \"\" { conf (DirName) = \"@ROOT@Configuration\" { } } "
      "}\n");
  const std::filesystem::path before = std::filesystem::current_path();
  // The current directory is moved to the installation's temp directory during construction only,
  // so the fallback lands there.
  std::filesystem::current_path(install_.path("temp"));
  SeatrakTest::CommandLine line({});
  auto app = std::make_unique<SeatrakProbe>(line.argc(), line.argv());
  // Restored straight after construction, before any check, so the remaining checks and later
  // tests run in the former directory.
  std::filesystem::current_path(before);
  EXPECT_EQ("", app->getStartupError());
  // The working directory is written as the system gives it: with '\\' on Windows.
  const std::string moved =
      std::filesystem::path(install_.path("temp/Seatrak.tmp")).make_preferred().string();
  // Only the path without its last four characters (".tmp") is compared, so the name may carry
  // more text after "Seatrak".
  EXPECT_TRUE(SeatrakTest::startsWith(Zorvat::LicenseType::getTempFile(),
                                      moved.substr(0, moved.size() - 4)))
      << Zorvat::LicenseType::getTempFile();
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos,
            log.find("The directory of the temporary file \"" + install_.path("gone/Seatrak.tmp") +
                     "\" does not exist; using \"" + moved + "\" instead."))
      << log;
}

TEST_F(SeatrakKeys, ActiveAnonymisationWarnsAboutItsOwnActiveChild) {
  // With active set, the child named "active" is itself read as a rule and warned about for
  // lacking a field, while the well-formed users rule yields no message.
  auto active = start(
      "  anonymize () = \"\" {\n"
      "    active (Bool) = \"true\" { }\n"
      "    users () = \"\" { field (String) = \"user\" { } method (String) = \"hash\" { } }\n"
      "  }\n");
  std::string log = logAfter(active);
  EXPECT_NE(std::string::npos,
            log.find("Configuration key \"seatrak.anonymize.active.field\" is missing"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("seatrak.anonymize.users."));
}

TEST_F(SeatrakKeys, InactiveAnonymisationReadsNoRule) {
  auto inactive = start(
      "  anonymize () = \"\" {\n"
      "    active (Bool) = \"false\" { }\n"
      "    users () = \"\" { field (String) = \"user\" { } }\n"
      "  }\n");
  // With active false no rule is read, so nothing under "seatrak.anonymize." appears in the log.
  const std::string log = logAfter(inactive);
  EXPECT_EQ(std::string::npos, log.find("seatrak.anonymize.")) << log;
}

TEST_F(SeatrakKeys, FeatureListWithUnreadableFileKeyIsNotRegistered) {
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("Configuration/good.list"), "f1\nf2\n"));
  auto app = start(
      "  selected-features () = \"\" {\n"
      "    GOOD (FileName) = \"@ROOT@Configuration/good.list\" { }\n"
      "    BAD (FileName) = \"@ROOT@Configuration/*.list\" { }\n"
      "  }\n");
  std::vector<std::string> features;
  EXPECT_TRUE(Zorvat::LicenseType::getSelectedFeatures("GOOD", features));
  // The GOOD list holds the file's lines in order, one feature for each line.
  EXPECT_EQ((std::vector<std::string>{"f1", "f2"}), features);
  EXPECT_FALSE(Zorvat::LicenseType::getSelectedFeatures("BAD", features));
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos,
            log.find("Configuration key \"seatrak.selected-features.BAD\" is missing"))
      << log;
}

}  // namespace
