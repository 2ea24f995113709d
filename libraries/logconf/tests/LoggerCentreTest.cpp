/*
 * Tests of starting and configuring logging through LoggerCentre, and of how LoggerUnit filters
 * and formats lines. start() starts logging into the test folder with file notes off. configure()
 * writes a configuration text, builds a fresh ConfReader tree over it and applies it with
 * LoggerCentre::configure. store() puts values into the test's own settings store, which
 * startup(setup_, true) reads. The settings live in static members of LoggerUnit and
 * LoggerAgentFile, so the tests read them through static getters. The fixture resets them before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/FileUtils.h"
#include "common/SystemInfo.h"
#include "corelib/base/ProcessIds.h"
#include "logconf/ConfReader.h"
#include "logconf/LogCommons.h"
#include "logconf/LogMessenger.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "logconf/tests/LogTestSupport.h"

namespace {

using Zorvat::LogCommons;
using Zorvat::LoggerAgentFile;
using Zorvat::LoggerCentre;
using Zorvat::LoggerSetup;
using Zorvat::LoggerUnit;
using Zorvat::SmartPointer;

// What a unit answers for a line it wrote that is not a debug line. Windows also forwards such
// records to the product's core service and answers 0 when the service did not get the record;
// no service runs beside the tests, so there the line is in the log and the answer is 0.
struct PlatformAnswer {
  int posix;
  int windows;
};
// kWritten is the answer expected from a line that was written. The platform's value is chosen at
// compile time, while a skipped line answers 1 on both platforms.
constexpr PlatformAnswer kWrittenAnswer{1, 0};
#ifdef _WIN32
constexpr int kWritten = kWrittenAnswer.windows;
#else
constexpr int kWritten = kWrittenAnswer.posix;
#endif

// Logging started as the poller starts it, into the test's folder.
class Logging : public ZorvatTest::LogFolderTest {
 protected:
  void start() {
    LoggerAgentFile::fileNotesOff();
    setup_.logDir = dir_.path();
    setup_.logFileName = "seatrak.log";
    ASSERT_TRUE(LoggerCentre::startup(setup_, false));
  }
  // Dereferences the unit that startup put into setup_, so it can be used only after a startup.
  LoggerUnit& unit() { return *setup_.unit.get(); }
  std::string lines() { return read("seatrak.log"); }
  // A path of the test's folder as the logging set-up keeps it, and as configuration texts
  // write it (a backslash there escapes): with '/' between its parts on every system.
  std::string slashed(const std::string& name) const {
    // generic_string gives '/' between parts, which keeps configuration texts free of backslash
    // escapes and matches setup_.logDir.
    return std::filesystem::path(file(name)).generic_string();
  }
  void configure(const std::string& text) {
    ASSERT_TRUE(ZorvatTest::writeFile(file("seatrak.conf"), text));
    // A new reader each call replaces the last one, so takeValueWarnings later sees only the
    // warnings of this configuration.
    setup_.configuration = SmartPointer<Zorvat::ConfReader>(new Zorvat::ConfReader(setup_.centre));
    ASSERT_TRUE(setup_.configuration.get()->buildTree(file("seatrak.conf")));
    ASSERT_TRUE(LoggerCentre::configure(setup_, false));
  }
  static void store(const std::string& key, const std::string& value) {
    ASSERT_EQ(Zorvat::SystemInfo::kDone, Zorvat::SystemInfo::setSystemInfo(key, value));
  }
  static void store(const std::string& key, long value) {
    ASSERT_EQ(Zorvat::SystemInfo::kDone, Zorvat::SystemInfo::setSystemInfo(key, value));
  }

  LoggerSetup setup_;
};

TEST_F(Logging, UnitWithoutCentreLogsNothingAndAnswersZero) {
  // With a null centre, every call answers 0 and nothing is written.
  LoggerUnit unit(SmartPointer<LoggerCentre>(), LogCommons::kModuleSeatrak);
  EXPECT_EQ(0, unit.error(3, LoggerUnit::params() << "x"));
  EXPECT_EQ(0, unit.notice(1));
  EXPECT_EQ(0, unit.debug(1, "text"));
  EXPECT_EQ(0, unit.log(4, 1, ""));
}

TEST_F(Logging, CatalogueMessagesBelowTheSeverityThresholdAreSkipped) {
  start();
  // With a threshold of 2, warning(1) is below it: it answers 1 and writes nothing. The line's tag
  // ends in the message number, as error(2) gives "(10.12.02)".
  LoggerUnit::setSeverity(2);
  EXPECT_EQ(1, unit().warning(1));
  EXPECT_EQ("", lines());
  EXPECT_EQ(kWritten, unit().error(2));
  EXPECT_EQ(kWritten, unit().fatal(3, LoggerUnit::params() << "x"));
  LoggerUnit::setSeverity(5);
  EXPECT_EQ(1, unit().fatal(4));
  // With a threshold of 5, fatal(4) is skipped and answers 1, but log() writes its NOTICE line
  // regardless.
  EXPECT_EQ(kWritten, unit().log(0, 5, ""));
  const std::string text = lines();
  EXPECT_EQ(std::string::npos, text.find("(10.12.01)"));
  EXPECT_NE(std::string::npos, text.find("ERROR    "));
  EXPECT_NE(std::string::npos, text.find("(10.12.03)"));
  EXPECT_EQ(std::string::npos, text.find("(10.12.04)"));
  EXPECT_NE(std::string::npos, text.find("NOTICE   ")) << "log() skips the threshold";
}

TEST_F(Logging, DebugTextsAboveTheDebugLevelAreSkipped) {
  start();
  EXPECT_EQ(0, LoggerUnit::getDebugLevel()) << "no StartupDebugLevel in the store";
  LoggerUnit::setDebugLevel(3);
  // 7 and -1 are refused, so the level stays 3. Debug texts at levels 0 to 3 are written and those
  // at 4 and 5 are skipped.
  LoggerUnit::setDebugLevel(7);
  LoggerUnit::setDebugLevel(-1);
  EXPECT_EQ(3, LoggerUnit::getDebugLevel());
  for (int level = 0; level <= 5; ++level) {
    unit().debug(level, "level " + std::to_string(level));
  }
  const std::string text = lines();
  for (int level = 0; level <= 5; ++level) {
    SCOPED_TRACE(level);
    const bool found =
        text.find(written(": level " + std::to_string(level) + "\n")) != std::string::npos;
    EXPECT_EQ(level <= 3, found);
  }
}

TEST_F(Logging, LinesCarryCatalogueTextOrTheParameters) {
  start();
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(file("LogMessages")));
  // The catalogue loads LogMessages/<name>.mess from the given folder. This entry maps message 7
  // to a format with %s and %i.
  ASSERT_TRUE(ZorvatTest::writeFile(file("LogMessages/seatrak.mess"), "7: Polled %s %i times.\n"));
  LogCommons catalogue;
  ASSERT_TRUE(catalogue.loadMessages(dir_.path(), "seatrak").success);
  const std::string tid = std::to_string(ZorvatCorelib::currentThreadId());
  LoggerUnit::setDebugLevel(5);

  // No catalogue is set yet, so the line says the message was not found and lists each parameter
  // followed by two spaces.
  EXPECT_EQ(kWritten, unit().error(7, LoggerUnit::params() << "abc" << 42));
  Zorvat::LogMessenger::setLogCommons(&catalogue);
  EXPECT_EQ(kWritten, unit().error(7, LoggerUnit::params() << "abc" << 42));
  // Debug lines carry "debug-N" and a tag without a message number, padded to the width of the
  // numbered tags. Their text is formatted with the parameters.
  EXPECT_EQ(1, unit().debug(2, "%s took %i s", LoggerUnit::params() << "poll" << 3));
  EXPECT_EQ(written("ERROR    2024-06-15T12:00:00 (10.12.07) " + tid +
                    ": (Message not found.) Parameters: abc  42  \n"
                    "ERROR    2024-06-15T12:00:00 (10.12.07) " +
                    tid + ": Polled abc 42 times.\n" + "debug-2  2024-06-15T12:00:00 (10.12)    " +
                    tid + ": poll took 3 s\n"),
            lines());
}

TEST_F(Logging, MessengerWithoutAgentWritesNothing) {
  start();
  Zorvat::LogMessenger& messenger = *setup_.messenger.get();
  EXPECT_EQ("file:///", LogCommons::getAgentScheme(messenger));
  // Selecting "system:" fails and leaves the messenger with no agent at all, so the scheme reads
  // "" and error(1) answers 0.
  EXPECT_FALSE(LogCommons::selectAgent("system:", messenger));
  EXPECT_EQ("", LogCommons::getAgentScheme(messenger));
  EXPECT_EQ(0, unit().error(1));
  EXPECT_FALSE(messenger.isReady());
  EXPECT_FALSE(LogCommons::selectAgent("http://elsewhere", messenger));
  // A file URL installs a new file agent, and lines flow again into the named file.
  EXPECT_TRUE(LogCommons::selectAgent("file:///" + file("other.log"), messenger));
  EXPECT_EQ(kWritten, unit().error(1));
  EXPECT_NE(std::string::npos, read("other.log").find("(10.12.01)"));
  // The centre answers 0 to a plain string, as it is not a record.
  EXPECT_EQ(0, setup_.centre.get()->log(std::string("not a record")));
}

TEST_F(Logging, StartupReadsTheSettingsStore) {
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(file("logs")));
  store("StartupLogDir", file("logs"));
  store("StartupDebugLevel", 2L);
  // Only time and size come from this text: the repeated size does no harm and init is not among
  // the resulting flags.
  store("LogFileRotationScheme", "time,Size, init,size");
  setup_.logFileName = "seatrak.log";
  ASSERT_TRUE(LoggerCentre::startup(setup_, true));
  // The stored folder gets the module's folder "Seatrak/" appended. The first line in the new log
  // is the unit's own creation note.
  EXPECT_EQ(slashed("logs") + "/Seatrak/", setup_.logDir);
  EXPECT_EQ(2, LoggerUnit::getDebugLevel());
  EXPECT_EQ(LoggerAgentFile::kRotateTime | LoggerAgentFile::kRotateSize,
            LoggerAgentFile::getRotationScheme());
  EXPECT_EQ("Seatrak", LoggerAgentFile::getCounterPrefix());
  EXPECT_EQ(1, unit().debug(1, "hello"));
  EXPECT_NE(std::string::npos,
            read("logs/Seatrak/seatrak.log")
                .find("(10.12)    " + std::to_string(ZorvatCorelib::currentThreadId()) +
                      written(": LoggerUnit: Created logger for the Seatrak module.\n")));
  EXPECT_NE(std::string::npos, read("logs/Seatrak/seatrak.log").find(written(": hello\n")));
}

TEST_F(Logging, StartupWithoutLogFolderSaysSoAndLogsInTheWorkingFolder) {
  const std::string previous = Zorvat::FileOps::getCWD();
  ASSERT_TRUE(Zorvat::FileOps::setCWD(dir_.path()));
  setup_.logFileName = "seatrak.log";
  testing::internal::CaptureStdout();
  // Without a log folder, startup prints "ERROR!!!" to standard output yet returns true. It leaves
  // logDir empty and writes the log into the working folder.
  const bool started = LoggerCentre::startup(setup_, false);
  const std::string printed = testing::internal::GetCapturedStdout();
  unit().debug(0, "here");
  setup_.unit.setNull();
  // The working folder is put back before the checks run.
  ASSERT_TRUE(Zorvat::FileOps::setCWD(previous));
  EXPECT_TRUE(started);
  EXPECT_EQ("ERROR!!!\n", printed);
  EXPECT_EQ("", setup_.logDir);
  EXPECT_NE(std::string::npos, read("seatrak.log").find(written(": here\n")));
}

TEST_F(Logging, StartupOfAStartedSetupReconfiguresIt) {
  start();
  // A second startup of a set-up that is already started goes on to configure it, which fails
  // while setup_.configuration is still empty.
  EXPECT_FALSE(LoggerCentre::startup(setup_, false)) << "no configuration to read yet";
}

TEST_F(Logging, ConfigurationSetsEveryLogKey) {
  start();
  // Quiet, so that no line takes the init rotation that the configuration arms.
  LoggerUnit::setDebugLevel(0);
  configure(R"(log () = "" {
  time (String) = " zulu " { }
  rotation () = "" {
    scheme (String) = "Init,Size" { }
    time (TimeSpan) = "P1H" { }
    size (Integer) = 25 { }
  }
  global () = "" {
    severity (String) = "WARNING" { }
    debug-level (Integer) = 4 { }
  }
}
)");
  // " zulu " gives time mode 2. "WARNING" gives severity 1, and init in the scheme arms a pending
  // init rotation. "P1H" is 3600 seconds.
  EXPECT_EQ(2, LoggerUnit::getTimeMode());
  EXPECT_EQ(LoggerAgentFile::kRotateInit | LoggerAgentFile::kRotateSize,
            LoggerAgentFile::getRotationScheme());
  EXPECT_TRUE(LoggerAgentFile::isInitRotationPending());
  EXPECT_EQ(3600, LoggerAgentFile::getRotationTime().getSeconds());
  EXPECT_EQ(25u, LoggerAgentFile::getRotationSize());
  EXPECT_EQ(1, LoggerUnit::getSeverity());
  EXPECT_EQ(4, LoggerUnit::getDebugLevel());
}

TEST_F(Logging, AbsentKeysFallBackToTheirDefaults) {
  start();
  LoggerUnit::setSeverity(3);
  LoggerUnit::setDebugLevel(5);
  LoggerUnit::setTimeMode(2);
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateTime);
  LoggerAgentFile::setRotationTime(Zorvat::TimeSpan(int64_t{60}));
  LoggerAgentFile::setRotationSize(3);
  configure("other () = \"\" { }\n");
  // Absent keys restore time mode 1, rotation time 0, size 10, severity 0 and debug level 0. The
  // rotation scheme keeps the kRotateTime flag it had.
  EXPECT_EQ(1, LoggerUnit::getTimeMode());
  EXPECT_EQ(LoggerAgentFile::kRotateTime, LoggerAgentFile::getRotationScheme());
  EXPECT_EQ(0, LoggerAgentFile::getRotationTime().getSeconds());
  EXPECT_EQ(10u, LoggerAgentFile::getRotationSize());
  EXPECT_EQ(0, LoggerUnit::getSeverity());
  EXPECT_EQ(0, LoggerUnit::getDebugLevel());
}

// A rotation time past the 32-bit spans wrapped round: "P49711D" rotated every 17 hours. It
// is warned about, as a negative one is, and time rotation is off.
TEST_F(Logging, RotationTimePastItsRangeTurnsTimeRotationOff) {
  start();
  for (const char* text : {"P49711D", "P2147483648S", "P-1H"}) {
    SCOPED_TRACE(text);
    // Setting 60 first means that a reading of 0 proves this configuration turned time rotation
    // off. Each text gives exactly one warning.
    LoggerAgentFile::setRotationTime(Zorvat::TimeSpan(int64_t{60}));
    configure(std::string("log () = \"\" { rotation () = \"\" { time (TimeSpan) = \"") + text +
              "\" { } } }\n");
    EXPECT_EQ(0, LoggerAgentFile::getRotationTime().getSeconds());
    EXPECT_EQ(1u, setup_.configuration.get()->takeValueWarnings().size());
  }
}

TEST_F(Logging, UnknownValuesLeaveOrZeroTheirSettings) {
  start();
  LoggerUnit::setDebugLevel(5);
  LoggerUnit::setSeverity(3);
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateSize);
  configure(R"(log () = "" {
  time (String) = "gmt" { }
  rotation () = "" { scheme (String) = "hourly, init" { } }
  global () = "" {
    severity (String) = "warning" { }
    debug-level (Integer) = 9 { }
  }
}
)");
  // "gmt" gives time mode 0 and "hourly, init" leaves no scheme flag. The lowercase "warning"
  // leaves the severity at 3.
  EXPECT_EQ(0, LoggerUnit::getTimeMode());
  EXPECT_EQ(0, LoggerAgentFile::getRotationScheme()) << "the scheme is cleared before parsing";
  EXPECT_EQ(3, LoggerUnit::getSeverity());
  EXPECT_EQ(5, LoggerUnit::getDebugLevel()) << "9 is out of range and leaves the level";
}

// A scheme with size but no size key used to leave a limit of 0, which rotated the file at
// every line.
TEST_F(Logging, SizeSchemeWithoutSizeKeyDoesNotRotateEveryLine) {
  start();
  configure(R"(log () = "" { rotation () = "" { scheme (String) = "size" { } } }
)");
  // A size scheme without a size key gets 10, so three notices leave a single .log file that holds
  // them all.
  EXPECT_EQ(10u, LoggerAgentFile::getRotationSize());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kWritten, unit().notice(i));
  EXPECT_EQ(1u, Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "*.log").size())
      << "a rotated file appeared";
  EXPECT_NE(std::string::npos, lines().find("(10.12.02)"));
}

TEST_F(Logging, ConfiguredFolderMovesTheLogOnlyWhenItChanges) {
  LoggerAgentFile::fileNotesOn();
  setup_.logDir = dir_.path();
  setup_.logFileName = "seatrak.log";
  ASSERT_TRUE(LoggerCentre::startup(setup_, false));
  unit().notice(0);
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(file("moved")));
  const std::string config = "Zorvat () = \"\" { directories () = \"\" { log (DirName) = \"" +
                             slashed("moved") + "\" { } } }\n";
  configure(config);
  EXPECT_EQ(slashed("moved") + "/", setup_.logDir);
  unit().notice(1);
  EXPECT_NE(std::string::npos,
            read("seatrak.log")
                .find("Reason: Log file moved to \"" + slashed("moved") + "/seatrak.log\".."));
  const std::string moved = read("moved/seatrak.log");
  EXPECT_NE(std::string::npos,
            moved.find("Log continued from \"" + slashed("seatrak.log") + "\"."));
  // Configuring the same folder again moves nothing, so the moved log gets no closing note.
  configure(config);
  unit().notice(2);
  EXPECT_EQ(std::string::npos, read("moved/seatrak.log").find("Closing log file"));
}

TEST_F(Logging, ConfigurationAddingInitRotatesAtTheNextWrite) {
  store("LogFileRotationScheme", "init");
  start();
  unit().notice(1);
  // The settings store's init alone does not arm a rotation, so the first notice rotates nothing.
  EXPECT_EQ(1u, Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "*.log").size())
      << "init from the settings store alone rotates nothing";
  configure(R"(log () = "" { rotation () = "" { scheme (String) = "init" { } } }
)");
  EXPECT_FALSE(LoggerAgentFile::isInitRotationPending()) << "already in the scheme: not armed";
  // With init cleared from the scheme, configuring init again arms it. The next notice then
  // rotates, which leaves two .log files.
  LoggerAgentFile::setRotationScheme(0);
  configure(R"(log () = "" { rotation () = "" { scheme (String) = "init" { } } }
)");
  unit().notice(2);
  EXPECT_EQ(2u, Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "*.log").size());
}

}  // namespace
