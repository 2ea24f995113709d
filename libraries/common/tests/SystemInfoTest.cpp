// The settings store's rules as both platforms have them: a text file of "key:type=value" lines
// on POSIX systems (SystemInfoUnixTest.cpp), the registry on Windows (win32/SystemInfoTest.cpp).
// Each test's store holds the same entries on both, written directly, not through the store.

#include <gtest/gtest.h>

#include <string>

#include "common/SystemInfo.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include "testsupport/win32/TestRegistry.h"
#endif

namespace {

using Zorvat::SystemInfo;

#ifdef _WIN32
constexpr bool kWindows = true;

// A product key of the test's own, which ZORVAT_ENV names.
class SettingsStoreTest : public testing::Test {
 protected:
  bool writeStore(const std::string& lines) const { return product_.setEntries(lines); }

  ZorvatTest::TestRegistryKey product_{"HKEY_LOCAL_MACHINE"};
  ZorvatTest::ScopedEnv env_{"ZORVAT_ENV", product_.path()};
};
#else
constexpr bool kWindows = false;

// A store file in a fresh folder, which ZORVAT_ENV names.
class SettingsStoreTest : public testing::Test {
 protected:
  bool writeStore(const std::string& lines) const { return ZorvatTest::writeFile(store_, lines); }

  ZorvatTest::TempDir dir_;
  std::string store_ = dir_.file("zorvat.conf");
  ZorvatTest::ScopedEnv env_{"ZORVAT_ENV", store_};
};
#endif

TEST_F(SettingsStoreTest, EntriesAreReadOnlyAsTheirOwnType) {
  ASSERT_TRUE(writeStore("Text:string=C:\\Prog\\\nNumber:long=-7\n"));
  const struct {
    const char* key;
    int32_t result;
    const char* value;
  } kTexts[] = {
      {"Text", SystemInfo::kDone, "C:\\Prog\\"},
      {"Number", SystemInfo::kWrongType, "(untouched)"},
      {"Missing", SystemInfo::kNoKey, "(untouched)"},
  };
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.key);
    std::string value = "(untouched)";
    EXPECT_EQ(c.result, SystemInfo::getSystemInfo(c.key, value));
    EXPECT_EQ(c.value, value);
  }
  const struct {
    const char* key;
    int32_t result;
    long value;
  } kNumbers[] = {
      {"Number", SystemInfo::kDone, -7},
      {"Text", SystemInfo::kWrongType, 99},
      {"Missing", SystemInfo::kNoKey, 99},
  };
  for (const auto& c : kNumbers) {
    SCOPED_TRACE(c.key);
    long value = 99;
    EXPECT_EQ(c.result, SystemInfo::getSystemInfo(c.key, value));
    EXPECT_EQ(c.value, value);
  }
}

// A set replaces the value of its key. POSIX refuses to change the entry's type; the registry
// replaces the value with one of the new type.
TEST_F(SettingsStoreTest, SetReplacesTheValueOfItsKey) {
  ASSERT_TRUE(writeStore("count:long=1\nname:string=n\n"));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("count", -42L));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("name", "new"));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("added", "a b"));
  long count = 0;
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("count", count));
  EXPECT_EQ(-42, count);
  std::string text;
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("name", text));
  EXPECT_EQ("new", text);
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("added", text));
  EXPECT_EQ("a b", text);

  const int32_t typeChange = kWindows ? SystemInfo::kDone : SystemInfo::kWrongType;
  EXPECT_EQ(typeChange, SystemInfo::setSystemInfo("count", "text"));
  EXPECT_EQ(typeChange, SystemInfo::getSystemInfo("count", text));
  EXPECT_EQ(typeChange, SystemInfo::setSystemInfo("name", 5L));
  EXPECT_EQ(typeChange, SystemInfo::getSystemInfo("name", count));
}

TEST(SystemInfoEnv, GetEnvCopiesOnlyVariablesThatAreSet) {
  ZorvatTest::ScopedEnv set("ZORVAT_FS_TEST", std::string("value"));
  ZorvatTest::ScopedEnv unset("ZORVAT_FS_TEST_UNSET", std::nullopt);
  std::string value = "old";
  EXPECT_FALSE(SystemInfo::getEnv("ZORVAT_FS_TEST_UNSET", value));
  EXPECT_EQ("old", value);
  EXPECT_TRUE(SystemInfo::getEnv("ZORVAT_FS_TEST", value));
  EXPECT_EQ("value", value);
}

}  // namespace
