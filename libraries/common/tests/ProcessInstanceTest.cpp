// The behaviour of ProcessInstance that every platform shares, against the fake tools of
// ProcessTestSupport.h. POSIX-only behaviour (signals, process groups, descriptors, argument
// splitting) is tested in ProcessInstanceUnixTest.cpp, Windows-only behaviour (quoting, jobs,
// window messages, handles) in win32/ProcessInstanceWinTest.cpp.

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/ProcessInstance.h"
#include "common/tests/ProcessTestSupport.h"

namespace {

using namespace ProcessTest;

#ifdef _WIN32
// A write of nothing is a write call that writes nothing, error 4.
constexpr bool kEmptyWriteSucceeds = false;
// The exit code is asked of the system, which knows no process before the start.
constexpr int kNoExitCodeBeforeStart = ProcessInstance::kNotStarted;
#else
// A write of nothing needs no system call.
constexpr bool kEmptyWriteSucceeds = true;
constexpr int kNoExitCodeBeforeStart = ProcessInstance::kNoExitCode;
#endif

struct CommandLineCase {
  const char* name;
  const char* command;
  const char* arguments;
  const char* posix;
  const char* windows;
};

TEST(ProcessInstance, CommandLineIsTheTrimmedCommandAndTheArguments) {
  const CommandLineCase kCases[] = {
      {"blanks around the command go, the arguments stay as given", " /opt/lm/tool\t", " -a  b ",
       "/opt/lm/tool  -a  b ", "/opt/lm/tool  -a  b "},
      // Bytes from 0x80 up are letters of a path, not blanks.
      {"non-ASCII bytes", "/opt/pr\xC3\xBC", "\xC3\xA9", "/opt/pr\xC3\xBC \xC3\xA9",
       "/opt/pr\xC3\xBC \xC3\xA9"},
      // Windows quotes a program path with a blank, once, and adds no blank without arguments.
      {"a blank in the program", "C:\\Program Files\\x.exe", "-a", "C:\\Program Files\\x.exe -a",
       "\"C:\\Program Files\\x.exe\" -a"},
      {"a program quoted already", "\"C:\\Program Files\\x.exe\"", "-a",
       "\"C:\\Program Files\\x.exe\" -a", "\"C:\\Program Files\\x.exe\" -a"},
      {"no arguments", "C:\\Program Files\\x.exe", "", "C:\\Program Files\\x.exe ",
       "\"C:\\Program Files\\x.exe\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    const std::string expected = c.windows;
#else
    const std::string expected = c.posix;
#endif
    EXPECT_EQ(expected, ProcessInstance(c.command, c.arguments).getCommandLine());
  }
}

TEST(ProcessInstance, EmptyCommandIsRefused) {
  for (const char* command : {"", "   ", " \t "}) {
    SCOPED_TRACE(std::string("[") + command + "]");
    std::string description;
    EXPECT_EQ(JobException::JB_NO_COMMAND_NAME,
              thrownJobCode([&] { ProcessInstance p(command, "x"); }, &description));
    EXPECT_EQ("Empty command name", description);
  }
  ProcessInstance unnamed;
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START,
            thrownJobCode([&] { unnamed.start(); }, &description));
  EXPECT_EQ("Empty command name", description);
  EXPECT_EQ(ProcessInstance::kNotStarted, unnamed.getStatus());
}

TEST(ProcessInstance, MissingProgramIsRefusedWithoutStarting) {
  ProcessInstance p("/nonexistent/tool", "status");
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START, thrownJobCode([&] { p.start(); }, &description));
  EXPECT_EQ("No executabl: /nonexistent/tool", description);
  EXPECT_EQ(ProcessInstance::kNotStarted, p.getStatus());
  EXPECT_EQ(0, p.getPid());
  long code = 7;
  EXPECT_EQ(kNoExitCodeBeforeStart, p.getExitCode(code));
  EXPECT_EQ(7, code);
}

// A bare program name was started from the working folder (POSIX: execv of "tool" is
// "./tool"; Windows: the file checked and started as named there), where anyone who may write
// in it could plant a program. It stands for the program of that name along PATH only.
TEST(ProcessInstance, BareNameIsTakenFromPathNeverFromTheWorkingFolder) {
  ZorvatTest::TempDir dir;
  const std::string work = dir.file("work");
  const std::string bin = dir.file("bin");
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(bin);
#ifdef _WIN32
  const std::string file = "tool.exe";
  const std::string real = fakeTool();
  const std::string arguments = "exit_with 5";
#else
  const std::string file = "tool";
  const std::string real = toolsDir() + "/exit_with.sh";
  const std::string arguments = "5";
#endif
  // In the working folder, no program at all: started, it would fail with another reason.
  ASSERT_TRUE(ZorvatTest::writeFile(work + "/" + file, "not a program\n"));
  std::filesystem::copy_file(real, bin + "/" + file);
  std::filesystem::permissions(bin + "/" + file, std::filesystem::perms::owner_all);
  struct WorkingFolder {
    explicit WorkingFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~WorkingFolder() { std::filesystem::current_path(before); }
    const std::filesystem::path before = std::filesystem::current_path();
  } inWork(work);
  {
    ZorvatTest::ScopedEnv path("PATH", dir.file("empty"));
    ProcessInstance p("tool", arguments);
    std::string description;
    EXPECT_EQ(JobException::JB_UNABLE_TO_START, thrownJobCode([&] { p.start(); }, &description));
    EXPECT_EQ("No executabl: tool", description);
  }
  {
    ZorvatTest::ScopedEnv path("PATH", bin);
    ProcessInstance p("tool", arguments);
    ASSERT_TRUE(p.pipeOutput());
    p.start();
    EXPECT_EQ("", readUntilEnd(p));
    long code = -1;
    EXPECT_EQ(ProcessInstance::kExitCodeDelivered, p.getExitCode(code));
    EXPECT_EQ(5, code);
  }
}

TEST(ProcessInstance, ExitCodesReachTheCaller) {
  struct ExitCase {
    const char* name;
    ProcessInstance process;
    long code;
  } cases[] = {
      {"exit 0", tool("exit_with", "0"), 0},
      {"exit 3", tool("exit_with", "3"), 3},
      {"exit 255", tool("exit_with", "255"), 255},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.process.pipeOutput());
    c.process.start();
    EXPECT_EQ("", readUntilEnd(c.process));
    EXPECT_EQ(kExited, c.process.getStatus());
    long code = -1;
    EXPECT_EQ(ProcessInstance::kExitCodeDelivered, c.process.getExitCode(code));
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(0, c.process.getEndSignal());
    EXPECT_EQ(0, c.process.terminate()) << "a finished child is left as it is";
    EXPECT_EQ(kExited, c.process.getStatus());
  }
}

TEST(ProcessInstance, OutputWrittenJustBeforeTheEndIsNotLost) {
  // The reader finds the pipe empty, the child then writes and ends, and only then does the
  // reader ask for the status: the bytes are still in the pipe and must be read.
  const struct {
    const char* name;
    const char* mode;
    const char* arguments;
    int lines;
  } kCases[] = {{"one short line", "late_line", "last", 1},
                {"more than a pipe holds", "count_lines", "60000", 60000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessInstance p = tool(c.mode, c.arguments);
    ASSERT_TRUE(p.pipeOutput());
    p.start();
    std::string first;
    ASSERT_TRUE(p.readOutput(first));
    if (c.lines == 1) {
      EXPECT_EQ("", first) << "read right after the start, before the child writes";
      ASSERT_TRUE(waitUntilEnded(p.getPid()));
      EXPECT_EQ(kRunning, p.getStatus()) << "ended, but its output is still to be read";
    }
    const std::string output = readUntilEnd(p, first);
    std::string expected;
    if (c.lines == 1) {
      expected = "last\n";
    } else {
      for (int i = 1; i <= c.lines; ++i) expected += std::to_string(i) + "\n";
    }
    EXPECT_EQ(expected.size(), output.size());
    EXPECT_TRUE(expected == output);
    EXPECT_TRUE(p.isEof());
    EXPECT_EQ(kExited, p.getStatus());
  }
}

TEST(ProcessInstance, DialogueWritesInputAndReadsTheAnswer) {
  ProcessInstance p = tool("answer_line");
  ASSERT_TRUE(p.pipeOutput());
  ASSERT_TRUE(p.pipeInput());
  p.start();
  EXPECT_TRUE(p.restoreOutput());
  EXPECT_TRUE(p.restoreInput());
  std::string chunk = "stale";
  EXPECT_TRUE(p.readOutput(chunk));
  EXPECT_EQ("", chunk) << "nothing to read yet";
  EXPECT_FALSE(p.isEof());
  int error = 0;
  EXPECT_EQ(kEmptyWriteSucceeds, p.writeInput("", error));
  if (!kEmptyWriteSucceeds) {
    EXPECT_EQ(4, error) << "nothing written";
  }
  EXPECT_TRUE(p.writeInput("hello\n", error, std::time(nullptr) + 5));
  EXPECT_EQ("got: hello\n", readUntilEnd(p));
  EXPECT_TRUE(p.isEof());
  EXPECT_EQ(kExited, p.getStatus());
  EXPECT_TRUE(p.readOutput(chunk));
  EXPECT_EQ("", chunk);
}

TEST(ProcessInstance, ChildThatNeverReadsDoesNotHoldTheWriterPastTheDeadline) {
  ProcessInstance p = tool("never_reads");
  ASSERT_TRUE(p.pipeOutput());
  ASSERT_TRUE(p.pipeInput());
  p.start();
  ASSERT_EQ("ready\n", readUntil(p, "ready\n"));
  const std::string lots(1 << 20, 'x');  // far more than a pipe holds
  int error = 0;
  EXPECT_FALSE(p.writeInput(lots, error, std::time(nullptr)));
  EXPECT_EQ(-2, error);
  error = 0;
  EXPECT_FALSE(p.writeInput(lots, error));
  EXPECT_EQ(-2, error);
  EXPECT_EQ(1, p.terminate());
  EXPECT_EQ(ProcessInstance::kTerminated, p.getStatus());
}

TEST(ProcessInstance, WriterWaitsForASlowReaderUntilTheDeadline) {
  ProcessInstance p = tool("slow_reader", "300000");
  ASSERT_TRUE(p.pipeOutput());
  ASSERT_TRUE(p.pipeInput());
  p.start();
  int error = 0;
  EXPECT_TRUE(p.writeInput(std::string(300000, 'y'), error, std::time(nullptr) + 10));
  EXPECT_EQ(EAGAIN, error) << "the pipe was full on the way";
  EXPECT_EQ("300000\n", readUntilEnd(p));
}

TEST(ProcessInstance, CopyIsAFreshInstanceAndAStartedOneCannotStartAgain) {
  ProcessInstance original = tool("exit_with", "4");
  original.start();
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START,
            thrownJobCode([&] { original.start(); }, &description));
  EXPECT_EQ(0u, description.rfind("Already started", 0));

  ProcessInstance copy(original);
  EXPECT_EQ(original.getCommandLine(), copy.getCommandLine());
  EXPECT_EQ(ProcessInstance::kNotStarted, copy.getStatus());
  EXPECT_EQ(0, copy.getPid());
  ASSERT_TRUE(copy.pipeOutput());
  copy.start();
  EXPECT_NE(original.getPid(), copy.getPid());
  readUntilEnd(copy);
  long code = -1;
  EXPECT_EQ(ProcessInstance::kExitCodeDelivered, copy.getExitCode(code));
  EXPECT_EQ(4, code);
  EXPECT_FALSE(copy.pipeInput()) << "pipes only before the start";
}

}  // namespace
