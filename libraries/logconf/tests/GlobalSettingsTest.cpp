/*
 * Tests the key and value settings file whose path comes from the ZORVAT_DEVEL_CFG environment
 * variable. The fixture points that variable at a file in a fresh temporary folder for each test.
 * Each test writes the file, calls load, and then queries with get, which reports whether the key
 * exists and leaves the output argument untouched when it does not.
 */
#include <gtest/gtest.h>

#include <string>

#include "logconf/GlobalSettings.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::GlobalSettings;

class GlobalSettingsTest : public testing::Test {
 protected:
  std::string path() const { return dir_.file("zorvat.cfg"); }

  ZorvatTest::TempDir dir_;
  // Members are built in declaration order, and this initializer calls path(), which uses dir_.
  // That is why env_ must stay declared after dir_.
  ZorvatTest::ScopedEnv env_{"ZORVAT_DEVEL_CFG", path()};
};

TEST_F(GlobalSettingsTest, PathComesFromTheEnvironmentOrTheDefault) {
  EXPECT_EQ(path(), GlobalSettings::getPath());
  // With the variable unset for this scope, getPath falls back to the fixed default path.
  ZorvatTest::ScopedEnv unset("ZORVAT_DEVEL_CFG", std::nullopt);
  EXPECT_EQ("/etc/opt/zorvat/zorvat.cfg", GlobalSettings::getPath());
}

TEST_F(GlobalSettingsTest, MissingFileLoadsNothing) {
  GlobalSettings settings(nullptr);
  // A missing file makes load fail. The get below then finds nothing and leaves value unchanged.
  EXPECT_FALSE(settings.load());
  std::string value = "untouched";
  EXPECT_FALSE(settings.get("COMPRESSION", value));
  EXPECT_EQ("untouched", value);
}

TEST_F(GlobalSettingsTest, ReadsKeysAndValues) {
  ASSERT_TRUE(ZorvatTest::writeFile(path(),
                                    "# global settings\n"
                                    "\n"
                                    "COMPRESSION  global=gzip,status=none  # data logs\n"
                                    "KEY    a b  c\n"
                                    "\tTABBED\tx\ty \r\n"
                                    "A 1\n"
                                    "A 2\n"
                                    "key lower\n"
                                    "ALONE\n"
                                    "   # indented comment\n"
                                    "LAST no line feed"));
  GlobalSettings settings(nullptr);
  ASSERT_TRUE(settings.load());
  struct Case {
    const char* key;
    bool found;
    const char* value;
  };
  // The cases show how each line is read. The first blank-separated word is the key, and the rest,
  // trimmed of blanks, tabs and "\r", is the value. Inner spacing is kept ("a b  c"). A trailing
  // "# ..." is dropped. Keys match case exactly. The later of two equal keys wins (A gives 2). A
  // key alone gives an empty value. The last line is read even without a line feed. A line whose
  // first non-blank byte is "#" is a comment, so "#" is never a key.
  const Case cases[] = {
      {"COMPRESSION", true, "global=gzip,status=none"},
      {"KEY", true, "a b  c"},
      {"key", true, "lower"},
      {"TABBED", true, "x\ty"},
      {"A", true, "2"},
      {"ALONE", true, ""},
      {"LAST", true, "no line feed"},
      {"#", false, ""},
      {"MISSING", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::string value = "untouched";
    EXPECT_EQ(c.found, settings.get(c.key, value));
    EXPECT_EQ(c.found ? c.value : "untouched", value);
  }
}

// The three bytes before the first key are skipped, so the key is still "COMPRESSION", and the
// "\r" before the line feed is trimmed from the value.
TEST_F(GlobalSettingsTest, ByteOrderMarkBeforeTheFirstKeyIsPassedOver) {
  ASSERT_TRUE(ZorvatTest::writeFile(path(),
                                    "\xEF\xBB\xBF"
                                    "COMPRESSION global=gzip\r\n"));
  GlobalSettings settings(nullptr);
  ASSERT_TRUE(settings.load());
  std::string value;
  EXPECT_TRUE(settings.get("COMPRESSION", value));
  EXPECT_EQ("global=gzip", value);
}

TEST_F(GlobalSettingsTest, CommentsOnlyLoadAnEmptyTable) {
  ASSERT_TRUE(ZorvatTest::writeFile(path(), "# nothing\n\n  \t\n# here\n"));
  GlobalSettings settings(nullptr);
  // Unlike a missing file, a file holding only comments and blank lines loads successfully into an
  // empty table.
  EXPECT_TRUE(settings.load());
  std::string value;
  EXPECT_FALSE(settings.get("nothing", value));
}

// The second load replaces the table rather than merging into it, so OLD is gone after NEW is
// read.
TEST_F(GlobalSettingsTest, ReloadForgetsTheOldEntries) {
  ASSERT_TRUE(ZorvatTest::writeFile(path(), "OLD 1\n"));
  GlobalSettings settings(nullptr);
  ASSERT_TRUE(settings.load());
  ASSERT_TRUE(ZorvatTest::writeFile(path(), "NEW 2\n"));
  ASSERT_TRUE(settings.load());
  std::string value;
  EXPECT_FALSE(settings.get("OLD", value));
  EXPECT_TRUE(settings.get("NEW", value));
}

}  // namespace
