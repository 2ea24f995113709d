// The file agent's lock file beside the log, which POSIX systems keep (Windows takes a named
// mutex instead): one that a forked process holds, one that cannot be made, and where it lies.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/FileUtils.h"
#include "common/Monopoly.h"
#include "corelib/base/ProcessIds.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/tests/LogTestSupport.h"

namespace {

using Zorvat::LoggerAgentFile;

class LogFileLock : public ZorvatTest::LogFolderTest {};

// The note with which the log says that it goes on without its lock.
std::string lockNote(const std::string& lockPath) {
  return "Log file lock \"" + lockPath + "\" cannot be taken; the log is written without it.\n";
}

// Another process holds the log's lock, which lies beside the log: the first line waits two
// seconds for it (at once on the test clock), and then it and every later line go in without
// it and without waiting, after one note.
TEST_F(LogFileLock, BusyLockIsWaitedForOnceAndThenTheLogGoesOnWithoutIt) {
  const std::string lockPath = file("locked.log.lock");
  int ready[2];
  int release[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(release));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Zorvat::Monopoly lock(lockPath);
    const char held = lock.enforce() ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    char done = 0;
    (void)!::read(release[0], &done, 1);
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(1, ::read(ready[0], &held, 1));
  ASSERT_EQ('y', held);

  LoggerAgentFile::fileNotesOff();
  {
    LoggerAgentFile agent;
    agent.setFile(file("locked.log"));
    EXPECT_TRUE(agent.write("while locked"));
    EXPECT_GE(clock_.sleptMs(), 2000u);
    const std::uint64_t slept = clock_.sleptMs();
    EXPECT_TRUE(agent.write("still locked"));
    EXPECT_EQ(slept, clock_.sleptMs());
    EXPECT_EQ(lockNote(lockPath) + "while locked\nstill locked\n", read("locked.log"));
  }
  // Not ours to remove.
  EXPECT_TRUE(ZorvatTest::pathExists(lockPath));
  (void)!::write(release[1], "x", 1);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// A lock file that cannot be made (a folder is in its place) costs no wait at all.
TEST_F(LogFileLock, LockThatCannotBeMadeCostsNoWaitAndOneNote) {
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(file("run.log.lock")));
  LoggerAgentFile::fileNotesOff();
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  EXPECT_TRUE(agent.write("one"));
  EXPECT_TRUE(agent.write("two"));
  EXPECT_EQ(0u, clock_.sleptMs());
  EXPECT_EQ(lockNote(file("run.log.lock")) + "one\ntwo\n", read("run.log"));
}

// The lock lies beside the log while the agent writes it, and goes when the log moves or the
// agent ends; nothing is left in the shared temporary folder.
TEST_F(LogFileLock, LockFileLiesBesideTheLogAndGoesWithIt) {
  const std::string baseName =
      "beside-" + std::to_string(ZorvatCorelib::currentProcessId()) + ".log";
  {
    LoggerAgentFile agent;
    agent.setFile(file(baseName));
    ASSERT_TRUE(agent.write("first"));
    EXPECT_TRUE(ZorvatTest::pathExists(file(baseName + ".lock")));
    agent.setFile(file("next.log"));
    EXPECT_FALSE(ZorvatTest::pathExists(file(baseName + ".lock")));
    ASSERT_TRUE(agent.write("second"));
    EXPECT_TRUE(ZorvatTest::pathExists(file("next.log.lock")));
  }
  EXPECT_FALSE(ZorvatTest::pathExists(file("next.log.lock")));
  EXPECT_FALSE(ZorvatTest::pathExists("/tmp/Zorvat-Lock-LogFile_" + baseName));
  EXPECT_NE(std::string::npos, read(baseName).find("first\n"));
  EXPECT_NE(std::string::npos, read("next.log").find("second\n"));
}

}  // namespace
