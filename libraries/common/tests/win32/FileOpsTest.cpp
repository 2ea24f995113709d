// The common library's file operations where only Windows has the case: existence on
// attributes alone, drives, file flags, renames tried again, shortcuts made here with the
// shell's link object, long names and the components of system-style paths. What both
// platforms share is tested in ../FileOpsTest.cpp.

// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/win32/FileOpsSeam.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileInfoT;
using Zorvat::FileOps;
using Zorvat::FileOpsSeam;

std::string windowsFolder() {
  char buffer[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, length);
}

class FileOpsWindows : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.path() + "\\" + name; }
  bool write(const std::string& name, const std::string& content) const {
    return ZorvatTest::writeFile(file(name), content);
  }

  ZorvatTest::TempDir dir_;
};

// Held open without sharing by another process (here: this one), a file's size cannot be read;
// it exists all the same.
TEST_F(FileOpsWindows, ExistenceNeedsOnlyTheAttributes) {
  ASSERT_TRUE(write("locked", "content"));
  ASSERT_TRUE(::CreateDirectoryA(file("dir").c_str(), nullptr));
  const HANDLE lock = ::CreateFileA(file("locked").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  EXPECT_TRUE(FileOps::exists(file("locked")));
  FileInfoT info;
  EXPECT_FALSE(FileOps::getFileInfo(file("locked"), info));
  ::CloseHandle(lock);
  EXPECT_TRUE(FileOps::getFileInfo(file("locked"), info));
  EXPECT_EQ(7, info.size);

  // A drive exists with or without its root folder's backslash.
  for (const std::string& drive : {windowsFolder().substr(0, 2), windowsFolder().substr(0, 3)}) {
    EXPECT_TRUE(FileOps::exists(drive)) << drive;
    EXPECT_TRUE(FileOps::isDir(drive)) << drive;
  }
  EXPECT_TRUE(FileOps::isDir(file("dir") + "\\"));
}

TEST_F(FileOpsWindows, FileInfoGivesFlagsSizesAndTimes) {
  ASSERT_TRUE(write("f.txt", std::string(300, 'x')));
  ASSERT_TRUE(FileOps::makeDir(file("d")));
  ASSERT_TRUE(FileOps::setFileAttributes(
      file("f.txt"), Zorvat::FA_READONLY | Zorvat::FA_HIDDEN | Zorvat::FA_DIRECTORY));
  FileInfoT info;
  ASSERT_TRUE(FileOps::getFileInfo(file("f.txt"), info));
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(300, info.size);
  // The directory flag cannot be set; the system may add the archive flag by itself.
  EXPECT_EQ(Zorvat::FA_READONLY | Zorvat::FA_HIDDEN, info.attributes & ~Zorvat::FA_ARCHIVE);
  EXPECT_GE(info.written.date.year, 2020);
  EXPECT_EQ(0, ::_stricmp(file("f.txt").c_str(), info.fullPath.c_str())) << info.fullPath;
  // A read-only file stands in the way of removing the folder at the end.
  ASSERT_TRUE(FileOps::setFileAttributes(file("f.txt"), Zorvat::FA_NORMAL));
  ASSERT_TRUE(FileOps::getFileInfo(file("f.txt"), info));
  EXPECT_EQ(0, info.attributes & Zorvat::FA_READONLY);

  ASSERT_TRUE(FileOps::getFileInfo(file("d"), info));
  EXPECT_EQ(0, info.size);
  EXPECT_NE(0, info.attributes & Zorvat::FA_DIRECTORY);
  EXPECT_FALSE(FileOps::getFileInfo(file("nope"), info));
  EXPECT_FALSE(info.exists);
}

// Another process holding the source is waited for: six tries in all, 2 s apart.
class FileOpsRename : public FileOpsWindows {
 protected:
  void SetUp() override {
    pauses_.clear();
    saved_ = FileOpsSeam::pause;
    FileOpsSeam::pause = &record;
  }
  void TearDown() override {
    FileOpsSeam::pause = saved_;
    atPause_ = nullptr;
    if (holder_ != INVALID_HANDLE_VALUE) ::CloseHandle(holder_);
  }
  void hold(const std::string& path, std::size_t releaseAfterPauses) {
    holder_ = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder_);
    releaseAfter_ = releaseAfterPauses;
  }
  static void record(unsigned long milliseconds) {
    if (atPause_) atPause_();
    pauses_.push_back(milliseconds);
    if (pauses_.size() == releaseAfter_ && holder_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(holder_);
      holder_ = INVALID_HANDLE_VALUE;
    }
  }

  static inline std::vector<unsigned long> pauses_;
  static inline HANDLE holder_ = INVALID_HANDLE_VALUE;
  static inline std::size_t releaseAfter_ = 0;
  // Runs at each pause, before the holder may let go.
  static inline std::function<void()> atPause_;
  void (*saved_)(unsigned long) = nullptr;
};

TEST_F(FileOpsRename, WaitsOnlyAfterAFailedTry) {
  ASSERT_TRUE(write("a", "A"));
  ASSERT_TRUE(write("b", "B"));
  EXPECT_TRUE(FileOps::rename(file("a"), file("b"), true));
  EXPECT_TRUE(pauses_.empty());

  // A target that is there and may not be replaced fails every try.
  ASSERT_TRUE(write("c", "C"));
  EXPECT_FALSE(FileOps::rename(file("c"), file("b"), false));
  EXPECT_NE(0, FileOps::getLastError());
  EXPECT_EQ((std::vector<unsigned long>(5, 2000)), pauses_);
}

TEST_F(FileOpsRename, SucceedsAtTheFourthTryOnceTheHolderLetsGo) {
  ASSERT_TRUE(write("a", "A"));
  ASSERT_TRUE(write("b", "B"));
  hold(file("a"), 3);
  EXPECT_TRUE(FileOps::rename(file("a"), file("b"), true));
  EXPECT_EQ(0, FileOps::getLastError());
  EXPECT_EQ((std::vector<unsigned long>(3, 2000)), pauses_);
  EXPECT_EQ("A", ZorvatTest::readFile(file("b")));
}

// Of files renamed together, one that another process holds costs the others nothing: each of
// them has its new name before the first pause, and only the held one is tried again, until its
// holder lets go or the six tries are spent.
TEST_F(FileOpsRename, HeldFileOfSeveralIsTriedAgainAloneAfterTheOthersAreMoved) {
  const struct {
    const char* name;
    std::size_t releaseAfter;  // pauses; 0: never
    bool moved;
    std::size_t pauses;
  } cases[] = {{"let go after two pauses", 2, true, 2}, {"held throughout", 0, false, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pauses_.clear();
    std::vector<FileOps::Move> moves;
    for (const char* name : {"held", "b", "c"}) {
      ASSERT_TRUE(write(name, name));
      moves.push_back(FileOps::Move{file(name), file(std::string(name) + ".data")});
    }
    hold(file("held"), c.releaseAfter);
    std::vector<std::string> movedAtFirstPause;
    atPause_ = [&] {
      if (!pauses_.empty()) return;
      for (const char* name : {"b.data", "c.data"}) {
        if (FileOps::exists(file(name))) movedAtFirstPause.push_back(name);
      }
    };
    FileOps::renameEach(moves);
    if (holder_ != INVALID_HANDLE_VALUE) ::CloseHandle(holder_);
    holder_ = INVALID_HANDLE_VALUE;

    EXPECT_EQ((std::vector<std::string>{"b.data", "c.data"}), movedAtFirstPause);
    EXPECT_EQ(std::vector<unsigned long>(c.pauses, 2000), pauses_);
    EXPECT_EQ(c.moved, moves[0].done);
    EXPECT_EQ(c.moved ? 0 : ERROR_SHARING_VIOLATION, moves[0].error);
    EXPECT_TRUE(moves[1].done && moves[2].done);
    for (const char* name : {"held", "held.data", "b.data", "c.data"}) {
      ::DeleteFileA(file(name).c_str());
    }
  }
}

// The ANSI listing gave a look-alike for a letter that the code page lacks, "Otask.conf" for the
// name with a Greek capital omega in front: it opened the other file of that name, or none. The
// name now has '?' (which no file name holds) for such a letter, and the entry says which one.
TEST_F(FileOpsWindows, ListingGivesNoLookAlikeForALetterTheCodePageLacks) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  struct Case {
    const wchar_t* name;
    const char* listed;
    std::uint32_t unheld;
  };
  const Case kCases[] = {
      {L"\u03A9task.conf", "?task.conf", 0x3A9},
      {L"Otask.conf", "Otask.conf", 0},
      {L"B\u00fcro.conf", "B\xfcro.conf", 0},
      // Beyond UTF-16's first plane, in two units: one '?' or two.
      {L"\U0001F600.conf", "?.conf", 0x1F600},
  };
  const std::wstring folder(dir_.path().begin(), dir_.path().end());
  for (const Case& c : kCases) {
    const HANDLE handle = ::CreateFileW((folder + L"\\" + c.name).c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    ::CloseHandle(handle);
  }
  std::map<std::string, std::uint32_t> listed;
  for (const Zorvat::DirEntryT& entry : FileOps::readDir(dir_.path(), "*.conf")) {
    std::string name = entry.name;
    name.erase(
        std::unique(name.begin(), name.end(), [](char a, char b) { return a == '?' && b == '?'; }),
        name.end());
    listed[name] = entry.unheld;
  }
  ASSERT_EQ(4u, listed.size());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.listed);
    ASSERT_EQ(1u, listed.count(c.listed));
    EXPECT_EQ(c.unheld, listed[c.listed]);
  }
  // A name with '?' opens nothing.
  EXPECT_FALSE(FileOps::exists(file("?task.conf")));
}

TEST_F(FileOpsWindows, ShortcutsNameTheirTargetAndFoldersEndWithABackslash) {
  ASSERT_TRUE(FileOps::makeDir(file("folder")));
  ASSERT_TRUE(write("tool.exe", "MZ"));
  ASSERT_TRUE(ZorvatTest::saveShortcut(file("to folder.lnk"), file("folder")));
  ASSERT_TRUE(ZorvatTest::saveShortcut(file("tool.LNK"), file("tool.exe")));
  ASSERT_TRUE(write("plain.lnk", "not a shortcut"));
  ASSERT_TRUE(write("tool.txt", "x"));

  std::string target;
  ASSERT_TRUE(FileOps::getShortcutTarget(file("to folder.lnk"), target));
  EXPECT_EQ(0, ::_stricmp((file("folder") + "\\").c_str(), target.c_str())) << target;
  ASSERT_TRUE(FileOps::getShortcutTarget(file("tool.LNK"), target));
  EXPECT_EQ(0, ::_stricmp(file("tool.exe").c_str(), target.c_str())) << target;

  for (const std::string& not_shortcut :
       {file("plain.lnk"), file("tool.txt"), file("missing.lnk"), std::string("a.lnk")}) {
    target = "unchanged";
    EXPECT_FALSE(FileOps::getShortcutTarget(not_shortcut, target)) << not_shortcut;
    EXPECT_EQ("unchanged", target);
  }
}

TEST_F(FileOpsWindows, ShortcutsAreReadOnAThreadThatHasCom) {
  ASSERT_TRUE(write("t", "x"));
  ASSERT_TRUE(ZorvatTest::saveShortcut(file("t.lnk"), file("t")));
  ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
  std::string target;
  EXPECT_TRUE(FileOps::getShortcutTarget(file("t.lnk"), target));
  // The thread's own initialisation is still in place: a second one is only counted.
  EXPECT_EQ(S_FALSE, ::CoInitialize(nullptr));
  ::CoUninitialize();
  ::CoUninitialize();
}

TEST(FileOpsWindowsPaths, ComponentsOfSystemPathsAreFixed) {
  ZorvatTest::ScopedEnv set("ZORVAT_T_WINDIR", "C:\\Win");
  ZorvatTest::ScopedEnv unset("ZORVAT_T_NOPE", std::nullopt);
  struct Case {
    std::string component;
    bool fixed;
    std::string result;
  } const cases[] = {
      {"%ZORVAT_T_WINDIR%", true, "C:\\Win"},
      {"%ZORVAT_T_NOPE%", false, ""},
      {"/c:", true, "c:"},
      {"\\c:", true, "c:"},
      {"\\systemroot", true, windowsFolder()},
      {"/systemroot", true, windowsFolder()},
      {"\\??", true, ""},
      {"/??", true, ""},
      {"c:", false, ""},
      {"\\??\\x", false, ""},
      {"%", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    std::string result = "before";
    EXPECT_EQ(c.fixed, FileOps::fixPathComponent(c.component, result));
    EXPECT_EQ(c.fixed ? c.result : "before", result);
  }
}

TEST_F(FileOpsWindows, LongPathsSpellExistingComponentsAsStored) {
  ASSERT_TRUE(FileOps::makeDir(file("Long Folder Name")));
  char shortBuffer[MAX_PATH];
  const DWORD shortLength =
      ::GetShortPathNameA(file("Long Folder Name").c_str(), shortBuffer, MAX_PATH);
  ASSERT_GT(shortLength, 0u);
  const std::string shortPath(shortBuffer, shortLength);
  std::string expected = FileOps::getLongPath(dir_.path());

  EXPECT_EQ(expected + "\\Long Folder Name", FileOps::getLongPath(shortPath));
  EXPECT_EQ(expected + "\\Long Folder Name\\missing\\x",
            FileOps::getLongPath("\"" + shortPath + "\\missing\\x\\\""));
  EXPECT_EQ(expected + "\\Long Folder Name", FileOps::getLongPath(file("LONG FOLDER NAME")));
  EXPECT_EQ("\\\\host\\share\\x", FileOps::getLongPath("\\\\host\\share\\x"));
  EXPECT_EQ("\"\"", FileOps::getLongPath("\"\""));
  EXPECT_EQ("", FileOps::getLongPath(""));
}

}  // namespace
