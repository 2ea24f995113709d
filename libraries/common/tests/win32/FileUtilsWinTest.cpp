// The Windows halves of the file helpers: files created exclusively, thread ids in temporary
// names, and trees removed without taking their plain entries for links.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "common/FileUtils.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileUtils;
using ZorvatTest::pathExists;

std::string baseName(const std::string& path) {
  return path.substr(path.find_last_of("\\/") + 1);
}

TEST(FileUtilsWin, TempFileNameIsANewEmptyFileNamedAfterTheThread) {
  ZorvatTest::TempDir dir;
  const std::string first = FileUtils::getTempFileName(dir.path(), "run", ".tmp");
  ASSERT_FALSE(first.empty());
  const std::string name = baseName(first);
  EXPECT_EQ("run-", name.substr(0, 4)) << first;
  const std::string thread = "-" + std::to_string(::GetCurrentThreadId()) + "-0.tmp";
  EXPECT_EQ(thread, name.substr(name.size() - thread.size())) << first;
  EXPECT_TRUE(std::filesystem::is_regular_file(first));
  EXPECT_EQ(0u, std::filesystem::file_size(first));

  // The name handed out is taken now, and a name in use is never reused: the next call gets
  // the next number.
  const std::string second = FileUtils::getTempFileName(dir.path(), "run", ".tmp");
  EXPECT_NE(first, second);
  EXPECT_EQ("-1.tmp", second.substr(second.size() - 6)) << second;
  EXPECT_TRUE(pathExists(second));

  // A folder that does not exist is a failure, not a name in use: no endless search.
  EXPECT_EQ("", FileUtils::getTempFileName(dir.file("missing"), "", ""));
}

TEST(FileUtilsWin, FolderUnderTheNextNameIsANameInUse) {
  ZorvatTest::TempDir dir;
  const std::string first = FileUtils::getTempFileName(dir.path(), "run", ".tmp");
  ASSERT_FALSE(first.empty());
  std::filesystem::create_directory(first.substr(0, first.size() - 6) + "-1.tmp");
  const std::string second = FileUtils::getTempFileName(dir.path(), "run", ".tmp");
  EXPECT_EQ("-2.tmp", second.substr(second.size() - 6)) << second;
}

TEST(FileUtilsWin, RemoveDirRemovesAPlainTree) {
  ZorvatTest::TempDir dir;
  const std::string tree = dir.file("tree");
  std::filesystem::create_directories(tree + "/sub/deeper");
  ASSERT_TRUE(ZorvatTest::writeFile(tree + "/sub/deeper/file", "x"));
  ASSERT_TRUE(ZorvatTest::writeFile(tree + "/top", "y"));
  EXPECT_TRUE(FileUtils::removeDir(tree, true, true));
  EXPECT_FALSE(pathExists(tree));
}

}  // namespace
