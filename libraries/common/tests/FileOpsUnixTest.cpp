// File operations whose cases only POSIX systems have: names holding wildcards, execute and
// permission bits, file systems mounted side by side.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/FileOps.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileOps;
using ZorvatTest::readFile;

// Checks the POSIX-only cases of FileOps, running each test in the scratch folder that the
// FolderTest fixture provides as dir_ and fills through makeFile. The cases are a name holding
// '*', a rename across two file systems, the PATH lookup, how attribute flags become permission
// bits, and the attributes that getFileInfo reports. The permissions helper reads a file's mode
// back so that a test can compare it with the bits it expects.
class FileOpsUnixTest : public ZorvatTest::FolderTest {
 protected:
  // Masks st_mode with 07777, keeping the permission, setuid, setgid and sticky bits and dropping
  // the file-type bits; a failed stat yields 0.
  static mode_t permissions(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
};

// A '*' may be part of a POSIX file name; such a file still does not count as existing.
TEST_F(FileOpsUnixTest, WildcardsAreRejectedEvenInTheNameOfAnExistingFile) {
  const std::string starred = makeFile("a*b", "x");
  EXPECT_FALSE(FileOps::exists(starred));
}

TEST_F(FileOpsUnixTest, RenameAcrossFileSystemsCopiesThenRemoves) {
  struct stat here;
  struct stat shm;
  ASSERT_EQ(0, ::stat(dir_.path().c_str(), &here));
  // Skips unless /dev/shm exists, lies on another device than the scratch folder (otherwise the
  // rename would not cross file systems) and is writable; access returns nonzero on refusal.
  if (::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK)) {
    GTEST_SKIP() << "no second writable file system";
  }
  const std::string source = makeFile("moving", "payload");
  // The process id keeps concurrent runs apart in the shared /dev/shm.
  const std::string target = "/dev/shm/zorvat-fileops-" + std::to_string(::getpid());
  ASSERT_TRUE(FileOps::rename(source, target, true));
  EXPECT_FALSE(FileOps::exists(source));
  EXPECT_EQ("payload", readFile(target));
  ::unlink(target.c_str());
}

TEST_F(FileOpsUnixTest, WhichPathSkipsEmptyPiecesAndNonExecutables) {
  ASSERT_EQ(0, ::mkdir(dir_.file("one").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(dir_.file("two").c_str(), 0755));
  const std::string plain = makeFile("one/tool", "#!/bin/sh\n");
  const std::string runnable = makeFile("two/tool", "#!/bin/sh\n");
  ASSERT_EQ(0, ::chmod(plain.c_str(), 0644));
  ASSERT_EQ(0, ::chmod(runnable.c_str(), 0755));

  // The two leading empty pieces come before "one", whose tool is 0644, so the lookup must pass
  // over all three to return the executable in "two".
  ZorvatTest::ScopedEnv path("PATH", "::" + dir_.file("one") + ":" + dir_.file("two"));
  EXPECT_EQ(runnable, FileOps::whichPath("tool"));
  EXPECT_EQ("", FileOps::whichPath(""));
  EXPECT_EQ("", FileOps::whichPath("no-such-tool"));
  {
    ZorvatTest::ScopedEnv bin("PATH", "::/bin");
    // The result is the directory joined to the name with '/', here "/bin/sh".
    EXPECT_EQ("/bin/sh", FileOps::whichPath("sh"));
  }
  {
    ZorvatTest::ScopedEnv unset("PATH", std::nullopt);
    // With PATH unset, not even "sh" is found.
    EXPECT_EQ("", FileOps::whichPath("sh"));
  }
}

TEST_F(FileOpsUnixTest, AttributesMapToPermissions) {
  const std::string file = makeFile("f", "x");
  ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
  EXPECT_TRUE(FileOps::setFileAttributes(file, Zorvat::FA_READONLY));
  // FA_READONLY on a 0600 file gives read for owner, group and others, 0444.
  EXPECT_EQ(0444u, permissions(file));
  EXPECT_TRUE(FileOps::setFileAttributes(file, Zorvat::FA_NORMAL | Zorvat::FA_READONLY));
  EXPECT_EQ(0644u, permissions(file));
  EXPECT_TRUE(FileOps::setFileAttributes(file, Zorvat::FA_HIDDEN));
  // FA_HIDDEN leaves the 0644 set by the call before unchanged.
  EXPECT_EQ(0644u, permissions(file));
  // A directory flag cannot be given to a regular file, and a missing path fails too.
  EXPECT_FALSE(FileOps::setFileAttributes(file, Zorvat::FA_DIRECTORY));
  EXPECT_FALSE(FileOps::setFileAttributes(dir_.file("missing"), Zorvat::FA_NORMAL));

  std::string target = "unchanged";
  // A plain file is no shortcut, so no target is reported.
  EXPECT_FALSE(FileOps::getShortcutTarget(file, target));
}

// POSIX files carry none of the Windows flags: a file is marked as one of this system's own.
TEST_F(FileOpsUnixTest, FileInfoMarksFilesAsPosixOnesAndResolvesFromTheRoot) {
  const std::string file = makeFile("info", "12345");
  Zorvat::FileInfoT info;
  ASSERT_TRUE(FileOps::getFileInfo(file, info));
  // The attributes are exactly FA_UNIX, with no other flag set.
  EXPECT_EQ(Zorvat::FA_UNIX, info.attributes);
  EXPECT_EQ('/', info.fullPath.front());

  // The trailing "/." still resolves to the folder, which reports FA_DIRECTORY alone.
  ASSERT_TRUE(FileOps::getFileInfo(dir_.path() + "/.", info));
  EXPECT_EQ(Zorvat::FA_DIRECTORY, info.attributes);
}

}  // namespace
