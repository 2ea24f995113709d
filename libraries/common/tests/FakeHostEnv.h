#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/HostEnv.h"

namespace ZorvatTest {

// Host facts a test decides. It installs itself for its lifetime and puts back whatever was
// installed before. Unset facts read as missing: no identification, no host resolves, no
// environment variable is set, the databases are empty.
class FakeHostEnv : public Zorvat::HostEnv {
 public:
  FakeHostEnv() : previous_(install(this)) {}
  ~FakeHostEnv() override { install(previous_); }

  std::optional<Identity> identity;
  std::map<std::string, HostAnswer> hosts;
  std::map<std::string, std::string> env;
  std::vector<UserRecord> users;
  std::vector<GroupRecord> groups;
  uint32_t uid = 0;
  int idLookups = 0;  // calls of findUserName and findGroupName

  bool identify(Identity* id) override {
    if (!identity) return false;
    *id = *identity;
    return true;
  }
  bool resolveHost(const std::string& name, HostAnswer* answer) override {
    auto found = hosts.find(name);
    if (found == hosts.end()) return false;
    *answer = found->second;
    return true;
  }
  bool getEnv(const std::string& name, std::string* value) override {
    auto found = env.find(name);
    if (found == env.end()) return false;
    *value = found->second;
    return true;
  }
  bool findUserName(uint32_t id, std::string* name) override {
    ++idLookups;
    for (const UserRecord& user : users)
      if (user.uid == id) return *name = user.name, true;
    return false;
  }
  bool findGroupName(uint32_t id, std::string* name) override {
    ++idLookups;
    for (const GroupRecord& group : groups)
      if (group.gid == id) return *name = group.name, true;
    return false;
  }
  std::vector<UserRecord> listUsers() override { return users; }
  std::vector<GroupRecord> listGroups() override { return groups; }
  uint32_t realUserId() override { return uid; }

 private:
  Zorvat::HostEnv* previous_;
};

}  // namespace ZorvatTest
