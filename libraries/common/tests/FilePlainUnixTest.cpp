// The plain text file where only POSIX systems can show the case: a writer killed at any
// moment, and writes cut short by a file-size limit the way a full disk cuts them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/Exception.h"
#include "common/FilePlain.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileException;
using Zorvat::FilePlain;
using ZorvatTest::kDataLogMode;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class FilePlainUnixTest : public ZorvatTest::TextFileTest {
 protected:
  FilePlainUnixTest() : TextFileTest("F") {}
};

TEST_F(FilePlainUnixTest, WorkFileThatCannotBeFlushedDoesNotReplaceTheFile) {
  // A file-size limit makes the final flush fail the way a full disk does.
  writeFile(name_, "old\n");
  const int code = ZorvatTest::exitCodeWithFileSizeLimit(1000, [this] {
    try {
      FilePlain file(name_);
      file.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
      file.write(std::string(2000, 'n'));  // stays in the stream buffer
      file.close();
    } catch (const FileException& e) {
      return e.getCode() == FileException::FL_FLUSH ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(0, code) << "1: no failure reported, 2: another failure";
  EXPECT_EQ("old\n", readFile(name_));
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
}

TEST_F(FilePlainUnixTest, DataLogWriteThatCannotBeFlushedIsReported) {
  // Appended in place, the bytes still in the stream buffer at close are all that is left of
  // the write; losing them must not pass as success.
  writeFile(name_, "a\n");
  const int code = ZorvatTest::exitCodeWithFileSizeLimit(1000, [this] {
    try {
      FilePlain log(name_);
      log.open(kDataLogMode);
      log.write(std::string(2000, 'n'));
      log.close();
    } catch (const FileException& e) {
      return e.getCode() == FileException::FL_FLUSH ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(0, code) << "1: no failure reported, 2: another failure";
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
}

TEST_F(FilePlainUnixTest, KilledWriterLeavesTheOldOrTheNewFileNeverAMix) {
  constexpr int kLines = 3000;
  auto generation = [](int g) {
    std::string text;
    for (int i = 0; i < kLines; ++i) text += "generation " + std::to_string(g) + " line\n";
    return text;
  };
  writeFile(name_, generation(0));
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        for (int g = 1;; ++g) {
          FilePlain file(name_);
          file.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
          for (int i = 0; i < kLines; ++i)
            file.writeLine("generation " + std::to_string(g) + " line");
          file.close();
        }
      } catch (...) {
        ::_exit(3);
      }
    }
    ::usleep(static_cast<useconds_t>(1000 + (round * 7919) % 40000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    const std::string content = readFile(name_);
    const std::size_t first = content.find(" line\n");
    ASSERT_NE(std::string::npos, first);
    const int g = std::stoi(content.substr(11, first - 11));
    EXPECT_EQ(generation(g), content) << "mixed or cut content of generation " << g;
    // The dead writer's lock would block the next one until it expires.
    ::unlink((name_ + ".lock").c_str());
  }
}

}  // namespace
