#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "seatrak/licensetypes/ExeFinder.h"
#include "seatrak/tests/win32/VersionedApps.h"
#include "testsupport/TestSupport.h"

namespace {

using TerminalServerTest::versionedApp;
using Zorvat::ExeFinder;

// A copy of the test program acmeedit.exe in a folder of its own below the Windows folder's
// Temp (where users may write), so that a path through \SystemRoot can name it; removed with
// its folder when the object goes.
class AppInWindowsFolder {
 public:
  AppInWindowsFolder() {
    char windows[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryA(windows, sizeof windows);
    if (length == 0 || length >= sizeof windows) return;
    windowsDir_.assign(windows, length);
    below_ = "Temp\\zorvat-exefinder-" + std::to_string(::GetCurrentProcessId());
    if (!::CreateDirectoryA(folder().c_str(), nullptr)) return;
    copied_ = ::CopyFileA(versionedApp("acmeedit").c_str(), (folder() + "\\acmeedit.exe").c_str(),
                          TRUE) != 0;
  }
  ~AppInWindowsFolder() {
    ::DeleteFileA((folder() + "\\acmeedit.exe").c_str());
    ::RemoveDirectoryA(folder().c_str());
  }
  AppInWindowsFolder(const AppInWindowsFolder&) = delete;
  AppInWindowsFolder& operator=(const AppInWindowsFolder&) = delete;

  bool copied() const { return copied_; }
  // The Windows folder ("C:\windows").
  const std::string& windowsDir() const { return windowsDir_; }
  // The copy's folder below the Windows folder ("Temp\zorvat-exefinder-<pid>").
  const std::string& below() const { return below_; }

 private:
  std::string folder() const { return windowsDir_ + "\\" + below_; }

  std::string windowsDir_;
  std::string below_;
  bool copied_ = false;
};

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

// System processes report their executables through a variable or the system's own root;
// such a path names the application of the file it leads to, and one that leads nowhere the
// file name.
TEST(ExeFinderVersion, SystemStylePathsAreNamedByTheFileTheyLeadTo) {
  AppInWindowsFolder copy;
  ASSERT_TRUE(copy.copied()) << copy.windowsDir();
  const std::string apps = TerminalServerTest::windowsPath(ZORVAT_VERSIONED_DIR);
  ZorvatTest::ScopedEnv set("ZORVAT_T_APPS", apps);
  ZorvatTest::ScopedEnv unset("ZORVAT_T_NOPE", std::nullopt);
  const std::string below = "\\" + copy.below() + "\\acmeedit.exe";
  struct Case {
    std::string path;
    const char* expected;
  };
  const Case kCases[] = {
      {"%ZORVAT_T_APPS%\\acmeedit.exe", "Acme Editor"},
      // Paths of processes come lower-cased.
      {"%zorvat_t_apps%\\ACMEEDIT.EXE", "Acme Editor"},
      {"%ZORVAT_T_APPS%/neutral.exe", "Neutral Viewer"},
      {"\\SystemRoot" + below, "Acme Editor"},
      {"\\systemroot" + below, "Acme Editor"},
      {"\\\\SystemRoot" + below, "Acme Editor"},
      {"\\??\\" + copy.windowsDir() + below, "Acme Editor"},
      {"%ZORVAT_T_NOPE%\\acmeedit.exe", "acmeedit"},
      {"\\SystemRoot\\" + copy.below() + "\\missing.exe", "missing"},
      {"\\Device\\HarddiskVolume9\\acmeedit.exe", "acmeedit"},
  };
  ExeFinder finder{Zorvat::SmartPointer<Zorvat::LoggerUnit>()};
  for (const Case& c : kCases) {
    EXPECT_EQ(finder.getApplicationName(c.path), c.expected) << c.path;
  }
  // The reader itself, as the terminal-session type's finder calls it.
  ExeFinder::FileRecord record;
  ASSERT_TRUE(ExeFinder::readVersionInfo(record, "\\SystemRoot" + below));
  EXPECT_EQ(record.productName, "Acme Suite");
  EXPECT_EQ(record.fileVersion, "3.1.0.0");
}

}  // namespace
