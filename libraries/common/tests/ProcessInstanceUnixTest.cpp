// POSIX behaviour of ProcessInstance: argument splitting, execv failures, signals, process
// groups, descriptors and reaping. The shared behaviour is tested in ProcessInstanceTest.cpp.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/ProcessInstance.h"
#include "common/tests/ProcessTestSupport.h"

namespace {

using namespace ProcessTest;

// Whether the process is gone for good: waited for, not even a zombie. Asked without
// waitpid, which would reap it itself.
bool isReaped(int pid) { return !ZorvatTest::pathExists("/proc/" + std::to_string(pid)); }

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

struct VectorCase {
  const char* name;
  const char* command;
  const char* arguments;
  std::vector<std::string> expected;
};

// The command is one file, blanks and all; only the arguments are split. A command line
// made of both was split as a whole, and "/opt/Program" ran.
TEST(ProcessInstance, ArgumentVectorKeepsTheProgramPathWhole) {
  const VectorCase kCases[] = {
      {"blank in the program path",
       "/opt/Program Files/lm/lmutil",
       "lmstat -c \"a b.dat\"",
       {"/opt/Program Files/lm/lmutil", "lmstat", "-c", "a b.dat"}},
      {"blanks around the program go", " /opt/lm/lmutil\t", "", {"/opt/lm/lmutil"}},
      {"quotes inside the program are letters",
       "/opt/it's here/x",
       "-a",
       {"/opt/it's here/x", "-a"}},
      // A caller that quoted the program wrote a command line: it is split as one.
      {"program quoted by the caller",
       "\"/opt/Program Files/x\" -q",
       "-a",
       {"/opt/Program Files/x", "-q", "-a"}},
      {"no program", " ", "x", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ProcessInstance::argumentVector(c.command, c.arguments));
  }
  std::string arguments;
  for (int i = 0; i < 97; ++i) arguments += " a";
  EXPECT_EQ(98u, ProcessInstance::argumentVector("/opt/Program Files/x", arguments).size());
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START,
            thrownJobCode(
                [&] { ProcessInstance::argumentVector("/opt/Program Files/x", arguments + " b"); },
                &description));
  EXPECT_EQ("Too many arguments: 99", description);
}

// The file at the part of the path before the blank must not run in the program's place.
TEST(ProcessInstance, ProgramInAFolderWithABlankRunsAndNotTheFileBeforeTheBlank) {
  ZorvatTest::TempDir dir;
  ASSERT_EQ(0, ::mkdir(dir.file("lm tools").c_str(), 0755));
  const std::string program = dir.file("lm tools/print_args");
  ASSERT_TRUE(ZorvatTest::writeFile(
      program, ZorvatTest::readFile(ProcessTest::toolsDir() + "/print_args.sh")));
  const std::string decoy = dir.file("lm");
  ASSERT_TRUE(ZorvatTest::writeFile(decoy, "#!/bin/sh\necho decoy\n"));
  for (const std::string& file : {program, decoy}) ASSERT_EQ(0, ::chmod(file.c_str(), 0755));

  ProcessInstance p(program, "-c \"my file.dat\"");
  ASSERT_TRUE(p.pipeOutput());
  p.start();
  EXPECT_EQ("2\n[-c]\n[my file.dat]\n", readUntilEnd(p));
  // A copy runs the same file.
  ProcessInstance copy(p);
  ASSERT_TRUE(copy.pipeOutput());
  copy.start();
  EXPECT_EQ("2\n[-c]\n[my file.dat]\n", readUntilEnd(copy));

  ProcessInstance missing(dir.file("lm tools/none"), "x");
  std::string description;
  EXPECT_EQ(JobException::JB_UNABLE_TO_START,
            thrownJobCode([&] { missing.start(); }, &description));
  EXPECT_EQ("No executabl: " + dir.file("lm tools/none"), description);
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

}  // namespace
