#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/DateTime.h"
#include "common/SmartPointer.h"
#include "logconf/LoggerUnit.h"

namespace Zorvat {

// What Windows tells about one running process, given its id: the path of its executable
// (lower case), its arguments, its owner, its session and its creation time.
//
//   Process process(pid, 0, true, true);
//   if (process.getExecutable() != Process::kUnknown) ... process.getUser() ...
//
// Command lines come from one snapshot of all processes, taken at the first construction
// that gets any (WMI by default; tests stand a CommandLineSource of their own in) and never
// refreshed; executable paths from the process's first module, with the image file name and
// the command line as fall-backs; the owner from the process token. Nothing throws: a fact
// that cannot be read keeps its fall-back value. Windows only; one thread at a time.
class Process {
 public:
  // The executable or owner that could not be read, and the executable of a process that
  // ended before it was asked.
  static const char* const kUnknown;
  static const char* const kLost;

  // detail states
  static constexpr int kDetailsGathered = 0;
  static constexpr int kDetailsNotAsked = 1;
  static constexpr int kDetailsUnavailable = 3;

  // Where the command lines of all processes come from.
  class CommandLineSource {
   public:
    virtual ~CommandLineSource() = default;
    // Adds (pid, command line) of every process it can see; false when it could not ask.
    virtual bool takeSnapshot(std::map<int, std::string>& commandLines) = 0;
  };

  // Reads the owner (account name and domain) of an open process; false when the process
  // token cannot be read.
  using OwnerReader = bool (*)(void* process, std::string& user, std::string& domain);

  // startTime: seconds since 1970, 0 for none (then now); withDetails: read executable,
  // owner and arguments; imageFallback: when the modules cannot be listed, try the image
  // file name and the command line.
  Process(int pid, std::int64_t startTime, bool withDetails, bool imageFallback);
  virtual ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Keeps the logger unit of the class and reads the host facts; 0 when they could not be
  // read.
  static int initialise(const SmartPointer<LoggerUnit>& logger);

  const std::string& getExecutable() const { return executable_; }
  const std::string& getArguments() const { return arguments_; }
  const std::string& getUser() const { return user_; }
  const std::string& getDomain() const { return domain_; }
  // "\\" + domain + "\" + user.
  const std::string& getQualifiedOwner() const { return qualifiedOwner_; }
  int getDetailState() const { return detailState_; }
  int getPid() const { return pid_; }
  std::uint32_t getSession() const { return session_; }
  const DateTime& getStartTime() const { return startTime_; }
  const DateTime& getCreationTime() const { return creationTime_; }
  static const std::string& getHostName() { return hostName_; }
  // The snapshot's command line of pid; false when it has none.
  static bool getCommandLine(int pid, std::string& commandLine);

  // ---- Seams and the run's shared state.
  // Null: WMI. The source stays the caller's.
  static void setCommandLineSource(CommandLineSource* source);
  // Null: the process token.
  static void setOwnerReader(OwnerReader reader);
  // Forgets the snapshot: the next construction takes a new one.
  static void resetSnapshot();
  // Overrides the host name (tests).
  static void setHostName(const std::string& host) { hostName_ = host; }

  // The executable taken from a command line: its text up to the first ".exe" without
  // double quotes, followed by ".exe"; else the whole line. Lower-cased.
  static std::string executableOfCommandLine(const std::string& commandLine);
  // The arguments of a command line for the executable path (both lower case).
  static std::string argumentsOf(std::string commandLine, const std::string& executable);

 private:
  static void log(int level, const char* format, ParamStream params);
  static void takeSnapshot();
  bool openProcess(const char* caller);
  void invalidate();
  void getProcessInfo2(bool imageFallback);
  int getImageFileName(const char* caller);
  void readOwner();
  void getProcessArguments();

  void* handle_ = nullptr;
  int pid_ = 0;
  std::uint32_t session_ = 0;
  std::string executable_;
  std::string arguments_;
  int detailState_ = kDetailsUnavailable;
  DateTime startTime_;
  DateTime creationTime_;
  std::string user_;
  std::string domain_;
  std::string qualifiedOwner_;
  bool accessDenied_ = false;
  bool lost_ = false;

  static SmartPointer<LoggerUnit> logger_;
  static std::string hostName_;
  static std::string osName_;
  static int osVersion_;
  static bool osVersionKnown_;
  static std::map<int, std::string> commandLines_;
  static bool snapshotPending_;
  static CommandLineSource* source_;
  static OwnerReader ownerReader_;
};

}  // namespace Zorvat
