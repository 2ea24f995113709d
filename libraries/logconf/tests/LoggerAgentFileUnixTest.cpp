// The file agent's lock against a lock that a forked process holds.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/Monopoly.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/tests/LogTestSupport.h"
#include "logconf/tests/LoggerAgentFileTestSupport.h"

namespace {

using Zorvat::LoggerAgentFile;
using ZorvatTest::lockNote;

class LogFileLock : public ZorvatTest::LogFolderTest {};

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

}  // namespace
