#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <list>
#include <string>
#include <thread>

#include "common/DateTime.h"
#include "common/FileUtils.h"
#include "common/tests/TimeTestSupport.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerAgentFileThread.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::LoggerAgentFileThread;

class QueuedLog : public testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string read(const std::string& name) const { return ZorvatTest::readFile(file(name)); }
  // Waits until the file holds the text: at most ten seconds, a bound that only a writer that
  // never writes passes, also on a loaded machine.
  bool waitFor(const std::string& name, const std::string& text) const {
    for (int i = 0; i < 1000; ++i) {
      if (read(name).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::list<std::string> logsMatching(const std::string& pattern) const {
    return Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), pattern);
  }

  ZorvatTest::TempDir dir_;
};

TEST_F(QueuedLog, LineQueuedBeforeStartIsWrittenByTheFirstPass) {
  LoggerAgentFileThread agent;
  ASSERT_TRUE(agent.write("early"));
  ASSERT_TRUE(agent.start(file("run.log")));
  EXPECT_EQ(file("run.log"), agent.getURL());
  EXPECT_TRUE(waitFor("run.log", "early\n"));
  const std::string text = read("run.log");
  EXPECT_EQ(" : Zorvat VERSION(7.0.0.0) REVISION(25749)\n\nearly\n", text.substr(19)) << text;
  EXPECT_TRUE(agent.stop());
}

// The writer used to loop until cancelled, so every stop cancelled it, possibly while it held
// the queue lock or was inside stdio. It must end by itself after writing the queue.
TEST_F(QueuedLog, StopEndsTheWriterWithoutCancellingItAndLosesNoLine) {
  LoggerAgentFileThread agent;
  ASSERT_TRUE(agent.start(file("run.log")));
  auto writeMany = [&agent](const std::string& tag) {
    for (int i = 0; i < 500; ++i) agent.write(tag + std::to_string(i));
  };
  std::thread first(writeMany, "a");
  std::thread second(writeMany, "b");
  first.join();
  second.join();
  EXPECT_TRUE(agent.stop()) << "the writer was cancelled or failed";
  EXPECT_FALSE(agent.hasWriterThread());
  const std::string text = read("run.log");
  for (const char* tag : {"a", "b"}) {
    for (int i = 0; i < 500; ++i) {
      ASSERT_NE(std::string::npos, text.find(tag + std::to_string(i) + "\n")) << tag << i;
    }
  }
  EXPECT_TRUE(agent.isRunning()) << "a stopped agent can start again";
  ASSERT_TRUE(agent.write("queued while stopped"));
  ASSERT_TRUE(agent.start(file("run.log")));
  EXPECT_TRUE(agent.stop());
  EXPECT_NE(std::string::npos, read("run.log").find("queued while stopped\n"));
}

TEST_F(QueuedLog, FullFileIsRotatedBeforeTheWriterStarts) {
  ASSERT_TRUE(ZorvatTest::writeFile(file("run.log"), ""));
  std::filesystem::resize_file(file("run.log"), LoggerAgentFileThread::kDefaultSizeLimit);
  LoggerAgentFileThread agent;
  ASSERT_TRUE(agent.start(file("run.log")));
  EXPECT_TRUE(agent.hasWriterThread());
  const std::list<std::string> rotated = logsMatching("run-*.log");
  ASSERT_EQ(1u, rotated.size());
  const std::string old = ZorvatTest::readFile(rotated.front());
  EXPECT_EQ(" : ROTATING OLD LOG FILE\n",
            old.substr(LoggerAgentFileThread::kDefaultSizeLimit + 2 + 19));
  EXPECT_NE(std::string::npos,
            read("run.log").find("REVISION(25749)\n         Log file continued from \"" +
                                 rotated.front() + "\"\n"));
  EXPECT_TRUE(agent.stop());
}

TEST_F(QueuedLog, PathWithoutSuffixRotatesToANameEndingInADot) {
  ASSERT_TRUE(ZorvatTest::writeFile(file("run"), "old\n"));
  LoggerAgentFileThread agent;
  agent.setSizeLimit(4);
  ASSERT_TRUE(agent.start(file("run")));
  EXPECT_TRUE(agent.stop());
  const std::list<std::string> rotated = logsMatching("run-*");
  ASSERT_EQ(1u, rotated.size());
  // The time stamp and the dot; Windows drops the dot that ends a file name.
#ifdef _WIN32
  constexpr std::size_t kAdded = 15;
#else
  constexpr std::size_t kAdded = 16;
#endif
  EXPECT_EQ(kAdded == 16, rotated.front().back() == '.');
  EXPECT_EQ(file("run-").size() + kAdded, rotated.front().size());
}

TEST_F(QueuedLog, WriterRotatesAFileThatGrewPastTheLimit) {
  LoggerAgentFileThread agent;
  agent.setSizeLimit(300);
  for (int i = 0; i < 10; ++i) agent.write("line " + std::to_string(i) + std::string(40, '.'));
  ASSERT_TRUE(agent.start(file("run.log")));
  ASSERT_TRUE(waitFor("run.log", "line 9"));
  agent.write("after the limit");
  // The writer's next pass finds the file full. A stop that reaches it before it is back at
  // the start of its loop would end it first, so the test waits for that pass.
  std::list<std::string> rotated;
  for (int i = 0; i < 1000 && rotated.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rotated = logsMatching("run-*.log");
  }
  EXPECT_TRUE(agent.stop());
  ASSERT_EQ(1u, rotated.size());
  const std::string old = ZorvatTest::readFile(rotated.front());
  // The queue goes into the old file before the rotation note.
  EXPECT_NE(std::string::npos, old.find("line 9"));
  const std::size_t last = old.find("after the limit\n");
  EXPECT_NE(std::string::npos, last);
  EXPECT_LT(last, old.find(" : Rotating log file\n"));
  EXPECT_NE(std::string::npos, read("run.log").find("continued from \"" + rotated.front() + "\""));
}

// A rename refused (here by a folder under the rotated name; on Windows by any program that
// holds the file) was tried for ten seconds and then stopped the agent for good: every later
// line was lost. The lines go on into the file, the refusal is said once, each pass of the
// writer tries again, and the first that succeeds rotates.
TEST_F(QueuedLog, RefusedRotationKeepsEveryLineAndRotatesOnceTheRenameIsPossible) {
  // A clock that stands still gives every attempt the same rotated name.
  const ZorvatTest::FakeClock clock(ZorvatTest::kNow);
  const std::string rotated =
      file("run-" + Zorvat::DateTime(ZorvatTest::kNow).toStringLocal(true, false) + ".log");
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(rotated));
  ASSERT_TRUE(ZorvatTest::writeFile(rotated + "/keep", "x"));
  // Full, where the next file is not with the few lines it gets here.
  ASSERT_TRUE(ZorvatTest::writeFile(file("run.log"), "old\n" + std::string(1000, '.') + "\n"));
  LoggerAgentFileThread agent;
  agent.setSizeLimit(1000);
  ASSERT_TRUE(agent.start(file("run.log")));
  // Two lines a pass apart: the second comes after at least one more attempt.
  ASSERT_TRUE(agent.write("first"));
  ASSERT_TRUE(waitFor("run.log", "first\n"));
  ASSERT_TRUE(agent.write("second"));
  ASSERT_TRUE(waitFor("run.log", "second\n"));
  EXPECT_TRUE(agent.isRunning());
  const std::string held = read("run.log");
  EXPECT_EQ(0u, held.find("old\n"));
  EXPECT_EQ(held.rfind("Log file rotation error."), held.find("Log file rotation error.")) << held;
  EXPECT_NE(std::string::npos, held.find("Log file rotation error.")) << held;

  std::filesystem::remove_all(rotated);
  ASSERT_TRUE(agent.write("third"));
  ASSERT_TRUE(waitFor("run.log", "continued from \"" + rotated + "\""));
  EXPECT_TRUE(agent.stop());
  // What was queued goes into the old file before it is renamed.
  const std::string old = ZorvatTest::readFile(rotated);
  EXPECT_EQ(0u, old.find("old\n"));
  EXPECT_NE(std::string::npos, old.find("third\n"));
  const std::string last = " : Rotating log file\n";
  EXPECT_EQ(old.size() - last.size(), old.rfind(last)) << old;
}

TEST_F(QueuedLog, MessengerMovesTheQueuedLogToANewFile) {
  Zorvat::LogMessenger::setThreaded(true);
  {
    Zorvat::LogMessenger messenger;
    Zorvat::LogMessenger::setThreaded(false);
    EXPECT_TRUE(messenger.write("before any file"));
    messenger.setLogFile(file("first.log"));
    EXPECT_TRUE(messenger.write("for the first"));
    messenger.setLogFile(file("second.log"));
    EXPECT_TRUE(messenger.write("for the second"));
  }
  EXPECT_NE(std::string::npos, read("first.log").find("before any file\nfor the first\n"));
  EXPECT_NE(std::string::npos, read("second.log").find("for the second\n"));
  EXPECT_EQ(std::string::npos, read("second.log").find("for the first"));
}

}  // namespace
