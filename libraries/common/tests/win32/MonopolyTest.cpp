// The named form of Monopoly where only Windows has the case: a named mutex whose existence marks
// the lock as held, taken by one thread, excluding other objects of the same process. Mutex
// names are system-wide; each test's names carry the process id, so that test processes running
// side by side never meet. What both platforms share is tested in ../MonopolyTest.cpp.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "common/Monopoly.h"

namespace {

using Zorvat::Monopoly;

std::string uniqueName(const std::string& name) {
  return "ZorvatTest_" + std::to_string(::GetCurrentProcessId()) + "_" + name;
}

TEST(NamedMonopolyWindows, SlashAndBackslashNameOneLock) {
  Monopoly slash(uniqueName("a/b"));
  Monopoly backslash(uniqueName("a\\b"));
  Monopoly underscore(uniqueName("a_b"));
  ASSERT_TRUE(slash.enforce());
  EXPECT_FALSE(backslash.enforce());
  EXPECT_FALSE(underscore.enforce());
  EXPECT_TRUE(slash.relax());
  EXPECT_TRUE(backslash.enforce());
  EXPECT_FALSE(slash.enforce());
  EXPECT_TRUE(backslash.relax());
}

// Without a name there is no mutex to make: nothing can be held.
TEST(NamedMonopolyWindows, EmptyNameIsNeverHeld) {
  Monopoly unnamed("");
  EXPECT_FALSE(unnamed.enforce());
  EXPECT_FALSE(unnamed.enforce(25));
}

TEST(NamedMonopolyWindows, OnlyTheHoldingThreadGivesTheLockBack) {
  Monopoly holder(uniqueName("timed"));
  ASSERT_TRUE(holder.enforce());
  std::thread letGo([&holder] {
    // The mutex belongs to the thread that made it: this thread cannot give it back.
    EXPECT_FALSE(holder.relax());
  });
  letGo.join();
  Monopoly other(uniqueName("timed"));
  EXPECT_FALSE(other.enforce());
  EXPECT_TRUE(holder.relax());
  EXPECT_TRUE(other.enforce(1000));
  EXPECT_TRUE(other.relax());
}

TEST(NamedMonopolyWindows, NameChangesOnlyWhileFree) {
  Monopoly lock(uniqueName("first"));
  ASSERT_TRUE(lock.enforce());
  EXPECT_FALSE(lock.setName(uniqueName("second")));
  Monopoly first(uniqueName("first"));
  EXPECT_FALSE(first.enforce()) << "the held name is unchanged";
  EXPECT_TRUE(lock.relax());

  EXPECT_TRUE(lock.setName(uniqueName("second")));
  ASSERT_TRUE(lock.enforce());
  EXPECT_TRUE(first.enforce());
  EXPECT_TRUE(first.relax());
  EXPECT_TRUE(lock.relax());

  // The unnamed form becomes a named one.
  Monopoly unnamed;
  EXPECT_TRUE(unnamed.setName(uniqueName("second")));
  ASSERT_TRUE(unnamed.enforce());
  EXPECT_FALSE(lock.enforce());
  EXPECT_TRUE(unnamed.relax());
}

// A holder that goes with levels still held must not keep the name taken until its process
// ends.
TEST(NamedMonopolyWindows, DestroyedHolderFreesTheName) {
  {
    Monopoly holder(uniqueName("gone"));
    ASSERT_TRUE(holder.enforce());
    ASSERT_TRUE(holder.enforce());
  }
  Monopoly other(uniqueName("gone"));
  EXPECT_TRUE(other.enforce());
  EXPECT_TRUE(other.relax());
}

}  // namespace
