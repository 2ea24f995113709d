// The entry's exit codes, shown with an application whose run does what each case needs
// (return a value, throw, receive a signal).

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframe/AppFrame.h"
#include "corelib/base/GlobalData.h"
#include "tasklint/TasklintEntry.h"

namespace {

using ZorvatCorelib::AppFrame;

enum class Behaviour {
  Return0,
  Return3,
  Throw,
  Sigterm,
  Sigint,
  SigintThenReturn3,
  Sigchld,
  Sigabrt,
  ConstructFails,
  OutOfMemoryInConstructor,
  OtherExceptionInConstructor,
};

Behaviour CurrentBehaviour = Behaviour::Return0;

class FakeApp : public AppFrame {
 public:
  FakeApp(int argc, char** argv) : AppFrame("Fake", "FakeApp", "1", "", true, "Maker") {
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
      case Behaviour::Sigchld:
        std::raise(SIGCHLD);
        return 0;
      case Behaviour::Sigabrt:
        std::raise(SIGABRT);
        return 0;
      default:
        return 0;
    }
  }
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    for (const int s : {SIGABRT, SIGINT, SIGTERM, SIGCHLD}) std::signal(s, SIG_DFL);
    reset();
  }
  static void reset() {
    AppFrame::clearSignalState();
    ZorvatCorelib::GlobalData::reset();
    AppFrame::CommandLineC = 0;
    AppFrame::CommandLineV = nullptr;
  }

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
  const char* printed;  // nullptr: not checked
};

TEST_F(EntryTest, OutcomesMapToTheirExitCodes) {
  const std::string prefix = "Fake: FakeApp#0: Intercepted signal ";
  const std::string sigint = "\b\b" + prefix + "2\n";
  const ExitCase kCases[] = {
      {"undisturbed run", Behaviour::Return0, {}, 0, ""},
      {"help is shown without a run", Behaviour::Return3, {"--help"}, 0, nullptr},
      {"the run's own value", Behaviour::Return3, {}, 3, ""},
      {"run throws", Behaviour::Throw, {}, 4, "STD ERROR: run failed\n"},
      {"SIGTERM during the run", Behaviour::Sigterm, {}, 5, nullptr},
      {"SIGINT during the run", Behaviour::Sigint, {}, 6, sigint.c_str()},
      {"SIGINT, then the run's own value", Behaviour::SigintThenReturn3, {}, 3, nullptr},
      {"SIGCHLD changes nothing", Behaviour::Sigchld, {}, 0, ""},
      {"construction fails", Behaviour::ConstructFails, {}, 4, ""},
      {"command line refused", Behaviour::Return0, {"--nope"}, 4, "ERROR: Unknown option 'nope'\n"},
      {"out of memory", Behaviour::OutOfMemoryInConstructor, {}, 4, "ERROR: OUT OF MEMORY\n"},
      {"any other exception", Behaviour::OtherExceptionInConstructor, {}, 4, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c.exitCode, runWith(c.behaviour, c.args));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (c.printed != nullptr) {
      EXPECT_EQ(c.printed, printed);
    }
  }
}

TEST_F(EntryTest, AbortEndsTheProcessWithThree) {
  EXPECT_EXIT(runWith(Behaviour::Sigabrt), ::testing::ExitedWithCode(3), "");
}

}  // namespace
