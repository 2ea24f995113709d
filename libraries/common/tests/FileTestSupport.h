#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/FileBase.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include "common/win32/FileOpsSeam.h"
#endif

namespace ZorvatTest {

// A fresh folder, and steps that make files and folders in it, failing the test when they
// cannot; each returns the path it made.
class FolderTest : public testing::Test {
 protected:
  std::string makeFile(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writeFile(path, content)) << path;
    return path;
  }
  std::string makeDir(const std::string& name) {
    const std::string path = dir_.file(name);
    EXPECT_EQ(0, ZorvatTest::makeDir(path, 0755)) << path;
    return path;
  }

  TempDir dir_;
};

// A text file `name_` in a fresh folder, and the lock and work files its writers make beside it.
class TextFileTest : public FolderTest {
 protected:
  explicit TextFileTest(const std::string& name) : name_(dir_.file(name)) {}

  bool hasLock() const { return pathExists(name_ + ".lock"); }
  bool hasTemp() const { return pathExists(name_ + ".tmp"); }

  const std::string name_;
};

// How the data log is opened: appended in place, without a lock or a work file.
inline constexpr std::int16_t kDataLogMode = Zorvat::FM_WRITE | Zorvat::FM_CREATE |
                                             Zorvat::FM_APPEND | Zorvat::FM_DIRECT |
                                             Zorvat::FM_NO_LOCK;  // 0x76

// Runs the call and returns the code of the FileException it throws, or -1 for none.
template <typename Call>
int thrownCode(Call call, std::string* description = nullptr) {
  try {
    call();
  } catch (const Zorvat::FileException& e) {
    if (description != nullptr) *description = e.getDescription();
    return e.getCode();
  }
  return -1;
}

// A clock whose sleeps pass at once, so retry waits cost no real time; a test may run its own
// code in the first sleep, that is, in the middle of the operation that waits. On Windows the
// waits between the tries of one rename pass at once as well.
class InstantClock : public Zorvat::Clock {
 public:
  InstantClock() : base_(::time(nullptr)) {
    previous_ = Zorvat::Clock::install(this);
#ifdef _WIN32
    previousPause_ = Zorvat::FileOpsSeam::pause;
    Zorvat::FileOpsSeam::pause = [](unsigned long) {};
#endif
  }
  ~InstantClock() override {
    Zorvat::Clock::install(previous_);
#ifdef _WIN32
    Zorvat::FileOpsSeam::pause = previousPause_;
#endif
  }
  InstantClock(const InstantClock&) = delete;
  InstantClock& operator=(const InstantClock&) = delete;

  std::int64_t time() override { return base_ + static_cast<std::int64_t>(sleptMs_ / 1000); }
  void sleep(std::uint64_t milliseconds) override {
    sleptMs_ += milliseconds;
    if (onFirstSleep) {
      auto hook = std::move(onFirstSleep);
      onFirstSleep = nullptr;
      hook();
    }
  }

  std::function<void()> onFirstSleep;

 private:
  std::int64_t base_;
  std::uint64_t sleptMs_ = 0;
  Zorvat::Clock* previous_ = nullptr;
#ifdef _WIN32
  void (*previousPause_)(unsigned long) = nullptr;
#endif
};

// Stands in the way of replacing the file `name` until cleared, so that neither a rename nor
// a copy can replace it. POSIX: a directory that is not empty takes the file's place. Windows:
// a reader holds the file open without delete sharing, as a virus scanner may; a writer that
// holds the file open itself keeps anyone from putting something else in its place there.
class Obstacle {
 public:
  Obstacle() = default;
  ~Obstacle() { clear(); }
  Obstacle(const Obstacle&) = delete;
  Obstacle& operator=(const Obstacle&) = delete;

  // REQUIRES: a file of that name exists.
  void placeAt(const std::string& name) {
    name_ = name;
#ifdef _WIN32
    reader_.open(name, std::ios::binary);
    ASSERT_TRUE(reader_.is_open()) << name;
#else
    ASSERT_TRUE(std::filesystem::remove(name));
    ASSERT_TRUE(std::filesystem::create_directory(name));
    ASSERT_TRUE(writeFile(name + "/occupant", ""));
#endif
  }
  void clear() {
    if (name_.empty()) return;
#ifdef _WIN32
    reader_.close();
#else
    std::error_code ignored;
    std::filesystem::remove(name_ + "/occupant", ignored);
    std::filesystem::remove(name_, ignored);
#endif
    name_.clear();
  }

 private:
  std::string name_;
#ifdef _WIN32
  std::ifstream reader_;
#endif
};

// Closes first, a writer of name, whose first move of the work file fails: in the wait before
// the retry second, a writer of the same name, tries to open it, then the way is cleared.
// Released before the move, the lock would let that writer in. Checks that it was refused and
// that the close leaves neither lock nor work file behind.
inline void expectMoveRetriedUnderTheLock(Zorvat::FileBase& first, Zorvat::FileBase& second,
                                          const std::string& name, InstantClock& clock) {
  Obstacle obstacle;
  ASSERT_NO_FATAL_FAILURE(obstacle.placeAt(name));
  bool lockedDuringRetry = false;
  int secondWriter = -1;
  clock.onFirstSleep = [&] {
    lockedDuringRetry = pathExists(name + ".lock");
    secondWriter = thrownCode([&] { second.open(Zorvat::FM_WRITE); });
    obstacle.clear();
  };
  first.close();
  EXPECT_TRUE(lockedDuringRetry);
  EXPECT_EQ(Zorvat::FileException::FL_IS_LOCKED, secondWriter);
  EXPECT_FALSE(pathExists(name + ".lock"));
  EXPECT_FALSE(pathExists(name + ".tmp"));
}

}  // namespace ZorvatTest
