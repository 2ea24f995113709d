// The Windows half of the file helpers where only Windows has the case: thread ids in
// temporary names. What both platforms share is tested in ../FileUtilsTest.cpp.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/FileUtils.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileUtils;

std::string baseName(const std::string& path) {
  return path.substr(path.find_last_of("\\/") + 1);
}

TEST(FileUtilsWin, TempFileNameIsNamedAfterTheThread) {
  ZorvatTest::TempDir dir;
  const std::string first = FileUtils::getTempFileName(dir.path(), "run", ".tmp");
  ASSERT_FALSE(first.empty());
  const std::string name = baseName(first);
  EXPECT_EQ("run-", name.substr(0, 4)) << first;
  const std::string thread = "-" + std::to_string(::GetCurrentThreadId()) + "-0.tmp";
  EXPECT_EQ(thread, name.substr(name.size() - thread.size())) << first;
}

}  // namespace
