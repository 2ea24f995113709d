#include "common/InventoryOps.h"

#include "common/HostEnv.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {
constexpr int kNoPieceLimit = 2147483647;

// The text before the first occurrence of c, or all of it.
std::string before(const std::string& text, char c) { return text.substr(0, text.find(c)); }
}  // namespace

UserAndGroup InventoryOps::StaticUserAndGroupInfo(3600);

void InventoryOps::getStaticInfo(std::string& domain, std::string& host, std::string& arch,
                                 std::string& os) {
  HostEnv& env = HostEnv::current();
  HostEnv::Identity id;
  if (!env.identify(&id)) return;
  const std::string shortHost = before(id.nodeName, '.');
  HostEnv::HostAnswer answer;
  if (!env.resolveHost(shortHost, &answer)) return;
  const std::string::size_type dot = answer.officialName.find('.');
  domain = dot == std::string::npos ? std::string() : answer.officialName.substr(dot + 1);
  host = shortHost;
  arch = id.machine;
  os = before(id.systemName + id.release, '-');
}

bool InventoryOps::getZorvatArch(std::string& machine, std::string& vendor, std::string& system) {
  std::string triple;
  if (HostEnv::current().getEnv("ZORVAT_ARCH", &triple)) {
    std::vector<std::string> pieces;
    StringTools::split(triple, '-', pieces, kNoPieceLimit, false);
    if (pieces.size() != 3) return false;
    machine = pieces[0];
    vendor = pieces[1];
    system = pieces[2];
    return true;
  }
  std::string domain;
  std::string host;
  getStaticInfo(domain, host, machine, system);
  StringTools::makeLower(machine);
  StringTools::makeLower(system);
  vendor = "unknown";
  return true;
}

bool InventoryOps::is64Bits() { return true; }

int32_t InventoryOps::getOSVersion() { return 0; }

std::string InventoryOps::getUser() {
  const uint32_t uid = HostEnv::current().realUserId();
  std::string name;
  if (!StaticUserAndGroupInfo.lookupName(uid, name, "uid")) name = std::to_string(uid);
  return name;
}

std::string InventoryOps::getDisplay() {
  std::string display;
  if (!HostEnv::current().getEnv("DISPLAY", &display)) display = "0.0";
  return display;
}

std::vector<std::string> InventoryOps::getGroups() { return StaticUserAndGroupInfo.getGroups(); }

std::vector<std::string> InventoryOps::getGroups(const std::string& user) {
  return StaticUserAndGroupInfo.groupsOfUser(user.empty() ? getUser() : user);
}

std::vector<std::string> InventoryOps::getGroupUsers(const std::string& group) {
  if (group.empty()) return {};
  return StaticUserAndGroupInfo.usersInGroup(group);
}

void InventoryOps::makeGenuineDisplay(std::string& display, std::string& host) {
  if (display.empty() || host.empty()) return;
  if (!StringTools::patternMatch("localhost:*", display) &&
      !StringTools::patternMatch(":*", display))
    return;
  std::string rest = display.substr(display.find(':') + 1);
  if (rest.find('.') == std::string::npos) rest += ".0";
  host = before(host, '.');
  display = host + ":" + rest;
}

bool InventoryOps::getIP(std::vector<std::string>& addresses) {
  HostEnv& env = HostEnv::current();
  HostEnv::Identity id;
  HostEnv::HostAnswer answer;
  if (!env.identify(&id) || !env.resolveHost(id.nodeName, &answer)) return false;
  addresses.insert(addresses.end(), answer.addresses.begin(), answer.addresses.end());
  return true;
}

}  // namespace Zorvat
