#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/BasicFile.h"
#include "testsupport/TestSupport.h"

// BasicFile on POSIX file systems: links and permission bits.

namespace {

using Zorvat::BasicFile;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class BasicFileUnixTest : public testing::Test {
 protected:
  std::string makeFile(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writeFile(path, content)) << path;
    return path;
  }

  ZorvatTest::TempDir dir_;
};

// A new file is made only where nothing is: an existing file, a link and a dangling link
// (through which a file elsewhere would be created) are all refused and left as they were.
// The permissions asked for hold whatever the umask.
TEST_F(BasicFileUnixTest, CreateNewWritesOnlyAFileOfItsOwnWithTheGivenPermissions) {
  const std::string target = makeFile("target", "kept\n");
  ASSERT_EQ(0, ::symlink(target.c_str(), dir_.file("link").c_str()));
  ASSERT_EQ(0, ::symlink(dir_.file("elsewhere").c_str(), dir_.file("dangling").c_str()));
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"target", 14}, {"link", 14}, {"dangling", 14}, {"no/such/dir", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasicFile file;
    EXPECT_FALSE(file.createNew(dir_.file(c.name), 0600));
    EXPECT_EQ(c.error, file.getLastError());
    EXPECT_TRUE(file.isClosed());
  }
  EXPECT_EQ("kept\n", readFile(target));
  EXPECT_FALSE(ZorvatTest::pathExists(dir_.file("elsewhere")));

  const mode_t oldMask = ::umask(077);
  BasicFile file;
  const bool created = file.createNew(dir_.file("new"), 0640);
  ::umask(oldMask);
  ASSERT_TRUE(created);
  EXPECT_TRUE(file.writeLine("fresh"));
  file.close();
  EXPECT_EQ("fresh\n", readFile(dir_.file("new")));
  struct stat info {};
  ASSERT_EQ(0, ::stat(dir_.file("new").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

}  // namespace
