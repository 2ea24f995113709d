// What the framework does differently on Windows: the line that names the program, the
// word --nodetach passed over, the signal text without the display name, the abort, and a
// configure that leaves the file registry alone.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "appframe/AppFrame.h"
#include "appframe/tests/TestApp.h"
#include "corelib/base/GlobalData.h"
#include "services/FileRegistry.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::AppFrame;
using ZorvatCorelib::GlobalData;

using FrameTest::appName;
using FrameTest::TestApp;

std::string runningLine() { return "Running \"Disp\" (" + appName() + ")\n"; }

class AppFrameWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFrame::clearSignalState();
    GlobalData::reset();
  }
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    AppFrame::clearSignalState();
    GlobalData::reset();
  }
};

TEST_F(AppFrameWinTest, EveryConstructionFirstNamesTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<std::string(TestApp&)> after;  // what follows the line
  };
  const Case kCases[] = {
      {"plain run", {}, [](TestApp&) { return std::string(); }},
      {"help", {"--help"}, [](TestApp& a) { return a.getCmdParser().getUsageText(); }},
      {"revision",
       {"--revision"},
       [](TestApp& a) { return "Revision=" + a.getCmdParser().getRevisionText(); }},
      {"refused command line",
       {"--nope"},
       [](TestApp&) { return std::string("ERROR: Unknown option 'nope'\n"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    TestApp app(c.args);
    EXPECT_EQ(runningLine() + c.after(app), ::testing::internal::GetCapturedStdout());
  }
  TestApp app({});
  // The Windows build's own revision.
  EXPECT_EQ("25228", app.getCmdParser().getRevisionText());
}

TEST_F(AppFrameWinTest, NodetachIsPassedOverWhereverItStands) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string nameValue;  // of --name; "" when not given
  };
  const Case kCases[] = {
      {"alone", {"--nodetach"}, ""},
      {"first", {"--nodetach", "-q", "--name", "x"}, "x"},
      {"between", {"-q", "--nodetach", "--name", "x"}, "x"},
      {"last", {"-q", "--name", "x", "--nodetach"}, "x"},
      {"twice", {"--nodetach", "-q", "--nodetach"}, ""},
      // Taken as the value of an option, the word is no longer passed over.
      {"as a value", {"-q", "--name", "--nodetach"}, "--nodetach"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    TestApp app(c.args);
    EXPECT_EQ(runningLine(), ::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(app.parsed);
    EXPECT_EQ(AppFrame::kRunning, app.getRunState());
    std::string value;
    EXPECT_EQ(!c.nameValue.empty(), app.getCmdParser().getOptionValue("name", value));
    EXPECT_EQ(c.nameValue, value);
  }
}

TEST_F(AppFrameWinTest, SignalIsPrintedWithoutTheDisplayNameAndRecordedOnceRunReturns) {
  std::signal(SIGINT, AppFrame::signalQuit);
  std::signal(SIGTERM, AppFrame::signalQuit);
  ::testing::internal::CaptureStdout();
  TestApp app({});
  bool recordedDuringRun = true;
  app.body = [&recordedDuringRun]() -> int {
    std::raise(SIGINT);
    // The run time reset the signal before the handler ran; the handler put itself back, so
    // a second one is noted, not the end of the process.
    std::raise(SIGINT);
    std::raise(SIGTERM);  // too late: the first request wins
    recordedDuringRun = GlobalData::SCode != GlobalData::kNone;
    AppFrame::output("still running\n");
    return 0;
  };
  EXPECT_EQ(0, app.runApp());
  const std::string prefix = appName() + "#0: Intercepted signal ";
  EXPECT_EQ(runningLine() + prefix + "2\n" + prefix + "2\n" + prefix + "15\nstill running\n",
            ::testing::internal::GetCapturedStdout());
  EXPECT_FALSE(recordedDuringRun);
  EXPECT_EQ(2, GlobalData::Signal);
  EXPECT_EQ("Intercepted signal 2", GlobalData::SReason);
}

TEST_F(AppFrameWinTest, AbortSignalEndsTheProcessWithThree) {
  EXPECT_EXIT(
      {
        TestApp app({});
        std::signal(SIGABRT, AppFrame::signalQuit);
        std::raise(SIGABRT);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(AppFrameWinTest, ConfigureLeavesTheFileRegistryAlone) {
  ZorvatTest::ScopedEnv set("ZORVAT_FREG", "C:\\elsewhere");
  ::testing::internal::CaptureStdout();
  TestApp app({});
  ::testing::internal::GetCapturedStdout();
  const std::string before = ZorvatCorelib::FileRegistry::getRootDir();
  EXPECT_TRUE(app.configure());
  EXPECT_EQ(before, ZorvatCorelib::FileRegistry::getRootDir());
}

}  // namespace
