// Windows members of ProcessInstance: CreateProcessA, a job object per child, pipes that never
// block the caller, and the polite end by thread messages before the job is terminated.
//
// The child gets its pipes through its start-up information (STARTF_USESTDHANDLES), never
// through the caller's own standard handles, and inherits only the three handles meant for
// it: pipes and log files of the caller stay out of every child.

#include "common/ProcessInstance.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/win32/SystemText.h"

namespace Zorvat {

namespace {

constexpr unsigned kWaitStepMs = 100;
// How long getExitCode waits for a child that kill or terminate ended to be gone: the system
// ends it at once, but not before the call that asked for it returns.
constexpr DWORD kEndWaitMs = 5000;
// Room in each pipe: a report comes through in a few large pieces rather than many small ones.
constexpr DWORD kPipeBuffer = 65536;
// The output pipe has more: the reader pauses whenever it finds the pipe empty, so a tool that
// writes megabytes moves on by at most one pipe's room per pause.
constexpr DWORD kOutputPipeBuffer = DWORD{1} << 20;
// The text of the system error number in exception descriptions.
constexpr char kWin32Error[] = "Win32 error code is : ";

std::string win32Error(DWORD error) { return kWin32Error + std::to_string(error); }

[[noreturn]] void throwStart(const std::string& text, int line) {
  throw JobException(JB_UNABLE_TO_START, text, __FILE__, line);
}

void closeHandle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

bool isOpen(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// One pipe between this process and a child, neither end inheritable: the start hands the
// child an inheritable copy of its end. A named pipe, because only those take overlapped
// writes, which end at a deadline; the name is this process's and used once. parentEnd is
// made overlapped when asked.
bool makePipe(bool childWrites, bool overlappedParent, HANDLE& parentEnd, HANDLE& childEnd) {
  static std::atomic<unsigned long> serial{0};
  const std::string name = "\\\\.\\pipe\\Zorvat-Process-" +
                           std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial);
  const DWORD direction = childWrites ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
  // The first instance and the only one: a pipe of that name made by anyone else fails the
  // creation instead of taking the child's data.
  const DWORD openMode =
      direction | FILE_FLAG_FIRST_PIPE_INSTANCE | (overlappedParent ? FILE_FLAG_OVERLAPPED : 0);
  // No security attributes: the default access of the caller's account.
  const DWORD room = childWrites ? kOutputPipeBuffer : kPipeBuffer;
  parentEnd =
      ::CreateNamedPipeA(name.c_str(), openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                         room, room, 0, nullptr);
  if (parentEnd == INVALID_HANDLE_VALUE) {
    parentEnd = nullptr;
    return false;
  }
  // The child may ask about its end (FILE_READ_ATTRIBUTES) and set its mode
  // (FILE_WRITE_ATTRIBUTES), as C run times do.
  const DWORD access =
      childWrites ? GENERIC_WRITE | FILE_READ_ATTRIBUTES : GENERIC_READ | FILE_WRITE_ATTRIBUTES;
  childEnd = ::CreateFileA(name.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (childEnd == INVALID_HANDLE_VALUE) {
    childEnd = nullptr;
    closeHandle(parentEnd);
    return false;
  }
  return true;
}

// An inheritable copy of handle for the child, or null for a missing one.
HANDLE inheritableCopy(HANDLE handle) {
  if (!isOpen(handle)) return nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Starts are serialised: between the copies made inheritable and their closing, no other
// start of this process may pass them to its child, where the system cannot limit a child's
// inheritance to a list.
std::mutex& startLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Children whose objects went while they ran, with their jobs: a job kept open lets its
// child live on, as the object's owner asked. Once the child has ended its job is closed,
// which ends what the child left running. Never destroyed: objects may go during static
// destruction.
struct Orphan {
  HANDLE process;
  HANDLE job;
};

struct Orphans {
  std::mutex mutex;
  std::vector<Orphan> list;
};

Orphans& orphans() {
  static Orphans* all = new Orphans;
  return *all;
}

void adoptOrphan(HANDLE process, HANDLE job) {
  Orphans& all = orphans();
  std::lock_guard<std::mutex> guard(all.mutex);
  all.list.push_back({process, job});
}

void settleOrphans() {
  Orphans& all = orphans();
  std::lock_guard<std::mutex> guard(all.mutex);
  std::erase_if(all.list, [](Orphan& orphan) {
    if (::WaitForSingleObject(orphan.process, 0) == WAIT_TIMEOUT) return false;
    closeHandle(orphan.job);
    closeHandle(orphan.process);
    return true;
  });
}

// The program of a command line: up to its closing quote when it begins with one (quotes
// removed), else up to the first blank.
std::string programOf(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine.front() == '"') {
    const std::size_t close = commandLine.find('"', 1);
    return commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return commandLine.substr(0, commandLine.find(' '));
}

bool fileExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool endsWithExe(const std::string& path) {
  if (path.size() < 4) return false;
  std::string suffix = path.substr(path.size() - 4);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return suffix == ".exe";
}

// The file the system is to run: the program as named, or with ".exe" added as the system
// itself would; for a bare name the first of that name along PATH; "" when there is none. It
// is handed to CreateProcessA by name, so that the file checked is the file started: the
// system's own search, which looks in the caller's folder and the working folder first, is
// never used.
std::string resolveProgram(const std::string& program) {
  if (program.empty()) return "";
  if (!FileOps::namesFolder(program)) return FileOps::whichPath(program);
  if (fileExists(program)) return program;
  if (!endsWithExe(program) && fileExists(program + ".exe")) return program + ".exe";
  return "";
}

// The error number of writeInput for a failed write.
int writeErrorNumber(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
      return 1;
    case ERROR_TOO_MANY_OPEN_FILES:
      return 2;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 3;
    default:
      return static_cast<int>(error);
  }
}

constexpr int kNothingWritten = 4;

// Milliseconds from now to the start of the deadline's second (negative once it passed).
std::int64_t millisecondsUntil(std::int64_t deadline) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // 100 ns steps since 1601; 11644473600 seconds lie between 1601 and 1970.
  const std::int64_t nowMs = static_cast<std::int64_t>(ticks.QuadPart / 10000) - 11644473600000LL;
  return deadline * 1000 - nowMs;
}

}  // namespace

struct ProcessInstance::Impl {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  // Holds the child and everything it starts; closing it ends them all. Null when the child
  // could not be placed in one.
  HANDLE job = nullptr;
  // The caller's ends (output read, input write) and the child's until the start.
  HANDLE outputRead = nullptr;
  HANDLE outputWrite = nullptr;
  HANDLE inputRead = nullptr;
  HANDLE inputWrite = nullptr;
  // Signals the end of an overlapped write.
  HANDLE writeDone = nullptr;
  // Bytes the output pipe is known to hold: only this object reads them, so they can be read
  // without asking the pipe again (each question is a round trip to the system).
  DWORD outputKnown = 0;
  // The child has ended and its exit code is taken.
  bool ended = false;
  int endState = kExited;

  ~Impl() {
    closeHandle(outputRead);
    closeHandle(outputWrite);
    closeHandle(inputRead);
    closeHandle(inputWrite);
    closeHandle(writeDone);
    closeHandle(thread);
  }
};

ProcessInstance::ProcessInstance() : impl_(std::make_unique<Impl>()) {}

ProcessInstance::ProcessInstance(const std::string& command, const std::string& arguments)
    : commandLine_(makeCommandLine(command, arguments)), impl_(std::make_unique<Impl>()) {}

ProcessInstance::ProcessInstance(const ProcessInstance& other)
    : JobInstance(other), commandLine_(other.commandLine_), impl_(std::make_unique<Impl>()) {}

ProcessInstance::~ProcessInstance() {
  closeHandle(impl_->outputRead);
  closeHandle(impl_->inputWrite);
  if (isOpen(impl_->process)) {
    if (!impl_->ended && killOnDestruction_) {
      try {
        kill(true, 0, 0);
      } catch (const JobException&) {
        // Nothing left to end.
      }
    }
    if (::WaitForSingleObject(impl_->process, 0) == WAIT_TIMEOUT) {
      adoptOrphan(impl_->process, impl_->job);
    } else {
      // Whatever the child left running ends with its job.
      closeHandle(impl_->job);
      closeHandle(impl_->process);
    }
    impl_->process = nullptr;
    impl_->job = nullptr;
  }
  closeHandle(impl_->job);
  settleOrphans();
}

bool ProcessInstance::pipeOutput() {
  if (state_ != kNotStarted || pid_ != 0) return false;
  if (outputPiped_) return true;
  if (!makePipe(true, false, impl_->outputRead, impl_->outputWrite)) return false;
  outputPiped_ = true;
  return true;
}

bool ProcessInstance::pipeInput() {
  if (state_ != kNotStarted || pid_ != 0) return false;
  if (inputPiped_) return true;
  if (impl_->writeDone == nullptr) {
    impl_->writeDone = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (impl_->writeDone == nullptr) return false;
  }
  if (!makePipe(false, true, impl_->inputWrite, impl_->inputRead)) return false;
  inputPiped_ = true;
  return true;
}

// The child has its pipes from the start; the caller's standard handles were never changed.
bool ProcessInstance::restoreOutput() { return true; }

bool ProcessInstance::restoreInput() { return true; }

void ProcessInstance::start() {
  settleOrphans();
  if (state_ != kNotStarted || pid_ != 0) throwStart("Already started: " + commandLine_, __LINE__);
  const std::string program = programOf(commandLine_);
  if (program.empty()) throwStart("Empty command name", __LINE__);
  const std::string file = resolveProgram(program);
  if (file.empty()) throwStart("No executabl: " + program, __LINE__);

  // Made first: a child that cannot be placed in it must not have been started yet.
  HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
      closeHandle(job);
    }
  }

  std::vector<char> line(commandLine_.begin(), commandLine_.end());
  line.push_back('\0');
  PROCESS_INFORMATION info{};
  DWORD error = 0;
  BOOL created = FALSE;
  {
    std::lock_guard<std::mutex> guard(startLock());
    // The child's standard handles: its pipes, else the caller's own; none at all for a
    // child that is to inherit nothing.
    HANDLE handles[3] = {nullptr, nullptr, nullptr};
    if (inheritHandles_) {
      handles[0] =
          inheritableCopy(inputPiped_ ? impl_->inputRead : ::GetStdHandle(STD_INPUT_HANDLE));
      handles[1] =
          inheritableCopy(outputPiped_ ? impl_->outputWrite : ::GetStdHandle(STD_OUTPUT_HANDLE));
      handles[2] = inheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));
    }
    HANDLE inherited[3];
    DWORD inheritedCount = 0;
    for (HANDLE handle : handles) {
      if (handle != nullptr) inherited[inheritedCount++] = handle;
    }

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags =
        (inheritHandles_ ? STARTF_USESTDHANDLES : 0) | (hidden_ ? STARTF_USESHOWWINDOW : 0);
    startup.StartupInfo.wShowWindow = hidden_ ? SW_HIDE : 0;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];

    // Only the handles above are inherited, where the system takes a list of them.
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    bool listed = false;
    if (inheritedCount > 0 && listSize > 0 &&
        ::InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
      listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                           inheritedCount * sizeof(HANDLE), nullptr, nullptr) != 0;
      if (!listed) ::DeleteProcThreadAttributeList(list);
    }

    // Suspended until it is in its job, so that nothing it starts escapes the job. Out of
    // the caller's own job where that is allowed; where it is not, the child's job nests in
    // the caller's (or, on a system without nested jobs, the child runs without one).
    // No security attributes: the process and its thread get the default security of the
    // caller's account, not access for every account.
    const auto create = [&](DWORD flags, bool useList) {
      startup.lpAttributeList = useList ? list : nullptr;
      startup.StartupInfo.cb = useList ? sizeof(STARTUPINFOEXA) : sizeof(STARTUPINFOA);
      created = ::CreateProcessA(file.c_str(), line.data(), nullptr, nullptr, inheritHandles_,
                                 flags | (useList ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                                 nullptr, &startup.StartupInfo, &info);
      if (!created) error = ::GetLastError();
      return created != FALSE;
    };
    for (const DWORD flags : {CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB, CREATE_SUSPENDED}) {
      // A system that refuses the list (console handles of old systems) starts the child
      // without it.
      if (listed && create(flags, true)) break;
      if ((!listed || error == ERROR_INVALID_PARAMETER) && create(flags, false)) break;
      if (error != ERROR_ACCESS_DENIED) break;
    }
    if (listed) ::DeleteProcThreadAttributeList(list);
    for (HANDLE& handle : handles) closeHandle(handle);
  }
  // The child holds its ends now; with the caller's copies closed, the output ends when the
  // child (and whatever it started) has closed its end.
  closeHandle(impl_->outputWrite);
  closeHandle(impl_->inputRead);
  if (!created) {
    closeHandle(job);
    // In the system's words, as the POSIX half names errno: a number alone sent the
    // administrator to look it up. The texts of a bad program name it as %1 ("Bad EXE format
    // for %1."), which is no help left as it is.
    std::string reason = systemErrorText(error);
    const std::size_t insert = reason.find("%1");
    if (insert != std::string::npos) reason.replace(insert, 2, file);
    throwStart("\"" + commandLine_ + "\", " + reason, __LINE__);
  }
  if (job != nullptr && !::AssignProcessToJobObject(job, info.hProcess)) closeHandle(job);
  ::ResumeThread(info.hThread);

  impl_->process = info.hProcess;
  impl_->thread = info.hThread;
  impl_->threadId = info.dwThreadId;
  impl_->job = job;
  pid_ = static_cast<int>(info.dwProcessId);
  state_ = kRunning;
}

void ProcessInstance::noteEnd(int status) {
  impl_->ended = true;
  exitCode_ = status;
  impl_->endState = kExited;
}

bool ProcessInstance::outputWaiting() const {
  if (!outputPiped_ || outputEnded_ || !isOpen(impl_->outputRead)) return false;
  DWORD available = 0;
  if (::PeekNamedPipe(impl_->outputRead, nullptr, 0, nullptr, &available, nullptr)) {
    return available > 0;
  }
  // Its end is still to be read.
  return ::GetLastError() == ERROR_BROKEN_PIPE;
}

int ProcessInstance::getStatus() {
  if (state_ == kKilled || state_ == kTerminated) return state_;
  if (pid_ == 0) return kNotStarted;
  if (state_ == kSignalled || state_ == kExited) return state_;
  return poll();
}

int ProcessInstance::poll() {
  if (pid_ == 0) return kNotStarted;
  if (!impl_->ended) {
    // The process handle, not the exit code, tells whether it ended: a program may exit with
    // the code that means "still active".
    const DWORD wait = ::WaitForSingleObject(impl_->process, 0);
    if (wait == WAIT_TIMEOUT) return kRunning;
    DWORD code = 0;
    if (wait != WAIT_OBJECT_0 || !::GetExitCodeProcess(impl_->process, &code)) {
      return kQueryFailed;
    }
    noteEnd(static_cast<int>(code));
  }
  if (state_ == kKilled || state_ == kTerminated) return state_;
  // Bytes written just before the end may still be in the pipe: the child counts as running
  // until the reader has had them, or it would stop one read too early.
  if (outputWaiting()) return kRunning;
  state_ = impl_->endState;
  return state_;
}

int ProcessInstance::kill(bool force, int exitCode, unsigned timeoutMs) {
  if (getStatus() != kRunning) return 0;
  if (impl_->ended) {
    // It ended by itself; only its output was still unread.
    state_ = impl_->endState;
    return 0;
  }
  const DWORD waitMs = (timeoutMs / kWaitStepMs) * kWaitStepMs;
  // Waits up to the time-out for the child to end; true when it ended.
  const auto awaitEnd = [this, waitMs] {
    if (::WaitForSingleObject(impl_->process, waitMs) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    ::GetExitCodeProcess(impl_->process, &code);
    noteEnd(static_cast<int>(code));
    return true;
  };
  const auto code = static_cast<UINT>(exitCode);
  if (!force) {
    // Windows programs end their message loop on WM_QUIT, or close their main window on
    // WM_CLOSE. Either post fails for a program without a message queue, a console tool for
    // one, which is then ended at once.
    ::PostThreadMessageA(impl_->threadId, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
    if (::PostThreadMessageA(impl_->threadId, WM_CLOSE, static_cast<WPARAM>(exitCode), 0) &&
        awaitEnd()) {
      // What the child started and left goes by force.
      if (impl_->job != nullptr) ::TerminateJobObject(impl_->job, code);
      state_ = kTerminated;
      return 1;
    }
  }
  // The whole job: what the child started must not outlive it.
  const BOOL ended = impl_->job != nullptr ? ::TerminateJobObject(impl_->job, code)
                                           : ::TerminateProcess(impl_->process, code);
  if (!ended) {
    const DWORD error = ::GetLastError();
    // A child that ended meanwhile needs no end.
    if (::WaitForSingleObject(impl_->process, 0) != WAIT_OBJECT_0) {
      if (error == ERROR_INVALID_HANDLE) {
        throw JobException(JB_NEVER_STARTED, "", __FILE__, __LINE__);
      }
      throw JobException(JB_UNABLE_TO_TERMINATE, win32Error(error), __FILE__, __LINE__);
    }
  }
  awaitEnd();
  state_ = kKilled;
  return 1;
}

int ProcessInstance::suspend() {
  if (!isOpen(impl_->thread)) throw JobException(JB_NEVER_STARTED, "", __FILE__, __LINE__);
  DWORD code = 0;
  if (!::GetExitCodeThread(impl_->thread, &code)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_HANDLE) {
      throw JobException(JB_NEVER_STARTED, "", __FILE__, __LINE__);
    }
    throw JobException(JB_UNKNOWN_ERROR, win32Error(error), __FILE__, __LINE__);
  }
  // The handle, not the exit code alone, tells whether the thread ended: a thread may end with
  // the code that means "still active".
  if (code != STILL_ACTIVE || ::WaitForSingleObject(impl_->thread, 0) == WAIT_OBJECT_0) return 0;
  const DWORD previous = ::SuspendThread(impl_->thread);
  if (previous == static_cast<DWORD>(-1)) {
    throw JobException(JB_UNKNOWN_ERROR, win32Error(::GetLastError()), __FILE__, __LINE__);
  }
  return static_cast<int>(previous) + 1;
}

int ProcessInstance::getExitCode(long& code) {
  if (!isOpen(impl_->process)) return kNotStarted;
  if (!impl_->ended) {
    const DWORD waitMs = state_ == kKilled || state_ == kTerminated ? kEndWaitMs : 0;
    const DWORD wait = ::WaitForSingleObject(impl_->process, waitMs);
    if (wait == WAIT_TIMEOUT) return kRunning;
    DWORD exitCode = 0;
    if (wait != WAIT_OBJECT_0 || !::GetExitCodeProcess(impl_->process, &exitCode)) {
      const DWORD error = ::GetLastError();
      return error == ERROR_INVALID_HANDLE ? kNotStarted : 1000 + static_cast<int>(error);
    }
    noteEnd(static_cast<int>(exitCode));
  }
  code = exitCode_;
  return kExitCodeDelivered;
}

bool ProcessInstance::readOutput(std::string& data) {
  const HANDLE pipe = impl_->outputRead;
  if (!outputPiped_ || !isOpen(pipe)) return false;
  if (outputEnded_) {
    data.clear();
    return true;
  }
  // Only what is there is read, so the read never waits for the child.
  if (impl_->outputKnown == 0) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      if (::GetLastError() != ERROR_BROKEN_PIPE) return false;
      outputEnded_ = true;
      data.clear();
      return true;
    }
    impl_->outputKnown = available;
  }
  if (impl_->outputKnown == 0) {
    data.clear();
    return true;
  }
  char buffer[kReadChunk];
  DWORD count = 0;
  const DWORD wanted = std::min<DWORD>(impl_->outputKnown, sizeof buffer);
  if (!::ReadFile(pipe, buffer, wanted, &count, nullptr)) {
    impl_->outputKnown = 0;
    if (::GetLastError() != ERROR_BROKEN_PIPE) return false;
    outputEnded_ = true;
    count = 0;
  }
  impl_->outputKnown -= std::min(impl_->outputKnown, count);
  data.assign(buffer, count);
  return true;
}

bool ProcessInstance::writeInput(const std::string& data, int& error) {
  return writeInput(data, error, 0);
}

bool ProcessInstance::writeInput(const std::string& data, int& error, std::int64_t deadline) {
  const HANDLE pipe = impl_->inputWrite;
  if (!inputPiped_ || !isOpen(pipe)) return false;
  if (data.empty()) {
    error = kNothingWritten;
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = impl_->writeDone;
    ::ResetEvent(impl_->writeDone);
    const DWORD size =
        static_cast<DWORD>(std::min<std::size_t>(data.size() - done, kPipeBuffer * 16));
    DWORD written = 0;
    if (!::WriteFile(pipe, data.data() + done, size, &written, &overlapped)) {
      DWORD failure = ::GetLastError();
      if (failure != ERROR_IO_PENDING) {
        error = writeErrorNumber(failure);
        return false;
      }
      // The pipe is full: wait for the child to read, never past the deadline.
      const std::int64_t left = std::max<std::int64_t>(0, millisecondsUntil(deadline));
      const DWORD wait = ::WaitForSingleObject(
          impl_->writeDone, static_cast<DWORD>(std::min<std::int64_t>(left, INFINITE - 1)));
      if (wait != WAIT_OBJECT_0) ::CancelIoEx(pipe, &overlapped);
      const BOOL finished = ::GetOverlappedResult(pipe, &overlapped, &written, TRUE);
      failure = ::GetLastError();
      done += written;
      if (!finished) {
        if (failure != ERROR_OPERATION_ABORTED) {
          error = writeErrorNumber(failure);
          return false;
        }
        // The child has what was written before the deadline.
        if (done < data.size()) {
          error = -2;
          return false;
        }
      }
      error = EAGAIN;
      continue;
    }
    if (written == 0) {
      error = kNothingWritten;
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace Zorvat
