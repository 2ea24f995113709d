/*
 * Checks Logger::formatSource, which turns a source path and line into the " @logsrc{...};" tag.
 * Only the part after the last path separator is kept, and a rev field appears only when the
 * global Logger::Revision is nonzero, which the fixture saves and restores.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/ims/Logger.h"

namespace {

using ZorvatCorelib::Logger;

// Restores the process-wide revision even when an assertion fails.
class LoggerSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Logger::Revision; }
  void TearDown() override { Logger::Revision = saved_; }

 private:
  std::uint32_t saved_ = 0;
};

struct SourceCase {
  const char* path;
  unsigned int line;
  const char* expected;
};

// On Windows both slash kinds separate names; elsewhere a backslash is part of the file name. A
// path that ends in a separator gives an empty name, and the line covers the whole unsigned range.
const SourceCase kSources[] = {
    {"a/b/c.cc", 42, " @logsrc{file=\"c.cc\" line=42};"},
    {"src/x.cc", 12, " @logsrc{file=\"x.cc\" line=12};"},
    {"plain.cpp", 7, " @logsrc{file=\"plain.cpp\" line=7};"},
    {"", 1, " @logsrc{file=\"\" line=1};"},
    {"dir/", 3, " @logsrc{file=\"\" line=3};"},
    {"/abs/path/f.h", 0, " @logsrc{file=\"f.h\" line=0};"},
    {"x.cc", 4294967295u, " @logsrc{file=\"x.cc\" line=4294967295};"},
#ifdef _WIN32
    {"C:\\src\\a\\w.cpp", 5, " @logsrc{file=\"w.cpp\" line=5};"},
    {"../lib\\mixed/m.cpp", 6, " @logsrc{file=\"m.cpp\" line=6};"},
#else
    {"a\\b.cc", 8, " @logsrc{file=\"a\\b.cc\" line=8};"},
#endif
};

TEST_F(LoggerSourceTest, KeepsOnlyTheFileNameAndTheLine) {
  // Revision 0 leaves the rev field out of every expected tag.
  Logger::Revision = 0;
  for (const auto& c : kSources) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, Logger::formatSource(c.path, c.line));
  }
}

TEST_F(LoggerSourceTest, ShowsRevisionOnlyWhenSet) {
  Logger::Revision = 25;
  EXPECT_EQ(" @logsrc{file=\"c.cc\" line=42 rev=25};", Logger::formatSource("a/b/c.cc", 42));
  Logger::Revision = 0;
  EXPECT_EQ(" @logsrc{file=\"c.cc\" line=42};", Logger::formatSource("a/b/c.cc", 42));
}

}  // namespace
