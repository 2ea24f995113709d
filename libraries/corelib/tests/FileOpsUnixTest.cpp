#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "corelib/file/FileOps.h"

namespace {

using ZorvatCorelib::FileOps;

// The complaint went to standard output, where the validator prints its JSON.
TEST(FileOpsUnix, CloseOnExecFailureIsReportedOnStandardError) {
  char buffer[4] = "abc";
  // A memory stream has no descriptor, so close-on-exec cannot be set.
  FILE* stream = fmemopen(buffer, 3, "r");
  ASSERT_NE(nullptr, stream);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  FileOps::markHandle(stream);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("", out);
  EXPECT_EQ("Failed to set FD_CLOEXEC\n", err);
  std::fclose(stream);
}

}  // namespace
