#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZorvatCorelib {

// The facts of the machine that the system details read from the operating system: the
// system name record, the host-name resolver, the user and group databases, small files of
// the process (such as its memory figures) and the clocks and counters of its resource use.
// SystemTools asks current() for every one of them, which is the operating system's own unless
// a test has installed a stand-in, so tests decide what the details see without depending on
// the machine they run on.
//
// Thread rule: install() is meant for tests and must not race with the readers. The
// operating system's host serialises nothing itself; see SystemTools for who locks what.
class SystemHost {
 public:
  // The system name record (uname). Every field is empty when it cannot be read.
  struct Identity {
    std::string systemName;  // "Linux"
    std::string nodeName;    // "build01" or "build01.lab.test"
    std::string release;     // "6.1.0-18-amd64"
    std::string machine;     // "x86_64"
  };

  // What the resolver knows of a host name: its canonical name and its IPv4 addresses in
  // dotted decimal form, in the resolver's order, duplicates kept.
  struct HostEntry {
    std::string canonicalName;
    std::vector<std::string> addresses;
  };

  // One entry of the group database with its member list as written there.
  struct GroupEntry {
    std::string name;
    std::vector<std::string> members;
  };

  // The ways of measuring the CPU time of the own process, in the order they are tried. On
  // Windows only the first two work, both from the system's process times.
  enum CpuSource {
    kProcessClock = 0,    // the process CPU-time clock (user and system time)
    kUsage = 1,           // resource usage: user time only
    kTimes = 2,           // process times: user ticks
    kProcessorClock = 3,  // processor ticks of the C library
  };

  SystemHost() = default;
  SystemHost(const SystemHost&) = delete;
  SystemHost& operator=(const SystemHost&) = delete;
  virtual ~SystemHost();

  // False when the record cannot be read; *id then holds empty fields.
  virtual bool identify(Identity* id) = 0;
  // False when the resolver has no entry for name; *entry is then untouched.
  virtual bool lookupHost(const std::string& name, HostEntry* entry) = 0;
  // Windows has no numbers for users and groups: there realUserId is 0xFFFFFFFF, the number
  // of nobody, and userName and groupName find no entry for any number.
  virtual std::uint32_t realUserId() = 0;
  // False when the database has no entry of that id; *name is then untouched.
  virtual bool userName(std::uint32_t uid, std::string* name) = 0;
  virtual bool groupName(std::uint32_t gid, std::string* name) = 0;
  // Every entry of the group database from its start to its end, in its own order.
  virtual std::vector<GroupEntry> listGroups() = 0;
  // The whole content of a small file of the system (such as "/proc/self/statm"); false when
  // it cannot be read.
  virtual bool readSmallFile(const std::string& path, std::string* text) = 0;
  // Bytes per memory page; 0 when unknown.
  virtual std::uint64_t pageSize() = 0;
  // Largest resident size the process has had, in KiB; 0 when unknown.
  virtual std::uint64_t peakResidentKiB() = 0;
  // CPU milliseconds of the process by one source; false when that source does not work.
  virtual bool cpuMilliseconds(CpuSource source, double* milliseconds) = 0;

  // The installed stand-in, or the operating system's host.
  static SystemHost& current();
  // Makes *host the answer of current() (nullptr: the operating system's again) and returns
  // the one installed before (nullptr when none was).
  // REQUIRES: *host stays alive while it is installed.
  static SystemHost* install(SystemHost* host);

 private:
  // The operating system's host; the platform half defines it.
  static SystemHost& platform();
};

}  // namespace ZorvatCorelib
