#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <list>
#include <string>

#include "corelib/system/ProcessLock.h"
#include "corelib/tests/FakeCoreClock.h"
#include "corelib/tests/FakeSystemHost.h"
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
using ZorvatCorelibTest::FakeSystemHost;
using ZorvatCorelibTest::RegistryRoot;
using ZorvatTest::ScopedEnv;

// A live system agent on the default bus, over a registry of its own and a fake machine.
class SystemAgent : public testing::Test {
 protected:
  SystemAgent() {
    host_.setTypicalHost();
    host_.identity.release = "3.10.0-957.el7";
    host_.groups = {{"staff", {"alice", "bob"}}, {"wheel", {"bob"}}};
  }

  // Asks the agent directly and gives its answer.
  MessageHandleCode ask(const std::string& group, SystemQueryParam& request) {
    ImsMessage message("system", group, "", &request);
    return agent_.handleMessage(message);
  }

  ScopedEnv lang_{"LANG", "de_DE.UTF-8"};
  ScopedEnv hostOverride_{"zorvat_hostname", std::nullopt};
  RegistryRoot registry_;
  FakeSystemHost host_;
  SystemBase agent_;
};

struct SysKeyCase {
  const char* key;
  const char* answer;
  const char* keyAfter;
};

TEST_F(SystemAgent, SystemKeysAnswerFromTheSystemDetails) {
  const SysKeyCase kCases[] = {
      {"hostname", "build01.lab.test", "hostname"},
      {"hostname.ignored", "build01.lab.test", "hostname"},
      {"machinename", "build01", "machinename"},
      {"platform", "linux-64", "platform"},
      {"os", "linux", "os"},
      {"osversion", "31000", "osversion"},  // "031000" as a number
      {"oslang", "de_DE.UTF-8", "oslang"},
      {"keyboardlang", "DE:de", "keyboardlang"},
      {"keyboardtype", "[undef]", "keyboardtype"},
      {"arch", "x86_64", "arch"},
      {"domain", "lab.test", "domain"},
      {"currentuser", "alice", "currentuser"},
      {"osbits", "64", "osbits"},
      {"groups", "staff\nwheel", "groups"},
      {"groupusers.staff", "alice\nbob", "groupusers"},
      {"groupusers.nobody", "", "groupusers"},
      {"usergroups.bob", "staff\nwheel", "usergroups"},
      {"ip", "10.0.0.5\n192.168.1.7\n10.0.0.5", "ip"},
      {"diskserial.C:", "[unknown]", "diskserial"},
  };
  for (const SysKeyCase& c : kCases) {
    SCOPED_TRACE(c.key);
    std::string answer = "old";
    SystemQueryParam request(c.key, 20, &answer, 0);
    EXPECT_EQ(HandledStop, ask("query", request));
    EXPECT_EQ(c.answer, answer);
    EXPECT_EQ(c.keyAfter, request.key);
    EXPECT_EQ(0, request.result);
  }
}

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
  EXPECT_FALSE(sender.sendMessage(sent));
  ImsMessage sentEmpty("system", "set", "", nullptr);
  EXPECT_FALSE(sender.sendMessage(sentEmpty));
}

TEST_F(SystemAgent, HooksAnswerOnTheBusOnlyWhileTheAgentLives) {
  EXPECT_TRUE(SystemBase::Active);
  EXPECT_EQ(NotHandled, agent_.hookMessage(999999, ImsMessage("system", "query", "", nullptr)));
  ImsAgent sender("sender");
  std::string answer;
  SystemQueryParam request("os", 20, &answer, 0);
  ImsMessage message("system", "query", "", &request);
  EXPECT_TRUE(sender.sendMessage(message));
  EXPECT_EQ("linux", answer);
}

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
  // A set takes the key as it is, so the scoped query does not find it.
  std::string stored = "x";
  SystemQueryParam set("X:Client", 24, &stored, 0);
  EXPECT_EQ(HandledStop, ask("set", set));
  EXPECT_EQ(1, set.result);
  EXPECT_EQ("x\n", ZorvatTest::readFile(registry_.path("X:Client/string")));
  std::string value;
  SystemQueryParam query("X:Client", 24, &value, 0);
  EXPECT_EQ(HandledStop, ask("query", query));
  EXPECT_EQ(3, query.result);
}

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

TEST_F(SystemAgent, LockedSettingIsAnsweredUnreadable) {
  ASSERT_EQ(0, FileRegistry::set("locked", "v"));
  int toHolder[2];
  int fromHolder[2];
  ASSERT_EQ(0, ::pipe(toHolder));
  ASSERT_EQ(0, ::pipe(fromHolder));
  const pid_t holder = ::fork();
  if (holder == 0) {
    ZorvatCorelib::ProcessLock lock(registry_.path("locked"));
    const char state = lock.lock(true) ? 'L' : 'F';
    char go = 0;
    if (::write(fromHolder[1], &state, 1) == 1 && ::read(toHolder[0], &go, 1) >= 0) ::_exit(0);
    ::_exit(1);
  }
  char state = 0;
  ASSERT_EQ(1, ::read(fromHolder[0], &state, 1));
  ASSERT_EQ('L', state);
  {
    ZorvatCorelibTest::FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 1, 1));
    std::string text = "old";
    SystemQueryParam request("locked", 24, &text, 0);
    EXPECT_EQ(HandledStop, ask("query", request));
    EXPECT_EQ(6, request.result);
    EXPECT_EQ("old", text);
  }
  const char go = 'g';
  ASSERT_EQ(1, ::write(toHolder[1], &go, 1));
  ::waitpid(holder, nullptr, 0);
}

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

  ASSERT_TRUE(ZorvatTest::writeFile(registry_.path("blocked"), "a file"));
  SystemQueryParam failing("blocked/key", 24, &text, 0);
  EXPECT_EQ(HandledStop, ask("set", failing));
  EXPECT_EQ(11, failing.result);
}

TEST_F(SystemAgent, StandardFoldersAreReadWithoutAnAgent) {
  EXPECT_EQ("", SystemBase::getConfDir());
  ASSERT_EQ(0, FileRegistry::set("ConfigurationDir", "  /etc/zorvat conf  "));
  ASSERT_EQ(0, FileRegistry::set("InstallDir", "/opt/zorvat"));
  ASSERT_EQ(0, FileRegistry::set("TempDir", "/var/tmp/zorvat"));
  EXPECT_EQ("  /etc/zorvat conf  ", SystemBase::getConfDir());
  EXPECT_EQ("/opt/zorvat", SystemBase::getInstallDir());
  EXPECT_EQ("/var/tmp/zorvat", SystemBase::getTempDir());
  SystemBase::useFileRegistry();
  EXPECT_TRUE(SystemBase::UseFileRegistry);
}

}  // namespace
