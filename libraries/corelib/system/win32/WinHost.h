#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZorvatCorelib {

// The Windows calls behind the system details that tests must steer and that Wine answers only
// in part: the width of the own process and whether it runs under WOW64 (either of which makes
// the system count as 64-bit; a stand-in can thus play the shipped 32-bit program), the
// computer's name, DNS domain and workgroup, the user's name (which decides, among other
// things, whether the local settings of the user scope go to the machine: the user SYSTEM), the
// local groups and their members, and the session of a process with its client name.
// SystemTools asks current() for each, which is the operating system's own unless a test has
// installed a stand-in; every other fact of the details comes from the system itself.
//
// Thread rule: install() is meant for tests and must not race with the readers.
class WinHost {
 public:
  WinHost() = default;
  WinHost(const WinHost&) = delete;
  WinHost& operator=(const WinHost&) = delete;
  virtual ~WinHost();

  // Whether the own process is a 64-bit one (which runs on a 64-bit system only).
  virtual bool is64BitProcess() = 0;
  // IsWow64Process of the own process; false when the system lacks the call or it fails.
  virtual bool isWow64() = 0;
  // GetComputerNameA; false when it fails (*name is then untouched).
  virtual bool computerName(std::string* name) = 0;
  // The DNS domain of the computer (GetComputerNameExA, ComputerNameDnsDomain), empty when it
  // has none; false when it cannot be read.
  virtual bool dnsDomain(std::string* domain) = 0;
  // The workgroup or domain of the workstation (NetWkstaGetInfo at level 100); false when it
  // cannot be read.
  virtual bool workgroup(std::string* name) = 0;
  // GetUserNameA; false when it fails (*name is then untouched).
  virtual bool userName(std::string* name) = 0;
  // NetLocalGroupEnum of the local computer at level 0: 0 with every group name in the ANSI
  // code page, or the call's error code (234 when it would need a second round).
  virtual std::uint32_t localGroups(std::vector<std::string>* names) = 0;
  // NetLocalGroupGetMembers of the local computer at level 3: 0 with the members' names as the
  // system writes them ("DOMAIN\user"), or the call's error code (1376 no such group).
  virtual std::uint32_t groupMembers(const std::string& group,
                                     std::vector<std::string>* members) = 0;
  // ProcessIdToSessionId; false when it fails.
  virtual bool sessionOf(std::uint32_t processId, std::uint32_t* session) = 0;
  // The client name of a terminal session (WTSQuerySessionInformationA, WTSClientName); false
  // when it cannot be read.
  virtual bool clientName(std::uint32_t session, std::string* name) = 0;

  // The installed stand-in, or the operating system's.
  static WinHost& current();
  // Makes *host the answer of current() (nullptr: the operating system's again) and returns
  // the one installed before (nullptr when none was).
  // REQUIRES: *host stays alive while it is installed.
  static WinHost* install(WinHost* host);
};

}  // namespace ZorvatCorelib
