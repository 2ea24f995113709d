// The registry access of the Windows build against Wine's real registry. Every test works in a
// key of its own below HKEY_CURRENT_USER (or HKEY_LOCAL_MACHINE where the product key lives),
// removed afterwards; the fixtures are written and read directly, not through WinRegistry.

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>

#include "corelib/system/win32/WinRegistry.h"
#include "corelib/tests/win32/FakeWinHost.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using ZorvatCorelib::Exception;
using ZorvatCorelib::WinRegistry;
using ZorvatCorelibTest::FakeWinHost;
using ZorvatTest::ScopedEnv;
using ZorvatTest::TestRegistryKey;

// The hive names in the only spelling WinRegistry accepts, as the first test shows.
constexpr char kUser[] = "HKEY_CURRENT_USER";
constexpr char kMachine[] = "HKEY_LOCAL_MACHINE";

// The readable text of the exception the call throws, with its class name in front; "" when
// it throws none.
template <class Call>
std::string failureOf(Call call) {
  try {
    call();
  } catch (Exception& e) {
    return e.getFullMessage(true);
  }
  return "";
}

// key_ is the test's own key below HKEY_CURRENT_USER, and ZORVAT_ENV is cleared for the test, so
// the default product key applies unless a test sets it again.
class WinRegistryTest : public testing::Test {
 protected:
  // The system counts as 32-bit and ZORVAT_ENV is unset unless a test says otherwise.
  FakeWinHost host_;
  ScopedEnv env_{"ZORVAT_ENV", std::nullopt};
  TestRegistryKey key_;
};

TEST_F(WinRegistryTest, HiveNamesCountOnlyInTheirFullForm) {
  // Abbreviations, lower-case and mixed-case spellings and the empty name are all refused by
  // reads, writes and keyExists alike; keyExists reports them with the Set_ prefix.
  for (const char* hive : {"HKLM", "hkey_local_machine", "HKEY_Current_User", ""}) {
    SCOPED_TRACE(hive);
    const std::string quoted = std::string("\"") + hive + "\"";
    EXPECT_EQ("Get_BadArguments: Invalid argument " + quoted,
              failureOf([&] { WinRegistry::getString(hive, key_.path(), "v", false); }));
    EXPECT_EQ("Set_BadArguments: Invalid argument " + quoted,
              failureOf([&] { WinRegistry::setString(hive, key_.path(), "v", "x", false); }));
    EXPECT_EQ("Set_BadArguments: Invalid argument " + quoted,
              failureOf([&] { WinRegistry::keyExists(hive, key_.path(), false); }));
  }
  // The same key under the full hive name does exist, so the failures above come from the hive
  // name alone.
  EXPECT_TRUE(WinRegistry::keyExists(kUser, key_.path(), false));
}

// The system itself counts the terminating NUL a caller's text is followed by in memory, so a
// stored text may end in one; it reads back the same either way.
std::string withoutTrailingNuls(std::optional<std::string> bytes) {
  // A missing value becomes "(missing)", so the comparison fails with a readable text instead of
  // throwing.
  std::string text = bytes.value_or("(missing)");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The rows are the empty text, a text ending in a backslash and 300 characters.
TEST_F(WinRegistryTest, TextsAreStoredAsTextsAndReadBackWhole) {
  // The long one needs a second read with the size the registry reports.
  for (const std::string& text :
       {std::string(), std::string("C:\\Prog\\"), std::string(300, 'x')}) {
    SCOPED_TRACE(text.size());
    WinRegistry::setString(kUser, key_.path(), "text", text, false);
    std::uint32_t type = 0;
    // Read straight from the registry, so the stored bytes and type are checked apart from
    // WinRegistry's own read two lines on.
    EXPECT_EQ(text, withoutTrailingNuls(key_.read("", "text", &type)));
    EXPECT_EQ(WinRegistry::kText, type);
    EXPECT_EQ(text, WinRegistry::getString(kUser, key_.path(), "text", false));
  }
}

struct StoredText {
  std::uint32_t type;
  const char* name;
  std::string bytes;
  std::string text;
};

TEST_F(WinRegistryTest, TrailingNulsOfTextsAreDropped) {
  // Only NULs at the end go: "a\0b\0" keeps its inner NUL and reads as "a\0b", a lone NUL reads as
  // the empty text, and the expandable type is trimmed the same way.
  const StoredText kCases[] = {
      {WinRegistry::kText, "one NUL", std::string(1, '\0'), ""},
      {WinRegistry::kText, "with NULs", std::string("abc\0\0", 5), "abc"},
      {WinRegistry::kText, "inner NUL", std::string("a\0b\0", 4), std::string("a\0b", 3)},
      {WinRegistry::kExpandedText, "expandable", std::string("%TEMP%\0", 7), "%TEMP%"},
      // Other types keep every byte.
      {3, "binary", std::string("a\0\0", 3), std::string("a\0\0", 3)},
  };
  for (const StoredText& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(key_.setRaw("", c.name, c.type, c.bytes));
    // getRaw is asked for the type each value was stored with, so only the trimming is under test
    // here.
    EXPECT_EQ(c.text, WinRegistry::getRaw(kUser, key_.path(), c.name, c.type, false));
  }
}

TEST_F(WinRegistryTest, ValueOfAnotherTypeIsRefusedNamingBothTypes) {
  ASSERT_TRUE(key_.setRaw("", "expandable", WinRegistry::kExpandedText, "x"));
  ASSERT_TRUE(key_.setDWord("", "number", 3));
  // In messages a key appears as hive and path joined by a backslash, inside one pair of quotes.
  const std::string display = std::string(kUser) + "\\" + key_.path();
  // getString asks for type 1, and the message gives the stored types, 2 and 4, as plain numbers.
  EXPECT_EQ("Get_WrongType: Cannot get \"" + display +
                "\"->\"expandable\" of type 1 because the actual type is 2",
            failureOf([&] { WinRegistry::getString(kUser, key_.path(), "expandable", false); }));
  EXPECT_EQ("Get_WrongType: Cannot get \"" + display +
                "\"->\"number\" of type 1 because the actual type is 4",
            failureOf([&] { WinRegistry::getString(kUser, key_.path(), "number", false); }));
  // The value that getString refused reads fine as a number, so the refusal rests on the stored
  // type alone.
  EXPECT_EQ(3u, WinRegistry::getDWord(kUser, key_.path(), "number", false));
}

TEST_F(WinRegistryTest, NumbersAreReadAsUnsignedFourByteValues) {
  ASSERT_TRUE(key_.setDWord("", "big", 0xFFFFFFFEu));
  // 0xFFFFFFFE comes back as 4294967294, not as a negative number.
  EXPECT_EQ(4294967294u, WinRegistry::getDWord(kUser, key_.path(), "big", false));
  // The empty name is the key's default value.
  ASSERT_TRUE(key_.setDWord("", "", 7));
  EXPECT_EQ(7u, WinRegistry::getDWord(kUser, key_.path(), "", false)) << "the default value";
}

TEST_F(WinRegistryTest, MissingValueNamesTheKeyAsGivenAndMissingKeyTheResolvedPath) {
  const std::string display = std::string(kUser) + "\\" + key_.path();
  // A missing value inside an existing key uses the joined form; a missing key, below, is quoted
  // apart from its hive, as "HKEY_CURRENT_USER"->"path".
  EXPECT_EQ("Get_NotFound: Could not find registry key \"" + display + "\"->\"nothing\"",
            failureOf([&] { WinRegistry::getString(kUser, key_.path(), "nothing", false); }));
  const std::string missing = key_.pathOf("missing");
  EXPECT_EQ("Get_NotFound: Could not find registry key \"HKEY_CURRENT_USER\"->\"" + missing + "\"",
            failureOf([&] { WinRegistry::getString(kUser, missing, "v", false); }));
  // For the same missing key keyExists answers false instead of throwing.
  EXPECT_FALSE(WinRegistry::keyExists(kUser, missing, false));
}

TEST_F(WinRegistryTest, WritesMakeTheMissingKeysOnTheWay) {
  // Neither a nor a\b exists before this write.
  WinRegistry::setString(kUser, key_.pathOf("a\\b"), "v", "deep", false);
  EXPECT_EQ("deep", withoutTrailingNuls(key_.read("a\\b", "v")));
  // The middle key was made as well, not only the last one.
  EXPECT_TRUE(WinRegistry::keyExists(kUser, key_.pathOf("a"), false));
}

struct ListCase {
  const char* name;
  std::string bytes;
  std::list<std::string> list;
};

// "a\0b\0\0" gives a and b; a leading NUL gives an empty first element; "a\0\0b\0" stops at the
// double NUL, so b is lost; bytes with no closing NUL still end their last element; one NUL gives
// one empty element and no bytes give none.
TEST(WinRegistryList, BytesSplitAtEachNulUntilTwoInARow) {
  const ListCase kCases[] = {
      {"two elements", std::string("a\0b\0\0", 5), {"a", "b"}},
      {"leading NUL", std::string("\0b\0\0", 4), {"", "b"}},
      {"empty element ends the list", std::string("a\0\0b\0", 5), {"a"}},
      {"no final NULs", std::string("a\0b", 3), {"a", "b"}},
      {"one NUL", std::string(1, '\0'), {""}},
      {"nothing", std::string(), {}},
  };
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.list, WinRegistry::splitList(c.bytes));
  }
}

TEST_F(WinRegistryTest, ListsAreStoredWithTheirNulsAndReadBack) {
  WinRegistry::setList(kUser, key_.path(), "list", {"x", "y"}, false);
  std::uint32_t type = 0;
  // Each element ends in a NUL, and one more NUL ends the list.
  EXPECT_EQ(std::string("x\0y\0\0", 5), key_.read("", "list", &type));
  EXPECT_EQ(WinRegistry::kTextList, type);
  EXPECT_EQ((std::list<std::string>{"x", "y"}),
            WinRegistry::getList(kUser, key_.path(), "list", false));

  // An empty list is one NUL, which reads back as one empty element.
  WinRegistry::setList(kUser, key_.path(), "empty", {}, false);
  EXPECT_EQ(std::string(1, '\0'), key_.read("", "empty"));
  EXPECT_EQ(std::list<std::string>{""}, WinRegistry::getList(kUser, key_.path(), "empty", false));
}

TEST_F(WinRegistryTest, ProductKeyDependsOnTheSystemWidth) {
  // With ZORVAT_ENV unset and a 32-bit system, the default product key below SOFTWARE is used.
  EXPECT_EQ("SOFTWARE\\Zorvat\\Resources", WinRegistry::getProductKey(kMachine));
  // A second fake host that reports WOW64; the check after it shows the key then moving below
  // Wow6432Node.
  FakeWinHost wow64;
  wow64.wow64 = true;
  EXPECT_EQ("SOFTWARE\\Wow6432Node\\Zorvat\\Resources", WinRegistry::getProductKey(kMachine));
}

TEST_F(WinRegistryTest, ProductKeyIsTheEnvironmentsKeyOnlyWhenItExists) {
  // A key of its own below HKEY_LOCAL_MACHINE, for ZORVAT_ENV to name.
  TestRegistryKey named(kMachine);
  {
    ScopedEnv env("ZORVAT_ENV", named.path());
    // ZORVAT_ENV names a key that exists, so that key replaces the default.
    EXPECT_EQ(named.path(), WinRegistry::getProductKey(kMachine));
  }
  // The inner scope has ended, so only this setting is in force; it names a key that does not
  // exist, and the default product key comes back.
  ScopedEnv env("ZORVAT_ENV", named.pathOf("missing"));
  EXPECT_EQ("SOFTWARE\\Zorvat\\Resources", WinRegistry::getProductKey(kMachine));
}

struct PathCase {
  bool wow64;
  const char* key;
  const char* resolved;  // "@" stands for the key ZORVAT_ENV names
};

TEST_F(WinRegistryTest, PathsBelowTheDefaultProductKeyMoveBelowTheEnvironmentsKey) {
  TestRegistryKey named(kMachine);
  ScopedEnv env("ZORVAT_ENV", named.path());
  // Only paths that begin with the product key written with backslashes move; slashes after a
  // leading SOFTWARE\Zorvat turn into backslashes even when the path stays, as the Other row
  // shows, while "/" straight after SOFTWARE leaves the path as it is; ResourcesOld shows that the
  // match ends only at a whole key name; on WOW64 the Wow6432Node form moves and the plain form
  // stays.
  const PathCase kCases[] = {
      {false, "SOFTWARE\\Zorvat\\Resources\\Client", "@\\Client"},
      {false, "SOFTWARE\\Zorvat/Resources/Client/Port", "@\\Client\\Port"},
      {false, "SOFTWARE/Zorvat/Resources/Client", "SOFTWARE/Zorvat/Resources/Client"},
      {false, "SOFTWARE\\Zorvat\\Resources", "@"},
      {false, "SOFTWARE\\Zorvat\\ResourcesOld\\x", "SOFTWARE\\Zorvat\\ResourcesOld\\x"},
      {false, "SOFTWARE\\Zorvat/Other", "SOFTWARE\\Zorvat\\Other"},
      {false, "Software/Other/Key", "Software/Other/Key"},
      {false, "SOFTWARE\\Wow6432Node\\Zorvat\\Resources\\Client",
       "SOFTWARE\\Wow6432Node\\Zorvat\\Resources\\Client"},
      {true, "SOFTWARE\\Wow6432Node\\Zorvat\\Resources\\Client", "@\\Client"},
      {true, "SOFTWARE\\Zorvat\\Resources\\Client", "SOFTWARE\\Zorvat\\Resources\\Client"},
  };
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.key);
    // A fresh fake host for each row, so each row's wow64 setting governs its own resolution.
    FakeWinHost host;
    host.wow64 = c.wow64;
    std::string expected = c.resolved;
    // The leading "@" is replaced by the named key's path, so "@\Client" becomes that path
    // followed by "\Client".
    if (expected[0] == '@') expected = named.path() + expected.substr(1);
    EXPECT_EQ(expected, WinRegistry::resolveKeyPath(c.key));
  }
}

// A mistyped ZORVAT_ENV must not send writes to a key of its own while reads go to the
// default product key.
TEST_F(WinRegistryTest, EnvironmentNamingNoKeyLeavesPathsAtTheDefaultProductKey) {
  TestRegistryKey named(kMachine);
  ScopedEnv env("ZORVAT_ENV", named.pathOf("missing"));
  // The path stays at the default product key.
  EXPECT_EQ("SOFTWARE\\Zorvat\\Resources\\Client",
            WinRegistry::resolveKeyPath("SOFTWARE\\Zorvat\\Resources\\Client"));
  // getProductKey falls back to that same default, so both agree.
  EXPECT_EQ(WinRegistry::getProductKey(kMachine) + "\\Client",
            WinRegistry::resolveKeyPath("SOFTWARE\\Zorvat\\Resources\\Client"));
}

TEST_F(WinRegistryTest, ReadsAndWritesOfProductPathsGoToTheEnvironmentsKey) {
  TestRegistryKey named(kMachine);
  ScopedEnv env("ZORVAT_ENV", named.path());
  // Written through the default product path, it lands below the named key.
  WinRegistry::setString(kMachine, "SOFTWARE\\Zorvat\\Resources\\Client", "Port", "7", false);
  // named.read takes its subkey relative to the named key.
  EXPECT_EQ("7", withoutTrailingNuls(named.read("Client", "Port")));
  EXPECT_EQ("7",
            WinRegistry::getString(kMachine, "SOFTWARE\\Zorvat\\Resources\\Client", "Port", false));
  // A missing key is named by the path it was looked for at.
  EXPECT_EQ("Get_NotFound: Could not find registry key \"HKEY_LOCAL_MACHINE\"->\"" +
                named.pathOf("Server") + "\"",
            failureOf([&] {
              WinRegistry::getString(kMachine, "SOFTWARE\\Zorvat\\Resources\\Server", "Port",
                                     false);
            }));
}

}  // namespace
