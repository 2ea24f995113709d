// Entry times through a symbolic link and with nanoseconds, which only POSIX systems let a test
// set.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::wide;
using ZorvatCorelib::FileTools;

// The tools' times count milliseconds from 1900; this value is 1970 in them.
constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;

// A folder a with a file f.
class FileToolsTreeTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file times below are set on a's file and on a link beside a, inside the temporary
    // folder.
    ASSERT_EQ(0, ::mkdir(a_.c_str(), 0755));
    ASSERT_TRUE(ZorvatTest::writeFile(a_ + "/f", "same"));
  }

  ZorvatTest::TempDir dir_;
  const std::string a_ = dir_.file("a");
};

TEST_F(FileToolsTreeTimes, TimesAreTheEntrysOwnInWholeSeconds) {
  const std::string file = a_ + "/f";
  const std::string link = dir_.file("link");
  ASSERT_EQ(0, ::symlink(file.c_str(), link.c_str()));
  // The modification time carries 500 nanoseconds, which the tools must drop, leaving whole
  // seconds.
  const struct timespec fileTimes[2] = {{1100000000, 0}, {1000000000, 500}};
  const struct timespec linkTimes[2] = {{1300000000, 0}, {1200000000, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), fileTimes, 0));
  // AT_SYMLINK_NOFOLLOW sets the link's own times, so they differ from those of its target.
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, link.c_str(), linkTimes, AT_SYMLINK_NOFOLLOW));

  EXPECT_EQ(1000000000ULL * 1000 + kUnixEpochMs, FileTools::lastModified(file));
  EXPECT_EQ(1100000000ULL * 1000 + kUnixEpochMs, FileTools::lastAccessed(wide(file)));
  // Reading the link gives the link's own time, 1200000000 s, and not the target's.
  EXPECT_EQ(1200000000ULL * 1000 + kUnixEpochMs, FileTools::lastModified(link));
  // utimensat cannot set a creation time, so only a recent lower bound is checked.
  EXPECT_GT(FileTools::firstCreated(file), 1600000000ULL * 1000 + kUnixEpochMs);
}

}  // namespace
