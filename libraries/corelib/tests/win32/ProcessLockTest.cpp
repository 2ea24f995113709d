// The Windows process lock: a named mutex in the global namespace, held by the process that
// created it. Holders in other processes are this test binary started again, running the
// disabled test below.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "corelib/system/ProcessLock.h"
#include "corelib/tests/FakeCoreClock.h"

namespace {

using ZorvatCorelib::ProcessLock;
using ZorvatCorelibTest::FakeCoreClock;

constexpr char kChildLock[] = "ZORVAT_TEST_LOCK_NAME";
constexpr char kChildUnlocks[] = "ZORVAT_TEST_LOCK_UNLOCKS";
constexpr DWORD kWaitMs = 60000;

// A name no other test and no earlier run uses.
std::string newName() {
  static int counter = 0;
  return "zorvat-lock-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++counter);
}

// An event of the test, named after the lock; closed when the object goes.
class Event {
 public:
  explicit Event(const std::string& name)
      : handle_(CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
  ~Event() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  bool wait() const { return WaitForSingleObject(handle_, kWaitMs) == WAIT_OBJECT_0; }
  void set() const { SetEvent(handle_); }

 private:
  HANDLE handle_;
};

// Another process that takes the lock, reports it through the event "<name>-held" and keeps
// it until the event "<name>-release"; then it unlocks or (unlocks false) simply ends.
class HoldingProcess {
 public:
  HoldingProcess(const std::string& name, bool unlocks)
      : held_(name + "-held"), release_(name + "-release") {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self +
                          "\" --gtest_filter=ProcessLockChild.DISABLED_HoldsTheLock"
                          " --gtest_also_run_disabled_tests";
    SetEnvironmentVariableA(kChildLock, name.c_str());
    SetEnvironmentVariableA(kChildUnlocks, unlocks ? "1" : "0");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != 0;
    SetEnvironmentVariableA(kChildLock, nullptr);
    SetEnvironmentVariableA(kChildUnlocks, nullptr);
    holds_ = started_ && held_.wait();
  }
  ~HoldingProcess() {
    if (!started_) return;
    release();
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  bool holds() const { return holds_; }
  // Lets the holder go on and waits for it to end; its exit code, -1 when it did not end.
  int release() {
    release_.set();
    if (WaitForSingleObject(process_.hProcess, kWaitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  Event held_;
  Event release_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  bool holds_ = false;
};

TEST(ProcessLockChild, DISABLED_HoldsTheLock) {
  const char* name = std::getenv(kChildLock);
  ASSERT_NE(nullptr, name);
  ProcessLock lock(name);
  ASSERT_TRUE(lock.lock(1000ULL));
  Event(std::string(name) + "-held").set();
  ASSERT_TRUE(Event(std::string(name) + "-release").wait());
  if (std::string(std::getenv(kChildUnlocks)) == "1") {
    ASSERT_TRUE(lock.unlock());
  } else {
    // Ends holding the lock: the mutex must go with the process.
    std::_Exit(0);
  }
}

TEST(ProcessLockWindows, NameSeparatorsBecomeUnderscoresInTheGlobalNamespace) {
  ProcessLock lock("a/b:c\\d");
  EXPECT_TRUE(lock.initialize());
  EXPECT_EQ("Global\\a_b_c_d", lock.getName());
  ProcessLock nameless;
  EXPECT_THROW(nameless.lock(100ULL), ProcessLock::HaveNoName);
  EXPECT_THROW(nameless.lock(true), ProcessLock::HaveNoName);
}

TEST(ProcessLockWindows, HeldLockRefusesAnotherHolderForTheWholeTimeout) {
  const std::string name = newName();
  ProcessLock first(name);
  ProcessLock second(name);
  ASSERT_TRUE(first.lock(100ULL));
  {
    FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 5, 1));
    EXPECT_FALSE(second.lock(100ULL));
    // 100 / 10 + 1 attempts, each followed by a pause of 10 ms.
    EXPECT_EQ(11, clock.sleeps());
    EXPECT_FALSE(second.lock(false));
  }
  EXPECT_FALSE(second.unlock());
  EXPECT_TRUE(first.unlock());
  EXPECT_TRUE(second.lock(false));
  EXPECT_TRUE(second.unlock());
}

TEST(ProcessLockWindows, NestedLocksKeepTheMutexUntilTheLastUnlock) {
  const std::string name = newName();
  ProcessLock holder(name);
  ProcessLock other(name);
  ASSERT_TRUE(holder.lock(100ULL));
  ASSERT_TRUE(holder.lock(true));
  ASSERT_TRUE(holder.unlock());
  EXPECT_FALSE(other.lock(false));
  ASSERT_TRUE(holder.unlock());
  EXPECT_FALSE(holder.unlock());
  EXPECT_TRUE(other.lock(false));
}

TEST(ProcessLockWindows, DestructorReleasesEveryLevel) {
  const std::string name = newName();
  {
    ProcessLock holder(name);
    ASSERT_TRUE(holder.lock(100ULL));
    ASSERT_TRUE(holder.lock(100ULL));
  }
  ProcessLock other(name);
  EXPECT_TRUE(other.lock(false));
}

TEST(ProcessLockWindows, OtherProcessHoldsUntilItUnlocks) {
  const std::string name = newName();
  HoldingProcess holder(name, true);
  ASSERT_TRUE(holder.holds());
  ProcessLock lock(name);
  EXPECT_FALSE(lock.lock(100ULL));
  EXPECT_EQ(0, holder.release());
  EXPECT_TRUE(lock.lock(100ULL));
}

TEST(ProcessLockWindows, LockOfAnEndedHolderIsFree) {
  const std::string name = newName();
  HoldingProcess holder(name, false);
  ASSERT_TRUE(holder.holds());
  ProcessLock lock(name);
  EXPECT_FALSE(lock.lock(false));
  EXPECT_EQ(0, holder.release());
  EXPECT_TRUE(lock.lock(100ULL));
}

TEST(ProcessLockWindows, WaitingLockTakesTheLockOnceTheOtherProcessLetsGo) {
  const std::string name = newName();
  HoldingProcess holder(name, true);
  ASSERT_TRUE(holder.holds());
  // Released on another thread while lock(0) waits here.
  HANDLE releaser = CreateThread(
      nullptr, 0,
      [](void* argument) -> DWORD {
        Sleep(200);
        return static_cast<DWORD>(static_cast<HoldingProcess*>(argument)->release());
      },
      &holder, 0, nullptr);
  ASSERT_NE(nullptr, releaser);
  ProcessLock lock(name);
  EXPECT_TRUE(lock.lock(0ULL));
  WaitForSingleObject(releaser, kWaitMs);
  CloseHandle(releaser);
}

}  // namespace
