// The core file tools where only Windows has the case: drives and shares, system roots, long
// and short names, the read-only attribute. The cases both systems share are in the tables of
// ../FileTools*Test.cpp, with Windows' expected values beside the others.

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "corelib/file/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileTools;

// GetWindowsDirectoryA returns the number of characters copied, not counting the terminating null,
// so the string ends exactly at the folder name; a failing call returns 0 and gives "", which the
// callers either assert against or cut the drive letter from.
std::string windowsFolder() {
  char buffer[MAX_PATH + 1];
  const UINT length = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length);
}

TEST(FileToolsWindowsPaths, ContractTrimAndCompleteUseTheBackslash) {
  struct Case {
    const char* name;
    // Each operation takes its path by reference: the loop checks both the returned value and the
    // argument afterwards, so each one must rewrite the path in place as well as return it.
    std::string (*op)(std::string&);
    const char* path;
    const char* result;
  };
  // Captureless lambdas, so they convert to the plain function pointer the Case table holds.
  const auto contract = [](std::string& p) { return FileTools::contractPath(p); };
  const auto trim = [](std::string& p) { return FileTools::trimDir(p); };
  // Note where the two operations part: contract keeps a trailing separator and a drive root's
  // backslash, while trim drops every trailing run, down to "C:" and even to "" for separators
  // alone.
  const Case cases[] = {
      {"contract doubled", contract, "a\\\\b", "a\\b"},
      {"contract share", contract, "\\\\server\\share\\x\\..", "\\\\server\\share"},
      {"contract drive", contract, "C:/dir/../x", "C:\\x"},
      {"contract keeps trailing", contract, "dir\\", "dir\\"},
      {"contract drive root", contract, "C:\\dir\\..\\", "C:\\"},
      {"contract separators only", contract, "\\\\\\", "\\"},
      {"trim runs", trim, "C:\\dir\\\\\\", "C:\\dir"},
      {"trim drive root", trim, "C:\\", "C:"},
      {"trim separators only", trim, "\\\\", ""},
      {"trim slashes", trim, "a/b/", "a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A modifiable copy of the literal, since the operation rewrites its argument.
    std::string path = c.path;
    EXPECT_EQ(c.result, c.op(path));
    EXPECT_EQ(c.result, path);
  }
}

TEST(FileToolsWindowsPaths, CompleteMeansADriveOrAShare) {
  // "C:x" counts as complete although it has no separator after the drive; slashes are accepted
  // like backslashes for a share.
  for (const char* complete : {"C:\\x", "C:/x", "C:x", "\\\\host\\share", "//host/share"}) {
    EXPECT_TRUE(FileTools::isComplete(std::string(complete))) << complete;
  }
  // A share needs both host and share name, so "\\host" alone is relative; a leading separator
  // without a drive, a bare colon and the empty path are relative too.
  for (const char* relative : {"\\x", "x\\y", "\\\\host", ":x", ""}) {
    EXPECT_FALSE(FileTools::isComplete(std::string(relative))) << relative;
  }
  // The wide-string overload follows the same rule.
  EXPECT_TRUE(FileTools::isComplete(std::wstring(L"D:\\y")));

  struct Case {
    const char* path;
    const char* base;
    const char* result;
  } const cases[] = {
      {"x", "C:\\w", "C:\\w\\x"},     {"..\\y", "C:\\w\\v\\", "C:\\w\\y"},
      {"D:\\y", "C:\\w", "D:\\y"},    {"\\x", "C:\\work", "C:\\work\\x"},
      {"a/b", "C:/w", "C:\\w\\a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(c.result, FileTools::makeComplete(path, c.base));
  }
}

TEST(FileToolsWindowsPaths, NamesCompareWithoutCase) {
  // The sign follows ordering like strcmp: a strict prefix sorts first.
  EXPECT_EQ(0, FileTools::compareNoCase("ABC", "abc"));
  EXPECT_LT(FileTools::compareNoCase("ab", "abc"), 0);
  EXPECT_GT(FileTools::compareNoCase("b", "A"), 0);
}

// The variables are mapped as on every system (FileToolsPathTest.cpp); these are the roots
// only Windows knows.
TEST(FileToolsWindowsPaths, SymbolicRootsAreMapped) {
  // The expected values are built at run time, hence std::string for mapped rather than a literal.
  const std::string windows = windowsFolder();
  ASSERT_FALSE(windows.empty());
  struct Case {
    const char* path;
    std::string mapped;
  } const cases[] = {
      {"\\C:", "C:"},
      {"/c:", "C:"},
      {"\\SYSTEMROOT", windows},
      {"\\??", ""},
      {"\\??\\C:\\x", "\\??\\C:\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(c.mapped, FileTools::mapSymbolic(path));
  }
}

TEST(FileToolsWindowsPaths, LongNamesReplaceShortOnesOfExistingPathsOnly) {
  ZorvatTest::TempDir dir;
  const std::string longName = dir.path() + "\\a rather long folder name";
  // A long name with spaces, so the system has reason to give the folder a different short name.
  ASSERT_TRUE(::CreateDirectoryA(longName.c_str(), nullptr));
  char shortBuffer[MAX_PATH];
  const DWORD shortLength = ::GetShortPathNameA(longName.c_str(), shortBuffer, MAX_PATH);
  ASSERT_GT(shortLength, 0u);
  std::string expected = longName;
  // The temporary folder's own path may use other separators, so the expected long path is put in
  // the library's form first.
  FileTools::correctSeparation(expected);
  std::string path(shortBuffer, shortLength);
  EXPECT_EQ(expected, FileTools::makeLongPath(path));

  // A path that does not exist and a share path both come back untouched.
  for (const char* unchanged : {"C:\\no such folder\\MISSIN~1", "\\\\host\\share\\x"}) {
    std::string same = unchanged;
    EXPECT_EQ(unchanged, FileTools::makeLongPath(same));
  }
}

// ------------------------------------------------------------------------- the file system

class FileToolsWindowsFiles : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.path() + "\\" + name; }
  bool write(const std::string& name, const std::string& content) const {
    return ZorvatTest::writeFile(file(name), content);
  }
  static void makeReadOnly(const std::string& path) {
    // A failed ASSERT here only leaves this helper; the test that called it goes on.
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // The folder is removed at the end; a read-only file would stand in its way.
  void TearDown() override {
    // Runs before dir_ is destroyed, so the attributes are cleared before the folder is removed; a
    // name already deleted just makes the call fail, which is ignored.
    for (const std::string& name : readOnly_) ::SetFileAttributesA(name.c_str(), 0);
  }

  ZorvatTest::TempDir dir_;
  // Paths are added before they are made read-only, so TearDown clears them even when a later step
  // of the test fails.
  std::set<std::string> readOnly_;
};

TEST_F(FileToolsWindowsFiles, ReadOnlyFilesGoOnlyWithForce) {
  ASSERT_TRUE(write("ro.txt", "x"));
  const std::string path = file("ro.txt");
  readOnly_.insert(path);
  makeReadOnly(path);
  EXPECT_FALSE(FileTools::remove(path, false));
  EXPECT_TRUE(FileTools::exists(path));
  EXPECT_TRUE(FileTools::remove(path, true));
  EXPECT_FALSE(FileTools::exists(path));
  // Removing a file that is already gone reports failure, even with force.
  EXPECT_FALSE(FileTools::remove(path, true));
}

TEST_F(FileToolsWindowsFiles, DrivesAndFoldersAreDirectories) {
  const std::string drive = windowsFolder().substr(0, 2);
  // A bare drive such as "C:" counts as a directory, with or without its backslash; a trailing
  // backslash on a folder is accepted too.
  EXPECT_TRUE(FileTools::isDir(drive));
  EXPECT_TRUE(FileTools::isDir(drive + "\\"));
  EXPECT_TRUE(FileTools::isDir(dir_.path() + "\\"));
  ASSERT_TRUE(write("f", "x"));
  EXPECT_FALSE(FileTools::isDir(file("f")));
  EXPECT_TRUE(FileTools::isFile(file("f")));
  EXPECT_FALSE(FileTools::isDir(file("missing")));
}

TEST_F(FileToolsWindowsFiles, CopyGoesThroughATemporaryAndKeepsTheTargetOnFailure) {
  ASSERT_TRUE(write("source", std::string(5000, 's')));
  ASSERT_TRUE(write("target", "old"));
  EXPECT_TRUE(FileTools::copy(file("source"), file("target"), true, 1024, true, nullptr));
  // The 5000-byte content replaced the old one.
  EXPECT_EQ(std::string(5000, 's'), ZorvatTest::readFile(file("target")));
  // Copying from a missing source fails and leaves the earlier content of the target.
  EXPECT_FALSE(FileTools::copy(file("missing"), file("target"), true, 1024, false, nullptr));
  EXPECT_EQ(std::string(5000, 's'), ZorvatTest::readFile(file("target")));
  // A read-only target is not replaced behind its back, and no temporary is left beside it.
  readOnly_.insert(file("target"));
  makeReadOnly(file("target"));
  ASSERT_TRUE(write("other", "other"));
  EXPECT_FALSE(FileTools::copy(file("other"), file("target"), true, 1024, false, nullptr));
  EXPECT_EQ(std::string(5000, 's'), ZorvatTest::readFile(file("target")));
  // Only the three files written by the test remain.
  EXPECT_EQ((std::set<std::string>{"other", "source", "target"}),
            FileTools::getFiles(dir_.path(), "*"));
}

// The ANSI listing gave "Otask.conf" for the name with a Greek capital omega in front (code page
// 1252 has no such letter): with a real "Otask.conf" beside it the one file was listed, and
// whoever opened it twice took the other file. The letter now shows as '?', which opens nothing.
TEST_F(FileToolsWindowsFiles, ListingGivesNoLookAlikeForALetterTheCodePageLacks) {
  // The expected '?' depends on the ANSI code page, so the test only runs under 1252.
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  // Each byte of the temporary path becomes one wide character.
  const std::wstring folder(dir_.path().begin(), dir_.path().end());
  for (const wchar_t* name : {L"\u03A9task.conf", L"Otask.conf"}) {
    // Created through the wide API, so the omega is really in the name on disk; CREATE_NEW fails
    // if a name already exists, keeping the two files apart.
    const HANDLE handle = ::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    ::CloseHandle(handle);
  }
  ASSERT_TRUE(::CreateDirectoryW((folder + L"\\\u03A9dir").c_str(), nullptr));
  std::set<std::string> files;
  std::set<std::string> dirs;
  ASSERT_TRUE(FileTools::readDir(dir_.path(), "*", &files, &dirs));
  EXPECT_EQ((std::set<std::string>{"?task.conf", "Otask.conf"}), files);
  // Folder names are converted the same way as file names.
  EXPECT_EQ((std::set<std::string>{"?dir"}), dirs);
  EXPECT_FALSE(FileTools::exists(file("?task.conf")));
}

}  // namespace
