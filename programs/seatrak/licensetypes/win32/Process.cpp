// Process facts from the Windows API: psapi for the executable, the process token for the
// owner, the snapshot of command lines (ProcessWmi.cpp) for the arguments.

#include "seatrak/licensetypes/Process.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <cstring>
#include <vector>

#include "common/InventoryOps.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {

// 100-nanosecond steps from 1601 to 1970.
constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;

// Expands short names in a directory path; when the call fails, or the long name would not fit
// MAX_PATH, the path comes back unchanged.
std::string longPathOf(const std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = ::GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return path;
  return std::string(buffer, length);
}

// Reads a process's owner through its token's SID; false on any failed step. The token handle is
// closed before the account lookup, whether or not the query succeeded.
bool readTokenOwner(void* process, std::string& user, std::string& domain) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(static_cast<HANDLE>(process), TOKEN_QUERY | TOKEN_QUERY_SOURCE, &token)) {
    return false;
  }
  // Room for any SID: the fixed part and the largest number of sub-authorities.
  alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD needed = 0;
  const bool gotUser = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed) != 0;
  ::CloseHandle(token);
  if (!gotUser) return false;
  // An account or domain name that does not fit these buffers makes the lookup fail, and the owner
  // is then written as unknown.
  char name[64];
  char domainName[64];
  DWORD nameSize = sizeof name;
  DWORD domainSize = sizeof domainName;
  SID_NAME_USE use;
  if (!::LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, name,
                           &nameSize, domainName, &domainSize, &use)) {
    return false;
  }
  // Not every system leaves the terminating NUL out of the sizes it gives back.
  user.assign(name, ::strnlen(name, sizeof name));
  domain.assign(domainName, ::strnlen(domainName, sizeof domainName));
  return true;
}

}  // namespace

// Shared by every Process in the run. Host and OS facts are read once. The command-line snapshot
// is refilled after resetSnapshot, and a null ownerReader_ means the token is read.
SmartPointer<LoggerUnit> Process::logger_;
std::string Process::hostName_;
std::string Process::osName_;
int Process::osVersion_ = 0;
bool Process::osVersionKnown_ = false;
std::map<int, std::string> Process::commandLines_;
bool Process::snapshotPending_ = true;
Process::CommandLineSource* Process::source_ = nullptr;
Process::OwnerReader Process::ownerReader_ = nullptr;

void Process::log(int level, const char* format, ParamStream params) {
  if (logger_.isNull()) return;
  logger_.get()->debug(level, format, params);
}

// Returns 1 when the host facts were read, and 0 when getStaticInfo threw; the logger is kept
// either way.
int Process::initialise(const SmartPointer<LoggerUnit>& logger) {
  logger_ = logger;
  try {
    std::string domain;
    std::string arch;
    InventoryOps::getStaticInfo(domain, hostName_, arch, osName_);
    return 1;
  } catch (...) {
    log(3,
        "Agent::configure: Exception occured in getStaticInfo. Check status of Workstation "
        "service.",
        LoggerUnit::params());
    return 0;
  }
}

void Process::setCommandLineSource(CommandLineSource* source) { source_ = source; }
void Process::setOwnerReader(OwnerReader reader) { ownerReader_ = reader; }

// The next Process constructed takes a fresh snapshot because snapshotPending_ is set again.
void Process::resetSnapshot() {
  commandLines_.clear();
  snapshotPending_ = true;
}

// False for a pid absent from the snapshot, leaving commandLine as it was.
bool Process::getCommandLine(int pid, std::string& commandLine) {
  const auto found = commandLines_.find(pid);
  if (found == commandLines_.end()) return false;
  commandLine = found->second;
  return true;
}

// The first Process after a reset takes the snapshot, and the first ever reads the OS version. A
// startTime of 0 keeps startTime_ as constructed. creationTime_ copies it, and openProcess may
// later replace it with the kernel's value. With details, the executable and owner are read before
// the arguments, which are cut using the executable.
Process::Process(int pid, std::int64_t startTime, bool withDetails, bool imageFallback)
    : pid_(pid) {
  if (snapshotPending_) takeSnapshot();
  if (!osVersionKnown_) {
    osVersion_ = InventoryOps::getOSVersion();
    osVersionKnown_ = true;
  }
  log(5, "Process: Created process for pid %i.", LoggerUnit::params() << pid_);
  if (startTime != 0) {
    startTime_ = DateTime(startTime);
    log(5, "   Process: Got start time from system.", LoggerUnit::params());
  } else {
    log(5, "   Process: No start time registered. Setting start = now.", LoggerUnit::params());
  }
  creationTime_ = startTime_;
  log(5, "   Process: Process started %s.", LoggerUnit::params() << startTime_.toStringLocal());
  if (withDetails) {
    detailState_ = kDetailsGathered;
    getProcessInfo2(imageFallback);
    getProcessArguments();
  } else {
    detailState_ = kDetailsNotAsked;
  }
  DWORD session = 0;
  // When the session cannot be found, session_ keeps its earlier value.
  if (::ProcessIdToSessionId(static_cast<DWORD>(pid_), &session)) session_ = session;
}

Process::~Process() { invalidate(); }

// A second call finds the handle null and only logs, so the destructor after an explicit
// invalidate closes nothing twice.
void Process::invalidate() {
  log(5, "invalidate: Invalidating process...", LoggerUnit::params());
  if (handle_ == nullptr) {
    log(5, "   invalidate: Process already invalid.", LoggerUnit::params());
    return;
  }
  ::CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  log(5, "   invalidate: Process %i invalidated.", LoggerUnit::params() << pid_);
}

// Opens the process once and reuses the handle. Access denied and invalid parameter set
// accessDenied_ or lost_, which getProcessInfo2 turns into kUnknown or kLost.
bool Process::openProcess(const char* caller) {
  log(5, "openProcess.%s: Opening process %i...", LoggerUnit::params() << caller << pid_);
  if (handle_ != nullptr) {
    log(5, "   openProcess.%s: Process is already open.", LoggerUnit::params() << caller);
    return true;
  }
  HANDLE handle =
      ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid_));
  if (handle == nullptr) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      accessDenied_ = true;
      log(5, "openProcess.%s: Access denied to process %i.",
          LoggerUnit::params() << caller << pid_);
    } else if (error == ERROR_INVALID_PARAMETER) {
      lost_ = true;
      log(5, "openProcess.%s: Process %i lost.", LoggerUnit::params() << caller << pid_);
    } else {
      log(5, "openProcess.%s: Got error code %i for process %i",
          LoggerUnit::params() << caller << static_cast<int>(error) << pid_);
    }
    return false;
  }
  handle_ = handle;
  FILETIME creation;
  FILETIME exitTime;
  FILETIME kernel;
  FILETIME user;
  if (::GetProcessTimes(handle, &creation, &exitTime, &kernel, &user)) {
    // FILETIME counts 100-nanosecond steps since 1601. Subtracting the epoch difference and
    // dividing by 10,000,000 gives seconds since 1970: ticks of kEpochDifference + 25,000,000 give
    // 2, the half second dropped.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
    // A creation time at or before 1970 keeps the earlier value instead of wrapping the unsigned
    // subtraction.
    if (ticks > kEpochDifference) {
      creationTime_ = DateTime(static_cast<std::int64_t>((ticks - kEpochDifference) / 10000000));
    }
  }
  log(5, "   openProcess.%s: Process opened.", LoggerUnit::params() << caller);
  return true;
}

void Process::getProcessInfo2(bool imageFallback) {
  log(5, "getProcessInfo2: Accessing process %i...", LoggerUnit::params() << pid_);
  if (!openProcess("getProcessInfo2")) {
    executable_ = lost_ && !accessDenied_ ? kLost : kUnknown;
    detailState_ = kDetailsUnavailable;
    return;
  }
  log(5, "   getProcessInfo2: Got handle.", LoggerUnit::params());
  const HANDLE handle = static_cast<HANDLE>(handle_);
  // Room for 1024 bytes of module handles; the first module listed is the process's executable,
  // the only one used here.
  HMODULE modules[1024 / sizeof(HMODULE)];
  DWORD needed = 0;
  bool listed = false;
  // Up to four attempts, sleeping 50 ms before each retry, so at most 150 ms is spent waiting for
  // the module list.
  for (int attempt = 0; attempt < 4 && !listed; ++attempt) {
    if (attempt > 0) ::Sleep(50);
    listed = ::EnumProcessModules(handle, modules, sizeof modules, &needed) != 0;
  }
  if (listed) {
    char name[MAX_PATH];
    const DWORD length = ::GetModuleFileNameExA(handle, modules[0], name, sizeof name);
    if (length > 0) {
      const std::string path(name, length);
      // Only the directory is lengthened; the file name is appended as given and the whole path
      // lowered. For example, a directory component PROGRA~1 is replaced by its long name when it
      // exists.
      const std::size_t separator = path.find_last_of("\\/");
      std::string full = separator == std::string::npos ? path
                                                        : longPathOf(path.substr(0, separator)) +
                                                              "\\" + path.substr(separator + 1);
      executable_ = StringTools::getLower(full);
      log(5, "   getProcessInfo2: Got module (process) file name. Executable is \"%s\".",
          LoggerUnit::params() << executable_);
    } else {
      log(3,
          "   getProcessInfo2: Unable to get module file name for process %i. (Windows error "
          "code %i)",
          LoggerUnit::params() << pid_ << static_cast<int>(::GetLastError()));
      executable_ = kUnknown;
      detailState_ = kDetailsUnavailable;
      log(5, "   getProcessInfo2: Failed to enumerate modules.", LoggerUnit::params());
    }
  } else {
    log(3, "   getProcessInfo2: Failed to run EnumProcessModules (%i)",
        LoggerUnit::params() << static_cast<int>(::GetLastError()));
    // Without imageFallback the method returns before readOwner, so executable_ and the owner keep
    // their earlier values.
    if (!imageFallback) return;
    // Falls back to the image file name, and if that fails too, to the executable taken from the
    // snapshot's command line.
    if (getImageFileName("getProcessInfo2") != 0) {
      log(5, "   getProcessInfo2: GetImageFileName failed.", LoggerUnit::params());
      std::string commandLine;
      if (getCommandLine(pid_, commandLine) && commandLine != kUnknown) {
        executable_ = executableOfCommandLine(commandLine);
        log(5, "   getProcessInfo2: Successfully run the getCommandLine. Executable is \"%s\".",
            LoggerUnit::params() << executable_);
      } else {
        log(5, "   getProcessInfo2: GetCmdArgument failed.", LoggerUnit::params());
        executable_ = kUnknown;
        detailState_ = kDetailsUnavailable;
        log(5, "   getProcessInfo2: Failed to enumerate modules.", LoggerUnit::params());
      }
    }
  }
  readOwner();
  log(5, "   getProcessInfo2: Finished with process.", LoggerUnit::params());
}

// The owner of a process whose token cannot be read is not known: it is written as such
// rather than passed off as the system account of this host.
void Process::readOwner() {
  // A reader set through setOwnerReader takes the place of the token reader.
  const OwnerReader reader = ownerReader_ != nullptr ? ownerReader_ : &readTokenOwner;
  std::string user;
  std::string domain;
  if (reader(handle_, user, domain)) {
    user_ = user;
    domain_ = domain;
    log(5, "   getProcessInfo2: Got user info: User=%s, Domain=%s.",
        LoggerUnit::params() << user_ << domain_);
  } else {
    user_ = kUnknown;
    domain_ = kUnknown;
    log(5, "   getProcessInfo2: Failed to read the owner of process %i. (Error code %i)",
        LoggerUnit::params() << pid_ << static_cast<int>(::GetLastError()));
  }
  // Example: domain "D" and user "U" give "\\D\U"; an unknown owner puts kUnknown in both places.
  qualifiedOwner_ = "\\\\" + domain_ + "\\" + user_;
}

// Returns 0 and sets executable_ on success, -1 otherwise. A zero OS version means unknown and
// does not block the call.
int Process::getImageFileName(const char* caller) {
  // A known version before the first with the call (5.1) has no image file names.
  if (osVersion_ != 0 && osVersion_ < 51) {
    log(3, "   %s: Unable to get process file name for process %i. (Windows error code %i)",
        LoggerUnit::params() << caller << pid_ << 0);
    return -1;
  }
  using ImageFileName = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD);
  // Looked up once for the whole run, in psapi and then kernel32. If neither export is found,
  // length stays 0 and the method returns -1.
  static ImageFileName imageFileName = nullptr;
  static bool lookedUp = false;
  if (!lookedUp) {
    lookedUp = true;
    if (HMODULE psapi = ::GetModuleHandleA("psapi.dll")) {
      imageFileName = reinterpret_cast<ImageFileName>(
          reinterpret_cast<void*>(::GetProcAddress(psapi, "GetProcessImageFileNameA")));
    }
    // This program takes the process functions from kernel32, where they live since
    // Windows 7, so psapi.dll is seldom loaded.
    if (imageFileName == nullptr) {
      if (HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll")) {
        imageFileName = reinterpret_cast<ImageFileName>(
            reinterpret_cast<void*>(::GetProcAddress(kernel32, "K32GetProcessImageFileNameA")));
      }
    }
  }
  char device[MAX_PATH];
  DWORD length = 0;
  if (imageFileName != nullptr) {
    length = imageFileName(static_cast<HANDLE>(handle_), device, sizeof device);
  }
  std::string path;
  bool found = false;
  if (length > 0) {
    path.assign(device, length);
    // The kernel gives a device path. Each drive letter's device target is tried as a prefix: with
    // C: mapped to "\Device\HarddiskVolume3", "\Device\HarddiskVolume3\x.exe" becomes "C:\x.exe".
    // The first matching letter wins.
    for (char drive = 'A'; drive <= 'Z' && !found; ++drive) {
      const char name[3] = {drive, ':', '\0'};
      char target[MAX_PATH];
      if (::QueryDosDeviceA(name, target, sizeof target) == 0) continue;
      const std::size_t targetLength = std::strlen(target);
      if (targetLength > 0 && path.compare(0, targetLength, target) == 0) {
        path = std::string(name) + path.substr(targetLength);
        found = true;
      }
    }
    if (!found) {
      StringTools::makeLower(path);
      static const std::string kRedirector = "\\device\\lanmanredirector\\";
      static const std::string kMup = "\\device\\mup\\";
      // Network images become UNC paths: the prefix is cut but its last backslash is kept, and one
      // more is put in front, so "\device\mup\srv\share\a.exe" becomes "\\srv\share\a.exe".
      if (path.compare(0, kRedirector.size(), kRedirector) == 0) {
        path = "\\" + path.substr(kRedirector.size() - 1);
        found = true;
      } else if (path.compare(0, kMup.size(), kMup) == 0) {
        path = "\\" + path.substr(kMup.size() - 1);
        found = true;
      } else {
        // Any other path is accepted only when it resolves to a full path naming an existing file.
        char full[MAX_PATH];
        const DWORD fullLength = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
        if (fullLength > 0 && fullLength < sizeof full &&
            ::GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES) {
          path.assign(full, fullLength);
          found = true;
        }
      }
    }
  }
  if (!found) {
    log(3, "   %s: Unable to get process image file name for process %i. (Windows error code %i)",
        LoggerUnit::params() << caller << pid_ << static_cast<int>(::GetLastError()));
    return -1;
  }
  executable_ = StringTools::getLower(path);
  log(5, "   %s: Got process file name. Executable is \"%s\".",
      LoggerUnit::params() << caller << executable_);
  return 0;
}

void Process::getProcessArguments() {
  log(5, "   getProcessArguments: Getting process arguments...", LoggerUnit::params());
  // Nothing is read for pid 4 or for an unknown or lost executable, and arguments_ then keeps its
  // value.
  if (pid_ == 4 || executable_ == kLost || executable_ == kUnknown) return;
  std::string commandLine;
  if (!getCommandLine(pid_, commandLine)) return;
  arguments_ = argumentsOf(commandLine, executable_);
  if (arguments_.empty()) {
    log(5, "   getProcessArguments:  Got empty arguments. ", LoggerUnit::params());
  } else {
    log(5, "   getProcessArguments:  Got the following arguments: %s",
        LoggerUnit::params() << arguments_);
  }
}

}  // namespace Zorvat
