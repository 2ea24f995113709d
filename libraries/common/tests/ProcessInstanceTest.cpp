#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Exception.h"
#include "common/ProcessInstance.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::JobException;
using Zorvat::ProcessInstance;

constexpr int kRunning = ProcessInstance::kRunning;
constexpr int kExited = ProcessInstance::kExited;

// The fake tools: under the source tree that ctest names, else under the current folder
// (the source root) or beside this file.
std::string toolsDir() {
  const char* source = std::getenv("ZORVAT_SOURCE_DIR");
  const std::string here = __FILE__;
  const std::string candidates[] = {
      std::string(source != nullptr ? source : ".") + "/libraries/common/tests/tools",
      "libraries/common/tests/tools",
      here.substr(0, here.find_last_of('/') + 1) + "tools",
  };
  for (const std::string& dir : candidates) {
    if (ZorvatTest::pathExists(dir + "/print_args.sh")) return dir;
  }
  ADD_FAILURE() << "tools not found: set ZORVAT_SOURCE_DIR to the source tree";
  return candidates[0];
}

// A tool script run by the shell, so that its mode bits do not matter; its path is quoted.
ProcessInstance shellTool(const std::string& script, const std::string& arguments = "") {
  return ProcessInstance("/bin/sh", "\"" + toolsDir() + "/" + script + "\" " + arguments);
}

void pauseMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Waits (at most a few seconds) until the process has ended but has not been waited for.
bool waitUntilZombie(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
      return true;
    }
    pauseMs(5);
  }
  return false;
}

// Whether the process is gone for good: waited for, not even a zombie. Asked without
// waitpid, which would reap it itself.
bool isReaped(int pid) { return !ZorvatTest::pathExists("/proc/" + std::to_string(pid)); }

// The callers' loop: read what comes; after an empty read, stop once the process no longer
// runs, else pause briefly. Gives up after a few seconds.
std::string readUntilEnd(ProcessInstance& process, std::string output = "") {
  std::string chunk;
  for (int pauses = 0; pauses < 500;) {
    if (!process.readOutput(chunk)) {
      ADD_FAILURE() << "read failed";
      break;
    }
    output += chunk;
    if (chunk.empty()) {
      if (process.getStatus() != kRunning) break;
      pauseMs(10);
      ++pauses;
    }
  }
  return output;
}

// Reads until the output holds text (at most a few seconds).
std::string readUntil(ProcessInstance& process, const std::string& text) {
  std::string output;
  std::string chunk;
  for (int i = 0; i < 500 && output.find(text) == std::string::npos; ++i) {
    if (!process.readOutput(chunk)) break;
    output += chunk;
    if (chunk.empty()) pauseMs(10);
  }
  return output;
}

template <typename Call>
int thrownJobCode(Call call, std::string* description = nullptr) {
  try {
    call();
  } catch (const JobException& e) {
    if (description != nullptr) *description = e.getDescription();
    return e.getCode();
  }
  return -1;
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

TEST(ProcessInstance, CommandLineIsTheTrimmedCommandABlankAndTheArgumentsAsGiven) {
  EXPECT_EQ("/opt/lm/tool  -a  b ", ProcessInstance(" /opt/lm/tool\t", " -a  b ").getCommandLine());
  // Bytes from 0x80 up are letters of a path, not blanks.
  EXPECT_EQ("/opt/pr\xC3\xBC \xC3\xA9",
            ProcessInstance("/opt/pr\xC3\xBC", "\xC3\xA9").getCommandLine());
}

struct SplitCase {
  const char* name;
  const char* arguments;
  std::vector<std::string> expected;
};

TEST(ProcessInstance, ChildGetsTheArgumentsSplitAtBlanksAndQuotes) {
  const SplitCase kCases[] = {
      {"plain words", "a b c", {"a", "b", "c"}},
      {"runs of blanks", "a    b", {"a", "b"}},
      {"double quotes group", "-c \"my file.dat\"", {"-c", "my file.dat"}},
      {"single quotes group", "'a b' c", {"a b", "c"}},
      {"a quoted piece ends at its quote", "\"a b\"c", {"a b", "c"}},
      {"quotes inside a piece do not group", "-c\"a b\"", {"-c\"a", "b\""}},
      {"empty quoted argument", "\"\" x", {"", "x"}},
      {"unclosed quote takes the rest of the line", "-c \"my  file.dat", {"-c", "my  file.dat"}},
      {"lone quote at the end", "x '", {"x", ""}},
      {"non-ASCII bytes are kept",
       "\xC3\xA9t\xC3\xA9 pr\xC3\xBC",
       {"\xC3\xA9t\xC3\xA9", "pr\xC3\xBC"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessInstance p = shellTool("print_args.sh", c.arguments);
    ASSERT_TRUE(p.pipeOutput());
    p.start();
    std::string expected = std::to_string(c.expected.size()) + "\n";
    for (const auto& argument : c.expected) expected += "[" + argument + "]\n";
    EXPECT_EQ(expected, readUntilEnd(p));
    long code = -1;
    EXPECT_EQ(ProcessInstance::kExitCodeDelivered, p.getExitCode(code));
    EXPECT_EQ(0, code);
  }
}

TEST(ProcessInstance, NinetyEightPiecesStartAndNinetyNineAreRefused) {
  // The shell and the script are the first two pieces.
  std::string arguments;
  for (int i = 0; i < 96; ++i) arguments += " a" + std::to_string(i);
  ProcessInstance most = shellTool("print_args.sh", arguments);
  ASSERT_TRUE(most.pipeOutput());
  most.start();
  const std::string output = readUntilEnd(most);
  EXPECT_EQ("96\n", output.substr(0, 3));

  ProcessInstance tooMany = shellTool("print_args.sh", arguments + " one-more");
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START,
            thrownJobCode([&] { tooMany.start(); }, &description));
  EXPECT_EQ("Too many arguments: 99", description);
  EXPECT_EQ(ProcessInstance::kNotStarted, tooMany.getStatus());
}

TEST(ProcessInstance, MissingProgramIsRefusedWithoutStarting) {
  ProcessInstance p("/nonexistent/tool", "status");
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START, thrownJobCode([&] { p.start(); }, &description));
  EXPECT_EQ("No executabl: /nonexistent/tool", description);
  EXPECT_EQ(ProcessInstance::kNotStarted, p.getStatus());
  EXPECT_EQ(0, p.getPid());
  long code = 7;
  EXPECT_EQ(ProcessInstance::kNoExitCode, p.getExitCode(code));
  EXPECT_EQ(7, code);
}

// A program that exists but cannot be run used to start a child that ended with 254 and
// no word of why; the start now fails with the system's reason.
TEST(ProcessInstance, ProgramThatCannotBeRunIsRefusedWithTheReason) {
  ZorvatTest::TempDir dir;
  const std::string notExecutable = dir.file("tool");
  ASSERT_TRUE(ZorvatTest::writeFile(notExecutable, "#!/bin/sh\nexit 0\n"));
  ASSERT_EQ(0, ::chmod(notExecutable.c_str(), 0644));
  const std::string badInterpreter = dir.file("script");
  ASSERT_TRUE(ZorvatTest::writeFile(badInterpreter, "#!/nonexistent/shell\nexit 0\n"));
  ASSERT_EQ(0, ::chmod(badInterpreter.c_str(), 0755));
  const struct {
    const char* name;
    std::string program;
    const char* reason;
  } kCases[] = {
      {"not executable", notExecutable, "Permission denied"},
      {"a directory", dir.path(), "Permission denied"},
      {"interpreter missing", badInterpreter, "No such file or directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessInstance p(c.program, "");
    ASSERT_TRUE(p.pipeOutput());
    std::string description;
    EXPECT_EQ(JobException::JB_UNABLE_TO_START, thrownJobCode([&] { p.start(); }, &description));
    EXPECT_EQ("Cannot run " + c.program + ": " + c.reason, description);
    EXPECT_EQ(ProcessInstance::kNotStarted, p.getStatus());
    EXPECT_EQ(0, p.getPid());
  }
}

TEST(ProcessInstance, ExitCodesReachTheCaller) {
  struct ExitCase {
    const char* name;
    ProcessInstance process;
    long code;
  } cases[] = {
      {"exit 0", shellTool("exit_with.sh", "0"), 0},
      {"exit 3", shellTool("exit_with.sh", "3"), 3},
      {"exit 255", shellTool("exit_with.sh", "255"), 255},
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

TEST(ProcessInstance, ChildThatCannotSetUpItsPipesExitsWith252Or253) {
  // With no descriptor numbers left below 1 (or 0), the child's dup2 onto its standard
  // output (or input) fails. The limit is set in a process of its own.
  const struct {
    const char* name;
    bool output;
    rlim_t limit;
    long code;
  } kCases[] = {{"standard output", true, 1, 252}, {"standard input", false, 0, 253}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      int result = 1;
      try {
        ProcessInstance p = shellTool("exit_with.sh", "0");
        if (c.output ? p.pipeOutput() : p.pipeInput()) {
          rlimit old{};
          ::getrlimit(RLIMIT_NOFILE, &old);
          rlimit low = old;
          low.rlim_cur = c.limit;
          ::setrlimit(RLIMIT_NOFILE, &low);
          p.start();
          ::setrlimit(RLIMIT_NOFILE, &old);
          std::string chunk;
          for (int i = 0; i < 500 && p.getStatus() == kRunning; ++i) {
            if (c.output) p.readOutput(chunk);
            pauseMs(5);
          }
          long code = -1;
          if (p.getExitCode(code) == ProcessInstance::kExitCodeDelivered) {
            result = code == c.code ? 0 : 2;
          }
        }
      } catch (...) {
        result = 3;
      }
      ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(helper, ::waitpid(helper, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: not delivered, 2: other exit code, 3: exception";
  }
}

TEST(ProcessInstance, OutputWrittenJustBeforeTheEndIsNotLost) {
  // The reader finds the pipe empty, the child then writes and ends, and only then does the
  // reader ask for the status: the bytes are still in the pipe and must be read.
  const struct {
    const char* name;
    const char* script;
    const char* arguments;
    int lines;
  } kCases[] = {{"one short line", "late_line.sh", "last", 1},
                {"more than a pipe holds", "count_lines.sh", "60000", 60000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessInstance p = shellTool(c.script, c.arguments);
    ASSERT_TRUE(p.pipeOutput());
    p.start();
    std::string first;
    ASSERT_TRUE(p.readOutput(first));
    if (c.lines == 1) {
      EXPECT_EQ("", first) << "read right after the start, before the child writes";
      ASSERT_TRUE(waitUntilZombie(p.getPid()));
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
  ProcessInstance p = shellTool("answer_line.sh");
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
  EXPECT_TRUE(p.writeInput("", error)) << "an empty text needs no write";
  EXPECT_TRUE(p.writeInput("hello\n", error, std::time(nullptr) + 5));
  EXPECT_EQ("got: hello\n", readUntilEnd(p));
  EXPECT_TRUE(p.isEof());
  EXPECT_EQ(kExited, p.getStatus());
  EXPECT_TRUE(p.readOutput(chunk));
  EXPECT_EQ("", chunk);
}

TEST(ProcessInstance, ChildThatNeverReadsDoesNotHoldTheWriterPastTheDeadline) {
  ProcessInstance p = shellTool("never_reads.sh");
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
  ProcessInstance p = shellTool("slow_reader.sh", "300000");
  ASSERT_TRUE(p.pipeOutput());
  ASSERT_TRUE(p.pipeInput());
  p.start();
  int error = 0;
  EXPECT_TRUE(p.writeInput(std::string(300000, 'y'), error, std::time(nullptr) + 10));
  EXPECT_EQ(EAGAIN, error) << "the pipe was full on the way";
  EXPECT_EQ("300000\n", readUntilEnd(p));
}

TEST(ProcessInstance, WriteToAChildThatEndedFailsWithoutKillingTheCaller) {
  ProcessInstance p = shellTool("exit_with.sh", "0");
  ASSERT_TRUE(p.pipeInput());
  p.start();
  for (int i = 0; i < 500 && p.getStatus() == kRunning; ++i) pauseMs(5);
  ASSERT_EQ(kExited, p.getStatus());

  sigset_t before;
  ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, nullptr, &before));
  int error = 0;
  EXPECT_FALSE(p.writeInput("x\n", error, std::time(nullptr) + 5));
  EXPECT_EQ(EPIPE, error);
  sigset_t after;
  sigset_t pending;
  ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, nullptr, &after));
  ASSERT_EQ(0, ::sigpending(&pending));
  EXPECT_EQ(sigismember(&before, SIGPIPE), sigismember(&after, SIGPIPE));
  EXPECT_EQ(0, sigismember(&pending, SIGPIPE));

  ProcessInstance noPipe = shellTool("exit_with.sh", "0");
  error = 0;
  EXPECT_FALSE(noPipe.writeInput("x\n", error));
  EXPECT_EQ(-1, error);
  std::string chunk;
  EXPECT_FALSE(noPipe.readOutput(chunk));
}

TEST(ProcessInstance, TerminateAsksFirstAndKillsAChildThatIgnoresIt) {
  {
    ProcessInstance polite = shellTool("sleep_long.sh");
    polite.start();
    EXPECT_EQ(1, polite.terminate());
    EXPECT_EQ(ProcessInstance::kTerminated, polite.getStatus());
    long code = -1;
    EXPECT_EQ(ProcessInstance::kKilled, polite.getExitCode(code));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(isReaped(polite.getPid()));
  }
  {
    ProcessInstance stubborn = shellTool("ignore_term.sh");
    ASSERT_TRUE(stubborn.pipeOutput());
    stubborn.start();
    ASSERT_EQ("ready\n", readUntil(stubborn, "ready\n"));
    EXPECT_EQ(1, stubborn.terminate());
    EXPECT_EQ(ProcessInstance::kKilled, stubborn.getStatus());
    long code = -1;
    EXPECT_EQ(ProcessInstance::kKilled, stubborn.getExitCode(code));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(isReaped(stubborn.getPid()));
    EXPECT_EQ(0, stubborn.terminate());
  }
}

TEST(ProcessInstance, ChildStartsWithNoSignalBlockedWhateverTheCallerBlocks) {
  // A child that inherited a blocked SIGTERM could only ever be killed.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigset_t old;
  ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, &term, &old));
  ProcessInstance p = shellTool("sleep_long.sh");
  p.start();
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(1, p.kill(false, 0, 5000));
  EXPECT_EQ(ProcessInstance::kTerminated, p.getStatus());
}

TEST(ProcessInstance, ChildEndedByAnotherSignalReportsIt) {
  ProcessInstance p = shellTool("sleep_long.sh");
  p.start();
  ASSERT_EQ(0, ::kill(p.getPid(), SIGKILL));
  for (int i = 0; i < 500 && p.getStatus() == kRunning; ++i) pauseMs(5);
  EXPECT_EQ(ProcessInstance::kSignalled, p.getStatus());
  long code = -1;
  EXPECT_EQ(ProcessInstance::kSignalled, p.getExitCode(code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(SIGKILL, p.getEndSignal());
  EXPECT_EQ(0, p.terminate());
}

TEST(ProcessInstance, NoDescriptorOfTheCallerLeaksIntoTheChild) {
  // One descriptor opened without close-on-exec, as other code of the process may, and the
  // pipes of another process object alive at the same time.
  const int plain = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(plain, 0);
  ProcessInstance other = shellTool("answer_line.sh");
  ASSERT_TRUE(other.pipeOutput());
  ASSERT_TRUE(other.pipeInput());
  other.start();

  // The shell keeps its script open at 10 or above; the numbers checked stay below.
  ASSERT_LT(plain, 10);
  std::string numbers = "0 1 2";
  for (int fd = 3; fd < 10; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) numbers += " " + std::to_string(fd);
  }
  ProcessInstance p = shellTool("check_descriptor.sh", numbers);
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  const std::string output = readUntilEnd(p);
  ::close(plain);
  // Descriptors 0 to 2 stay; the shell may hold its script open above the ones checked.
  EXPECT_EQ(0u, output.rfind("open\nopen\nopen\n", 0)) << output;
  EXPECT_EQ(std::string::npos, output.find("open", 15)) << output;
  int error = 0;
  EXPECT_TRUE(other.writeInput("bye\n", error, std::time(nullptr) + 5));
  EXPECT_EQ("got: bye\n", readUntilEnd(other));
}

TEST(ProcessInstance, EveryChildIsReaped) {
  const struct {
    const char* name;
    const char* script;
    bool killOnDestruction;
    bool readsInput;
  } kCases[] = {
      {"ended before its object went", "exit_with.sh", false, false},
      {"left running, ends later", "answer_line.sh", false, true},
      {"killed when its object went", "sleep_long.sh", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    int pid = 0;
    {
      ProcessInstance p = shellTool(c.script, "0");
      p.setKillOnDestruction(c.killOnDestruction);
      if (c.readsInput) {
        // Both closed when the object goes: the child reads the end and ends.
        ASSERT_TRUE(p.pipeInput());
        ASSERT_TRUE(p.pipeOutput());
      }
      p.start();
      pid = p.getPid();
      if (!c.readsInput && !c.killOnDestruction) {
        ASSERT_TRUE(waitUntilZombie(pid));
      }
    }
    if (!isReaped(pid)) {
      // Ended after its object went: the next process object collects it.
      ASSERT_TRUE(waitUntilZombie(pid));
      ProcessInstance next = shellTool("exit_with.sh", "0");
      next.start();
    }
    EXPECT_TRUE(isReaped(pid));
  }
}

TEST(ProcessInstance, CopyIsAFreshInstanceAndAStartedOneCannotStartAgain) {
  ProcessInstance original = shellTool("exit_with.sh", "4");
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
