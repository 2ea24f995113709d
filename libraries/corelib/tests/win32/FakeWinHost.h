#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corelib/system/SystemTools.h"
#include "corelib/system/win32/WinHost.h"

namespace ZorvatCorelibTest {

// Stands in for the Windows calls behind WinHost while it lives: a computer "PC" of the
// workgroup "WORKGROUP" without a DNS domain, the user "alice", a 32-bit process (as the
// shipped program is) on a 32-bit system, session 1
// without a client name, no local groups. A fact set to nothing makes its call fail. The
// detail cache is emptied when it is installed and when it goes, so that its facts never
// reach later tests, nor real ones this test.
class FakeWinHost : public ZorvatCorelib::WinHost {
 public:
  FakeWinHost() {
    ZorvatCorelib::SystemTools::resetDetails();
    previous_ = install(this);
  }
  ~FakeWinHost() override {
    install(previous_);
    ZorvatCorelib::SystemTools::resetDetails();
  }

  bool is64BitProcess() override { return process64; }
  bool isWow64() override { return wow64; }
  bool computerName(std::string* name) override { return give(computer, name); }
  bool dnsDomain(std::string* domain) override { return give(dns, domain); }
  bool workgroup(std::string* name) override { return give(group, name); }
  bool userName(std::string* name) override { return give(user, name); }
  std::uint32_t localGroups(std::vector<std::string>* names) override {
    if (groupsStatus == 0) *names = groups;
    return groupsStatus;
  }
  std::uint32_t groupMembers(const std::string& name, std::vector<std::string>* found) override {
    askedGroups.push_back(name);
    const auto entry = members.find(name);
    if (entry == members.end()) return 1376;  // no such group
    *found = entry->second;
    return 0;
  }
  bool sessionOf(std::uint32_t processId, std::uint32_t* id) override {
    askedProcesses.push_back(processId);
    if (!session) return false;
    *id = *session;
    return true;
  }
  bool clientName(std::uint32_t id, std::string* name) override {
    const auto entry = clients.find(id);
    if (entry == clients.end()) return false;
    *name = entry->second;
    return true;
  }

  bool process64 = false;
  bool wow64 = false;
  std::optional<std::string> computer = "PC";
  std::optional<std::string> dns = "";
  std::optional<std::string> group = "WORKGROUP";
  std::optional<std::string> user = "alice";
  std::uint32_t groupsStatus = 0;
  std::vector<std::string> groups;
  std::map<std::string, std::vector<std::string>> members;
  std::optional<std::uint32_t> session = 1;
  std::map<std::uint32_t, std::string> clients;
  std::vector<std::string> askedGroups;
  std::vector<std::uint32_t> askedProcesses;

 private:
  static bool give(const std::optional<std::string>& fact, std::string* out) {
    if (!fact) return false;
    *out = *fact;
    return true;
  }

  ZorvatCorelib::WinHost* previous_ = nullptr;
};

}  // namespace ZorvatCorelibTest
