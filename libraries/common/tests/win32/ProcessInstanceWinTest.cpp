// Windows behaviour of ProcessInstance: the quoted command line, the polite end by thread
// messages, the job that takes a child's own children with it, the handles a child inherits
// and the system's errors. Shared behaviour is tested in ProcessInstanceTest.cpp.

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/ProcInstRedirInput.h"
#include "common/ProcessInstance.h"
#include "common/tests/ProcessTestSupport.h"

namespace {

using namespace ProcessTest;

// The process id printed after "pid=" in output; 0 when there is none.
DWORD printedPid(const std::string& output) {
  const std::size_t at = output.find("pid=");
  if (at == std::string::npos) return 0;
  return static_cast<DWORD>(std::strtoul(output.c_str() + at + 4, nullptr, 10));
}

// Whether the process of that id has ended (at most a few seconds of waiting).
bool hasEnded(DWORD pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

class ProcessInstanceWin : public testing::Test {
 protected:
  // A copy of the fake tool at name in the test's folder.
  std::string copyTool(const std::string& name) {
    const std::string path = dir_.file(name);
    const std::size_t slash = path.find_last_of("/\\");
    ::CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    EXPECT_TRUE(::CopyFileA(fakeTool().c_str(), path.c_str(), TRUE)) << path;
    return path;
  }

  ZorvatTest::TempDir dir_;
};

// A program path with a blank, unquoted, would be cut at the blank by the system and by the
// child's C run time, which then takes the rest of the path for arguments.
TEST_F(ProcessInstanceWin, ProgramPathWithABlankIsQuotedAndTheArgumentsArriveWhole) {
  const std::string program = copyTool("dir with blank/fake tool.exe");
  ProcessInstance p(program, "print_command_line a \"b c\"");
  const std::string line = "\"" + program + "\" print_command_line a \"b c\"";
  EXPECT_EQ(line, p.getCommandLine());
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  EXPECT_EQ(line + "\n[a]\n[b c]\n", readUntilEnd(p));
  EXPECT_EQ(kExited, p.getStatus());
}

TEST_F(ProcessInstanceWin, ProgramNamedWithoutItsSuffixIsFound) {
  const std::string program = copyTool("tool.exe");
  ProcessInstance p(dir_.file("tool"), "exit_with 6");
  p.start();
  ASSERT_TRUE(waitUntilEnded(p.getPid()));
  long code = -1;
  EXPECT_EQ(kExited, p.getStatus());
  EXPECT_EQ(ProcessInstance::kExitCodeDelivered, p.getExitCode(code));
  EXPECT_EQ(6, code);
}

TEST_F(ProcessInstanceWin, FileThatIsNoProgramFailsTheStartWithTheSystemsError) {
  const std::string program = dir_.file("not a program.exe");
  ASSERT_TRUE(ZorvatTest::writeFile(program, "plain text, no program\r\n"));
  ProcessInstance p(program, "x");
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START, thrownJobCode([&] { p.start(); }, &description));
  // In the system's words, not as "Win32 error code is : 193": "\"<line>\", Bad EXE format for
  // <program>. (Error code 193)" under Wine.
  const std::string start = "\"\"" + program + "\" x\", ";
  ASSERT_EQ(0u, description.rfind(start, 0)) << description;
  const std::string reason = description.substr(start.size());
  const std::string code = " (Error code " + std::to_string(ERROR_BAD_EXE_FORMAT) + ")";
  // Some text of the system's before the code, and no line end of the message table.
  ASSERT_GT(reason.size(), code.size()) << description;
  EXPECT_EQ(reason.size() - code.size(), reason.rfind(code)) << description;
  EXPECT_EQ(std::string::npos, reason.find_first_of("\r\n")) << description;
  // The program in the place the system's text keeps for it.
  EXPECT_EQ(std::string::npos, reason.find("%1")) << description;
  EXPECT_NE(std::string::npos, reason.find(program)) << description;
  EXPECT_EQ(ProcessInstance::kNotStarted, p.getStatus());
}

struct EndCase {
  const char* name;
  const char* mode;
  int state;  // after terminate
  long code;  // the exit code getExitCode then delivers
};

// terminate posts WM_QUIT and WM_CLOSE to the child's main thread and waits up to a second
// before it ends the child's job: a program that closes on the message ends politely (13) with
// its own exit code, one that ignores it, or a console tool that has no message queue, by force
// (12) with the code -1. Reads never wait for a child that neither writes nor ends.
TEST_F(ProcessInstanceWin, TerminateAsksByMessageFirstThenEndsTheJob) {
  const EndCase kCases[] = {
      {"obeys WM_CLOSE", "obey_close", ProcessInstance::kTerminated, 0},
      {"ignores the messages", "ignore_term", ProcessInstance::kKilled, -1},
      {"has no message queue", "partial_then_hang", ProcessInstance::kKilled, -1},
  };
  for (const EndCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessInstance p = tool(c.mode);
    ASSERT_TRUE(p.pipeOutput());
    p.start();
    const std::string output = readUntil(p, "\n");
    ASSERT_NE(std::string::npos, output.find('\n')) << output;
    std::string chunk = "stale";
    EXPECT_TRUE(p.readOutput(chunk));
    EXPECT_EQ(kRunning, p.getStatus());
    EXPECT_EQ(1, p.terminate());
    EXPECT_EQ(c.state, p.getStatus());
    EXPECT_TRUE(hasEnded(static_cast<DWORD>(p.getPid())));
    EXPECT_EQ(0, p.terminate()) << "an ended child is left as it is";
    EXPECT_EQ(c.state, p.getStatus());
    long code = 4711;
    EXPECT_EQ(ProcessInstance::kExitCodeDelivered, p.getExitCode(code));
    EXPECT_EQ(c.code, code);
  }
}

// The exit code a child was ended with used to be lost: getExitCode answered "terminated"
// without a code. It is the child's, as the system keeps it; 14 before the start and 17 while
// the child runs leave the code alone.
TEST_F(ProcessInstanceWin, ChildEndedByKillDeliversTheExitCodeItWasGiven) {
  const struct {
    const char* name;
    bool force;
    int exitCode;
    unsigned timeoutMs;
  } kCases[] = {{"by force, not waited for", true, 42, 0},
                {"asked first, then by force", false, 7, 200}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessInstance p = tool("ignore_term");
    long code = 4711;
    EXPECT_EQ(ProcessInstance::kNotStarted, p.getExitCode(code));
    ASSERT_TRUE(p.pipeOutput());
    p.start();
    readUntil(p, "\n");
    EXPECT_EQ(kRunning, p.getExitCode(code));
    EXPECT_EQ(4711, code);
    EXPECT_EQ(1, p.kill(c.force, c.exitCode, c.timeoutMs));
    EXPECT_EQ(ProcessInstance::kKilled, p.getStatus());
    EXPECT_EQ(ProcessInstance::kExitCodeDelivered, p.getExitCode(code));
    EXPECT_EQ(c.exitCode, code);
  }
}

// suspend stops the child's main thread and gives the thread's suspend count; a child whose
// thread has ended gives 0, and one never started is refused.
TEST_F(ProcessInstanceWin, SuspendCountsUpUntilTheChildHasEnded) {
  ProcessInstance p = tool("obey_close");
  std::string description = "stale";
  EXPECT_EQ(JobException::JB_NEVER_STARTED, thrownJobCode([&] { p.suspend(); }, &description));
  EXPECT_EQ("", description);
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  readUntil(p, "\n");
  EXPECT_EQ(1, p.suspend());
  EXPECT_EQ(2, p.suspend());
  EXPECT_EQ(kRunning, p.getStatus());
  EXPECT_EQ(1, p.kill(true, 0, 0));
  ASSERT_TRUE(hasEnded(static_cast<DWORD>(p.getPid())));
  EXPECT_EQ(0, p.suspend());
}

// A status tool that hangs after starting a helper of its own: the helper is in the tool's
// job and ends with it, and the output, which the helper held open, reaches its end.
TEST_F(ProcessInstanceWin, KilledChildTakesItsOwnChildWithIt) {
  ProcessInstance p = tool("hang_with_child");
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  const DWORD helper = printedPid(readUntil(p, "\n"));
  ASSERT_NE(0u, helper);
  EXPECT_EQ(1, p.kill(false, -1, 300));
  EXPECT_EQ(ProcessInstance::kKilled, p.getStatus());
  EXPECT_TRUE(hasEnded(helper));
  readUntilEnd(p);
  EXPECT_TRUE(p.isEof());
}

// A child left running when its object goes lives on, unless the owner asked for its end;
// what a child started ends with the child either way.
TEST_F(ProcessInstanceWin, ObjectThatGoesKillsItsChildOnlyWhenAsked) {
  for (const bool killOnDestruction : {false, true}) {
    SCOPED_TRACE(killOnDestruction ? "kill on destruction" : "left running");
    DWORD child = 0;
    DWORD helper = 0;
    {
      ProcessInstance p = tool("hang_with_child");
      p.setKillOnDestruction(killOnDestruction);
      ASSERT_TRUE(p.pipeOutput());
      p.start();
      child = static_cast<DWORD>(p.getPid());
      helper = printedPid(readUntil(p, "\n"));
      ASSERT_NE(0u, helper);
    }
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child);
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(killOnDestruction ? WAIT_OBJECT_0 : WAIT_TIMEOUT,
              ::WaitForSingleObject(process, killOnDestruction ? 5000 : 0));
    // The child ends; its helper goes with it once a later process object has seen that.
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, 5000);
    ::CloseHandle(process);
    ProcessInstance next = tool("exit_with", "0");
    next.start();
    EXPECT_TRUE(hasEnded(helper));
  }
}

// A handle the caller made inheritable (as the C run time does for the files it opens) must
// not reach a child: the child tries to write through its value.
TEST_F(ProcessInstanceWin, NoHandleOfTheCallerLeaksIntoTheChild) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  const auto value = reinterpret_cast<std::uintptr_t>(writeEnd);
  ProcessInstance p = tool("write_to_handle", std::to_string(value) + " leaked");
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  readUntilEnd(p);
  EXPECT_EQ(kExited, p.getStatus());
  ::CloseHandle(writeEnd);
  char buffer[16];
  DWORD count = 0;
  const BOOL read = ::ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr);
  ::CloseHandle(readEnd);
  EXPECT_EQ(0u, count) << std::string(buffer, count);
  EXPECT_FALSE(read) << "the pipe's only writer is closed";
}

TEST_F(ProcessInstanceWin, WriteToAChildThatEndedFailsWithTheSystemsError) {
  ProcessInstance p = tool("exit_with", "0");
  ASSERT_TRUE(p.pipeInput());
  p.start();
  ASSERT_TRUE(waitUntilEnded(p.getPid()));
  int error = 0;
  EXPECT_FALSE(p.writeInput("x\n", error, std::time(nullptr) + 5));
  EXPECT_EQ(ERROR_NO_DATA, error) << "the pipe is being closed";

  // Without an input pipe the error is left as it was.
  ProcessInstance noPipe = tool("exit_with", "0");
  error = 4711;
  EXPECT_FALSE(noPipe.writeInput("x\n", error));
  EXPECT_EQ(4711, error);
  std::string chunk;
  EXPECT_FALSE(noPipe.readOutput(chunk));
}

// The interactive tool's process: answered on its input pipe, read on its output pipe; an
// empty answer is a write of nothing (error 4) and a closed tool gives the system's error.
TEST_F(ProcessInstanceWin, RedirectedInputProcessIsAnsweredThroughItsPipe) {
  Zorvat::ProcInstRedirInput p(fakeTool(), "answer_line", true, true);
  ASSERT_TRUE(p.pipeOutput());
  ASSERT_TRUE(p.pipeInput());
  p.start();
  EXPECT_TRUE(p.restoreOutput());
  EXPECT_TRUE(p.restoreInput());
  int error = 0;
  EXPECT_FALSE(p.writeInput("", error));
  EXPECT_EQ(4, error);
  EXPECT_TRUE(p.writeInput("yes\n", error));
  EXPECT_EQ("got: yes\n", readUntilEnd(p));
  EXPECT_EQ(kExited, p.getStatus());
  EXPECT_FALSE(p.writeInput("again\n", error));
  EXPECT_EQ(ERROR_NO_DATA, error) << "the tool has gone";
}

// A tool that is to inherit nothing does not get the pipes either: its output never reaches
// the caller, whose pipe ends at once.
TEST_F(ProcessInstanceWin, ToolThatInheritsNothingWritesNothingIntoThePipe) {
  Zorvat::ProcInstRedirInput p(fakeTool(), "late_line hello", true, false);
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  ASSERT_TRUE(waitUntilEnded(p.getPid()));
  EXPECT_EQ("", readUntilEnd(p));
  EXPECT_TRUE(p.isEof());
}

// The child's process object has the default security of the caller's account: a DACL of its
// own, never a null one that gives every account full access (to end or read the tool).
TEST_F(ProcessInstanceWin, ChildHasADaclOfItsOwn) {
  ProcessInstance p = tool("obey_close");
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  HANDLE process = ::OpenProcess(READ_CONTROL, FALSE, static_cast<DWORD>(p.getPid()));
  ASSERT_NE(nullptr, process);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            ::GetSecurityInfo(process, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor));
  EXPECT_NE(nullptr, dacl);
  if (descriptor != nullptr) ::LocalFree(descriptor);
  ::CloseHandle(process);
  EXPECT_EQ(1, p.kill(true, 0, 0));
}

}  // namespace
