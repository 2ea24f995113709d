#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace ZorvatTest {

// Sets (or with std::nullopt unsets) an environment variable for the lifetime of the object
// and restores the previous state afterwards. Tests that depend on TZ or ZORVAT_TZ use it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh empty directory under testing::TempDir(), removed with everything in it (links
// themselves, never their targets) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Folder of the third-party report captures, or "" when it is not there.
std::string sharedReportsDir();

// Writes content as the whole file, bytes unchanged; false when it cannot be written.
bool writeFile(const std::string& path, const std::string& content);
// The whole file's bytes; "" when it cannot be read.
std::string readFile(const std::string& path);

#ifdef _WIN32
// A shortcut file at `at` (ASCII names) naming target, saved by the shell's link object; false
// when it cannot be made.
bool saveShortcut(const std::string& at, const std::string& target);
// Gives the file an access list of its own, nothing inherited: full access for the system and
// the user who runs the test, then the SDDL entries of others ("(A;;FR;;;WD)" lets Everyone
// read). Wine keeps such a list as the file's POSIX mode, with Everyone as others. False when
// it cannot be set.
bool setFileAccess(const std::string& path, const std::string& others = "");
#endif
// Whether anything stands at path, a dangling link included: links are not followed.
bool pathExists(const std::string& path);
// The names of what stands in the folder, links included (not followed), in order.
std::set<std::string> namesIn(const std::string& folder);

// Fixture steps in the form of the POSIX calls they stand for (0 on success, -1 on failure),
// so that test files compile for every platform; a test that needs what a platform lacks is
// left out of that platform's build. makeDir: Windows has no modes and ignores mode.
// makeFifo: always -1 on Windows, which has no named pipes in the file system.
int makeDir(const std::string& path, unsigned int mode);
int makeSymlink(const std::string& target, const std::string& link);
int makeFifo(const std::string& path, unsigned int mode);
// Whether the tests run with the rights of the superuser (never on Windows).
bool runsAsRoot();

#ifndef _WIN32
// POSIX only. Runs body in a child process whose files may grow to at most maxBytes (writes past it
// fail the way they do on a full disk) and returns the child's exit code, body's result; -1 when
// the child did not exit normally.
int exitCodeWithFileSizeLimit(std::uint64_t maxBytes, const std::function<int()>& body);
#endif

}  // namespace ZorvatTest
