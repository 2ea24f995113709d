#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "corelib/system/SystemHost.h"
#include "corelib/system/SystemTools.h"

namespace ZorvatCorelibTest {

// Stands in for the machine while it lives: the system details see exactly the facts its
// fields hold. The detail cache is emptied when it is installed and when it goes, so that
// details of the fake never reach later tests, nor real ones this test.
class FakeSystemHost : public ZorvatCorelib::SystemHost {
 public:
  FakeSystemHost() {
    ZorvatCorelib::SystemTools::resetDetails();
    previous_ = install(this);
  }
  ~FakeSystemHost() override {
    install(previous_);
    ZorvatCorelib::SystemTools::resetDetails();
  }

  bool identify(Identity* id) override {
    ++identifyCalls;
    *id = identityWorks ? identity : Identity();
    return identityWorks;
  }
  bool lookupHost(const std::string& name, HostEntry* entry) override {
    lookedUp.push_back(name);
    const auto found = hosts.find(name);
    if (found == hosts.end()) return false;
    *entry = found->second;
    return true;
  }
  std::uint32_t realUserId() override { return uid; }
  bool userName(std::uint32_t id, std::string* name) override {
    const auto found = users.find(id);
    if (found == users.end()) return false;
    *name = found->second;
    return true;
  }
  bool groupName(std::uint32_t id, std::string* name) override {
    ++groupNameCalls;
    const auto found = groupNames.find(id);
    if (found == groupNames.end()) return false;
    *name = found->second;
    return true;
  }
  std::vector<GroupEntry> listGroups() override { return groups; }
  bool readSmallFile(const std::string& path, std::string* text) override {
    const auto found = files.find(path);
    if (found == files.end()) return false;
    *text = found->second;
    return true;
  }
  std::uint64_t pageSize() override { return page; }
  std::uint64_t peakResidentKiB() override { return peakKiB; }
  bool cpuMilliseconds(CpuSource source, double* milliseconds) override {
    const auto found = cpu.find(source);
    if (found == cpu.end()) return false;
    *milliseconds = found->second;
    return true;
  }

  // A host "build01" in the domain "lab.test" of user 1000 "alice" on a 4.18 kernel.
  void setTypicalHost() {
    identity = Identity{"Linux", "build01", "4.18.0-305.el8.x86_64", "x86_64"};
    hosts["build01"] = HostEntry{"build01.lab.test", {"10.0.0.5", "192.168.1.7", "10.0.0.5"}};
    uid = 1000;
    users[1000] = "alice";
  }

  Identity identity;
  bool identityWorks = true;
  std::map<std::string, HostEntry> hosts;
  std::uint32_t uid = 0;
  std::map<std::uint32_t, std::string> users;
  std::map<std::uint32_t, std::string> groupNames;
  std::vector<GroupEntry> groups;
  std::map<std::string, std::string> files;
  std::uint64_t page = 4096;
  std::uint64_t peakKiB = 0;
  std::map<CpuSource, double> cpu;

  int identifyCalls = 0;
  int groupNameCalls = 0;
  std::vector<std::string> lookedUp;

 private:
  ZorvatCorelib::SystemHost* previous_ = nullptr;
};

}  // namespace ZorvatCorelibTest
