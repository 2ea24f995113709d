// POSIX members of ProcessInstance: fork and execv, pipes, waitpid and signals.

#include "common/ProcessInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/Exception.h"
#include "common/FileOps.h"

namespace Zorvat {

namespace {

constexpr unsigned kWaitStepMs = 100;
constexpr int kExitOutputSetup = 252;
constexpr int kExitInputSetup = 253;
constexpr int kExitExec = 254;
// Bound of the descriptor sweep in a child when the kernel cannot mark them in one call.
constexpr rlim_t kMaxSweptDescriptor = 1 << 20;

std::string errorText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void closePipe(int (&fds)[2]) {
  closeDescriptor(fds[0]);
  closeDescriptor(fds[1]);
}

// A pipe whose ends close on exec and lie above the standard descriptors, so that a child's
// dup2 onto 0 or 1 can never overwrite another end of its pipes.
bool makePipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    fds[0] = fds[1] = -1;
    return false;
  }
  for (int& fd : fds) {
    if (fd > STDERR_FILENO) continue;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = moved;
  }
  if (fds[0] < 0 || fds[1] < 0) {
    closePipe(fds);
    return false;
  }
  return true;
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Makes one of a child's pipes before the start; the parent keeps fds[parentEnd], which never
// blocks, not even before the start. piped is set once the pipe is ready.
bool openChildPipe(bool startable, bool& piped, int (&fds)[2], int parentEnd) {
  if (!startable) return false;
  if (piped) return true;
  if (!makePipe(fds)) return false;
  if (!setNonBlocking(fds[parentEnd])) {
    closePipe(fds);
    return false;
  }
  piped = true;
  return true;
}

pid_t waitNoHang(pid_t pid, int& status) {
  pid_t result;
  do {
    result = ::waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  return result;
}

// The child waits on a real process, so its pauses are real time, whatever clock is set.
void pause(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Children whose objects went while they ran. They stay children of this process until
// waited for, so their ids cannot be reused meanwhile; every start and every destruction
// collects those that have ended. Never destroyed: objects may go during static destruction.
struct Orphans {
  std::mutex mutex;
  std::vector<pid_t> pids;
};

Orphans& orphans() {
  static Orphans* list = new Orphans;
  return *list;
}

void adoptOrphan(pid_t pid) {
  Orphans& list = orphans();
  std::lock_guard<std::mutex> guard(list.mutex);
  list.pids.push_back(pid);
}

void reapOrphans() {
  Orphans& list = orphans();
  std::lock_guard<std::mutex> guard(list.mutex);
  std::erase_if(list.pids, [](pid_t pid) {
    int status = 0;
    return waitNoHang(pid, status) != 0;
  });
}

// Milliseconds from now to the start of the deadline's second (negative once it passed).
std::int64_t millisecondsUntil(std::int64_t deadline) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return deadline * 1000 - (static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

// Keeps SIGPIPE from the calling thread while it writes to a pipe whose reader may be gone:
// the write then fails with EPIPE instead of ending the process. Neither the disposition nor
// any other thread is touched; a SIGPIPE that the writes raised is taken off the thread
// before the old mask comes back, one that was pending before is left.
class SigPipeBlock {
 public:
  SigPipeBlock() {
    sigemptyset(&pipeSet_);
    sigaddset(&pipeSet_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSet_, &oldMask_);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigPipeBlock() {
    if (!pendingBefore_) {
      sigset_t pending;
      sigemptyset(&pending);
      ::sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec none{};
        while (::sigtimedwait(&pipeSet_, nullptr, &none) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  }
  SigPipeBlock(const SigPipeBlock&) = delete;
  SigPipeBlock& operator=(const SigPipeBlock&) = delete;

 private:
  sigset_t pipeSet_;
  sigset_t oldMask_;
  bool pendingBefore_ = false;
};

// Between fork and execv: only async-signal-safe calls. When the program cannot be run, the
// child writes errno to startedEnd (closed on exec) for the parent to report.
[[noreturn]] void runChild(int outputEnd, int inputEnd, int startedEnd, rlim_t descriptorLimit,
                           const char* program, char* const* argv, pid_t parent) {
  // A process group of its own, so that terminate and kill reach whatever the program starts
  // in turn (status tools are often scripts around the real one). The parent sets it as well:
  // whichever comes first, the group exists before either goes on.
  ::setpgid(0, 0);
  // Out of the caller's group, the child no longer gets what is sent to that group: should
  // the caller be killed, the child must not go on alone. (The caller may have gone already.)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kExitExec);
  if (outputEnd >= 0 && ::dup2(outputEnd, STDOUT_FILENO) < 0) ::_exit(kExitOutputSetup);
  if (inputEnd >= 0 && ::dup2(inputEnd, STDIN_FILENO) < 0) ::_exit(kExitInputSetup);
  // The program starts with every signal deliverable, whatever the calling thread blocked;
  // a child that cannot receive SIGTERM could only be killed.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Descriptors other code of this process opened without close-on-exec stay here.
#if defined(CLOSE_RANGE_CLOEXEC)
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
#endif
  {
    for (rlim_t fd = STDERR_FILENO + 1; fd < descriptorLimit; ++fd) {
      ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
  }
  ::execv(program, argv);
  const int error = errno;
  if (startedEnd >= 0) {
    const ssize_t written = ::write(startedEnd, &error, sizeof error);
    static_cast<void>(written);
  }
  ::_exit(kExitExec);
}

// Sends the signal to the child's process group, or to the child alone when it has none
// (its group is gone, or could not be made): 0 on success, else the error number.
int signalGroup(pid_t pid, int signal) {
  if (::kill(-pid, signal) == 0) return 0;
  return ::kill(pid, signal) == 0 ? 0 : errno;
}

[[noreturn]] void throwStart(const std::string& text, int line) {
  throw JobException(JB_UNABLE_TO_START, text, __FILE__, line);
}

}  // namespace

struct ProcessInstance::Impl {
  // Read and write ends; the parent keeps the output's read end and the input's write end.
  int output[2] = {-1, -1};
  int input[2] = {-1, -1};
  // waitpid has taken the child's end (or the child is no longer ours to wait for): its id
  // may belong to another process now and gets no signal.
  bool reaped = false;
  // 11 or 22, the state to show once the child's output is read to the end.
  int endState = kExited;
  // As the constructor got them: the command line joins them, but a program path with a
  // blank cannot be told from its arguments there.
  std::string command;
  std::string arguments;
};

ProcessInstance::ProcessInstance() : impl_(std::make_unique<Impl>()) {}

ProcessInstance::ProcessInstance(const std::string& command, const std::string& arguments)
    : commandLine_(makeCommandLine(command, arguments)), impl_(std::make_unique<Impl>()) {
  impl_->command = command;
  impl_->arguments = arguments;
}

ProcessInstance::ProcessInstance(const ProcessInstance& other)
    : JobInstance(other), commandLine_(other.commandLine_), impl_(std::make_unique<Impl>()) {
  impl_->command = other.impl_->command;
  impl_->arguments = other.impl_->arguments;
}

ProcessInstance::~ProcessInstance() {
  closePipe(impl_->output);
  closePipe(impl_->input);
  if (pid_ != 0 && !impl_->reaped) {
    if (killOnDestruction_) {
      try {
        kill(true, 0, 0);
      } catch (const JobException&) {
        // Nothing left to signal; the wait below settles it.
      }
    }
    if (!impl_->reaped) {
      int status = 0;
      if (waitNoHang(pid_, status) == 0) adoptOrphan(pid_);
    }
  }
  reapOrphans();
}

bool ProcessInstance::pipeOutput() {
  return openChildPipe(state_ == kNotStarted && pid_ == 0, outputPiped_, impl_->output, 0);
}

bool ProcessInstance::pipeInput() {
  return openChildPipe(state_ == kNotStarted && pid_ == 0, inputPiped_, impl_->input, 1);
}

bool ProcessInstance::restoreOutput() { return true; }

bool ProcessInstance::restoreInput() { return true; }

void ProcessInstance::start() {
  reapOrphans();
  if (state_ != kNotStarted || pid_ != 0) throwStart("Already started: " + commandLine_, __LINE__);
  std::vector<std::string> arguments = argumentVector(impl_->command, impl_->arguments);
  if (arguments.empty()) throwStart("Empty command name", __LINE__);
  // A bare name is the program of that name along PATH: execv would take it from the working
  // folder, where anyone who may write there could plant it.
  const std::string program = FileOps::namesFolder(arguments.front())
                                  ? arguments.front()
                                  : FileOps::whichPath(arguments.front());
  if (program.empty() || !FileOps::exists(program)) {
    throwStart("No executabl: " + arguments.front(), __LINE__);
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  rlimit limit{};
  rlim_t descriptorLimit = kMaxSweptDescriptor;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kMaxSweptDescriptor) {
    descriptorLimit = limit.rlim_cur;
  }
  // Closed on exec, this pipe tells the parent when the child runs the program or has given
  // up; without it (no descriptors left) the start just does not wait.
  int started[2] = {-1, -1};
  const bool watched = makePipe(started);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    closePipe(started);
    throwStart("Failed to fork: " + errorText(error), __LINE__);
  }
  if (pid == 0) {
    runChild(impl_->output[1], impl_->input[0], started[1], descriptorLimit, program.c_str(),
             argv.data(), parent);
  }
  // Fails harmlessly once the child has run execv: it has made its group itself by then.
  ::setpgid(pid, pid);

  closeDescriptor(impl_->output[1]);
  closeDescriptor(impl_->input[0]);
  if (watched) {
    closeDescriptor(started[1]);
    // Nothing comes when the program runs; the child's errno comes when it could not.
    int error = 0;
    ssize_t got = 0;
    do {
      got = ::read(started[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    closeDescriptor(started[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      throwStart("Cannot run " + program + ": " + errorText(error), __LINE__);
    }
  }
  pid_ = pid;
  state_ = kRunning;
}

void ProcessInstance::noteEnd(int status) {
  impl_->reaped = true;
  if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
    impl_->endState = kExited;
  } else {
    if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
    impl_->endState = kSignalled;
  }
}

bool ProcessInstance::outputWaiting() const {
  const int fd = impl_->output[0];
  if (!outputPiped_ || outputEnded_ || fd < 0) return false;
  pollfd request{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&request, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int ProcessInstance::getStatus() {
  if (state_ == kKilled || state_ == kTerminated) return state_;
  if (pid_ == 0) return kNotStarted;
  if (state_ == kSignalled || state_ == kExited) return state_;
  return poll();
}

int ProcessInstance::poll() {
  if (pid_ == 0) return kNotStarted;
  if (!impl_->reaped) {
    int status = 0;
    const pid_t result = waitNoHang(pid_, status);
    if (result < 0) return kQueryFailed;
    if (result == 0) return kRunning;
    noteEnd(status);
  }
  if (state_ == kKilled || state_ == kTerminated) return state_;
  // Bytes written just before the end may still be in the pipe: the child counts as running
  // until the reader has had them, or it would stop one read too early.
  if (outputWaiting()) return kRunning;
  state_ = impl_->endState;
  return state_;
}

int ProcessInstance::kill(bool force, int /*exitCode*/, unsigned timeoutMs) {
  if (getStatus() != kRunning) return 0;
  if (impl_->reaped) {
    // It ended by itself; only its output was still unread.
    state_ = impl_->endState;
    return 0;
  }
  const unsigned rounds = timeoutMs / kWaitStepMs;
  // Waits up to timeoutMs for the child to end; true when it ended (it is then reaped).
  const auto awaitEnd = [this, rounds] {
    int status = 0;
    for (unsigned round = 0; round < rounds; ++round) {
      const pid_t result = waitNoHang(pid_, status);
      if (result == 0) {
        pause(kWaitStepMs);
        continue;
      }
      if (result == pid_) {
        noteEnd(status);
      } else {
        impl_->reaped = true;
      }
      return true;
    }
    return false;
  };
  // The whole group is signalled: children that the program started must not outlive it.
  // The group's id stays taken while any of them lives, so it names no one else even once
  // the child itself has been reaped.
  if (!force && signalGroup(pid_, SIGTERM) == 0 && awaitEnd()) {
    // What the polite request left of the group goes by force.
    ::kill(-pid_, SIGKILL);
    state_ = kTerminated;
    return 1;
  }
  if (const int error = signalGroup(pid_, SIGKILL); error != 0) {
    throw JobException(error == ESRCH ? JB_NEVER_STARTED : JB_UNABLE_TO_TERMINATE,
                       "Failed to kill -KILL: " + errorText(error), __FILE__, __LINE__);
  }
  awaitEnd();
  // Not yet reaped, the child is collected when this object goes.
  state_ = kKilled;
  return 1;
}

bool ProcessInstance::readOutput(std::string& data) {
  const int fd = impl_->output[0];
  if (!outputPiped_ || fd < 0) return false;
  char buffer[kReadChunk];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count > 0) {
    data.assign(buffer, static_cast<std::size_t>(count));
    return true;
  }
  if (count == 0) {
    outputEnded_ = true;
    data.clear();
    return true;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    data.clear();
    return true;
  }
  return false;
}

int ProcessInstance::suspend() { return 0; }

int ProcessInstance::getExitCode(long& code) {
  switch (state_) {
    case kExited:
      code = exitCode_;
      return kExitCodeDelivered;
    case kKilled:
    case kTerminated:
      code = 0;
      return kKilled;
    case kRunning:
      return kRunning;
    case kSignalled:
      code = 0;
      return kSignalled;
    default:
      return kNoExitCode;
  }
}

bool ProcessInstance::writeInput(const std::string& data, int& error) {
  return writeInput(data, error, 0);
}

bool ProcessInstance::writeInput(const std::string& data, int& error, std::int64_t deadline) {
  const int fd = impl_->input[1];
  if (!inputPiped_ || fd < 0) {
    error = -1;
    return false;
  }
  if (data.empty()) return true;
  const SigPipeBlock block;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t count = ::write(fd, data.data() + done, data.size() - done);
    if (count >= 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return false;
    }
    error = EAGAIN;
    const std::int64_t left = millisecondsUntil(deadline);
    if (left <= 0) {
      error = -2;
      return false;
    }
    pollfd request{fd, POLLOUT, 0};
    ::poll(&request, 1, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
  }
  return true;
}

}  // namespace Zorvat
