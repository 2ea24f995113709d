// The system agent's POSIX side: a key no Windows folder may be named, a setting whose lock a
// forked process holds, and the installation's folders, which Linux keeps in the file registry
// (Windows keeps them in the registry: tests/win32/SystemBaseLocalTest.cpp).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "corelib/system/ProcessLock.h"
#include "corelib/tests/FakeCoreClock.h"
#include "services/FileRegistry.h"
#include "services/SystemBase.h"
#include "services/tests/RegistryTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileRegistry;
using ZorvatCorelib::HandledStop;
using ZorvatCorelib::ImsMessage;
using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::SystemBase;
using ZorvatCorelib::SystemQueryParam;

// A live system agent over a registry of its own.
class FileStoreAgent : public testing::Test {
 protected:
  MessageHandleCode ask(const std::string& group, SystemQueryParam& request) {
    ImsMessage message("system", group, "", &request);
    return agent_.handleMessage(message);
  }

  ZorvatCorelibTest::RegistryRoot registry_;
  SystemBase agent_;
};

// A set takes the key as it is, so the scoped query does not find it. (A key with ':' is no
// folder name on Windows.)
TEST_F(FileStoreAgent, SetTakesAScopedKeyAsItIs) {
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

TEST_F(FileStoreAgent, LockedSettingIsAnsweredUnreadable) {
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

TEST_F(FileStoreAgent, StandardFoldersAreReadWithoutAnAgent) {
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
