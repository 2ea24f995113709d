// The gzip text file where only POSIX systems can show the case: appenders in processes
// started with fork, and writes cut short by a file-size limit the way a full disk cuts them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/FileGZ.h"
#include "common/tests/FileGZTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileException;
using Zorvat::FileGZ;
using ZorvatTest::kDataLogMode;
using ZorvatTest::readAllLines;
using ZorvatTest::readFile;
using ZorvatTest::readMembers;
using ZorvatTest::writeMembers;

class FileGZUnixTest : public ZorvatTest::GzFileTest {};

TEST_F(FileGZUnixTest, AppendersInTwoProcessesLoseNoLine) {
  constexpr int kWriters = 2;
  constexpr int kRounds = 15;
  writeMembers(name_, {"start\n"});
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      for (int round = 0; round < kRounds && code == 0; ++round) {
        for (int attempt = 0;; ++attempt) {
          try {
            FileGZ file(name_);
            file.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
            file.writeLine("writer " + std::to_string(w) + " round " + std::to_string(round));
            file.close();
            break;
          } catch (const FileException& e) {
            const bool busy = e.getCode() == FileException::FL_IS_LOCKED ||
                              e.getCode() == FileException::FL_CANNOT_LOCK;
            if (!busy || attempt > 20000) {
              // The parent sees only the exit code: say why this writer gave up.
              std::fprintf(stderr, "writer %d round %d attempt %d: %s\n", w, round, attempt,
                           e.getDetailedMessage().c_str());
              code = 1;
              break;
            }
            ::usleep(200);
          }
        }
      }
      ::_exit(code);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::map<std::string, int> seen;
  FileGZ in(name_);
  in.open(Zorvat::FM_READ);
  for (const std::string& line : readAllLines(in)) ++seen[line];
  EXPECT_EQ(1, seen["start"]);
  for (int w = 0; w < kWriters; ++w) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string line = "writer " + std::to_string(w) + " round " + std::to_string(round);
      EXPECT_EQ(1, seen[line]) << line;
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(1 + kWriters * kRounds), seen.size());
  EXPECT_FALSE(hasTemp());
  EXPECT_FALSE(hasLock());
}

TEST_F(FileGZUnixTest, WriteThatCannotBeStoredKeepsTheOldContent) {
  // A file-size limit makes the writes fail the way a full disk does; random bytes do not
  // compress, so the stream outgrows it. Through a work file the old file stays as it was;
  // written in place, the old lines stay in front of what was written.
  std::string noise(1 << 20, '\0');
  std::uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  const struct {
    const char* name;
    std::int16_t mode;
    bool inPlace;
  } kCases[] = {{"work file", Zorvat::FM_WRITE, false}, {"data-log mode", kDataLogMode, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    writeMembers(name_, {"old\n"});
    const std::string before = readFile(name_);
    const int code = ZorvatTest::exitCodeWithFileSizeLimit(64 * 1024, [&] {
      try {
        FileGZ file(name_);
        file.open(c.mode);
        file.write(noise);
        file.close();
      } catch (const FileException& e) {
        return e.getCode() == FileException::FL_WRITE ||
                       e.getCode() == FileException::FL_CANNOT_CLOSE
                   ? 0
                   : 2;
      }
      return 1;
    });
    EXPECT_EQ(0, code) << "1: no failure reported, 2: another failure";
    if (c.inPlace) {
      EXPECT_EQ(0u, readMembers(name_).rfind("old\n", 0));
    } else {
      EXPECT_EQ(before, readFile(name_));
    }
    EXPECT_FALSE(hasTemp());
    EXPECT_FALSE(hasLock());
    EXPECT_FALSE(hasOldCopy());
  }
}

}  // namespace
