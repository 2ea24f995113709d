/*
 * Implements the InventoryOps facts that need only HostEnv and the shared UserAndGroup: the
 * machine triple, the display, the group look-ups and the rewriting of local displays.
 */
#include "common/InventoryOps.h"

#include "common/HostEnv.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {
// The largest int, passed to split as its piece limit.
constexpr int kNoPieceLimit = 2147483647;

// The text before the first occurrence of c, or all of it.
std::string before(const std::string& text, char c) { return text.substr(0, text.find(c)); }
}  // namespace

UserAndGroup InventoryOps::StaticUserAndGroupInfo(3600);

bool InventoryOps::getZorvatArch(std::string& machine, std::string& vendor, std::string& system) {
  std::string triple;
  if (HostEnv::current().getEnv("ZORVAT_ARCH", &triple)) {
    std::vector<std::string> pieces;
    StringTools::split(triple, '-', pieces, kNoPieceLimit, false);
    // The three outputs are written only after the count check, so a malformed variable leaves
    // them as they were.
    if (pieces.size() != 3) return false;
    machine = pieces[0];
    vendor = pieces[1];
    system = pieces[2];
    return true;
  }
  std::string domain;
  std::string host;
  // domain and host are filled only because getStaticInfo needs them. If it leaves arch and os
  // unchanged, machine and system keep the caller's values, lower-cased.
  getStaticInfo(domain, host, machine, system);
  StringTools::makeLower(machine);
  StringTools::makeLower(system);
  vendor = "unknown";
  return true;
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
  // Takes the part after the first ':': "localhost:10" gives "10", which becomes "10.0", while
  // ":0.1" gives "0.1" and keeps its screen.
  std::string rest = display.substr(display.find(':') + 1);
  if (rest.find('.') == std::string::npos) rest += ".0";
  // "alpha.lan" becomes "alpha", and that label also replaces host for the caller.
  host = before(host, '.');
  display = host + ":" + rest;
}

}  // namespace Zorvat
