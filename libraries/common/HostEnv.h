#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvat {

// The host facts that the settings store, the inventory details and the user and group tables
// read from the operating system: the system identification, the host-name resolver, the
// environment and the user and group databases. Everything reads them through current(), which
// is the operating system's own unless a test has installed a stand-in, so tests decide what
// the classes see without touching the machine.
// Thread rule: install() is meant for tests and must not race with the readers.
class HostEnv {
 public:
  // The system identification (uname).
  struct Identity {
    std::string nodeName;
    std::string systemName;
    std::string release;
    std::string machine;
  };
  // A host-name resolution: the official name and the IPv4 addresses in dotted form, in the
  // resolver's order.
  struct HostAnswer {
    std::string officialName;
    std::vector<std::string> addresses;
  };
  // One entry of the user database.
  struct UserRecord {
    std::string name;
    uint32_t uid = 0;
    uint32_t gid = 0;  // primary group
  };
  // One entry of the group database, members as listed.
  struct GroupRecord {
    std::string name;
    uint32_t gid = 0;
    std::vector<std::string> members;
  };

  HostEnv() = default;
  HostEnv(const HostEnv&) = delete;
  HostEnv& operator=(const HostEnv&) = delete;
  virtual ~HostEnv() = default;

  // false when the identification cannot be read; *id is then unspecified.
  virtual bool identify(Identity* id) = 0;
  // false when the name cannot be resolved; *answer is then unspecified.
  virtual bool resolveHost(const std::string& name, HostAnswer* answer) = 0;
  // false when the variable is not set; *value is then untouched.
  virtual bool getEnv(const std::string& name, std::string* value) = 0;
  // false when the database has no such id; *name is then untouched.
  virtual bool findUserName(uint32_t uid, std::string* name) = 0;
  virtual bool findGroupName(uint32_t gid, std::string* name) = 0;
  // The whole database, in its own order.
  virtual std::vector<UserRecord> listUsers() = 0;
  virtual std::vector<GroupRecord> listGroups() = 0;
  // The real user id of the process.
  virtual uint32_t realUserId() = 0;

  // The installed stand-in, or the operating system's.
  static HostEnv& current();
  // Makes *env the answer of current() (nullptr: the operating system's again) and returns
  // the one installed before (nullptr when none was).
  // REQUIRES: *env stays alive while it is installed.
  static HostEnv* install(HostEnv* env);
  // The operating system's facts, whatever is installed.
  static HostEnv& system();
};

}  // namespace Zorvat
