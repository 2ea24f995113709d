/*
 * Tests AppFrame through TestApp: command-line parsing and its printed text, runApp's exit values
 * and exception lines, signals during a run, the file-registry root, the single-instance lock and
 * enumerated instances. The fixture clears the frame's signal state and GlobalData before and
 * after each test, and points the file registry at a fresh temporary directory. Printed text is
 * checked with gtest's stdout capture, and table-driven cases name themselves with SCOPED_TRACE.
 * The lock test forks a child that holds the lock while the parent tries to take it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframe/AppFrame.h"
#include "appframe/tests/TestApp.h"
#include "corelib/base/EnvTools.h"
#include "corelib/base/GlobalData.h"
#include "corelib/base/StringTools.h"
#include "corelib/system/SystemTools.h"
#include "services/FileRegistry.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::AppFrame;
using ZorvatCorelib::GlobalData;

using FrameTest::appName;
using FrameTest::TestApp;

class AppFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFrame::clearSignalState();
    GlobalData::reset();
    // The registry reads its environment root once: keep it from ever taking over.
    ZorvatCorelib::EnvTools::remove("ZORVAT_FREG_DIR");
    ZorvatCorelib::FileRegistry::setRootDir(registry_.path());
  }
  void TearDown() override {
    // Restores the default handlers the signal test installs, so that later tests are not routed
    // to signalQuit.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGCHLD, SIG_DFL);
    AppFrame::clearSignalState();
    GlobalData::reset();
  }

  ZorvatTest::TempDir registry_;
};

struct InfoCase {
  const char* name;
  std::vector<std::string> args;
  bool parsed;
  int runState;
  // A function of the application, because the usage, version and revision texts come from its
  // parser.
  std::function<std::string(TestApp&)> expected;
};

TEST_F(AppFrameTest, ParseCmdPrintsInformationAndErrorsAndSetsTheRunState) {
  // The unknown option is refused with parsed false and run state 0, and its line ends in a line
  // feed, unlike the information texts.
  const InfoCase kCases[] = {
      {"version",
       {"--version"},
       true,
       2,
       [](TestApp& a) { return "Version=" + a.getCmdParser().getVersionText(); }},
      {"version and revision",
       {"--revision", "--version"},
       true,
       2,
       [](TestApp& a) {
         return "Version=" + a.getCmdParser().getVersionText() +
                "\nRevision=" + a.getCmdParser().getRevisionText();
       }},
      {"help and version",
       {"--help", "--version"},
       true,
       2,
       [](TestApp& a) {
         return a.getCmdParser().getUsageText() + "\nVersion=" + a.getCmdParser().getVersionText();
       }},
      {"help by letter",
       {"-?"},
       true,
       2,
       [](TestApp& a) { return a.getCmdParser().getUsageText(); }},
      {"unknown option",
       {"--nope"},
       false,
       0,
       [](TestApp&) { return std::string("ERROR: Unknown option 'nope'\n"); }},
      {"ordinary option", {"-q"}, true, 0, [](TestApp&) { return std::string(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    TestApp app(c.args);
    // Capture starts before construction, because the TestApp constructor runs parseCmd, which
    // prints.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.parsed, app.parsed);
    EXPECT_EQ(c.runState, app.getRunState());
    EXPECT_EQ(c.expected(app), printed);
  }
}

TEST_F(AppFrameTest, UsageNamesTheApplicationAndItsOwnOptions) {
  TestApp app({});
  const std::string usage = app.getCmdParser().getUsageText();
  EXPECT_EQ(0u, usage.find("Usage: " + appName() + " [options]\n"));
  // The usage lists the application's own -q/--quiet option.
  EXPECT_NE(std::string::npos, usage.find("  -q\n    --quiet"));
  // The framework's parser has no configuration options.
  EXPECT_EQ(std::string::npos, usage.find("filereg"));
}

struct ThrowCase {
  const char* name;
  std::function<int()> body;
  const char* printed;
};

// Every kind of exception gives exit value 4; a library exception prints its full message without
// the template.
TEST_F(AppFrameTest, RunAppTurnsEveryExceptionIntoALineAndExitValueFour) {
  const ThrowCase kCases[] = {
      {"library exception",
       []() -> int {
         throw ZorvatCorelib::Exception("@test.bad{Bad thing %};", ZorvatCorelib::ParamStream()
                                                                       << 5);
       },
       "Bad thing 5\n"},
      {"standard exception", []() -> int { throw std::runtime_error("boom"); },
       "STD ERROR: boom\n"},
      {"C string", []() -> int { throw "plain text"; }, "ERROR: plain text\n"},
      {"string", []() -> int { throw std::string("string text"); }, "ERROR: string text\n"},
      {"anything else", []() -> int { throw 42; }, "ERROR: Unknown exception\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TestApp app({});
    app.body = c.body;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(4, app.runApp());
    EXPECT_EQ(c.printed, ::testing::internal::GetCapturedStdout());
  }
}

TEST_F(AppFrameTest, RunAppGivesTheRunValueOrTwoForARestart) {
  TestApp app({});
  app.body = [] { return 7; };
  EXPECT_EQ(7, app.runApp());
  app.body = [] {
    GlobalData::restart("update installed");
    return 0;
  };
  // The same object is reused: the restart request made inside run() turns its 0 into 2.
  EXPECT_EQ(2, app.runApp());
}

TEST_F(AppFrameTest, SignalDuringRunIsPrintedAndRecordedOnceRunReturns) {
  std::signal(SIGINT, AppFrame::signalQuit);
  std::signal(SIGTERM, AppFrame::signalQuit);
  std::signal(SIGCHLD, AppFrame::signalQuit);
  TestApp app({});
  bool recordedDuringRun = true;
  app.body = [&recordedDuringRun]() -> int {
    std::raise(SIGCHLD);  // ignored
    std::raise(SIGINT);
    std::raise(SIGTERM);  // too late: the first request wins
    recordedDuringRun = GlobalData::SCode != GlobalData::kNone;
    throw std::string("late");
  };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(4, app.runApp());
  // From the first signal on, every output line, the error line included, carries the "Disp: "
  // prefix. SIGCHLD prints nothing.
  const std::string prefix = "Disp: " + appName() + "#0: Intercepted signal ";
  EXPECT_EQ("\b\b" + prefix + "2\n" + prefix + "15\nDisp: ERROR: late\n",
            ::testing::internal::GetCapturedStdout());
  // Nothing is recorded while run() is still running, and the throw keeps runApp from recording.
  EXPECT_FALSE(recordedDuringRun);

  // A run that returns normally records the first signal as the stop request.
  app.body = [] { return 0; };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(0, app.runApp());
  ::testing::internal::GetCapturedStdout();
  // The second, normal run records the earlier SIGINT (2), not the later SIGTERM.
  EXPECT_EQ(2, GlobalData::Signal);
  EXPECT_EQ("Intercepted signal 2", GlobalData::SReason);
}

TEST_F(AppFrameTest, AbortSignalEndsTheProcessWithThree) {
  TestApp app({});
  // EXPECT_EXIT runs the block in a child process, which must end with code 3.
  EXPECT_EXIT(
      {
        std::signal(SIGABRT, AppFrame::signalQuit);
        std::raise(SIGABRT);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(AppFrameTest, ConfigurePointsTheFileRegistryAtZorvatFreg) {
  ZorvatTest::TempDir other;
  TestApp app({});
  {
    // With ZORVAT_FREG unset or empty, configure keeps the fixture's root; only a non-empty value
    // moves it.
    ZorvatTest::ScopedEnv unset("ZORVAT_FREG", std::nullopt);
    EXPECT_TRUE(app.configure());
    EXPECT_EQ(registry_.path(), ZorvatCorelib::FileRegistry::getRootDir());
  }
  {
    // An empty value would put the registry at the root of the file system.
    ZorvatTest::ScopedEnv empty("ZORVAT_FREG", "");
    EXPECT_TRUE(app.configure());
    EXPECT_EQ(registry_.path(), ZorvatCorelib::FileRegistry::getRootDir());
  }
  ZorvatTest::ScopedEnv set("ZORVAT_FREG", other.path());
  EXPECT_TRUE(app.configure());
  EXPECT_EQ(other.path(), ZorvatCorelib::FileRegistry::getRootDir());
}

TEST_F(AppFrameTest, SecondInstanceIsRefusedWhileAnotherProcessHoldsTheLock) {
  TestApp app({});
  const std::string host = ZorvatCorelib::SystemTools::getHostName(true);
  // Instance "0", as in the name ensureSingleInstance is expected to build.
  const std::string lockName = appName() + ":0@" + host;
  int ready[2];
  int release[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(release));
  const pid_t child = ::fork();
  ASSERT_NE(-1, child);
  // The child takes the lock, reports 'y' or 'n' on the ready pipe, then blocks reading release
  // until the parent closes its end. It leaves with _exit so that nothing of the parent's test
  // state runs in it.
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    ZorvatCorelib::ProcessLock lock(lockName);
    const char answer = lock.lock(true) ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
    char c;
    while (::read(release[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char answer = 0;
  ASSERT_EQ(1, ::read(ready[0], &answer, 1));
  ASSERT_EQ('y', answer);
  try {
    app.ensureSingleInstance();
    ADD_FAILURE() << "the held lock was taken";
  } catch (AppFrame::AlreadyRunning& e) {
    EXPECT_EQ("Another instance of the \"" + appName() + ":0@" + host +
                  "\" is already running - cannot start another",
              e.getFullMessage(false));
  }
  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ::close(ready[0]);

  // Once the other process is gone the instance can start.
  TestApp next({});
  EXPECT_NO_THROW(next.ensureSingleInstance());
}

TEST_F(AppFrameTest, EnumeratedInstanceTakesTheLowestFreeNumberAndGivesItBack) {
  const std::string key = appName() + "-enum";
  // The recorded list is seeded with a gap at 2, and AppInstance is reset so that the search
  // starts at 0.
  ASSERT_EQ(0, ZorvatCorelib::FileRegistry::set(key, std::list<std::string>{"0", "1", "3"}));
  AppFrame::AppInstance = AppFrame::AppInstanceDefs();
  {
    TestApp app({});
    ASSERT_TRUE(app.useEnum());
    EXPECT_EQ(2u, AppFrame::AppInstance.instanceNumber);
    std::list<std::string> recorded;
    ASSERT_EQ(0, ZorvatCorelib::FileRegistry::get(key, recorded));
    EXPECT_EQ((std::list<std::string>{"0", "1", "2", "3"}), recorded);
  }
  // The inner application's destructor has handed 2 back.
  std::list<std::string> recorded;
  ASSERT_EQ(0, ZorvatCorelib::FileRegistry::get(key, recorded));
  EXPECT_EQ((std::list<std::string>{"0", "1", "3"}), recorded);
  // Reset so that later tests do not inherit kind 4 and its number.
  AppFrame::AppInstance = AppFrame::AppInstanceDefs();
}

}  // namespace
