#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "services/FileRegistry.h"
#include "testsupport/TestSupport.h"

namespace ZorvatCorelibTest {

// The lock file of a process lock name.
inline std::string lockFileOf(const std::string& name) {
  std::string path = "/tmp/lock_";
  for (const char c : name) path += (c == '/' || c == ':' || c == '\\') ? '_' : c;
  return path;
}

// A file registry below a fresh temporary root, given back to the previous root afterwards.
// The lock files of its keys are removed with it, so that runs leave nothing in /tmp.
class RegistryRoot {
 public:
  RegistryRoot() : root_(dir_.file("freg")) {
    previous_ = ZorvatCorelib::FileRegistry::RootDir;
    ZorvatCorelib::FileRegistry::setRootDir(root_);
    EXPECT_EQ(root_, ZorvatCorelib::FileRegistry::getRootDir())
        << "ZORVAT_FREG_DIR must be unset for these tests";
  }
  ~RegistryRoot() {
    ZorvatCorelib::FileRegistry::setRootDir(previous_);
    // Windows locks are named kernel objects, not files: there the folder holds none of them.
    const std::string prefix = lockFileOf(root_).substr(5);  // without "/tmp/"
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
      const std::string name = entry.path().filename().string();
      if (name.compare(0, prefix.size(), prefix) == 0) std::filesystem::remove(entry.path(), error);
    }
  }
  RegistryRoot(const RegistryRoot&) = delete;
  RegistryRoot& operator=(const RegistryRoot&) = delete;

  const std::string& root() const { return root_; }
  // root() + "/" + relative
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  std::string scratch(const std::string& name) const { return dir_.file(name); }

 private:
  ZorvatTest::TempDir dir_;
  std::string root_;
  std::string previous_;
};

// A registry of its own for each test, for the portable and the POSIX-only registry tests alike.
class FileRegistryTest : public testing::Test {
 protected:
  RegistryRoot registry_;
};

}  // namespace ZorvatCorelibTest
