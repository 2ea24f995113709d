// The settings store of the Windows build against Wine's real registry, where only the registry
// has the case (registry types, references, hives, 32-bit views); the rules both platforms
// share are in ../SystemInfoTest.cpp. The product key of each test is a key of its own below
// HKEY_LOCAL_MACHINE that ZORVAT_ENV names; the fixtures are written and read directly, not
// through the store.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/SystemInfo.h"
#include "common/win32/Wow64Probe.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using Zorvat::SystemInfo;
using ZorvatTest::ScopedEnv;
using ZorvatTest::TestRegistryKey;

// The registry's own value type codes, written raw into the fixtures and compared with the type
// read back, so each must equal the number the system stores.
constexpr std::uint32_t kText = 1;
constexpr std::uint32_t kExpandable = 2;
constexpr std::uint32_t kNumber = 4;
constexpr std::uint32_t kTextList = 7;

// The process counts as a 64-bit one unless a test says otherwise.
class Wow64Answer {
 public:
  // Keeps whatever setAnswer hands back and gives it to setAnswer again on destruction, so nested
  // answers, like the fixture's and the one in a loop body, unwind in reverse order.
  explicit Wow64Answer(bool wow64) : before_(Zorvat::Wow64Probe::setAnswer(wow64)) {}
  ~Wow64Answer() { Zorvat::Wow64Probe::setAnswer(before_); }

 private:
  // An optional because setAnswer returns one; it is passed back unchanged, empty or not.
  std::optional<bool> before_;
};

// Member order matters: the Wow64 answer is set first, then a fresh key below HKEY_LOCAL_MACHINE
// is made, then ZORVAT_ENV is pointed at that key's path; members go in reverse order.
class SettingsStore : public testing::Test {
 protected:
  // The root is shared by every test through SystemInfo's static calls; a test that moves it to
  // another hive would otherwise leave it there for the tests after it.
  ~SettingsStore() override { SystemInfo::setRoot("HKEY_LOCAL_MACHINE"); }

  Wow64Answer wow64_{false};
  TestRegistryKey product_{"HKEY_LOCAL_MACHINE"};
  ScopedEnv env_{"ZORVAT_ENV", product_.path()};
};

TEST_F(SettingsStore, ProductKeyIsTheEnvironmentsKeyWhenItExists) {
  // With ZORVAT_ENV naming an existing key, the location is that key's path, and ConfigFile is the
  // same path behind the hive name and a backslash.
  EXPECT_EQ(product_.path(), SystemInfo::getZorvatLocation(""));
  EXPECT_EQ("HKEY_LOCAL_MACHINE\\" + product_.path(), Zorvat::ConfigFile);

  struct Case {
    std::optional<std::string> env;
    bool wow64;
    const char* location;
  };
  // A variable naming a missing key counts as no variable at all; the fallback location gains
  // Wow6432Node only when the probe answers true.
  const Case kCases[] = {
      {product_.pathOf("missing"), false, "SOFTWARE\\Zorvat\\Resources"},
      {std::nullopt, false, "SOFTWARE\\Zorvat\\Resources"},
      {std::nullopt, true, "SOFTWARE\\Wow6432Node\\Zorvat\\Resources"},
      {product_.pathOf("missing"), true, "SOFTWARE\\Wow6432Node\\Zorvat\\Resources"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.location);
    // Each case sets or removes the variable and the probe answer only for its own pass; the
    // fixture's values come back when the pass ends.
    ScopedEnv env("ZORVAT_ENV", c.env);
    Wow64Answer wow64(c.wow64);
    // x64 follows the probe's answer, not the build, which is what lets one build test both
    // locations.
    EXPECT_EQ(c.wow64, SystemInfo::x64());
    EXPECT_EQ(c.location, SystemInfo::getZorvatLocation(""));
  }
}

TEST_F(SettingsStore, SettingsAreReadByTheirRegistryType) {
  // Trailing NULs are dropped on reading: "abc\0\0" reads as "abc", while the list "a\0b\0\0"
  // keeps its inner NUL and reads as "a\0b".
  ASSERT_TRUE(product_.setRaw("", "WithNuls", kText, std::string("abc\0\0", 5)));
  ASSERT_TRUE(product_.setRaw("", "Expandable", kExpandable, std::string("%TEMP%\0", 7)));
  ASSERT_TRUE(product_.setRaw("", "List", kTextList, std::string("a\0b\0\0", 5)));
  ASSERT_TRUE(product_.setRaw("", "Long", kText, std::string(300, 'x')));
  // A value of type 3 is not read as text: kWrongType, and the output is left as it was.
  ASSERT_TRUE(product_.setRaw("", "Binary", 3, "xy"));

  struct Case {
    const char* name;
    int32_t result;
    std::string text;
  };
  const Case kCases[] = {
      {"WithNuls", SystemInfo::kDone, "abc"},
      {"Expandable", SystemInfo::kDone, "%TEMP%"},
      {"List", SystemInfo::kDone, std::string("a\0b", 3)},
      {"Long", SystemInfo::kDone, std::string(300, 'x')},
      {"Binary", SystemInfo::kWrongType, "(untouched)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A value the read does not touch, so a failed read that wrote anything shows up as a
    // mismatch.
    std::string text = "(untouched)";
    EXPECT_EQ(c.result, SystemInfo::getSystemInfo(c.name, text));
    EXPECT_EQ(c.text, text);
  }

  // Reading the 300-byte text as a number gives kNoKey, not kWrongType, and leaves number at -1.
  long number = -1;
  // A value too long to be a number cannot be read as one.
  EXPECT_EQ(SystemInfo::kNoKey, SystemInfo::getSystemInfo("Long", number));
  EXPECT_EQ(-1, number);

  std::string text;
  // The four-argument form takes a full key path; a key that does not exist gives kNoKey.
  EXPECT_EQ(SystemInfo::kNoKey,
            SystemInfo::getSystemInfo(product_.pathOf("missing"), "Text", text, false));
}

// The system itself counts the terminating NUL a text is followed by in memory, so a stored
// text may end in one.
std::string textOf(std::optional<std::string> bytes) {
  // A missing value becomes "(missing)" so the comparison fails visibly; trailing NULs are
  // stripped, so "d\0" becomes "d".
  std::string text = bytes.value_or("(missing)");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

struct ReferenceCase {
  const char* name;
  const char* value;
  std::string expected;
};

// ${Name} is replaced by that setting's value, references inside it included; missing names and
// unclosed openers stay as written. In the cycle case ${Ping} gives "ping ${Pong}", Pong gives
// "pong ${Ping}", and that inner ${Ping} is left as written instead of being expanded again.
TEST_F(SettingsStore, ReferencesAreFilledFromOtherSettings) {
  ASSERT_TRUE(product_.setString("", "InstallDir", "C:\\Prog\\"));
  ASSERT_TRUE(product_.setString("", "LogDir", "${InstallDir}Log"));
  ASSERT_TRUE(product_.setString("", "Empty", ""));
  ASSERT_TRUE(product_.setString("", "Self", "x${Self}"));
  ASSERT_TRUE(product_.setString("", "Ping", "ping ${Pong}"));
  ASSERT_TRUE(product_.setString("", "Pong", "pong ${Ping}"));
  // Inserting "${" in front of "InstallDir}" forms a whole reference, which must stay literal.
  ASSERT_TRUE(product_.setString("", "Brace", "${"));
  const ReferenceCase kCases[] = {
      {"one reference", "${InstallDir}Log", "C:\\Prog\\Log"},
      {"nested", "${LogDir}\\seatrak.log", "C:\\Prog\\Log\\seatrak.log"},
      {"missing stays", "${Nothing}Log", "${Nothing}Log"},
      {"missing among found", "${InstallDir}${Nothing}${InstallDir}",
       "C:\\Prog\\${Nothing}C:\\Prog\\"},
      // After a shorter inserted text, the search must not skip the next reference.
      {"short insert", "${Empty}${InstallDir}", "C:\\Prog\\"},
      {"unclosed", "${InstallDir}${InstallDir", "C:\\Prog\\${InstallDir"},
      {"self reference", "${Self}", "x${Self}"},
      {"cycle", "${Ping}", "ping pong ${Ping}"},
      // An inserted text is not searched again for a reference it forms with what follows.
      {"inserted opener", "${Brace}InstallDir}", "${InstallDir}"},
  };
  for (const ReferenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(product_.setString("", "Value", c.value));
    std::string text;
    EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Value", text));
    EXPECT_EQ(c.expected, text);
  }
  std::string text;
  // Ping read directly stops the cycle the same way as when it is reached through Value.
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Ping", text));
  EXPECT_EQ("ping pong ${Ping}", text);
}

// Without the bounds these would nest 40 deep and fill 2^20 references.
TEST_F(SettingsStore, DeepOrFanningReferencesStopAtTheBoundsAndStayAsWritten) {
  // Chain0 to Chain39 each refer to the next, and Chain40 is "end": 40 steps from Chain0, 20 from
  // Chain20.
  for (int level = 0; level < 40; ++level) {
    ASSERT_TRUE(product_.setString("", "Chain" + std::to_string(level),
                                   "${Chain" + std::to_string(level + 1) + "}"));
  }
  ASSERT_TRUE(product_.setString("", "Chain40", "end"));
  std::string text;
  // Chain0 stops at the depth bound and still starts with a reference, while Chain20 reaches
  // "end". So the bound lies between 20 and 40 levels.
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Chain0", text));
  EXPECT_EQ(0u, text.rfind("${Chain", 0)) << text;
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Chain20", text));
  EXPECT_EQ("end", text);

  // Each Fan level holds two references to the next, so fully expanded Fan0 would hold 2^20 copies
  // of "x"; the bound must keep some references unexpanded and the text below 2^20 bytes.
  for (int level = 0; level < 20; ++level) {
    const std::string next = "${Fan" + std::to_string(level + 1) + "}";
    ASSERT_TRUE(product_.setString("", "Fan" + std::to_string(level), next + next));
  }
  ASSERT_TRUE(product_.setString("", "Fan20", "x"));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Fan0", text));
  EXPECT_NE(std::string::npos, text.find("${Fan"));
  EXPECT_GT(std::size_t{1} << 20, text.size());
}

// A key of its own with ZORVAT_ENV pointing at it, so the writes land in a fresh key whose state
// the test knows.
TEST_F(SettingsStore, WritesStoreTextsAndNumbersMakingMissingKeys) {
  TestRegistryKey product("HKEY_LOCAL_MACHINE");
  ScopedEnv env("ZORVAT_ENV", product.path());
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("Text", std::string("C:\\Prog\\")));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("Number", 42L));
  std::uint32_t type = 0;
  EXPECT_EQ("C:\\Prog\\", textOf(product.read("", "Text", &type)));
  EXPECT_EQ(kText, type);
  // 42 is stored as four bytes, low byte first, with the number type.
  EXPECT_EQ(std::string("\x2a\0\0\0", 4), product.read("", "Number", &type));
  EXPECT_EQ(kNumber, type);

  // The sub-keys a\b do not exist yet; the write makes them.
  EXPECT_EQ(SystemInfo::kDone,
            SystemInfo::setSystemInfo(product.pathOf("a\\b"), "Deep", std::string("d"), false));
  EXPECT_EQ("d", textOf(product.read("a\\b", "Deep")));
  // The raw form stores the given bytes under the given type; here 3 bytes of type 3, read back
  // unchanged.
  EXPECT_TRUE(SystemInfo::setSystemInfo(product.path(), "Raw", 3L, "xyz", 3L, false));
  EXPECT_EQ("xyz", product.read("", "Raw", &type));
  EXPECT_EQ(3u, type);
}

TEST_F(SettingsStore, SubKeysAreListedDirectChildrenOnly) {
  ASSERT_TRUE(product_.setString("one", "v", "1"));
  ASSERT_TRUE(product_.setString("two\\deeper", "v", "2"));
  // "stale" must go: a successful listing replaces the vector, a failed one leaves it empty.
  std::vector<std::string> names = {"stale"};
  EXPECT_TRUE(SystemInfo::getSubKeys(product_.path(), names, false));
  // Only direct children are listed, so "two" appears but "two\deeper" does not.
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), names);
  EXPECT_FALSE(SystemInfo::getSubKeys(product_.pathOf("missing"), names, false));
  EXPECT_TRUE(names.empty());
}

TEST_F(SettingsStore, RootIsOneOfTheFullHiveNames) {
  EXPECT_EQ("HKEY_LOCAL_MACHINE", SystemInfo::getRoot());
  // Only full hive names in capitals are taken; abbreviations, other case and the empty name are
  // refused and the root stays as it was.
  for (const char* refused : {"HKLM", "hkey_current_user", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(SystemInfo::setRoot(refused));
    EXPECT_EQ("HKEY_LOCAL_MACHINE", SystemInfo::getRoot());
  }

  TestRegistryKey user("HKEY_CURRENT_USER");
  ASSERT_TRUE(user.setString("", "Where", "user"));
  ASSERT_TRUE(product_.setString("", "Where", "machine"));
  ASSERT_TRUE(SystemInfo::setRoot("HKEY_CURRENT_USER"));
  EXPECT_EQ("HKEY_CURRENT_USER", SystemInfo::getRoot());
  std::string where;
  // With the root on HKEY_CURRENT_USER a full path is looked up in that hive; once the root is
  // back on HKEY_LOCAL_MACHINE, the product key's value is read.
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo(user.path(), "Where", where, false));
  EXPECT_EQ("user", where);
  ASSERT_TRUE(SystemInfo::setRoot("HKEY_LOCAL_MACHINE"));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Where", where));
  EXPECT_EQ("machine", where);
}

}  // namespace
