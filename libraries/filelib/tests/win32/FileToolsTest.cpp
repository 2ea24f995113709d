// The file library's file and directory tools on Windows: the read-only attribute, replacing
// renames and writes, shortcuts made here with the shell's link object, and listings.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>

#include "filelib/DirTools.h"
#include "filelib/Errors.h"
#include "filelib/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatFilelib::AccessDenied;
using ZorvatFilelib::DirTools;
using ZorvatFilelib::FileTools;
using ZorvatFilelib::TargetExists;

// Turns each backslash into '/', since the temporary folder's path is given in Windows form.
std::string withSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

class FilelibWindows : public ::testing::Test {
 protected:
  // Standard paths with '/', as the file library speaks them.
  std::string file(const std::string& name) const { return withSlashes(dir_.path()) + "/" + name; }
  // Creates name in the temporary folder with content; false if the write fails.
  bool write(const std::string& name, const std::string& content) const {
    return ZorvatTest::writeFile(file(name), content);
  }
  void TearDown() override {
    // A read-only file would keep the folder from being removed.
    for (const char* name : {"ro", "ro2", "full/ro", "full/sub/ro"}) {
      ::SetFileAttributesA(file(name).c_str(), 0);
    }
  }

  ZorvatTest::TempDir dir_;
};

TEST_F(FilelibWindows, ReadOnlyFilesAreRemovedOnlyWithForce) {
  ASSERT_TRUE(write("ro", "x"));
  // Permission 1 alone makes the file read-only; write access (2) is then missing.
  FileTools::setPermission(file("ro"), 1, 1);
  EXPECT_FALSE(FileTools::havePermission(file("ro"), 2, 1));
  EXPECT_TRUE(FileTools::havePermission(file("ro"), 1, 1));
  EXPECT_THROW(FileTools::remove(file("ro"), 0), AccessDenied);
  EXPECT_TRUE(FileTools::exists(file("ro")));
  FileTools::remove(file("ro"), 1);
  EXPECT_FALSE(FileTools::exists(file("ro")));
  // Once the file is gone, even a forced removal throws NoSuchFile.
  EXPECT_THROW(FileTools::remove(file("ro"), 1), FileTools::NoSuchFile);

  ASSERT_TRUE(write("ro2", "x"));
  FileTools::setPermission(file("ro2"), 1, 1);
  // Setting 3 replaces the earlier 1 rather than adding to it, and it gives write access back.
  FileTools::setPermission(file("ro2"), 3, 1);
  EXPECT_TRUE(FileTools::havePermission(file("ro2"), 2, 1));
}

// Directories hand their whole flag word on to the removal of each file: of it only force
// (bit 1) may take a read-only file, never "clear the contents" (16) or "replace" (2).
TEST_F(FilelibWindows, OnlyTheForceBitRemovesAReadOnlyFile) {
  struct ForceCase {
    int force;
    bool removed;
  };
  // 17 and 3 carry bit 1 beside 16 and 2, so they alone remove the file.
  const ForceCase kCases[] = {{0, false}, {16, false}, {2, false},
                              {1, true},  {17, true},  {3, true}};
  for (const ForceCase& c : kCases) {
    SCOPED_TRACE(c.force);
    // Every case starts fresh: the file is written, made read-only, and at the end unprotected and
    // deleted, so the next write can succeed.
    ASSERT_TRUE(write("ro", "x"));
    FileTools::setPermission(file("ro"), 1, 1);
    if (c.removed) {
      FileTools::remove(file("ro"), c.force);
    } else {
      EXPECT_THROW(FileTools::remove(file("ro"), c.force), AccessDenied);
    }
    EXPECT_EQ(!c.removed, FileTools::exists(file("ro")));
    ::SetFileAttributesA(file("ro").c_str(), 0);
    ::DeleteFileA(file("ro").c_str());
  }
}

TEST_F(FilelibWindows, ClearingWithoutForceKeepsReadOnlyFilesAndFails) {
  ASSERT_TRUE(::CreateDirectoryA(file("full").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(file("full/sub").c_str(), nullptr));
  for (const char* name : {"full/ro", "full/rw", "full/sub/ro"}) ASSERT_TRUE(write(name, "x"));
  FileTools::setPermission(file("full/ro"), 1, 1);
  FileTools::setPermission(file("full/sub/ro"), 1, 1);

  // The default keeps the comparison below failing with readable text if nothing is thrown.
  std::string message = "nothing thrown";
  try {
    DirTools::remove(file("full"), DirTools::kClearContents);
  } catch (DirTools::Remove_DirNotEmpty& e) {
    // The first line is its own; the files that would not go follow.
    message = e.getFullMessage(false);
    // min keeps erase within the string when the message has no second line; erase past the end
    // would throw.
    message.erase(std::min(message.find('\n'), message.size()));
  }
  EXPECT_EQ("Cannot remove directory \"" + file("full") +
                "\" because it is not empty (Clearing contents)",
            message);
  EXPECT_TRUE(FileTools::exists(file("full/ro")));
  EXPECT_TRUE(FileTools::exists(file("full/sub/ro")));
  EXPECT_FALSE(FileTools::havePermission(file("full/ro"), 2, 1)) << "still read-only";
  // What may go without force has gone.
  EXPECT_FALSE(FileTools::exists(file("full/rw")));

  // With force added, the read-only files go as well, and the folder with them.
  DirTools::remove(file("full"), DirTools::kForce | DirTools::kClearContents);
  EXPECT_FALSE(FileTools::exists(file("full")));
}

TEST_F(FilelibWindows, RenameAndWritersReplaceTheTargetInOneStep) {
  ASSERT_TRUE(write("a.txt", "A"));
  ASSERT_TRUE(write("b.txt", "B"));
  // A refused rename must leave the target's content as it was.
  EXPECT_THROW(FileTools::rename(file("a.txt"), file("b.txt"), 0), TargetExists);
  EXPECT_EQ("B", ZorvatTest::readFile(file("b.txt")));
  FileTools::rename(file("a.txt"), file("b.txt"), FileTools::kReplace);
  EXPECT_EQ("A", ZorvatTest::readFile(file("b.txt")));
  EXPECT_FALSE(FileTools::exists(file("a.txt")));

  // The same rule holds for writing a whole string to a file: without kReplace an existing target
  // throws TargetExists.
  EXPECT_THROW(FileTools::stringToFile("new", file("b.txt"), 0), TargetExists);
  FileTools::stringToFile("new", file("b.txt"), FileTools::kReplace);
  EXPECT_EQ("new", ZorvatTest::readFile(file("b.txt")));
  // Nothing is left beside the target.
  EXPECT_EQ(std::list<std::string>{"b.txt"}, DirTools::readDir(withSlashes(dir_.path()), "*", 100));
}

TEST_F(FilelibWindows, ShortcutsAreLinksToTheirTarget) {
  ASSERT_TRUE(write("tool.exe", "MZ"));
  // The shortcut is saved with a backslash path, yet the target read back is compared in the '/'
  // form, ignoring case.
  ASSERT_TRUE(ZorvatTest::saveShortcut(file("tool.lnk"), dir_.path() + "\\tool.exe"));
  ASSERT_TRUE(write("plain.lnk", "no shortcut"));
  EXPECT_TRUE(FileTools::isShortcut(file("tool.lnk")));
  EXPECT_TRUE(FileTools::isLink(file("tool.lnk")));
  EXPECT_EQ(0, ::_stricmp(file("tool.exe").c_str(),
                          FileTools::getRawLinkTarget(file("tool.lnk")).c_str()));
  // A .lnk file that holds no shortcut, an ordinary file and a missing path are all neither
  // shortcut nor link.
  for (const char* name : {"plain.lnk", "tool.exe", "missing.lnk"}) {
    EXPECT_FALSE(FileTools::isShortcut(file(name))) << name;
    EXPECT_FALSE(FileTools::isLink(file(name))) << name;
  }
  ASSERT_TRUE(::CreateDirectoryA(file("dir").c_str(), nullptr));
  EXPECT_FALSE(FileTools::isLink(file("dir")));
  // A missing path is reported as NoSuchFile, not as a failure to read a link.
  EXPECT_THROW(FileTools::getLinkTarget(file("missing")), FileTools::NoSuchFile);
}

TEST_F(FilelibWindows, DirectoriesAreListedMadeAndRemovedByTheirFlags) {
  const std::string dir = withSlashes(dir_.path());
  ASSERT_TRUE(write("a", "x"));
  ASSERT_TRUE(write("b", "x"));
  // The last argument limits the count, so one of the two files is listed.
  EXPECT_EQ(1u, DirTools::readDir(dir, "*", 1).size());

  DirTools::createDir(file("sub"), 0);
  // Making an existing folder again without flags is no error; only kExclusive refuses it.
  DirTools::createDir(file("sub"), 0);
  EXPECT_TRUE(DirTools::isDir(file("sub")));
  EXPECT_THROW(DirTools::createDir(file("sub"), DirTools::kExclusive), TargetExists);
  ASSERT_TRUE(write("sub/inner", "x"));
  EXPECT_THROW(DirTools::remove(file("sub"), 0), DirTools::Remove_DirNotEmpty);
  // kReplace on an existing folder leaves it empty, the inner file gone.
  DirTools::createDir(file("sub"), DirTools::kReplace);
  EXPECT_TRUE(DirTools::readDir(file("sub"), "*", 100).empty());
  // kReplace where a file stands throws NoSuchDir rather than replacing the file.
  EXPECT_THROW(DirTools::createDir(file("a"), DirTools::kReplace), DirTools::NoSuchDir);
}

// The ANSI listing gave "Otask.conf" for the name with a Greek capital omega in front (code page
// 1252 has no such letter), the name of another file beside it. The letter now shows as '?'.
TEST_F(FilelibWindows, ListingGivesNoLookAlikeForALetterTheCodePageLacks) {
  // The expected '?' holds only for this ANSI code page, so other hosts skip the test.
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  const std::wstring folder(dir_.path().begin(), dir_.path().end());
  for (const wchar_t* name : {L"\u03A9task.conf", L"Otask.conf"}) {
    // CREATE_NEW fails if the name is already there, so two distinct files must exist.
    const HANDLE handle = ::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    ::CloseHandle(handle);
  }
  const std::list<std::string> listed = DirTools::readDir(withSlashes(dir_.path()), "*.conf", 10);
  // Compared as sets, so the order of the listing does not matter.
  EXPECT_EQ((std::set<std::string>{"?task.conf", "Otask.conf"}),
            std::set<std::string>(listed.begin(), listed.end()));
}

}  // namespace
