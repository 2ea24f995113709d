// The entry's exit codes, shown with an application whose run does what each case needs
// (return a value, throw, receive a signal).

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframe/AppFrame.h"
#include "corelib/base/EnvTools.h"
#include "corelib/base/GlobalData.h"
#include "tasklint/TasklintEntry.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::AppFrame;

// Picks what FakeApp does in its constructor or its run. Sigchld exists only where _WIN32 is not
// defined, and so do its case in run and its row in the table.
enum class Behaviour {
  Return0,
  Return3,
  Throw,
  Sigterm,
  Sigint,
  SigintThenReturn3,
#ifndef _WIN32
  Sigchld,
#endif
  Sigabrt,
  ConstructFails,
  OutOfMemoryInConstructor,
  OtherExceptionInConstructor,
};

// Read by FakeApp's constructor and by run. runWith sets it before calling runEntry, so it has to
// hold the wanted value before the app is built.
Behaviour CurrentBehaviour = Behaviour::Return0;

// Both construct and parseCmd are checked. Either one failing sets runState_ to kConstructFailed,
// so an unknown option fails the run with 4 even though construct succeeds.
class FakeApp : public AppFrame {
 public:
  FakeApp(int argc, char** argv) : AppFrame("Fake", "FakeApp", "1", "", true, "Maker") {
    // Thrown before anything is stored, so the entry meets an exception from construction itself.
    // Per the table, bad_alloc prints "ERROR: OUT OF MEMORY" and the int 7 prints nothing; both
    // end with 4.
    if (CurrentBehaviour == Behaviour::OutOfMemoryInConstructor) throw std::bad_alloc();
    if (CurrentBehaviour == Behaviour::OtherExceptionInConstructor) throw 7;
    CommandLineC = argc;
    CommandLineV = argv;
    setup();
    if (!construct()) runState_ = kConstructFailed;
    if (!parseCmd()) runState_ = kConstructFailed;
  }
  bool construct() override { return CurrentBehaviour != Behaviour::ConstructFails; }
  bool destruct() override { return true; }
  // The signal cases raise and then still return a value. Per the table, SIGINT with a return of 0
  // ends with 6, but SIGINT with a return of 3 ends with 3: a non-zero value from run outranks the
  // code for the signal.
  int run() override {
    switch (CurrentBehaviour) {
      case Behaviour::Return3:
        return 3;
      case Behaviour::Throw:
        throw std::runtime_error("run failed");
      case Behaviour::Sigterm:
        std::raise(SIGTERM);
        return 0;
      case Behaviour::Sigint:
        std::raise(SIGINT);
        return 0;
      case Behaviour::SigintThenReturn3:
        std::raise(SIGINT);
        return 3;
#ifndef _WIN32
      case Behaviour::Sigchld:
        std::raise(SIGCHLD);
        return 0;
#endif
      case Behaviour::Sigabrt:
        std::raise(SIGABRT);
        return 0;
      default:
        return 0;
    }
  }
};

// TearDown puts each signal the cases raise back to its default action and clears the shared
// state, so nothing a run installed outlives the test.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
#ifdef _WIN32
    for (const int s : {SIGABRT, SIGINT, SIGTERM}) std::signal(s, SIG_DFL);
#else
    for (const int s : {SIGABRT, SIGINT, SIGTERM, SIGCHLD}) std::signal(s, SIG_DFL);
#endif
    reset();
  }
  // Every piece cleared here is static and shared by all runs in the process, so each run has to
  // start from it.
  static void reset() {
    AppFrame::clearSignalState();
    ZorvatCorelib::GlobalData::reset();
    AppFrame::CommandLineC = 0;
    AppFrame::CommandLineV = nullptr;
  }

  // args is taken by value so that "fake" can become argv[0]. argv points into those strings,
  // which live until runEntry returns. For example, {"--help"} gives argc 2 and argv {"fake",
  // "--help", nullptr}.
  int runWith(Behaviour behaviour, std::vector<std::string> args = {}) {
    CurrentBehaviour = behaviour;
    args.insert(args.begin(), "fake");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return Zorvat::runEntry<FakeApp>(static_cast<int>(args.size()), argv.data());
  }
};

struct ExitCase {
  const char* name;
  Behaviour behaviour;
  std::vector<std::string> args;
  int exitCode;
  // Compared only after kFirstLine, so on POSIX it is the whole output of the run.
  const char* printed;  // nullptr: not checked
};

// What every run prints first, and how a SIGINT is announced: Linux moves the cursor back over
// the "^C" of the terminal and puts the display name in front; Windows names the program at
// its construction.
#ifdef _WIN32
const std::string kFirstLine = "Running \"Fake\" (FakeApp)\n";
const std::string kSigint = "FakeApp#0: Intercepted signal 2\n";
#else
const std::string kFirstLine;
const std::string kSigint = "\b\bFake: FakeApp#0: Intercepted signal 2\n";
#endif

// The cases run one after another in one process, each on captured standard output.
TEST_F(EntryTest, OutcomesMapToTheirExitCodes) {
  const ExitCase kCases[] = {
      {"undisturbed run", Behaviour::Return0, {}, 0, ""},
      {"help is shown without a run", Behaviour::Return3, {"--help"}, 0, nullptr},
      {"the run's own value", Behaviour::Return3, {}, 3, ""},
      {"run throws", Behaviour::Throw, {}, 4, "STD ERROR: run failed\n"},
      {"SIGTERM during the run", Behaviour::Sigterm, {}, 5, nullptr},
      {"SIGINT during the run", Behaviour::Sigint, {}, 6, kSigint.c_str()},
      {"SIGINT, then the run's own value", Behaviour::SigintThenReturn3, {}, 3, nullptr},
#ifndef _WIN32
      {"SIGCHLD changes nothing", Behaviour::Sigchld, {}, 0, ""},
#endif
      {"construction fails", Behaviour::ConstructFails, {}, 4, ""},
      {"command line refused", Behaviour::Return0, {"--nope"}, 4, "ERROR: Unknown option 'nope'\n"},
      {"out of memory", Behaviour::OutOfMemoryInConstructor, {}, 4, "ERROR: OUT OF MEMORY\n"},
      {"any other exception", Behaviour::OtherExceptionInConstructor, {}, 4, ""},
#ifdef _WIN32
      {"--nodetach is passed over", Behaviour::Return3, {"--nodetach"}, 3, ""},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetUp resets only once per test, so without this the signal state left by one case would
    // reach the next.
    reset();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c.exitCode, runWith(c.behaviour, c.args));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (c.printed != nullptr) {
      EXPECT_EQ(kFirstLine + c.printed, printed);
    }
  }
}

#ifdef _WIN32
// ScopedEnv removes ZorvatExe first, so the value read afterwards can only come from the run. It
// equals argv[0], "fake".
TEST_F(EntryTest, ExecutablePathIsPublishedAsZorvatExe) {
  ZorvatTest::ScopedEnv before("ZorvatExe", std::nullopt);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(0, runWith(Behaviour::Return0));
  ::testing::internal::GetCapturedStdout();
  std::string value;
  EXPECT_TRUE(ZorvatCorelib::EnvTools::get("ZorvatExe", value));
  EXPECT_EQ("fake", value);
}
#endif

// EXPECT_EXIT runs this in a child process. The SIGABRT raised inside run ends that child with
// exit code 3 rather than killing the test.
TEST_F(EntryTest, AbortEndsTheProcessWithThree) {
  EXPECT_EXIT(runWith(Behaviour::Sigabrt), ::testing::ExitedWithCode(3), "");
}

}  // namespace
