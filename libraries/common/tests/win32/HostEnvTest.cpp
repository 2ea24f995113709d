// The Windows host's user and group databases: Windows names users and groups by security
// identifiers, not by numbers, so the tables built on numbers find nobody, and the questions
// asked of them answer "none" instead of failing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/HostEnv.h"
#include "common/InventoryOps.h"
#include "common/UserAndGroup.h"

namespace {

using Zorvat::HostEnv;
using Zorvat::UserAndGroup;

TEST(WindowsHostEnv, NoNumberNamesAUserOrAGroup) {
  HostEnv& host = HostEnv::system();
  const std::uint32_t kIds[] = {0, 1, 500, 1000, 0xFFFFFFFFu};
  for (const std::uint32_t id : kIds) {
    SCOPED_TRACE(id);
    std::string name = "untouched";
    EXPECT_FALSE(host.findUserName(id, &name));
    EXPECT_FALSE(host.findGroupName(id, &name));
    EXPECT_EQ("untouched", name);
  }
  EXPECT_TRUE(host.listUsers().empty());
  EXPECT_TRUE(host.listGroups().empty());
  // The number the user tables reserve for "no id".
  EXPECT_EQ(0xFFFFFFFFu, host.realUserId());
}

TEST(WindowsHostEnv, UserTablesAnswerNoneForEveryQuestion) {
  ASSERT_EQ(&HostEnv::system(), &HostEnv::current());
  UserAndGroup tables(60);
  EXPECT_EQ("500", tables.userName(500));  // a number without a name stands for itself
  EXPECT_EQ("0", tables.groupName(0));
  EXPECT_EQ(UserAndGroup::kNoId, tables.userId("Administrator"));
  EXPECT_EQ(UserAndGroup::kNoId, tables.groupId("Administrators"));
  EXPECT_TRUE(tables.getGroups().empty());
  EXPECT_TRUE(tables.groupsOfUser("Administrator").empty());
  EXPECT_TRUE(tables.usersInGroup("Administrators").empty());
  EXPECT_TRUE(Zorvat::InventoryOps::getGroups().empty());
  EXPECT_TRUE(Zorvat::InventoryOps::getGroups("").empty());
  EXPECT_TRUE(Zorvat::InventoryOps::getGroupUsers("Users").empty());
}

}  // namespace
