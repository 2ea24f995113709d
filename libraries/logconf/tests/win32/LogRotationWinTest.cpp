// The log file under Windows' sharing rules: a program that reads the log while it grows (a
// viewer, a tail) shares it for reading and writing but not for deletion, so the system refuses
// to rename it for as long as that program holds it.

#include <gtest/gtest.h>
#include <windows.h>

#include <list>
#include <string>

#include "common/FileUtils.h"
#include "common/SystemInfo.h"
#include "common/win32/FileOpsSeam.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerAgentFileThread.h"
#include "logconf/tests/LogTestSupport.h"

namespace {

using Zorvat::LoggerAgentFile;

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Every pause a rename takes between its tries, counted instead of slept.
int pauses = 0;
void countPause(unsigned long) { ++pauses; }

class LogRotationWin : public ZorvatTest::LogFolderTest {
 protected:
  LogRotationWin() : savedPause_(Zorvat::FileOpsSeam::pause) {
    Zorvat::FileOpsSeam::pause = countPause;
    pauses = 0;
    LoggerAgentFile::setCounterPrefix("Seatrak");
  }
  ~LogRotationWin() override {
    Zorvat::FileOpsSeam::pause = savedPause_;
    if (holder_ != INVALID_HANDLE_VALUE) ::CloseHandle(holder_);
  }

  // Opens the file as a viewer does.
  void hold(const std::string& name) {
    holder_ = ::CreateFileA(file(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder_) << ::GetLastError();
  }
  void letGo() {
    ::CloseHandle(holder_);
    holder_ = INVALID_HANDLE_VALUE;
  }

  void (*savedPause_)(unsigned long);
  HANDLE holder_ = INVALID_HANDLE_VALUE;
};

// Each rotation time of a log held by a viewer cost six tries 2 s apart, under the lock that
// every thread that logs waits for: the polls of a live run came 11 to 12 s late at every
// rotation, those of a test run stalled for minutes. The rename is tried once, without a pause,
// the sharing violation is said once, and the lines go on; let go, the log rotates.
TEST_F(LogRotationWin, LogHeldByAViewerIsNeverWaitedForAndRotatesOnceLetGo) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateTime);
  LoggerAgentFile::setRotationTime(Zorvat::TimeSpan(0, 0, 1, 0));
  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 20, 30));
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("opens"));
  hold("run.log");

  for (int minute = 21; minute <= 23; ++minute) {
    clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, minute));
    ASSERT_TRUE(agent.write("10:" + std::to_string(minute)));
  }
  EXPECT_EQ(0, pauses);
  const std::string held = read("run.log");
  EXPECT_EQ(1, countOf(held, "Log file rotation error. (32)")) << held;
  EXPECT_NE(std::string::npos, held.find(written("10:21\n10:22\n10:23\n"))) << held;
  EXPECT_TRUE(Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "run_*.log").empty());

  letGo();
  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 24));
  ASSERT_TRUE(agent.write("10:24"));
  EXPECT_EQ(0, pauses);
  EXPECT_EQ(1u, Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "run_*.log").size());
  EXPECT_EQ(std::string::npos, read("run.log").find("10:23"));
}

// The queued log's writer tried its rename six times 2 s apart and then stopped for good:
// every later line was lost. Held by a viewer, the file takes the lines on and rotates at the
// first pass after it is let go.
TEST_F(LogRotationWin, QueuedLogHeldByAViewerKeepsItsLinesAndRotatesOnceLetGo) {
  // Full, where the next file is not with the few lines it gets here.
  ASSERT_TRUE(ZorvatTest::writeFile(file("queued.log"), "old\n" + std::string(1000, '.') + "\n"));
  hold("queued.log");
  Zorvat::LoggerAgentFileThread agent;
  agent.setSizeLimit(1000);
  ASSERT_TRUE(agent.start(file("queued.log")));
  const auto waitFor = [this](const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      if (read("queued.log").find(text) != std::string::npos) return true;
      ::Sleep(10);
    }
    return false;
  };
  // Two lines a pass apart: the second comes after at least one more attempt.
  ASSERT_TRUE(agent.write("first"));
  ASSERT_TRUE(waitFor("first\n"));
  ASSERT_TRUE(agent.write("second"));
  ASSERT_TRUE(waitFor("second\n"));
  EXPECT_TRUE(agent.isRunning());
  EXPECT_EQ(0, pauses);
  EXPECT_EQ(1, countOf(read("queued.log"), "Log file rotation error. (32)"));

  letGo();
  ASSERT_TRUE(agent.write("third"));
  ASSERT_TRUE(waitFor("continued from"));
  EXPECT_TRUE(agent.stop());
  EXPECT_EQ(0, pauses);
  const std::list<std::string> rotated =
      Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "queued-*.log");
  ASSERT_EQ(1u, rotated.size());
  const std::string old = ZorvatTest::readFile(rotated.front());
  EXPECT_EQ(0u, old.find("old\n"));
  EXPECT_NE(std::string::npos, old.find("third\n"));
  const std::string last = " : Rotating log file\n";
  EXPECT_EQ(old.size() - last.size(), old.rfind(last)) << old;
}

}  // namespace
