#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/JobInstance.h"

namespace Zorvat {

// One external command, run directly: the program (a path, blanks and all, or a bare name,
// which stands for the program of that name along PATH and never for one in the working
// folder: FileOps::namesFolder; no shell) is started with the arguments cut into an argument
// vector, its standard output and, when asked, its standard input connected to pipes;
// standard error stays the caller's. Reads and writes never block, so the caller polls in its
// own loop and keeps its own deadline:
//
//   ProcessInstance tool("/opt/lm/bin/tool", "status -c \"my file.dat\"");
//   tool.pipeOutput();                       // before start
//   tool.start();                            // throws JobException
//   std::string chunk;
//   while (tool.readOutput(chunk)) {         // at most 1024 bytes, "" when nothing is ready
//     output += chunk;
//     if (chunk.empty()) {
//       if (tool.getStatus() != 17) break;   // ended, and its output read to the end
//       sleep a little; give up at the deadline;
//     }
//   }
//   tool.terminate();                        // when still running: SIGTERM, then SIGKILL
//
// A child that ended counts as running (17) until the output pipe has given up what the
// child wrote before it ended, so the loop above loses no byte.
//
// State codes (getStatus): 14 not started, 17 running, 11 exited by itself, 22 ended by a
// signal not sent by terminate or kill, 13 ended after SIGTERM, 12 ended by SIGKILL (or
// given up while waiting for that), 9 the query failed.
// Result codes of getExitCode: 25 exit code delivered, 12 terminated (code 0), 22 ended by a
// signal (code 0), 17 still running (code untouched), 16 not started (Windows: see below).
// A child that cannot be set up or executed exits with 252 (standard output), 253 (standard
// input) or 254 (execv), an ordinary exit code for getStatus and getExitCode.
//
// Every child is reaped: one left running when its object goes is collected by a later
// operation of any ProcessInstance. No descriptor of the caller leaks into a child. One
// thread per object; several objects may be used from several threads.
// Each child leads a process group of its own, and terminate and kill signal that group: what
// the program started in turn (the real tool behind a wrapper script) ends with it. A child
// whose caller dies is killed (on Linux, by the system).
//
// On Windows the child is started with CreateProcessA from the command line (a program path
// with a blank is quoted) and placed in a job of its own, which holds whatever it starts in
// turn. The polite request is WM_QUIT and WM_CLOSE posted to the child's main thread (a
// console tool has no message queue and is ended at once); the force ends the whole job.
// Pipes reach the child through its start-up information and the child inherits no other
// handle of the caller. An empty write fails with error 4 (nothing written); a failed write
// gives the system's error number (1 for a bad handle, 2 for too many open files, 3 for a
// full disk); a write without an input pipe leaves the error as it was. getExitCode asks the
// system: 25 with the child's exit code once it has ended, also after kill or terminate (the
// code they gave it), 17 while it runs (code untouched), 14 before the start, 1000 + the
// system's error number when the question fails. suspend suspends the child's main thread.
// A start that the system refuses is described as "\"<command line>\", <the system's text
// for the error> (Error code <n>)". A child left running when its object goes
// lives on until it ends, and then its job takes what it left running; the caller's end (even
// a crash) ends them all.
class ProcessInstance : public JobInstance {
 public:
  static constexpr int kNotStarted = 14;
  static constexpr int kRunning = 17;
  static constexpr int kExited = 11;
  static constexpr int kSignalled = 22;
  static constexpr int kTerminated = 13;
  static constexpr int kKilled = 12;
  static constexpr int kQueryFailed = 9;

  static constexpr int kExitCodeDelivered = 25;
  static constexpr int kNoExitCode = 16;

  // The program itself and up to 97 arguments.
  static constexpr std::size_t kMaxArguments = 98;
  // Largest piece readOutput hands out.
  static constexpr std::size_t kReadChunk = 1024;

  // An instance that cannot start (no command).
  ProcessInstance();
  // Command line: the trimmed command, one blank, the arguments unchanged (Windows: the
  // command quoted when it holds a blank, and no blank without arguments). The command names
  // one program file, whatever blanks its path holds; one that begins with a quote is read
  // as the start of a command line instead. An empty command throws JobException
  // JB_NO_COMMAND_NAME.
  ProcessInstance(const std::string& command, const std::string& arguments);
  // A fresh instance for the same command line, not started, without pipes.
  ProcessInstance(const ProcessInstance& other);
  ProcessInstance& operator=(const ProcessInstance&) = delete;
  // Closes the pipes; kills a running child only when setKillOnDestruction(true) was called.
  ~ProcessInstance() override;

  std::string getCommandLine() const { return commandLine_; }
  // The child's process id; 0 before start.
  int getPid() const { return pid_; }

  // Make the pipe for the child's standard output or input. True when it exists; false
  // after start or when it cannot be made.
  bool pipeOutput();
  bool pipeInput();
  // Called after start for each pipe asked for; the caller's own standard streams are never
  // lent to the child, so there is nothing to restore.
  bool restoreOutput();
  bool restoreInput();

  // Makes the argument vector (see argumentVector), checks that the program exists and
  // starts it; returns once the child runs the program or has failed to. Every failure
  // throws JobException JB_UNABLE_TO_START and leaves the state 14.
  void start() override;
  // Windows: suspends the child's main thread and gives its suspend count (the previous one
  // + 1), or 0 when that thread has ended; throws JobException JB_NEVER_STARTED before the
  // start and JB_UNKNOWN_ERROR when the system refuses. POSIX: nothing is done, 0.
  int suspend() override;
  int resume() override { return 0; }
  // kill(false, -1, 1000).
  int terminate() override;
  // When running: unless force, SIGTERM and up to timeoutMs of waiting in steps of 100 ms;
  // then SIGKILL and up to timeoutMs more. 0 when the child was not running, else 1.
  // exitCode has no effect on this platform. A SIGKILL that cannot be sent throws
  // JobException (JB_NEVER_STARTED when there is no such process, else
  // JB_UNABLE_TO_TERMINATE).
  int kill(bool force, int exitCode, unsigned timeoutMs);
  int getStatus() override;
  // From the known state only; no system call (Windows: see above).
  int getExitCode(long& code) override;
  // The number of the signal that ended the child, one sent by terminate or kill included;
  // 0 while it runs or when it exited by itself. From the known state only.
  int getEndSignal() const { return endSignal_; }
  // A status query without the answers kept from earlier queries.
  int poll();

  // Replaces data with what one non-blocking read gives, at most kReadChunk bytes: empty
  // when nothing is ready, and empty with isEof() true at the end of the output. False
  // without an output pipe or on a read error (data untouched). Never throws.
  bool readOutput(std::string& data);
  bool isEof() const { return outputEnded_; }
  // Writes all of data to the child's standard input without blocking: while the pipe is
  // full it waits for room until the deadline (seconds since 1970, as time() gives them),
  // never past it. False with error -1 without an input pipe (Windows: error untouched), -2
  // when the deadline came with bytes left (the child has those written before), else the
  // system's error number (EPIPE when the child no longer reads its input); the caller's
  // SIGPIPE disposition is left alone. On success error is EAGAIN when the pipe was full on the
  // way, else unchanged. An empty text is written without a system call. Never throws.
  bool writeInput(const std::string& data, int& error, std::int64_t deadline);
  // As above with the deadline now: writes what the pipe takes without waiting for room.
  bool writeInput(const std::string& data, int& error);

  // The argument vector of a command line: pieces separated by blanks; a piece that
  // begins with '"' or '\'' reaches the matching quote and loses that pair of quotes
  // (no backslash escapes; quotes inside a piece do not group); an opening quote without
  // its closing one takes the rest of the line, without that quote. More than
  // kMaxArguments pieces throw JobException JB_UNABLE_TO_START.
  static std::vector<std::string> splitCommandLine(const std::string& commandLine);
  // The argument vector a POSIX child gets: the trimmed command as one piece, then the pieces
  // of the arguments (splitCommandLine). A command that begins with a quote is split together
  // with the arguments, as one command line. Empty for an empty command; more than
  // kMaxArguments pieces in all throw JobException JB_UNABLE_TO_START.
  static std::vector<std::string> argumentVector(const std::string& command,
                                                 const std::string& arguments);

 protected:
  // Windows: the child's window is hidden; the child receives its pipes (or the caller's
  // standard handles). Without inheritHandles_ it inherits no handle of the caller at all.
  // Set by subclasses that take them as arguments; no effect on POSIX systems.
  bool hidden_ = true;
  bool inheritHandles_ = true;

 private:
  struct Impl;

  // The trimmed command, one blank and the arguments; throws for an empty command.
  static std::string makeCommandLine(const std::string& command, const std::string& arguments);
  // Takes the end of a child that waitpid reported with status.
  void noteEnd(int status);
  // The child has ended but its output pipe still holds bytes (or the end) to be read.
  bool outputWaiting() const;

  int state_ = kNotStarted;
  int pid_ = 0;
  std::string commandLine_;
  int exitCode_ = 0;
  int endSignal_ = 0;
  bool outputPiped_ = false;
  bool inputPiped_ = false;
  bool outputEnded_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Zorvat
