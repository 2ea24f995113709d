/*
 * Exercises SystemBase, the agent that answers "system" messages carrying a SystemQueryParam. A
 * "query" with type 20 returns facts about a faked machine. Types 21 to 25 read or write
 * FileRegistry values as int64, uint64, double, string and list. The fixture fixes LANG, clears
 * zorvat_hostname and gives each test its own registry root, then builds the agent last. The tests
 * cover result codes, the Handled, HandledStop and NotHandled answers, scoped keys, the kTrim and
 * kAdd flags, and bus hooks that answer only while an agent exists.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#ifdef _WIN32
#include "corelib/tests/win32/FakeWinHost.h"
#else
#include "corelib/tests/FakeSystemHost.h"
#endif
#include "services/ConfAgent.h"
#include "services/FileRegistry.h"
#include "services/SystemBase.h"
#include "services/tests/RegistryTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::ConfQueryParam;
using ZorvatCorelib::FileRegistry;
using ZorvatCorelib::Handled;
using ZorvatCorelib::HandledStop;
using ZorvatCorelib::ImsAgent;
using ZorvatCorelib::ImsMessage;
using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::NotHandled;
using ZorvatCorelib::SystemBase;
using ZorvatCorelib::SystemQueryParam;
using ZorvatCorelibTest::RegistryRoot;
using ZorvatTest::ScopedEnv;

// A live system agent on the default bus, over a registry of its own and a fake machine: the
// host build01 of the domain lab.test, the user alice, the groups staff (alice, bob) and wheel
// (bob). Each system has its own stand-in for what it asks the machine.
class SystemAgent : public testing::Test {
 protected:
  // Describes the fake machine each platform queries: host name, domain, groups and their members.
  SystemAgent() {
#ifdef _WIN32
    host_.computer = "build01";
    host_.dns = "lab.test";
    host_.groups = {"staff", "wheel"};
    host_.members = {{"staff", {"alice", "bob"}}, {"wheel", {"bob"}}};
#else
    host_.setTypicalHost();
    host_.identity.release = "3.10.0-957.el7";
    host_.groups = {{"staff", {"alice", "bob"}}, {"wheel", {"bob"}}};
#endif
  }

  // Asks the agent directly and gives its answer.
  MessageHandleCode ask(const std::string& group, SystemQueryParam& request) {
    // Addressed to the "system" agent in the given group, with the request as its parameter.
    // handleMessage is called directly, so the bus is not involved.
    ImsMessage message("system", group, "", &request);
    return agent_.handleMessage(message);
  }

  // Sets the language for the fixture's lifetime so that the oslang answer is fixed, and unsets
  // zorvat_hostname so the host name comes from the fake host.
  ScopedEnv lang_{"LANG", "de_DE.UTF-8"};
  ScopedEnv hostOverride_{"zorvat_hostname", std::nullopt};
  RegistryRoot registry_;
#ifdef _WIN32
  ZorvatCorelibTest::FakeWinHost host_;
#else
  ZorvatCorelibTest::FakeSystemHost host_;
#endif
  // Declared last, so the environment, the registry root and the fake host are all in place before
  // the agent is constructed.
  SystemBase agent_;
};

struct SysKeyCase {
  const char* key;
  const char* posix;
  // nullptr: a fact Windows gives of the machine itself, which the stand-in does not steer;
  // the answer must only be there.
  const char* windows;
  // The key as the agent leaves it: any ".argument" part is removed.
  const char* keyAfter;
};

// Every known type-20 key returns HandledStop with result 0. Text after '.' selects a group or a
// disk, and a group with no members yields an empty answer. Multi-valued answers are joined by
// line feeds, and duplicate addresses are kept.
TEST_F(SystemAgent, SystemKeysAnswerFromTheSystemDetails) {
  const SysKeyCase kCases[] = {
      {"hostname", "build01.lab.test", "build01.lab.test", "hostname"},
      {"hostname.ignored", "build01.lab.test", "build01.lab.test", "hostname"},
      {"machinename", "build01", "build01", "machinename"},
      {"platform", "linux-64", nullptr, "platform"},
      {"os", "linux", nullptr, "os"},
      {"osversion", "31000", nullptr, "osversion"},  // "031000" as a number
      {"oslang", "de_DE.UTF-8", nullptr, "oslang"},
      {"keyboardlang", "DE:de", nullptr, "keyboardlang"},
      {"keyboardtype", "[undef]", nullptr, "keyboardtype"},
      {"arch", "x86_64", nullptr, "arch"},
      {"domain", "lab.test", "lab.test", "domain"},
      {"currentuser", "alice", "alice", "currentuser"},
      {"osbits", "64", nullptr, "osbits"},
      {"groups", "staff\nwheel", "staff\nwheel", "groups"},
      {"groupusers.staff", "alice\nbob", "alice\nbob", "groupusers"},
      {"groupusers.nobody", "", "", "groupusers"},
      {"usergroups.bob", "staff\nwheel", "staff\nwheel", "usergroups"},
      {"ip", "10.0.0.5\n192.168.1.7\n10.0.0.5", nullptr, "ip"},
      {"diskserial.C:", "[unknown]", nullptr, "diskserial"},
  };
  for (const SysKeyCase& c : kCases) {
    SCOPED_TRACE(c.key);
#ifdef _WIN32
    const char* expected = c.windows;
#else
    const char* expected = c.posix;
#endif
    std::string answer = "old";
    SystemQueryParam request(c.key, 20, &answer, 0);
    EXPECT_EQ(HandledStop, ask("query", request));
    if (expected != nullptr) {
      EXPECT_EQ(expected, answer);
    } else {
      // For facts the host really supplies, only check that an answer replaced the preset and is
      // not empty.
      EXPECT_NE("old", answer);
      EXPECT_NE("", answer);
    }
    EXPECT_EQ(c.keyAfter, request.key);
    EXPECT_EQ(0, request.result);
  }
}

// Matching is case-sensitive, so "HostName" is unknown. Unknown or empty keys get Handled, not
// HandledStop, with result 3 and the answer untouched.
TEST_F(SystemAgent, UnknownSystemKeyIsAnsweredNotFound) {
  for (const char* key : {"HostName", "", "nosuchkey.arg"}) {
    SCOPED_TRACE(key);
    std::string answer = "untouched";
    SystemQueryParam request(key, 20, &answer, 0);
    EXPECT_EQ(Handled, ask("query", request));
    EXPECT_EQ(3, request.result);
    EXPECT_EQ("untouched", answer);
  }
}

// Types 26 and 19 on a type-20 key give result 5. A set on it returns HandledStop with result 11.
// The "list" group and another agent's name are not handled, leave the request alone and never
// touch the value.
TEST_F(SystemAgent, RequestsOfTheWrongTypeOrGroup) {
  std::string value = "untouched";
  SystemQueryParam query26("hostname", 26, &value, 0);
  EXPECT_EQ(Handled, ask("query", query26));
  EXPECT_EQ(5, query26.result);
  SystemQueryParam query19("hostname", 19, &value, 0);
  EXPECT_EQ(Handled, ask("query", query19));
  EXPECT_EQ(5, query19.result);
  SystemQueryParam set20("hostname", 20, &value, 0);
  EXPECT_EQ(HandledStop, ask("set", set20));
  EXPECT_EQ(11, set20.result);
  SystemQueryParam listed("hostname", 20, &value, 0);
  EXPECT_EQ(NotHandled, ask("list", listed));
  EXPECT_EQ(0, listed.result);
  EXPECT_EQ("hostname", listed.key);
  ImsMessage other("other", "query", "", &listed);
  EXPECT_EQ(NotHandled, agent_.handleMessage(other));
  EXPECT_EQ("untouched", value);
}

// A missing parameter, a ConfQueryParam, or a null variable pointer is not handled, and a foreign
// parameter is left unchanged.
TEST_F(SystemAgent, NullOrForeignParameterIsNotHandled) {
  ImsMessage empty("system", "query", "", nullptr);
  EXPECT_EQ(NotHandled, agent_.handleMessage(empty));
  ImsMessage emptySet("system", "set", "", nullptr);
  EXPECT_EQ(NotHandled, agent_.handleMessage(emptySet));

  long long number = 5;
  ConfQueryParam foreign("hostname", 20, &number, false);
  ImsMessage foreignQuery("system", "query", "", &foreign);
  EXPECT_EQ(NotHandled, agent_.handleMessage(foreignQuery));
  ImsMessage foreignSet("system", "set", "", &foreign);
  EXPECT_EQ(NotHandled, agent_.handleMessage(foreignSet));
  EXPECT_EQ(0, foreign.result);

  SystemQueryParam noVariable("hostname", 20, nullptr, 0);
  EXPECT_EQ(NotHandled, ask("query", noVariable));
  SystemQueryParam noValue("k", 21, nullptr, 0);
  EXPECT_EQ(NotHandled, ask("set", noValue));

  // On the bus nobody else takes them: the sender learns that nothing answered.
  ImsAgent sender("sender");
  ImsMessage sent("system", "query", "", &foreign);
  // sendMessage returns false because no agent on the bus handled the message.
  EXPECT_FALSE(sender.sendMessage(sent));
  ImsMessage sentEmpty("system", "set", "", nullptr);
  EXPECT_FALSE(sender.sendMessage(sentEmpty));
}

// SystemBase::Active is true while agent_ exists. hookMessage refuses a null parameter, yet a real
// request sent on the bus reaches the agent and is answered.
TEST_F(SystemAgent, HooksAnswerOnTheBusOnlyWhileTheAgentLives) {
  EXPECT_TRUE(SystemBase::Active);
  EXPECT_EQ(NotHandled, agent_.hookMessage(999999, ImsMessage("system", "query", "", nullptr)));
  ImsAgent sender("sender");
  std::string answer;
  SystemQueryParam request("currentuser", 20, &answer, 0);
  ImsMessage message("system", "query", "", &request);
  EXPECT_TRUE(sender.sendMessage(message));
  EXPECT_EQ("alice", answer);
}

// Once the agent's scope has ended, a message sent on the bus finds no handler.
TEST(SystemAgentLifetime, NoAnswerAfterTheAgentIsGone) {
  { SystemBase agent; }
  ImsAgent sender("sender");
  std::string answer;
  SystemQueryParam request("os", 20, &answer, 0);
  ImsMessage message("system", "query", "", &request);
  EXPECT_FALSE(sender.sendMessage(message));
}

struct ScopeCase {
  const char* key;
  const char* value;
};

TEST_F(SystemAgent, ClientAndServerScopesReadTheResourcesKey) {
  ASSERT_EQ(0, FileRegistry::set("Resources/InstallDir", "/opt/resources"));
  ASSERT_EQ(0, FileRegistry::set("InstallDir", "/opt/plain"));
  const ScopeCase kCases[] = {
      {"InstallDir:Client", "/opt/resources"},
      {"InstallDir:Server", "/opt/resources"},
      {"InstallDir:Other", "/opt/plain"},
      {"InstallDir:client", "/opt/plain"},
      {"InstallDir", "/opt/plain"},
  };
  for (const ScopeCase& c : kCases) {
    SCOPED_TRACE(c.key);
    std::string value;
    SystemQueryParam request(c.key, 24, &value, 0);
    EXPECT_EQ(HandledStop, ask("query", request));
    EXPECT_EQ(1, request.result);
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(c.key, request.key);
  }
}

// Registry outcomes map to result codes: a value stored under another type gives 4, a missing key
// gives 3, and a value found gives 1. An empty key also gives 3, and kTrim trims the variable even
// when nothing is read. Calling queryLocalConf or setLocalConf directly with type 20 returns
// Handled, with result 3 or 9.
TEST_F(SystemAgent, LocalQueryMapsRegistryCodes) {
  ASSERT_EQ(0, FileRegistry::setRaw("numbers", 3, "12", true));
  std::string text = "  keep  ";
  SystemQueryParam wrongType("numbers", 24, &text, 0);
  EXPECT_EQ(HandledStop, ask("query", wrongType));
  EXPECT_EQ(4, wrongType.result);
  SystemQueryParam missing("missing", 24, &text, SystemBase::kTrim);
  EXPECT_EQ(HandledStop, ask("query", missing));
  EXPECT_EQ(3, missing.result);
  EXPECT_EQ("keep", text);  // trimmed although nothing was read

  long long number = 0;
  SystemQueryParam found("numbers", 21, &number, 0);
  EXPECT_EQ(HandledStop, ask("query", found));
  EXPECT_EQ(1, found.result);
  EXPECT_EQ(12, number);
  SystemQueryParam emptyKey("", 21, &number, 0);
  EXPECT_EQ(HandledStop, ask("query", emptyKey));
  EXPECT_EQ(3, emptyKey.result);

  // Asked directly with a type it does not read.
  SystemQueryParam direct("numbers", 20, &text, 0);
  EXPECT_EQ(Handled, SystemBase::queryLocalConf(direct));
  EXPECT_EQ(3, direct.result);
  SystemQueryParam directSet("numbers", 20, &text, 0);
  EXPECT_EQ(Handled, SystemBase::setLocalConf(directSet));
  EXPECT_EQ(9, directSet.result);
}

// kAdd adds an int64 to the stored value, so 5 then 10. A double set twice without kAdd stays 2.5.
// kTrim trims the stored string and each list element, on set and on query, but leaves the
// requester's own text unchanged.
TEST_F(SystemAgent, LocalSetsWriteTheRegistryFiles) {
  long long add = 5;
  SystemQueryParam addInt("counter", 21, &add, SystemBase::kAdd | SystemBase::kTrim);
  EXPECT_EQ(HandledStop, ask("set", addInt));
  EXPECT_EQ(1, addInt.result);
  EXPECT_EQ("5\n", ZorvatTest::readFile(registry_.path("counter/int64")));
  EXPECT_EQ(HandledStop, ask("set", addInt));
  EXPECT_EQ("10\n", ZorvatTest::readFile(registry_.path("counter/int64")));

  unsigned long long big = 18446744073709551615ULL;
  SystemQueryParam setUInt("counter", 22, &big, 0);
  EXPECT_EQ(HandledStop, ask("set", setUInt));
  EXPECT_EQ("18446744073709551615\n", ZorvatTest::readFile(registry_.path("counter/uint64")));

  double half = 2.5;
  SystemQueryParam setDouble("counter", 23, &half, 0);
  EXPECT_EQ(HandledStop, ask("set", setDouble));
  EXPECT_EQ(HandledStop, ask("set", setDouble));
  EXPECT_EQ("2.5\n", ZorvatTest::readFile(registry_.path("counter/double")));

  std::string text = "  padded  ";
  SystemQueryParam trimmed("text", 24, &text, SystemBase::kTrim | SystemBase::kAdd);
  EXPECT_EQ(HandledStop, ask("set", trimmed));
  EXPECT_EQ("padded\n", ZorvatTest::readFile(registry_.path("text/string")));
  EXPECT_EQ("  padded  ", text);  // the requester's text stays as it was

  std::list<std::string> list{" a ", "b\t", ""};
  SystemQueryParam setList("items", 25, &list, SystemBase::kTrim);
  EXPECT_EQ(HandledStop, ask("set", setList));
  EXPECT_EQ("a;b;;\n", ZorvatTest::readFile(registry_.path("items/list")));
  ASSERT_EQ(0, FileRegistry::set("items", std::list<std::string>{" x ", "y "}));
  std::list<std::string> back;
  SystemQueryParam getList("items", 25, &back, SystemBase::kTrim);
  EXPECT_EQ(HandledStop, ask("query", getList));
  EXPECT_EQ((std::list<std::string>{"x", "y"}), back);

  // The regular file at "blocked" makes the key path invalid, so the set fails with result 11.
  ASSERT_TRUE(ZorvatTest::writeFile(registry_.path("blocked"), "a file"));
  SystemQueryParam failing("blocked/key", 24, &text, 0);
  EXPECT_EQ(HandledStop, ask("set", failing));
  EXPECT_EQ(11, failing.result);
}

}  // namespace
