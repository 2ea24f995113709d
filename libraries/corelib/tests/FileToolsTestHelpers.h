#pragma once

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "corelib/file/FileTools.h"
#include "testsupport/TestSupport.h"

namespace FileToolsTest {

// An ASCII text as the wide text the wide-character operations take.
inline std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A path or a path's expected value written with '/' as the separator and the backslash as the
// foreign one, in the form of this system: on Windows, whose separator is the backslash, the
// two trade places. So one table of text cases serves both systems wherever their rules agree.
inline std::string native(std::string text) {
#ifdef _WIN32
  for (char& c : text) {
    if (c == '/') {
      c = '\\';
    } else if (c == '\\') {
      c = '/';
    }
  }
#endif
  return text;
}

inline std::wstring native(const std::wstring& text) {
  const std::string swapped = native(std::string(text.begin(), text.end()));
  return std::wstring(swapped.begin(), swapped.end());
}

// The expected value of this system where the two systems' rules differ, both written beside
// each other in a test's table.
template <typename T>
constexpr T onThisSystem([[maybe_unused]] T posix, [[maybe_unused]] T windows) {
#ifdef _WIN32
  return windows;
#else
  return posix;
#endif
}

// The entry rel ('/'-separated, as in native()) below the folder dir, in this system's form.
inline std::string below(const std::string& dir, const std::string& rel) {
  return dir + native("/" + rel);
}

// Makes the folder path (its parent exists); says whether it was made.
inline bool makeDir(const std::string& path) {
  std::error_code error;
  return std::filesystem::create_directory(path, error);
}

// A temporary folder and makers of entries below it, their names written with '/' as for
// native(). Each maker expects to succeed and gives back the entry's path.
class FolderTest : public ::testing::Test {
 protected:
  std::string make(const std::string& name, const std::string& content = "x") {
    const std::string path = below(dir_.path(), name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, content)) << path;
    return path;
  }
  std::string makeDir(const std::string& name) {
    const std::string path = below(dir_.path(), name);
    EXPECT_TRUE(FileToolsTest::makeDir(path)) << path;
    return path;
  }
  // name/ holding top.txt, x/y.txt, x/z/deep.txt and an empty e/.
  std::string makeTree(const std::string& name) {
    const std::string root = makeDir(name);
    make(name + "/top.txt", "top");
    makeDir(name + "/x");
    make(name + "/x/y.txt", "why");
    makeDir(name + "/x/z");
    make(name + "/x/z/deep.txt", "deep");
    makeDir(name + "/e");
    return root;
  }

  ZorvatTest::TempDir dir_;
};

// A folder of handle files and neighbours, the current folder restored afterwards:
//   a.conf  b.conf  .conf  notes.txt  x.conf/  .hidden/
class ConfFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ZorvatCorelib::FileTools::getCurrentDir();
    for (const char* name : {"a.conf", "b.conf", ".conf", "notes.txt"}) {
      ASSERT_TRUE(ZorvatTest::writeFile(below(dir_.path(), name), name));
    }
    ASSERT_TRUE(makeDir(below(dir_.path(), "x.conf")));
    ASSERT_TRUE(makeDir(below(dir_.path(), ".hidden")));
  }
  void TearDown() override { ASSERT_TRUE(ZorvatCorelib::FileTools::setCurrentDir(saved_)); }

  std::string saved_;
  ZorvatTest::TempDir dir_;
};

// The tools' times are milliseconds since 1900; this is 1970 in them.
constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;

// The modification time of path in seconds since 1970 as the C++ library reads it, -1 when
// it cannot be read.
inline long long modifiedSeconds(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return -1;
  const auto since1970 = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(since1970).count();
}

// The names in a folder, files and folders alike, to see that no temporary is left behind.
inline std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  ZorvatCorelib::FileTools::readDir(dir, "*", &names, &names);
  return names;
}

// What the query tools say of one entry, named as for native().
struct KindCase {
  const char* name;
  bool exists;
  bool isFile;
  bool isLink;
  bool isDir;
};

// Checks the narrow and the wide answers of the query tools for each entry below dir.
inline void expectKinds(const std::string& dir, const std::vector<KindCase>& cases) {
  using ZorvatCorelib::FileTools;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = below(dir, c.name);
    const std::wstring widePath(path.begin(), path.end());
    EXPECT_EQ(c.exists, FileTools::exists(path));
    EXPECT_EQ(c.isFile, FileTools::isFile(path));
    EXPECT_EQ(c.isLink, FileTools::isLink(path));
    EXPECT_EQ(c.isDir, FileTools::isDir(path));
    EXPECT_EQ(c.isDir, FileTools::isDir(widePath));
    EXPECT_EQ(c.exists, FileTools::exists(widePath));
  }
}

// One report of a progress function: (entry, code, index, total).
using Report = std::tuple<std::string, int, unsigned long long, unsigned long long>;

// Reports of the last operation that was given record() as its progress function.
inline std::vector<Report>& reports() {
  static std::vector<Report> all;
  return all;
}

inline void record(const std::string& entry, int code, unsigned long long index,
                   unsigned long long total) {
  reports().emplace_back(entry, code, index, total);
}

inline void recordWide(const std::wstring& entry, int code, unsigned long long index,
                       unsigned long long total) {
  reports().emplace_back(std::string(entry.begin(), entry.end()), code, index, total);
}

#ifndef _WIN32
inline unsigned int modeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

// Runs body in a child process and gives back its result (-1 when the child did not end
// normally). The superuser ignores permission bits, so a child of the superuser first becomes
// the unprivileged account 65534, dropping the superuser's supplementary groups too (else the
// group bits of root's files would still let it in); the folders it works in must be open to it.
inline int runUnprivileged(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(126);
    }
    int code = 125;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the child of runUnprivileged() may make entries in dir (a temporary folder below a
// private home, say, is closed to it).
inline bool unprivilegedCanWriteIn(const std::string& dir) {
  return runUnprivileged([&] { return ::access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : 1; }) == 0;
}
#endif

}  // namespace FileToolsTest
