#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileOps;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class FileOpsTest : public testing::Test {
 protected:
  std::string makeFile(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writeFile(path, content)) << path;
    return path;
  }
  static mode_t permissions(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  std::vector<std::string> names(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto& entry : FileOps::readDir(dir, pattern)) out.push_back(entry.name);
    std::sort(out.begin(), out.end());
    return out;
  }

  ZorvatTest::TempDir dir_;
};

TEST_F(FileOpsTest, ExistsIgnoresOneTrailingSlashAndRejectsWildcards) {
  const std::string file = makeFile("plain", "x");
  const std::string starred = makeFile("a*b", "x");
  ASSERT_EQ(0, ::mkdir(dir_.file("sub").c_str(), 0755));
  EXPECT_TRUE(FileOps::exists(file));
  EXPECT_TRUE(FileOps::exists(dir_.file("sub")));
  EXPECT_TRUE(FileOps::exists(dir_.file("sub") + "/"));
  EXPECT_FALSE(FileOps::exists("/"));
  EXPECT_FALSE(FileOps::exists(""));
  EXPECT_FALSE(FileOps::exists(starred));
  EXPECT_FALSE(FileOps::exists(dir_.file("missing")));
  EXPECT_TRUE(FileOps::isDir(dir_.file("sub") + "/"));
  EXPECT_FALSE(FileOps::isDir(file));
  EXPECT_FALSE(FileOps::isDir(""));
}

TEST_F(FileOpsTest, ReadDirListsDotEntriesAndHiddenFiles) {
  makeFile(".hidden", "");
  makeFile("a.log", "");
  makeFile("b.txt", "");
  ASSERT_EQ(0, ::mkdir(dir_.file("d").c_str(), 0755));
  EXPECT_EQ((std::vector<std::string>{".", "..", ".hidden", "a.log", "b.txt", "d"}),
            names(dir_.path(), "*"));
  EXPECT_EQ(std::vector<std::string>{"a.log"}, names(dir_.path() + "/", "*.log"));
  for (const auto& entry : FileOps::readDir(dir_.path(), "*")) {
    SCOPED_TRACE(entry.name);
    const bool isDirectory = entry.name == "." || entry.name == ".." || entry.name == "d";
    EXPECT_EQ(isDirectory ? 0 : 1, entry.isFile);
  }
  EXPECT_EQ(0, FileOps::getLastError());

  EXPECT_TRUE(FileOps::readDir(dir_.file("missing"), "*").empty());
  EXPECT_EQ(ENOENT, FileOps::getLastError());
}

TEST_F(FileOpsTest, CopyNeverDestroysWhatItWasNotAskedTo) {
  const std::string source = makeFile("source", std::string(300000, 's'));
  const std::string target = makeFile("target", "keep");
  EXPECT_FALSE(FileOps::copy(source, target, false));
  EXPECT_EQ("keep", readFile(target));

  EXPECT_TRUE(FileOps::copy(source, target, true));
  EXPECT_EQ(std::string(300000, 's'), readFile(target));

  // Copying a file onto itself must not remove it first.
  EXPECT_FALSE(FileOps::copy(source, source, true));
  EXPECT_EQ(300000u, readFile(source).size());

  // A copy that cannot start keeps the target it was to replace.
  EXPECT_FALSE(FileOps::copy(dir_.file("missing"), target, true));
  EXPECT_EQ(std::string(300000, 's'), readFile(target));

  // A missing source leaves no target behind.
  EXPECT_FALSE(FileOps::copy(dir_.file("missing"), dir_.file("new"), true));
  EXPECT_FALSE(FileOps::exists(dir_.file("new")));
}

TEST_F(FileOpsTest, RenameRespectsOverwriteFlag) {
  const std::string a = makeFile("a", "A");
  const std::string b = makeFile("b", "B");
  EXPECT_FALSE(FileOps::rename(a, b, false));
  EXPECT_EQ("B", readFile(b));
  EXPECT_TRUE(FileOps::rename(a, b, true));
  EXPECT_EQ("A", readFile(b));
  EXPECT_FALSE(FileOps::exists(a));
  EXPECT_EQ(0, FileOps::getLastError());

  EXPECT_FALSE(FileOps::rename(dir_.file("missing"), dir_.file("c"), true));
  EXPECT_NE(0, FileOps::getLastError());
}

TEST_F(FileOpsTest, RenameAcrossFileSystemsCopiesThenRemoves) {
  struct stat here;
  struct stat shm;
  ASSERT_EQ(0, ::stat(dir_.path().c_str(), &here));
  if (::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK)) {
    GTEST_SKIP() << "no second writable file system";
  }
  const std::string source = makeFile("moving", "payload");
  const std::string target = "/dev/shm/zorvat-fileops-" + std::to_string(::getpid());
  ASSERT_TRUE(FileOps::rename(source, target, true));
  EXPECT_FALSE(FileOps::exists(source));
  EXPECT_EQ("payload", readFile(target));
  ::unlink(target.c_str());
}

TEST_F(FileOpsTest, WhichPathSkipsEmptyPiecesAndNonExecutables) {
  ASSERT_EQ(0, ::mkdir(dir_.file("one").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(dir_.file("two").c_str(), 0755));
  const std::string plain = makeFile("one/tool", "#!/bin/sh\n");
  const std::string runnable = makeFile("two/tool", "#!/bin/sh\n");
  ASSERT_EQ(0, ::chmod(plain.c_str(), 0644));
  ASSERT_EQ(0, ::chmod(runnable.c_str(), 0755));

  ZorvatTest::ScopedEnv path("PATH", "::" + dir_.file("one") + ":" + dir_.file("two"));
  EXPECT_EQ(runnable, FileOps::whichPath("tool"));
  EXPECT_EQ("", FileOps::whichPath(""));
  EXPECT_EQ("", FileOps::whichPath("no-such-tool"));
  {
    ZorvatTest::ScopedEnv bin("PATH", "::/bin");
    EXPECT_EQ("/bin/sh", FileOps::whichPath("sh"));
  }
  {
    ZorvatTest::ScopedEnv unset("PATH", std::nullopt);
    EXPECT_EQ("", FileOps::whichPath("sh"));
  }
}

TEST_F(FileOpsTest, AttributesMapToPermissions) {
  const std::string file = makeFile("f", "x");
  ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
  EXPECT_TRUE(FileOps::setFileAttributes(file, Zorvat::FA_READONLY));
  EXPECT_EQ(0444u, permissions(file));
  EXPECT_TRUE(FileOps::setFileAttributes(file, Zorvat::FA_NORMAL | Zorvat::FA_READONLY));
  EXPECT_EQ(0644u, permissions(file));
  EXPECT_TRUE(FileOps::setFileAttributes(file, Zorvat::FA_HIDDEN));
  EXPECT_EQ(0644u, permissions(file));
  EXPECT_FALSE(FileOps::setFileAttributes(file, Zorvat::FA_DIRECTORY));
  EXPECT_FALSE(FileOps::setFileAttributes(dir_.file("missing"), Zorvat::FA_NORMAL));

  std::string target = "unchanged";
  EXPECT_FALSE(FileOps::getShortcutTarget(file, target));
}

TEST_F(FileOpsTest, FileInfoDescribesFilesAndDirectories) {
  const std::string file = makeFile("info", "12345");
  Zorvat::FileInfoT info;
  ASSERT_TRUE(FileOps::getFileInfo(file, info));
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(5, info.size);
  EXPECT_EQ(Zorvat::FA_UNIX, info.attributes);
  EXPECT_EQ('/', info.fullPath.front());
  EXPECT_GE(info.written.date.year, 2020);
  EXPECT_FALSE(info.written.zone.isSet);

  ASSERT_TRUE(FileOps::getFileInfo(dir_.path() + "/.", info));
  EXPECT_EQ(Zorvat::FA_DIRECTORY, info.attributes);

  info.attributes = 0xffff;
  EXPECT_FALSE(FileOps::getFileInfo(dir_.file("missing"), info));
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(0, info.attributes);

  std::uint64_t freeBytes = 1;
  EXPECT_TRUE(FileOps::getFreeSpace(dir_.path(), freeBytes));
  EXPECT_GT(freeBytes, 0u);
  EXPECT_FALSE(FileOps::getFreeSpace("", freeBytes));
  EXPECT_EQ(0u, freeBytes);
}

TEST_F(FileOpsTest, DirectoriesAreMadeAndRemovedOneAtATime) {
  const std::string sub = dir_.file("sub");
  EXPECT_TRUE(FileOps::makeDir(sub));
  EXPECT_TRUE(FileOps::isDir(sub));
  EXPECT_FALSE(FileOps::makeDir(sub));
  makeFile("sub/f", "");
  EXPECT_FALSE(FileOps::removeDir(sub));
  EXPECT_TRUE(FileOps::remove(sub + "/f"));
  EXPECT_TRUE(FileOps::removeDir(sub));
  EXPECT_FALSE(FileOps::exists(sub));
  EXPECT_TRUE(FileOps::isAbsolutePath("/x"));
  EXPECT_FALSE(FileOps::isAbsolutePath("x/y"));
  EXPECT_FALSE(FileOps::isAbsolutePath(""));
}

}  // namespace
