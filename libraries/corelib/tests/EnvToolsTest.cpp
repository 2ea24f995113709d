/*
 * Tests EnvTools against the live process environment, using ScopedEnv to set or unset one
 * variable for each test and restore it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/base/EnvTools.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::EnvTools;
using ZorvatTest::ScopedEnv;

const char kName[] = "ZORVAT_ENVTOOLS_TEST";

// A failed get also empties the output string instead of leaving stale text in it.
TEST(EnvToolsTest, GetOfUnsetVariableClearsTheValue) {
  ScopedEnv unset(kName, std::nullopt);
  std::string value = "stale";
  EXPECT_FALSE(EnvTools::get(kName, value));
  EXPECT_EQ("", value);
  EXPECT_FALSE(EnvTools::exists(kName));
}

TEST(EnvToolsTest, EmptyValueStillExists) {
  ScopedEnv empty(kName, std::string());
  std::string value = "stale";
  EXPECT_TRUE(EnvTools::get(kName, value));
  EXPECT_EQ("", value);
  EXPECT_TRUE(EnvTools::exists(kName));
}

TEST(EnvToolsTest, SetReplacesAndRemoveUnsets) {
  ScopedEnv restore(kName, std::string("old"));
  EXPECT_TRUE(EnvTools::set(kName, "new value"));
  std::string value;
  EXPECT_TRUE(EnvTools::get(kName, value));
  EXPECT_EQ("new value", value);

  EXPECT_TRUE(EnvTools::remove(kName));
  EXPECT_FALSE(EnvTools::exists(kName));
  EXPECT_TRUE(EnvTools::remove(kName)) << "removing an unset variable succeeds";
}

// An empty name or a name containing '=' is refused.
TEST(EnvToolsTest, RejectsInvalidName) {
  EXPECT_FALSE(EnvTools::set("", "x"));
  EXPECT_FALSE(EnvTools::set("A=B", "x"));
}

}  // namespace
