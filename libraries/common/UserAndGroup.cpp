/*
 * Answers id-to-name questions through per-kind caches of name and read time, and name questions
 * through user and group tables built from HostEnv's lists. idToNameLookup asks HostEnv only for a
 * missing or stale id. The tables are built users first, since group members are matched against
 * the user table and each matched user gains the group; public look-ups build both when the table
 * they read is empty.
 */
#include "common/UserAndGroup.h"

#include <ctime>
#include <limits>

#include "common/HostEnv.h"

namespace Zorvat {

namespace {
// Only ids that fit in uint32_t reach HostEnv; -1, for example, fails here, so idToNameLookup
// answers "-1".
bool isId(int64_t id) { return id >= 0 && id <= std::numeric_limits<uint32_t>::max(); }
}  // namespace

UserAndGroup::UserAndGroup(int64_t cacheSeconds) : cacheSeconds_(cacheSeconds) {}

UserAndGroup::~UserAndGroup() {
  userNames_.clear();
  groupNames_.clear();
  users_.clear();
  groups_.clear();
}

std::string UserAndGroup::userName(uint32_t uid) { return idToNameLookup(userNames_, uid, "uid"); }

std::string UserAndGroup::groupName(uint32_t gid) {
  return idToNameLookup(groupNames_, gid, "gid");
}

bool UserAndGroup::lookupName(int64_t id, std::string& name, const std::string& kind) {
  if (!isId(id)) return false;
  HostEnv& host = HostEnv::current();
  if (kind == "uid") return host.findUserName(static_cast<uint32_t>(id), &name);
  if (kind == "gid") return host.findGroupName(static_cast<uint32_t>(id), &name);
  return false;
}

std::string UserAndGroup::idToNameLookup(NameCache& cache, int64_t id, const std::string& kind) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  auto cached = cache.find(id);
  // An entry is fresh while now is at most cacheSeconds after its stored time: with cacheSeconds
  // 60 and a look-up at 1000, the name is reused up to 1060 and read again at 1061.
  if (cached != cache.end() && now <= cached->second.second + cacheSeconds_)
    return cached->second.first;
  std::string name;
  // An unknown id is cached as its decimal text too, so it is not asked for again until the entry
  // goes stale.
  if (!lookupName(id, name, kind)) name = std::to_string(id);
  cache[id] = {name, now};
  return name;
}

void UserAndGroup::prepareUserEntries() {
  users_.clear();
  for (HostEnv::UserRecord& record : HostEnv::current().listUsers()) {
    // The table is keyed by name, so nameless records are left out; for two records with one name
    // the later wins.
    if (record.name.empty()) continue;
    UserEntry entry;
    entry.uid = record.uid;
    // The primary group goes in first, as the cached gid look-up's name, or the gid's decimal text
    // when the group database lacks it.
    entry.groups.push_back(idToNameLookup(groupNames_, record.gid, "gid"));
    entry.name = record.name;
    users_[record.name] = std::move(entry);
  }
}

void UserAndGroup::prepareGroupEntries() {
  groups_.clear();
  for (HostEnv::GroupRecord& record : HostEnv::current().listGroups()) {
    if (record.name.empty()) continue;
    GroupEntry entry;
    entry.name = record.name;
    entry.gid = record.gid;
    for (std::string& member : record.members) {
      auto user = users_.find(member);
      // Members that are not in the user table are dropped from the group's member list and gain
      // no group.
      if (user == users_.end()) continue;
      std::vector<std::string>& ofUser = user->second.groups;
      // The primary group is already first in the user's list.
      if (ofUser.empty() || ofUser.front() != record.name) ofUser.push_back(record.name);
      entry.members.push_back(std::move(member));
    }
    groups_[record.name] = std::move(entry);
  }
}

void UserAndGroup::prepareWhenUsersEmpty() {
  if (!users_.empty()) return;
  prepareUserEntries();
  prepareGroupEntries();
}

void UserAndGroup::prepareWhenGroupsEmpty() {
  if (!groups_.empty()) return;
  // Both tables are rebuilt, since the group table needs the user table.
  prepareUserEntries();
  prepareGroupEntries();
}

const UserAndGroup::UserEntry* UserAndGroup::lookupUserEntry(const std::string& user) {
  prepareWhenUsersEmpty();
  auto found = users_.find(user);
  return found == users_.end() ? nullptr : &found->second;
}

const UserAndGroup::GroupEntry* UserAndGroup::lookupGroupEntry(const std::string& group) {
  prepareWhenGroupsEmpty();
  auto found = groups_.find(group);
  return found == groups_.end() ? nullptr : &found->second;
}

std::vector<std::string> UserAndGroup::getGroups() {
  prepareWhenUsersEmpty();
  std::vector<std::string> names;
  names.reserve(groups_.size());
  for (const auto& group : groups_) names.push_back(group.first);
  return names;
}

int64_t UserAndGroup::userId(const std::string& user) {
  const UserEntry* entry = lookupUserEntry(user);
  return entry == nullptr ? kNoId : entry->uid;
}

int64_t UserAndGroup::groupId(const std::string& group) {
  const GroupEntry* entry = lookupGroupEntry(group);
  return entry == nullptr ? kNoId : entry->gid;
}

std::vector<std::string> UserAndGroup::groupsOfUser(const std::string& user) {
  const UserEntry* entry = lookupUserEntry(user);
  return entry == nullptr ? std::vector<std::string>() : entry->groups;
}

std::vector<std::string> UserAndGroup::usersInGroup(const std::string& group) {
  const GroupEntry* entry = lookupGroupEntry(group);
  return entry == nullptr ? std::vector<std::string>() : entry->members;
}

}  // namespace Zorvat
