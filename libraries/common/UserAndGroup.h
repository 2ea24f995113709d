#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Zorvat {

// Answers questions about the host's users and groups from the user and group databases
// (read through HostEnv): names of numeric ids, ids of names, the groups of a user and the
// members of a group. The user and group tables are read once, on first need, and never
// refreshed; id-to-name answers are cached for cacheSeconds.
// Thread rule: one instance is used by one thread at a time.
class UserAndGroup {
 public:
  // Answer of userId and groupId for a name the tables lack. It is no valid id: 0 is the
  // superuser's, and (uint32_t)-1 is reserved as "no id".
  static constexpr int64_t kNoId = -1;

  struct UserEntry {
    std::string name;
    uint32_t uid = 0;
    std::vector<std::string> groups;  // primary group first
  };
  struct GroupEntry {
    std::string name;
    uint32_t gid = 0;
    std::vector<std::string> members;  // users of the host only, in listed order
  };
  // id -> (name, time of the look-up in seconds since 1970)
  using NameCache = std::map<int64_t, std::pair<std::string, int64_t>>;

  explicit UserAndGroup(int64_t cacheSeconds);
  ~UserAndGroup();
  UserAndGroup(const UserAndGroup&) = delete;
  UserAndGroup& operator=(const UserAndGroup&) = delete;

  // The name of the id, or its decimal text when the database has no such id.
  std::string userName(uint32_t uid);
  std::string groupName(uint32_t gid);
  // Uncached look-up; kind is "uid" or "gid". true with the name when the database has the
  // id; false (name untouched) for an absent id or another kind.
  bool lookupName(int64_t id, std::string& name, const std::string& kind);
  // The cached look-up behind userName (cache userNames_, kind "uid") and groupName.
  std::string idToNameLookup(NameCache& cache, int64_t id, const std::string& kind);

  // Rebuild the tables from the databases; the user table must be built first.
  void prepareUserEntries();
  void prepareGroupEntries();

  // null when the table has no such name. The entry lives as long as the instance.
  const UserEntry* lookupUserEntry(const std::string& user);
  const GroupEntry* lookupGroupEntry(const std::string& group);
  // The names of all groups, in ascending byte order.
  std::vector<std::string> getGroups();
  // The id, or kNoId when the table has no such name.
  int64_t userId(const std::string& user);
  int64_t groupId(const std::string& group);
  // Empty when the table has no such name.
  std::vector<std::string> groupsOfUser(const std::string& user);
  std::vector<std::string> usersInGroup(const std::string& group);

 private:
  void prepareWhenUsersEmpty();
  void prepareWhenGroupsEmpty();

  int64_t cacheSeconds_;
  NameCache userNames_;
  NameCache groupNames_;
  std::map<std::string, UserEntry> users_;
  std::map<std::string, GroupEntry> groups_;
};

}  // namespace Zorvat
