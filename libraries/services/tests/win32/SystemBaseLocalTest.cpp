// The local settings of the Windows build in Wine's registry. The product key is a key of each
// test's own that ZORVAT_ENV names, at the same path below both hives; the fixtures are written
// and read directly, not through the code under test.

#include <gtest/gtest.h>
#include <windows.h>

#include <list>
#include <optional>
#include <string>

#include "corelib/tests/win32/FakeWinHost.h"
#include "services/SystemBase.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::SystemBase;
using ZorvatCorelib::SystemQueryParam;
using ZorvatCorelibTest::FakeWinHost;
using ZorvatTest::ScopedEnv;
using ZorvatTest::TestRegistryKey;

// Registry value types as the system numbers them: 1 is REG_SZ, 2 is REG_EXPAND_SZ and 7 is
// REG_MULTI_SZ.
constexpr char kMachine[] = "HKEY_LOCAL_MACHINE";
constexpr char kUser[] = "HKEY_CURRENT_USER";
constexpr std::uint32_t kText = 1;
constexpr std::uint32_t kExpandable = 2;
constexpr std::uint32_t kTextList = 7;

// The system itself counts the terminating NUL a text is followed by in memory, so a stored
// text may end in one.
std::string textOf(std::optional<std::string> bytes) {
  // A value that cannot be read shows as "(missing)", so a failed read is not confused with an
  // empty text.
  std::string text = bytes.value_or("(missing)");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The members are built in declaration order, so machine_ must come first. user_ is made at
// machine_'s path below the current user's hive, and env_ points ZORVAT_ENV at that same path,
// which makes both test keys the product key.
class LocalSettings : public testing::Test {
 protected:
  // A 32-bit system and the user alice unless a test says otherwise.
  FakeWinHost host_;
  TestRegistryKey machine_{kMachine};
  TestRegistryKey user_{kUser, machine_.path()};
  ScopedEnv env_{"ZORVAT_ENV", machine_.path()};
};

struct TextCase {
  const char* key;
  const char* subKey;  // where the fixture stands below the product key
  const char* valueName;
};

TEST_F(LocalSettings, KeysNameSubKeysOfTheProductKeyForReadsAndWritesAlike) {
  // How the key splits into sub-key and value name. "Resources\\Client\\Port" has the directory
  // "Resources\\Client", which loses its "Resources\\" prefix and leaves "Client". "ResourcesOld"
  // neither equals "Resources" nor starts with "Resources\\", so it stays as written.
  const TextCase kCases[] = {
      {"ConfigurationDir", "", "ConfigurationDir"},
      {"Resources\\ConfigurationDir", "", "ConfigurationDir"},
      {"Resources\\Client\\Port", "Client", "Port"},
      {"Client\\Server\\Port", "Client\\Server", "Port"},
      // Only a whole first component "Resources" stands for the product key.
      {"ResourcesOld\\Port", "ResourcesOld", "Port"},
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.key);
    // Emptied before each read and each write, so a value left by the previous case cannot make
    // the check pass.
    machine_.clear();
    ASSERT_TRUE(machine_.setString(c.subKey, c.valueName, "read"));
    std::string value = "(untouched)";
    SystemQueryParam query(c.key, 24, &value, 0);
    EXPECT_EQ(ZorvatCorelib::HandledStop, SystemBase::queryLocalConf(query));
    EXPECT_EQ(1, query.result);
    EXPECT_EQ("read", value);

    machine_.clear();
    std::string written = "written";
    SystemQueryParam set(c.key, 24, &written, 0);
    EXPECT_EQ(ZorvatCorelib::HandledStop, SystemBase::setLocalConf(set));
    // setLocalConf sets result only when it catches a registry failure, so a successful write
    // leaves the caller's 0.
    EXPECT_EQ(0, set.result) << "a write leaves the result as it was";
    EXPECT_EQ("written", textOf(machine_.read(c.subKey, c.valueName)));
  }
}

TEST_F(LocalSettings, ValuesAreReadByTheirType) {
  ASSERT_TRUE(machine_.setString("", "Int", "12ab"));
  ASSERT_TRUE(machine_.setString("", "UInt", "18446744073709551615"));
  ASSERT_TRUE(machine_.setString("", "Float", "2.5"));
  ASSERT_TRUE(machine_.setDWord("", "Number", 7));
  // Four bytes, 'C', ':', '\\' and a NUL, stored as an expandable text that the string reads below
  // must refuse.
  ASSERT_TRUE(machine_.setRaw("", "Expandable", kExpandable, std::string("C:\\\0", 4)));
  // REG_MULTI_SZ layout: each element ends in a NUL and one more NUL ends the list, so "a\0b\0\0"
  // is {"a", "b"}.
  ASSERT_TRUE(machine_.setRaw("", "List", kTextList, std::string("a\0b\0\0", 5)));
  // A list that holds only its closing NUL reads back as one empty element, not as an empty list.
  ASSERT_TRUE(machine_.setRaw("", "EmptyList", kTextList, std::string(1, '\0')));

  long long signedValue = -1;
  // Type 21 reads the stored text as a signed number; "12ab" gives 12.
  SystemQueryParam request("Int", 21, &signedValue, 0);
  SystemBase::queryLocalConf(request);
  EXPECT_EQ(1, request.result);
  EXPECT_EQ(12, signedValue);

  unsigned long long unsignedValue = 0;
  request = SystemQueryParam("UInt", 22, &unsignedValue, 0);
  SystemBase::queryLocalConf(request);
  EXPECT_EQ(18446744073709551615ull, unsignedValue);

  double floating = 0;
  request = SystemQueryParam("Float", 23, &floating, 0);
  SystemBase::queryLocalConf(request);
  EXPECT_EQ(2.5, floating);

  std::list<std::string> list = {"old"};
  request = SystemQueryParam("List", 25, &list, 0);
  SystemBase::queryLocalConf(request);
  EXPECT_EQ((std::list<std::string>{"a", "b"}), list);
  request = SystemQueryParam("EmptyList", 25, &list, 0);
  SystemBase::queryLocalConf(request);
  EXPECT_EQ(std::list<std::string>{""}, list);

  // Failures leave the variable as it was.
  struct Failure {
    const char* key;
    int type;
    int result;
  };
  // A DWORD, an expandable text, and a plain text read as a list are each of the wrong type (4). A
  // missing value and a missing sub-key both answer 3.
  const Failure kFailures[] = {
      {"Number", 21, 4},  {"Expandable", 24, 4},      {"Int", 25, 4},
      {"Missing", 24, 3}, {"Missing\\Deeper", 21, 3},
  };
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.key);
    long long number = -1;
    std::string text = "(untouched)";
    std::list<std::string> items = {"(untouched)"};
    // Each case's variable matches its type, and every variable is checked afterwards, whichever
    // one the request pointed at.
    void* value = f.type == 21   ? static_cast<void*>(&number)
                  : f.type == 24 ? static_cast<void*>(&text)
                                 : static_cast<void*>(&items);
    request = SystemQueryParam(f.key, f.type, value, 0);
    EXPECT_EQ(ZorvatCorelib::HandledStop, SystemBase::queryLocalConf(request));
    EXPECT_EQ(f.result, request.result);
    EXPECT_EQ(-1, number);
    EXPECT_EQ("(untouched)", text);
    EXPECT_EQ(std::list<std::string>{"(untouched)"}, items);
  }

  std::string text;
  // Type 26 lies outside 21 to 25. The query answers 3 and the set answers 9, both with Handled
  // rather than HandledStop. The stored value is left alone.
  request = SystemQueryParam("Int", 26, &text, 0);
  EXPECT_EQ(ZorvatCorelib::Handled, SystemBase::queryLocalConf(request));
  EXPECT_EQ(3, request.result);
  request = SystemQueryParam("Int", 26, &text, 0);
  EXPECT_EQ(ZorvatCorelib::Handled, SystemBase::setLocalConf(request));
  EXPECT_EQ(9, request.result);
  EXPECT_EQ("12ab", textOf(machine_.read("", "Int")));
}

TEST_F(LocalSettings, NumbersAndListsAreStoredAsTexts) {
  long long signedValue = -42;
  SystemQueryParam request("Client\\Int", 21, &signedValue, 0);
  SystemBase::setLocalConf(request);
  unsigned long long unsignedValue = 18446744073709551615ull;
  request = SystemQueryParam("Client\\UInt", 22, &unsignedValue, 0);
  SystemBase::setLocalConf(request);
  std::list<std::string> list = {"x", "y"};
  request = SystemQueryParam("Client\\List", 25, &list, 0);
  SystemBase::setLocalConf(request);
  std::list<std::string> empty;
  request = SystemQueryParam("Client\\Empty", 25, &empty, 0);
  SystemBase::setLocalConf(request);

  std::uint32_t type = 0;
  // A number is written as its decimal text with the plain text type.
  EXPECT_EQ("-42", textOf(machine_.read("Client", "Int", &type)));
  EXPECT_EQ(kText, type);
  EXPECT_EQ("18446744073709551615", textOf(machine_.read("Client", "UInt")));
  // Read without textOf, so the list's closing NULs are kept and compared byte for byte.
  EXPECT_EQ(std::string("x\0y\0\0", 5), machine_.read("Client", "List", &type));
  EXPECT_EQ(kTextList, type);
  // An empty set reads back as one empty element.
  std::list<std::string> back = {"old"};
  request = SystemQueryParam("Client\\Empty", 25, &back, 0);
  SystemBase::queryLocalConf(request);
  EXPECT_EQ(std::list<std::string>{""}, back);
}

TEST_F(LocalSettings, UserScopeIsTheUsersHiveExceptForSystem) {
  ASSERT_TRUE(machine_.setString("", "Where", "machine"));
  ASSERT_TRUE(user_.setString("", "Where", "user"));
  struct Case {
    const char* user;
    int flags;
    const char* where;
  };
  // Without the user scope flag every user reads the machine hive. With the flag, only the exact
  // name "SYSTEM" is sent to the machine hive; the check is case-sensitive, so "system" and an
  // empty name get the user's hive.
  const Case kCases[] = {
      {"alice", 0, "machine"},
      {"alice", SystemBase::kUserScope, "user"},
      {"", SystemBase::kUserScope, "user"},
      {"system", SystemBase::kUserScope, "user"},
      {"SYSTEM", SystemBase::kUserScope, "machine"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.flags));
    FakeWinHost host;
    host.user = c.user;
    std::string where;
    SystemQueryParam query("Where", 24, &where, c.flags);
    SystemBase::queryLocalConf(query);
    EXPECT_EQ(c.where, where);

    std::string written = std::string("by ") + c.user;
    SystemQueryParam set("Written", 24, &written, c.flags);
    SystemBase::setLocalConf(set);
    // The hive the read came from is the hive the write must have gone to.
    const TestRegistryKey& hive = std::string(c.where) == "machine" ? machine_ : user_;
    EXPECT_EQ(written, textOf(hive.read("", "Written")));
  }
}

// A setting missing below the product key is looked for once more below the 32-bit product
// key, unless the product key is that key already.
TEST(LocalSettingsWow64, MissingSettingIsLookedForOnceMoreBelowTheThirtyTwoBitKey) {
  // The process id keeps concurrent runs from sharing a key below the 32-bit product key.
  const std::string name = "ZorvatTest" + std::to_string(::GetCurrentProcessId());
  // The value exists only here, below the 32-bit product key, so any read that finds it found it
  // at this key.
  TestRegistryKey wow64(kMachine, "SOFTWARE\\Wow6432Node\\Zorvat\\" + name);
  ASSERT_TRUE(wow64.setString("", "Name", "found"));
  // A fresh empty key of its own; when ZORVAT_ENV names it, the first read below it cannot find
  // the value.
  TestRegistryKey named(kMachine);
  struct Case {
    bool system64;
    bool namedKey;
    int result;
  };
  const Case kCases[] = {
      {false, false, 1},
      {true, false, 3},
      {false, true, 1},
      {true, true, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.system64) + " " + std::to_string(c.namedKey));
    FakeWinHost host;
    host.wow64 = c.system64;
    ScopedEnv env("ZORVAT_ENV",
                  c.namedKey ? std::optional<std::string>(named.path()) : std::nullopt);
    std::string value;
    SystemQueryParam query(name + "\\Name", 24, &value, 0);
    SystemBase::queryLocalConf(query);
    EXPECT_EQ(c.result, query.result);
    // A read that fails leaves the variable untouched, so it stays empty.
    EXPECT_EQ(c.result == 1 ? "found" : "", value);
  }
}

TEST_F(LocalSettings, ConfigurationDirectoryComesFromTheProductKey) {
  EXPECT_EQ("", SystemBase::getConfDir());
  // Only a plain text counts; the expandable copy of the same path must still give "".
  ASSERT_TRUE(machine_.setRaw("", "ConfigurationDir", kExpandable, "C:\\Conf\\"));
  EXPECT_EQ("", SystemBase::getConfDir()) << "an expandable text is of the wrong type";
  ASSERT_TRUE(machine_.setString("", "ConfigurationDir", "C:\\Conf\\"));
  EXPECT_EQ("C:\\Conf\\", SystemBase::getConfDir());
}

}  // namespace
