/*
 * Checks UserAndGroup against the real system tables, using the uid this process runs as.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/UserAndGroup.h"

namespace {

using Zorvat::UserAndGroup;

TEST(UserAndGroupSystem, CurrentUserIsInTheSystemTables) {
  UserAndGroup info(3600);
  const std::string me = info.userName(static_cast<uint32_t>(::getuid()));
  // Decimal text means there is no user-database entry for this uid.
  if (me == std::to_string(::getuid())) GTEST_SKIP() << "no user database entry for the uid";
  EXPECT_EQ(static_cast<int64_t>(::getuid()), info.userId(me));
  EXPECT_FALSE(info.groupsOfUser(me).empty());
}

}  // namespace
