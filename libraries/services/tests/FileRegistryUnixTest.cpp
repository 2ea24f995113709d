// The registry's POSIX side: lock files that other processes hold or that links were planted
// at, forked writers, links inside a key, and the root read from the environment once per
// process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "corelib/system/ProcessLock.h"
#include "corelib/tests/FakeCoreClock.h"
#include "corelib/time/Clock.h"
#include "services/FileRegistry.h"
#include "services/tests/RegistryTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileRegistry;
using ZorvatCorelib::ProcessLock;
using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::FileRegistryTest;
using ZorvatCorelibTest::lockFileOf;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// Exit code of body run in a forked child; -1 when it did not exit normally.
int inChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(FileRegistryTest, RemovingAKeyNeverEmptiesALinkedFolderOutside) {
  const std::string outside = registry_.scratch("outside");
  ASSERT_EQ(0, ::mkdir(outside.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((outside + "/precious").c_str(), 0755));
  ASSERT_TRUE(writeFile(outside + "/precious/data", "keep"));
  ASSERT_EQ(0, FileRegistry::set("holder/own", "1"));
  ASSERT_EQ(0, ::symlink(outside.c_str(), registry_.path("holder/linked").c_str()));

  EXPECT_EQ(0, FileRegistry::removeKey("holder"));
  EXPECT_FALSE(ZorvatTest::pathExists(registry_.path("holder")));
  EXPECT_EQ("keep", readFile(outside + "/precious/data"));
}

TEST_F(FileRegistryTest, HeldKeyLockGivesCodeThreeAfterTheTimeOut) {
  ASSERT_EQ(0, FileRegistry::set("busy", "v"));
  ASSERT_EQ(0, FileRegistry::set("busy/sub", "v"));
  int toHolder[2];
  int fromHolder[2];
  ASSERT_EQ(0, ::pipe(toHolder));
  ASSERT_EQ(0, ::pipe(fromHolder));
  const pid_t holder = ::fork();
  if (holder == 0) {
    ProcessLock value(registry_.path("busy"));
    ProcessLock removal(registry_.path("busy/sub") + "/");
    const char ok = value.lock(true) && removal.lock(true) ? 'L' : 'F';
    char go = 0;
    if (::write(fromHolder[1], &ok, 1) == 1) {
      const ssize_t n = ::read(toHolder[0], &go, 1);
      static_cast<void>(n);
    }
    ::_exit(0);
  }
  char state = 0;
  ASSERT_EQ(1, ::read(fromHolder[0], &state, 1));
  ASSERT_EQ('L', state);
  {
    FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 1, 1));
    std::string text;
    long long number = 0;
    EXPECT_EQ(3, FileRegistry::setRaw("busy", 0, "v", true));
    EXPECT_EQ(3, FileRegistry::getRaw("busy", 0, text, true));
    EXPECT_EQ(3, FileRegistry::set("busy", "w"));
    EXPECT_EQ(3, FileRegistry::get("busy", text));
    EXPECT_EQ(3, FileRegistry::modify("busy", 1LL));
    EXPECT_EQ(1001 * 5, clock.sleeps());  // 10000 ms in steps of 10 ms, each time
    // Without the lock the value is still read.
    EXPECT_EQ(0, FileRegistry::getRaw("busy", 0, text, false));
    EXPECT_EQ("v", text);
    EXPECT_EQ(3, FileRegistry::removeKey("busy"));
    EXPECT_EQ(6, FileRegistry::get("busy", number, true));  // checked before locking
  }
  const char go = 'g';
  ASSERT_EQ(1, ::write(toHolder[1], &go, 1));
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(0, FileRegistry::removeKey("busy"));
}

TEST_F(FileRegistryTest, PlantedLinkAtTheLockFileNeitherLocksNorChangesItsTarget) {
  const std::string victim = registry_.scratch("victim");
  ASSERT_TRUE(writeFile(victim, "secret"));
  ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
  ASSERT_EQ(0, ::symlink(victim.c_str(), lockFileOf(registry_.path("planted")).c_str()));
  FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 1, 1));
  EXPECT_EQ(3, FileRegistry::set("planted", "v"));
  struct stat status {};
  ASSERT_EQ(0, ::stat(victim.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 07777);
  EXPECT_EQ("secret", readFile(victim));
}

// Lets the retry pauses of the per-key lock pass in a fraction of a millisecond, so that
// processes waiting for each other do not slow the test down. Time stands still otherwise;
// nothing here reads it.
class QuickClock : public ZorvatCorelib::Clock {
 public:
  QuickClock() { previous_ = install(this); }
  ~QuickClock() override { install(previous_); }
  int64_t unixMicroseconds() override { return 1700000000000000; }
  uint64_t monotonicNanoseconds() override { return 0; }
  void sleep(uint64_t) override { ::usleep(200); }

 private:
  Clock* previous_ = nullptr;
};

TEST_F(FileRegistryTest, ConcurrentProcessesNeitherLoseUpdatesNorTearValues) {
  constexpr int kWriters = 3;
  constexpr int kRounds = 40;
  const std::string kValues[] = {std::string(300, 'a') + "\n;\\", std::string(700, 'b')};
  ASSERT_EQ(0, FileRegistry::set("shared", kValues[0]));
  ASSERT_EQ(0, FileRegistry::setRaw("shared", FileRegistry::TypeInt64, "0", true));
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    if (child == 0) {
      QuickClock clock;
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        failures += FileRegistry::modify("shared", 1LL) != 0;
        failures += FileRegistry::set("shared", kValues[(writer + round) % 2]) != 0;
        std::string text;
        failures += FileRegistry::get("shared", text) != 0;
        failures += text != kValues[0] && text != kValues[1];
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  long long count = 0;
  EXPECT_EQ(0, FileRegistry::get("shared", count, true));
  EXPECT_EQ(kWriters * kRounds, count);
}

// The environment root is read once per process, so each case runs in a fresh copy of this
// test program.
TEST(FileRegistryRoot, EnvironmentRootWinsAndIsReadOnce) {
  ZorvatTest::TempDir dir;
  const std::string fromEnvironment = dir.file("env-root");
  const std::string fromSetter = dir.file("set-root");
  const auto runChild = [&](const std::string& environmentRoot, const std::string& expected) {
    return inChild([&] {
      ::setenv("ZORVAT_FREG_ROOT_CHILD", "1", 1);
      ::setenv("ZORVAT_FREG_DIR", environmentRoot.c_str(), 1);
      ::setenv("ZORVAT_TEST_SET_ROOT", fromSetter.c_str(), 1);
      ::setenv("ZORVAT_TEST_EXPECTED_ROOT", expected.c_str(), 1);
      char self[] = "/proc/self/exe";
      char filter[] = "--gtest_filter=FileRegistryRootChild.*";
      char disabled[] = "--gtest_also_run_disabled_tests";
      char* argv[] = {self, filter, disabled, nullptr};
      ::execv(self, argv);
      return 99;
    });
  };
  EXPECT_EQ(0, runChild(fromEnvironment, fromEnvironment));
  EXPECT_EQ("v\n", readFile(fromEnvironment + "/k/string"));
  EXPECT_FALSE(ZorvatTest::pathExists(fromSetter));
  // An empty variable counts as unset.
  EXPECT_EQ(0, runChild("", fromSetter));
  EXPECT_EQ("v\n", readFile(fromSetter + "/k/string"));
  for (const std::string& root : {fromEnvironment, fromSetter}) {
    std::remove(lockFileOf(root + "/k").c_str());
  }
}

// Not run on its own: the test above runs it in its child processes.
TEST(FileRegistryRootChild, DISABLED_UsesTheRootReadAtTheFirstCall) {
  if (std::getenv("ZORVAT_FREG_ROOT_CHILD") == nullptr) GTEST_SKIP() << "runs in a child only";
  const std::string expected = std::getenv("ZORVAT_TEST_EXPECTED_ROOT");
  FileRegistry::setRootDir(std::getenv("ZORVAT_TEST_SET_ROOT"));
  EXPECT_EQ(expected, FileRegistry::getRootDir());
  ::setenv("ZORVAT_FREG_DIR", "/elsewhere", 1);
  EXPECT_EQ(expected, FileRegistry::getRootDir());
  EXPECT_EQ(0, FileRegistry::set("k", "v"));
}

}  // namespace
