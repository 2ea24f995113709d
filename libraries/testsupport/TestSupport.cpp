/*
 * Shared helpers for the tests. An environment variable is set for an object's lifetime and
 * restored afterwards, and a temporary folder is made and then removed. Whole files are written
 * and read as bytes, and links, folders and named pipes are made with POSIX-style return codes. On
 * POSIX a test body can run in a forked child that is held to a file size limit.
 */
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#ifdef _WIN32
#include <direct.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace ZorvatTest {

namespace {

// Sets or (value null) removes an environment variable, and lets the C library's time
// functions see a changed TZ.
void putEnv(const std::string& name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable.
  ::_putenv_s(name.c_str(), value != nullptr ? value : "");
  ::_tzset();
#else
  // Overwrites an existing value; tzset makes a changed TZ visible to localtime and the functions
  // like it.
  if (value != nullptr)
    ::setenv(name.c_str(), value, 1);
  else
    ::unsetenv(name.c_str());
  ::tzset();
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // Copied before putEnv, since the change can invalidate the pointer getenv returned; with no old
  // value the destructor removes the variable.
  if (const char* old = ::getenv(name)) old_ = old;
  putEnv(name_, value ? value->c_str() : nullptr);
}

ScopedEnv::~ScopedEnv() { putEnv(name_, old_ ? old_->c_str() : nullptr); }

TempDir::TempDir() {
#ifdef _WIN32
  // A fresh name of our own: create_directory tells whether it was already there.
  std::random_device seed;
  std::mt19937_64 random(seed());
  // A random 64-bit suffix per attempt. create_directory is false when the name already existed or
  // could not be made, so another name is tried. After 100 failures the test fails and path_ stays
  // empty.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = testing::TempDir() + "zorvat-test-" + std::to_string(random());
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder in " << testing::TempDir();
#else
  // mkdtemp replaces the six X in the buffer, so pattern becomes the name of the folder it made.
  std::string pattern = testing::TempDir() + "zorvat-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing; symlinks are removed, not followed.
  std::filesystem::remove_all(path_, ec);
}

std::string sharedReportsDir() {
  const char* src = ::getenv("ZORVAT_SOURCE_DIR");
  // For example, ZORVAT_SOURCE_DIR "/src/lib" gives "/src/shared/reports" once lexically
  // normalised; without the variable the path is relative to the current folder.
  std::filesystem::path dir = std::filesystem::path(src ? src : ".") / ".." / "shared" / "reports";
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir.lexically_normal().string() : std::string();
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing first flushes the buffer, so a write that fails during the flush is counted too.
  out.close();
  return !out.fail();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // When the file cannot be opened nothing is inserted and the result is "".
  out << in.rdbuf();
  return out.str();
}

bool pathExists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  // Without an error_code, an unreadable folder throws filesystem_error; std::set gives the names
  // in sorted order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

int makeDir(const std::string& path, unsigned int mode) {
#ifdef _WIN32
  (void)mode;
  return ::_mkdir(path.c_str());
#else
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
#endif
}

int makeSymlink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return error ? -1 : 0;
}

int makeFifo(const std::string& path, unsigned int mode) {
#ifdef _WIN32
  (void)path;
  (void)mode;
  return -1;
#else
  return ::mkfifo(path.c_str(), static_cast<mode_t>(mode));
#endif
}

bool runsAsRoot() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

#ifndef _WIN32
int exitCodeWithFileSizeLimit(std::uint64_t maxBytes, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return -1;
  }
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {maxBytes, maxBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 1;
    try {
      code = body();
    } catch (...) {
      // An exception escaping body becomes exit code 125.
      code = 125;
    }
    ::_exit(code);
  }
  int status = 0;
  // -1 when waiting fails or the child ended by a signal.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

#endif

}  // namespace ZorvatTest
