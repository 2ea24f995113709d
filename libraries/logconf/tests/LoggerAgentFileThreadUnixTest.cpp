// The queued file agent on a full disk, which a limit on the size of a forked process's files
// stands in for.

#include <gtest/gtest.h>

#include <string>

#include "logconf/LoggerAgentFileThread.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::LoggerAgentFileThread;

class QueuedLogOnFullDisk : public testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }

  ZorvatTest::TempDir dir_;
};

TEST_F(QueuedLogOnFullDisk, FailedWriteStopsTheAgentForGood) {
  const std::string path = file("run.log");
  const int code = ZorvatTest::exitCodeWithFileSizeLimit(200, [&path] {
    LoggerAgentFileThread agent;
    if (!agent.start(path)) return 10;
    agent.write(std::string(400, 'x'));
    if (agent.stop()) return 11;
    if (agent.isRunning()) return 12;
    if (agent.write("refused")) return 13;
    return 0;
  });
  EXPECT_EQ(0, code);
}

}  // namespace
