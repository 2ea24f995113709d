/*
 * Tests ProcessLock, a named lock that processes share through a file below /tmp. Other processes
 * come from fork: inChild runs a body in a child and returns its exit code, otherProcessCanLock
 * probes the lock from a fresh child, and HoldingChild keeps the lock held in a child until it is
 * released over a pipe. The fixture hands out names unique to this process and deletes their files
 * afterwards. FakeCoreClock counts the pauses of timed locks, so no real time passes. The later
 * tests place pipes, folders, symlinks and files owned by another user at the lock path and check
 * that the lock refuses them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "corelib/system/ProcessLock.h"
#include "corelib/tests/FakeCoreClock.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::ProcessLock;
using ZorvatCorelibTest::FakeCoreClock;
using ZorvatTest::TempDir;

// Exit code of body run in a forked child; -1 when it did not exit normally.
template <class Body>
int inChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  // A failed fork, a failed or mismatched wait, or a child ended by a signal all give -1, which no
  // body in this file returns.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether another process can take the lock right now.
bool otherProcessCanLock(const std::string& name) {
  return inChild([&] {
           ProcessLock lock(name);
           // lock(false) tries once and does not pause, so the probe never blocks on a held lock.
           return lock.lock(false) ? 0 : 1;
         }) == 0;
}

// A child process that holds a lock until told to let go.
class HoldingChild {
 public:
  // Two pipes order the processes. The child writes 'L' or 'F' on locked once lock(true) returns,
  // then blocks reading release until the parent writes. The parent closes the ends it does not
  // use and blocks on the state byte, so holds() is settled before the constructor returns. If a
  // pipe cannot be made, pid_ stays -1, holds() is false and release does nothing.
  explicit HoldingChild(const std::string& name) {
    int locked[2];
    int release[2];
    if (::pipe(locked) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ProcessLock lock(name);
      const char state = lock.lock(true) ? 'L' : 'F';
      char go = 0;
      // A read of 0 also counts, as when the parent's end is closed, so the child still unlocks
      // and exits.
      if (::write(locked[1], &state, 1) == 1 && ::read(release[0], &go, 1) >= 0) {
        lock.unlock();
      }
      ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    releaseFd_ = release[1];
    char state = 0;
    holds_ = ::read(locked[0], &state, 1) == 1 && state == 'L';
    ::close(locked[0]);
  }
  ~HoldingChild() { release(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  bool holds() const { return holds_; }
  // Lets the child unlock and end, and waits for it.
  void release() {
    // Resetting pid_ to -1 at the end makes later calls, such as the destructor's, do nothing.
    if (pid_ <= 0) return;
    const char go = 'g';
    if (::write(releaseFd_, &go, 1) != 1) ADD_FAILURE() << "cannot signal the holder";
    ::close(releaseFd_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool holds_ = false;
};

// Each test gets lock names of its own and leaves no lock file behind.
class ProcessLockTest : public testing::Test {
 protected:
  ~ProcessLockTest() override {
    for (const std::string& name : names_) std::remove(path(name).c_str());
  }

  // Combining the process id with a counter shared by all fixture instances keeps names distinct
  // between tests and between runs going on at the same time.
  std::string newName() {
    static int counter = 0;
    names_.push_back("zorvat-lock-test-" + std::to_string(::getpid()) + "-" +
                     std::to_string(++counter));
    return names_.back();
  }
  // Rebuilds the path that ProcessLock derives from a name, as the separator test shows.
  static std::string path(const std::string& name) { return "/tmp/lock_" + name; }

 private:
  std::vector<std::string> names_;
};

TEST_F(ProcessLockTest, NameSeparatorsBecomeUnderscoresBelowTmp) {
  // Each '/', ':' and '\\' in the name becomes '_'.
  ProcessLock lock("a/b:c\\d");
  EXPECT_TRUE(lock.initialize());
  EXPECT_EQ("/tmp/lock_a_b_c_d", lock.getName());
  EXPECT_THROW(lock.setName("other"), ProcessLock::AlreadyHaveName);
}

TEST_F(ProcessLockTest, NamelessLockThrowsAndNameCanBeSetOnce) {
  ProcessLock nameless;
  EXPECT_THROW(nameless.lock(true), ProcessLock::HaveNoName);
  EXPECT_THROW(nameless.lock(100ULL), ProcessLock::HaveNoName);
  try {
    nameless.lock(false);
    FAIL() << "no exception";
  } catch (const ProcessLock::HaveNoName& e) {
    EXPECT_EQ("HaveNoName", e.getName());
  }

  const std::string name = newName();
  nameless.setName(name);
  EXPECT_THROW(nameless.setName(name), ProcessLock::AlreadyHaveName);
  EXPECT_TRUE(nameless.lock(false));
  EXPECT_TRUE(nameless.unlock());
}

TEST_F(ProcessLockTest, NestedLocksNeedAsManyUnlocks) {
  const std::string name = newName();
  ProcessLock lock(name);
  ASSERT_TRUE(lock.lock(true));
  ASSERT_TRUE(lock.lock(false));
  EXPECT_FALSE(otherProcessCanLock(name));
  EXPECT_TRUE(lock.unlock());
  EXPECT_FALSE(otherProcessCanLock(name));
  EXPECT_TRUE(lock.unlock());
  EXPECT_TRUE(otherProcessCanLock(name));
  // A third unlock after two locks returns false because no level is held.
  EXPECT_FALSE(lock.unlock());
  // The lock file stays for the next user.
  EXPECT_TRUE(ZorvatTest::pathExists(path(name)));
  EXPECT_TRUE(lock.lock(10ULL));
  EXPECT_TRUE(lock.unlock());
}

TEST_F(ProcessLockTest, UnlockWithoutHoldingChangesNothing) {
  const std::string name = newName();
  ProcessLock lock(name);
  EXPECT_FALSE(lock.unlock());  // before any lock
  ASSERT_TRUE(lock.lock(true));
  // A forked child is not the holder.
  EXPECT_EQ(1, inChild([&] { return lock.unlock() ? 0 : 1; }));
  EXPECT_EQ(1, inChild([&] { return lock.reEnforce(::getpid()) ? 0 : 1; }));
  EXPECT_FALSE(otherProcessCanLock(name));
  // reEnforce succeeds only with the holding process's own id, and it adds a level. That is why
  // two unlocks are needed before another process can lock.
  EXPECT_FALSE(lock.reEnforce(::getpid() + 1));
  EXPECT_TRUE(lock.reEnforce(::getpid()));
  EXPECT_TRUE(lock.unlock());
  EXPECT_FALSE(otherProcessCanLock(name));
  EXPECT_TRUE(lock.unlock());
  EXPECT_TRUE(otherProcessCanLock(name));
}

TEST_F(ProcessLockTest, DestroyingAHolderReleasesEveryLevel) {
  const std::string name = newName();
  {
    ProcessLock lock(name);
    ASSERT_TRUE(lock.lock(true));
    ASSERT_TRUE(lock.lock(true));
    ASSERT_TRUE(lock.lock(true));
    EXPECT_FALSE(otherProcessCanLock(name));
  }
  EXPECT_TRUE(otherProcessCanLock(name));
}

struct TimeoutCase {
  unsigned long long timeoutMs;
  int attempts;
};

TEST_F(ProcessLockTest, TimedLockTriesEveryTenMillisecondsThenFails) {
  const std::string name = newName();
  HoldingChild holder(name);
  ASSERT_TRUE(holder.holds());
  // The pause count equals timeout / 10 + 1 in whole numbers: 100 gives 11, 25 gives 2 + 1 = 3,
  // and 5 gives 0 + 1 = 1.
  const TimeoutCase kCases[] = {{100, 11}, {25, 3}, {5, 1}};
  for (const TimeoutCase& c : kCases) {
    SCOPED_TRACE(c.timeoutMs);
    FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 1, 1));
    ProcessLock lock(name);
    EXPECT_FALSE(lock.lock(c.timeoutMs));
    EXPECT_EQ(c.attempts, clock.sleeps());  // a pause after every failed try
  }
  FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 1, 1));
  ProcessLock lock(name);
  EXPECT_FALSE(lock.lock(false));
  EXPECT_EQ(0, clock.sleeps());
}

// Lets the holder go during the third pause.
class ReleasingClock : public FakeCoreClock {
 public:
  explicit ReleasingClock(HoldingChild& holder)
      : FakeCoreClock(ZorvatCorelibTest::gmtValue(2024, 1, 1)), holder_(holder) {}
  void sleep(uint64_t milliseconds) override {
    FakeCoreClock::sleep(milliseconds);
    // release writes the go byte and waits for the child to exit, so the lock is free before the
    // next try.
    if (sleeps() == 3) holder_.release();
  }

 private:
  HoldingChild& holder_;
};

TEST_F(ProcessLockTest, TimedLockSucceedsWhenHolderLetsGoInTime) {
  const std::string name = newName();
  HoldingChild holder(name);
  ASSERT_TRUE(holder.holds());
  ReleasingClock clock(holder);
  ProcessLock lock(name);
  EXPECT_TRUE(lock.lock(100ULL));
  EXPECT_EQ(3, clock.sleeps());
  EXPECT_FALSE(otherProcessCanLock(name));
  EXPECT_TRUE(lock.unlock());
}

TEST_F(ProcessLockTest, NewLockFileGetsItsModeDespiteTheUmask) {
  const std::string name = newName();
  // Umask 077 would clear the group and other bits, so finding mode 0622 shows the mode is set
  // explicitly. The old umask is restored before any assertion can end the test.
  const mode_t old = ::umask(077);
  ProcessLock lock(name);
  const bool locked = lock.lock(true);
  ::umask(old);
  ASSERT_TRUE(locked);
  struct stat status {};
  // lstat is used rather than stat so that a symlink at the path cannot pass as a regular file.
  ASSERT_EQ(0, ::lstat(path(name).c_str(), &status));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(0622u, status.st_mode & 07777);
}

TEST_F(ProcessLockTest, ExistingLockFileKeepsItsMode) {
  const std::string name = newName();
  ASSERT_TRUE(ZorvatTest::writeFile(path(name), ""));
  ASSERT_EQ(0, ::chmod(path(name).c_str(), 0600));
  ProcessLock lock(name);
  ASSERT_TRUE(lock.lock(true));
  struct stat status {};
  ASSERT_EQ(0, ::stat(path(name).c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 07777);
}

TEST_F(ProcessLockTest, PlantedSymlinkIsRefusedAndItsTargetUntouched) {
  TempDir dir;
  const std::string victim = dir.file("victim");
  ASSERT_TRUE(ZorvatTest::writeFile(victim, "secret"));
  ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
  const std::string name = newName();
  // The lock path is made a symlink to a file whose mode and content are known beforehand.
  ASSERT_EQ(0, ::symlink(victim.c_str(), path(name).c_str()));

  ProcessLock lock(name);
  EXPECT_FALSE(lock.lock(false));
  EXPECT_FALSE(lock.lock(20ULL));
  // After the refusals, no descriptor is left open.
  EXPECT_FALSE(lock.assertFDescOpen());
  struct stat status {};
  ASSERT_EQ(0, ::stat(victim.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 07777);
  EXPECT_EQ("secret", ZorvatTest::readFile(victim));
}

TEST_F(ProcessLockTest, PlantedPipeOrFolderIsRefusedWithoutWaiting) {
  const std::string pipeName = newName();
  ASSERT_EQ(0, ::mkfifo(path(pipeName).c_str(), 0666));
  ProcessLock onPipe(pipeName);
  EXPECT_FALSE(onPipe.lock(true));  // a write-only open of a pipe would wait for a reader

  const std::string dirName = newName();
  ASSERT_EQ(0, ::mkdir(path(dirName).c_str(), 0777));
  ProcessLock onDir(dirName);
  EXPECT_FALSE(onDir.lock(true));
  ::rmdir(path(dirName).c_str());
}

TEST_F(ProcessLockTest, LockFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const std::string name = newName();
  ASSERT_TRUE(ZorvatTest::writeFile(path(name), ""));
  ASSERT_EQ(0, ::chmod(path(name).c_str(), 0666));
  // The file is given to another owner with mode 0666; the lock must refuse it and leave that mode
  // as it was.
  ASSERT_EQ(0, ::chown(path(name).c_str(), 54321, 54321));
  ProcessLock lock(name);
  EXPECT_FALSE(lock.lock(false));
  struct stat status {};
  ASSERT_EQ(0, ::stat(path(name).c_str(), &status));
  EXPECT_EQ(0666u, status.st_mode & 07777);
}

TEST_F(ProcessLockTest, LockFileIsClosedOnExec) {
  const std::string name = newName();
  ProcessLock lock(name);
  ASSERT_TRUE(lock.lock(true));
  int found = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  ASSERT_NE(nullptr, fds);
  // Walks this process's open descriptors and counts those whose link target is the lock path.
  // Exactly one is expected, and it must have FD_CLOEXEC set.
  while (const dirent* entry = ::readdir(fds)) {
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    char target[4096];
    // Reading at most sizeof target - 1 bytes keeps the result within the buffer. readlink does
    // not add a terminator, so the string is built from the returned length n.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string(target, static_cast<std::size_t>(n)) != path(name)) continue;
    ++found;
    EXPECT_NE(0, ::fcntl(std::stoi(entry->d_name), F_GETFD) & FD_CLOEXEC);
  }
  ::closedir(fds);
  EXPECT_EQ(1, found);
}

}  // namespace
