#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
    const std::string prefix = lockFileOf(root_).substr(5);  // without "/tmp/"
    if (DIR* tmp = ::opendir("/tmp")) {
      while (const dirent* entry = ::readdir(tmp)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0) std::remove(("/tmp/" + name).c_str());
      }
      ::closedir(tmp);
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

}  // namespace ZorvatCorelibTest
