#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "seatrak/licensetypes/ExeFinder.h"
#include "seatrak/tests/win32/VersionedApps.h"

namespace {

using TerminalServerTest::versionedApp;
using Zorvat::ExeFinder;

TEST(ExeFinderVersion, ReadsTheStringsOfTheVersionResource) {
  ExeFinder::FileRecord record;
  ASSERT_TRUE(ExeFinder::readVersionInfo(record, versionedApp("acmeedit")));
  EXPECT_EQ(record.fileDescription, "Acme Editor Application");
  EXPECT_EQ(record.productName, "Acme Suite");
  EXPECT_EQ(record.fileVersion, "3.1.0.0");

  // The translation table names the neutral language, the strings are stored under 1033.
  ExeFinder::FileRecord neutral;
  ASSERT_TRUE(ExeFinder::readVersionInfo(neutral, versionedApp("neutral")));
  EXPECT_EQ(neutral.fileDescription, "Neutral Viewer");

  ExeFinder::FileRecord none;
  EXPECT_FALSE(ExeFinder::readVersionInfo(none, versionedApp("plainapp")));
  EXPECT_FALSE(ExeFinder::readVersionInfo(none, versionedApp("missing")));
  EXPECT_TRUE(none.fileDescription.empty() && none.productName.empty());
}

TEST(ExeFinderVersion, ExecutablesAreNamedByTheirVersionResourceAndTheMappings) {
  struct Case {
    const char* app;
    const char* expected;
  };
  ExeFinder finder{Zorvat::SmartPointer<Zorvat::LoggerUnit>()};
  Zorvat::AppMappingTable table;
  // Used only for a file without version strings.
  table["plainapp"] = {"Plain Application Suite", Zorvat::kMapLast};
  table["counter"] = {"Counting", Zorvat::kMapLast};
  finder.setMappings(table);
  const std::vector<Case> cases = {
      {"acmeedit", "Acme Editor"},
      // The system's product name says nothing about the application.
      {"sysprog", "sysprog"},
      // Digits only: the file name, not the mapping (the file has a description).
      {"counter", "counter"},
      {"neutral", "Neutral Viewer"},
      {"plainapp", "Plain Application Suite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finder.getApplicationName(versionedApp(c.app)), c.expected) << c.app;
  }
  EXPECT_EQ(finder.getFilesRead(), 5);
  std::string upper = versionedApp("acmeedit");
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(finder.getApplicationName(upper), "Acme Editor");
  EXPECT_EQ(finder.getFilesRead(), 5);
}

}  // namespace
