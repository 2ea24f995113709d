/*
 * Checks UserAndGroup's lookups of names, ids and memberships against a fake host whose user and
 * group tables each test may edit. The fixture fills those tables in its constructor. Edits made
 * before the first lookup of info_ are seen, and edits made after it are not. Answers for names by
 * id are kept for the cache time given to the constructor, 3600 here; a negative time makes every
 * kept answer stale at once.
 */
#include <gtest/gtest.h>

#include "common/UserAndGroup.h"
#include "common/tests/FakeHostEnv.h"

namespace {

using Strings = std::vector<std::string>;
using Zorvat::UserAndGroup;

// A small host: ann (primary staff, also listed in staff, dev and ops), bob (primary gid 77,
// which no group has), and a group that lists a user the host does not have.
class UserAndGroupTest : public testing::Test {
 protected:
  UserAndGroupTest() {
    host_.users = {{"root", 0, 0}, {"ann", 1000, 100}, {"bob", 1001, 77}};
    host_.groups = {{"root", 0, {}},
                    {"staff", 100, {"ann"}},
                    {"dev", 200, {"ghost", "ann", "bob"}},
                    {"ops", 300, {"ann"}}};
  }
  ZorvatTest::FakeHostEnv host_;
  UserAndGroup info_{3600};
};

// ann's primary gid 100 is staff, which also lists her, yet staff appears once and first, ahead of
// dev and ops.
TEST_F(UserAndGroupTest, PrimaryGroupFirstAndListedOnlyOnce) {
  EXPECT_EQ((Strings{"staff", "dev", "ops"}), info_.groupsOfUser("ann"));
}

// No group has gid 77, so bob's primary group shows as its decimal text, still ahead of the groups
// that list him.
TEST_F(UserAndGroupTest, PrimaryGroupMissingFromDatabaseShowsAsNumber) {
  EXPECT_EQ((Strings{"77", "dev"}), info_.groupsOfUser("bob"));
}

// "ghost" has no user entry and is dropped; root's user has primary gid 0, but the root group
// lists nobody, so the list is empty.
TEST_F(UserAndGroupTest, MembersWithoutUserEntryAreLeftOut) {
  EXPECT_EQ((Strings{"ann", "bob"}), info_.usersInGroup("dev"));
  EXPECT_EQ(Strings{}, info_.usersInGroup("root"));
}

// A failed lookup gives kNoId rather than 0, so it can never be mistaken for root.
TEST_F(UserAndGroupTest, UnknownNamesAreNotTheSuperuser) {
  EXPECT_EQ(0, info_.userId("root"));
  EXPECT_EQ(0, info_.groupId("root"));
  EXPECT_EQ(1001, info_.userId("bob"));
  EXPECT_EQ(300, info_.groupId("ops"));
  EXPECT_EQ(UserAndGroup::kNoId, info_.userId("nobody-here"));
  EXPECT_EQ(UserAndGroup::kNoId, info_.groupId("nobody-here"));
  EXPECT_EQ(UserAndGroup::kNoId, info_.userId(""));
  EXPECT_EQ(Strings{}, info_.groupsOfUser("nobody-here"));
  EXPECT_EQ(Strings{}, info_.usersInGroup("nobody-here"));
  EXPECT_EQ(nullptr, info_.lookupUserEntry("nobody-here"));
}

TEST_F(UserAndGroupTest, GroupsAreListedInByteOrder) {
  EXPECT_EQ((Strings{"dev", "ops", "root", "staff"}), info_.getGroups());
}

// Both duplicates are added before any lookup, so the later entries are what info_ sees.
TEST_F(UserAndGroupTest, LaterEntryOfSameNameWins) {
  host_.users.push_back({"ann", 2000, 300});
  host_.groups.push_back({"ops", 301, {}});
  EXPECT_EQ(2000, info_.userId("ann"));
  EXPECT_EQ(301, info_.groupId("ops"));
  EXPECT_EQ((Strings{"ops", "staff", "dev"}), info_.groupsOfUser("ann"));
}

// The first lookup reads the tables; cid, added afterwards, stays unknown.
TEST_F(UserAndGroupTest, TablesAreReadOnceAndNotRefreshed) {
  ASSERT_EQ(1000, info_.userId("ann"));
  host_.users.push_back({"cid", 1002, 100});
  EXPECT_EQ(UserAndGroup::kNoId, info_.userId("cid"));
}

// No group has gid 1000, so groupName falls back to decimal; 4294967295 is the largest uint32_t.
TEST_F(UserAndGroupTest, IdNamesComeFromDatabaseOrAsDecimalText) {
  struct IdCase {
    uint32_t id;
    const char* user;
    const char* group;
  };
  const IdCase kIds[] = {
      {0, "root", "root"}, {1000, "ann", "1000"}, {4294967295u, "4294967295", "4294967295"}};
  for (const auto& c : kIds) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.user, info_.userName(c.id));
    EXPECT_EQ(c.group, info_.groupName(c.id));
  }
}

// The decimal fallback is cached too: the host's lookup count does not move.
TEST_F(UserAndGroupTest, CachedAnswerIsReusedWithinCacheTime) {
  EXPECT_EQ("4242", info_.userName(4242));
  const int lookups = host_.idLookups;
  host_.users.push_back({"late", 4242, 100});
  EXPECT_EQ("4242", info_.userName(4242));
  EXPECT_EQ(lookups, host_.idLookups);
}

TEST_F(UserAndGroupTest, ExpiredAnswerIsLookedUpAgain) {
  UserAndGroup neverValid(-1);
  EXPECT_EQ("4242", neverValid.userName(4242));
  host_.users.push_back({"late", 4242, 100});
  EXPECT_EQ("late", neverValid.userName(4242));
}

// Only the kinds "uid" and "gid" are taken, and only for ids from 0 to 2^32-1; on any refusal,
// name is left as it was.
TEST_F(UserAndGroupTest, LookupNameRefusesOtherKindsAndBadIds) {
  std::string name = "unchanged";
  EXPECT_FALSE(info_.lookupName(0, name, "pid"));
  EXPECT_FALSE(info_.lookupName(-1, name, "uid"));
  EXPECT_FALSE(info_.lookupName(int64_t{1} << 32, name, "uid"));
  EXPECT_FALSE(info_.lookupName(99, name, "gid"));
  EXPECT_EQ("unchanged", name);
  EXPECT_TRUE(info_.lookupName(200, name, "gid"));
  EXPECT_EQ("dev", name);
}

}  // namespace
