// The message catalogue against a file it cannot open: a link to nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/FileUtils.h"
#include "logconf/LogCommons.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::LogCommons;

class CatalogueLink : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Zorvat::FileUtils::makeDir(dir_.file("LogMessages"))); }

  ZorvatTest::TempDir dir_;
  LogCommons commons_;
};

TEST_F(CatalogueLink, UnreadableFileStopsWithTheFileErrorCode) {
  // A link to nothing is listed like a file but cannot be opened.
  ASSERT_EQ(0, ::symlink(dir_.file("gone").c_str(), dir_.file("LogMessages/seatrak.mess").c_str()));
  const LogCommons::LoadReport report = commons_.loadMessages(dir_.path(), "seatrak");
  EXPECT_FALSE(report.success);
  EXPECT_EQ("60.2", report.error);
  EXPECT_TRUE(report.loadedModules.empty());
}

}  // namespace
