/*
 * Tests how Process reads the executable, owner and arguments of a Windows process id, with the
 * command lines coming from FakeCommandLines and, in one test, the owner from a reader that fails.
 * The fixture installs both through static Process calls and clears the cached snapshot on each
 * side of every test, so no test sees command lines gathered by another. Real processes are still
 * opened for their module and owner: this test program itself, a started helper app, and an id
 * that does not exist.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "common/StringTools.h"
#include "seatrak/licensetypes/Process.h"
#include "seatrak/tests/win32/VersionedApps.h"

namespace {

using Zorvat::Process;

// Command lines of the test's choosing, counting how often they were asked for.
class FakeCommandLines : public Process::CommandLineSource {
 public:
  // Each call counts as one snapshot, hands over the whole map and reports success as answers
  // says, so a test can fail a read or return nothing.
  bool takeSnapshot(std::map<int, std::string>& commandLines) override {
    ++snapshots;
    commandLines = lines;
    return answers;
  }
  std::map<int, std::string> lines;
  bool answers = true;
  int snapshots = 0;
};

// An owner reader that always fails, without filling user or domain.
bool unreadableOwner(void*, std::string&, std::string&) { return false; }

class ProcessTest : public testing::Test {
 protected:
  // The snapshot is reset before the source is set so an earlier test's cached lines are not
  // reused.
  ProcessTest() {
    Process::resetSnapshot();
    Process::setCommandLineSource(&source_);
  }
  // Both hooks are undone here, before source_ is destroyed with the fixture.
  ~ProcessTest() override {
    Process::setCommandLineSource(nullptr);
    Process::setOwnerReader(nullptr);
    Process::resetSnapshot();
  }

  // GetModuleFileNameA may give a short path; the long form, lowercased, is what getExecutable is
  // compared with.
  static std::string ownExecutable() {
    char name[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, name, sizeof name);
    char full[MAX_PATH];
    const DWORD fullLength =
        ::GetLongPathNameA(std::string(name, length).c_str(), full, sizeof full);
    return Zorvat::StringTools::getLower(std::string(full, fullLength));
  }

  FakeCommandLines source_;
};

TEST_F(ProcessTest, RunningProcessGivesItsExecutableOwnerAndArguments) {
  const int pid = static_cast<int>(::GetCurrentProcessId());
  // The quoted program part is dropped from the arguments, leaving "-x 1".
  source_.lines[pid] = "\"" + ownExecutable() + "\" -x 1";
  Process process(pid, 0, true, true);
  EXPECT_EQ(process.getExecutable(), ownExecutable());
  EXPECT_EQ(process.getArguments(), "-x 1");
  EXPECT_EQ(process.getDetailState(), Process::kDetailsGathered);
  EXPECT_FALSE(process.getUser().empty());
  EXPECT_NE(process.getUser(), Process::kUnknown);
  EXPECT_EQ(process.getQualifiedOwner(), "\\\\" + process.getDomain() + "\\" + process.getUser());
  // Without details nothing is read.
  Process plain(pid, 1700000000, false, true);
  EXPECT_EQ(plain.getDetailState(), Process::kDetailsNotAsked);
  EXPECT_EQ(plain.getExecutable(), "");
  EXPECT_EQ(plain.getStartTime().getInternalTime(), 1700000000);
}

TEST_F(ProcessTest, AnotherProgramIsFoundByItsModule) {
  TerminalServerTest::RunningApp app("acmeedit");
  ASSERT_TRUE(app.started());
  Process process(app.pid(), 0, true, true);
  EXPECT_EQ(process.getExecutable(),
            Zorvat::StringTools::getLower(TerminalServerTest::versionedApp("acmeedit")));
}

TEST_F(ProcessTest, EndedProcessIsLost) {
  // Executable becomes kLost while user and arguments stay empty.
  Process process(TerminalServerTest::kNoSuchPid, 0, true, true);
  EXPECT_EQ(process.getExecutable(), Process::kLost);
  EXPECT_EQ(process.getDetailState(), Process::kDetailsUnavailable);
  EXPECT_EQ(process.getUser(), "");
  EXPECT_EQ(process.getArguments(), "");
}

// The owner of a process whose token cannot be read is unknown, not the system account of
// this host.
TEST_F(ProcessTest, UnreadableOwnerIsUnknown) {
  Process::setOwnerReader(&unreadableOwner);
  Process process(static_cast<int>(::GetCurrentProcessId()), 0, true, true);
  EXPECT_EQ(process.getExecutable(), ownExecutable());
  EXPECT_EQ(process.getUser(), "<<unknown>>");
  EXPECT_EQ(process.getDomain(), "<<unknown>>");
  EXPECT_EQ(process.getQualifiedOwner(), "\\\\<<unknown>>\\<<unknown>>");
}

// Trace: a failed read (1) and an empty one (2, 3) are asked again; the first read holding a line
// (4) is kept, so the fifth Process asks nothing and getCommandLine answers from it.
TEST_F(ProcessTest, CommandLinesAreReadOnceARunWhenTheFirstReadGaveAny) {
  source_.answers = false;
  { Process first(4711, 0, false, false); }
  EXPECT_EQ(source_.snapshots, 1);
  source_.answers = true;
  { Process second(4711, 0, false, false); }
  EXPECT_EQ(source_.snapshots, 2);
  // Nothing returned: asked again.
  { Process third(4711, 0, false, false); }
  EXPECT_EQ(source_.snapshots, 3);
  source_.lines[4711] = "app -x";
  { Process fourth(4711, 0, false, false); }
  { Process fifth(4711, 0, false, false); }
  EXPECT_EQ(source_.snapshots, 4);
  std::string line;
  EXPECT_TRUE(Process::getCommandLine(4711, line));
  EXPECT_EQ(line, "app -x");
  EXPECT_FALSE(Process::getCommandLine(4712, line));
}

}  // namespace
