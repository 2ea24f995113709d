#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/FileBase.h"
#include "testsupport/TestSupport.h"

namespace ZorvatTest {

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
// code in the first sleep, that is, in the middle of the operation that waits.
class InstantClock : public Zorvat::Clock {
 public:
  InstantClock() : base_(::time(nullptr)) { previous_ = Zorvat::Clock::install(this); }
  ~InstantClock() override { Zorvat::Clock::install(previous_); }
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
};

// Puts a directory that is not empty where the file name is, so that neither a rename nor a
// copy can replace it; the file there before is removed.
inline void blockWithDirectory(const std::string& name) {
  ASSERT_EQ(0, ::unlink(name.c_str()));
  ASSERT_EQ(0, ::mkdir(name.c_str(), 0755));
  ASSERT_TRUE(writeFile(name + "/occupant", ""));
}

inline void removeBlockingDirectory(const std::string& name) {
  ::unlink((name + "/occupant").c_str());
  ::rmdir(name.c_str());
}

// Closes first, a writer of name, whose first move of the work file fails: in the wait before
// the retry second, a writer of the same name, tries to open it, then the way is cleared.
// Released before the move, the lock would let that writer in. Checks that it was refused and
// that the close leaves neither lock nor work file behind.
inline void expectMoveRetriedUnderTheLock(Zorvat::FileBase& first, Zorvat::FileBase& second,
                                          const std::string& name, InstantClock& clock) {
  ASSERT_NO_FATAL_FAILURE(blockWithDirectory(name));
  bool lockedDuringRetry = false;
  int secondWriter = -1;
  clock.onFirstSleep = [&] {
    lockedDuringRetry = pathExists(name + ".lock");
    secondWriter = thrownCode([&] { second.open(Zorvat::FM_WRITE); });
    removeBlockingDirectory(name);
  };
  first.close();
  EXPECT_TRUE(lockedDuringRetry);
  EXPECT_EQ(Zorvat::FileException::FL_IS_LOCKED, secondWriter);
  EXPECT_FALSE(pathExists(name + ".lock"));
  EXPECT_FALSE(pathExists(name + ".tmp"));
}

}  // namespace ZorvatTest
