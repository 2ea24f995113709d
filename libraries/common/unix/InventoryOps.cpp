// Linux members of InventoryOps: the host facts come through HostEnv.

#include "common/InventoryOps.h"

#include "common/HostEnv.h"

namespace Zorvat {

namespace {

// The text before the first occurrence of c, or all of it.
std::string before(const std::string& text, char c) { return text.substr(0, text.find(c)); }

}  // namespace

// Writes nothing unless both identify and resolveHost succeed, then all four outputs. With
// nodeName "n1.a.b" the short name "n1" is resolved; an official name "n1.a.b" gives domain "a.b",
// one without a dot gives "". os joins system name and release with no separator and keeps the
// text up to the first '-': "A" and "1.2-x" give "A1.2".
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

bool InventoryOps::is64Bits() { return true; }

int32_t InventoryOps::getOSVersion() { return 0; }

// Falls back to the decimal uid, such as "1001", when lookupName fails.
std::string InventoryOps::getUser() {
  const uint32_t uid = HostEnv::current().realUserId();
  std::string name;
  if (!StaticUserAndGroupInfo.lookupName(uid, name, "uid")) name = std::to_string(uid);
  return name;
}

// Resolves the full node name, not the short one, and appends to what addresses already holds; a
// non-IPv4 answer adds nothing yet returns true.
bool InventoryOps::getIP(std::vector<std::string>& addresses) {
  HostEnv& env = HostEnv::current();
  HostEnv::Identity id;
  HostEnv::HostAnswer answer;
  if (!env.identify(&id) || !env.resolveHost(id.nodeName, &answer)) return false;
  addresses.insert(addresses.end(), answer.addresses.begin(), answer.addresses.end());
  return true;
}

}  // namespace Zorvat
