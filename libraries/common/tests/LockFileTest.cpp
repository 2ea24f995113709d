/*
 * Tests LockFile, which guards a path with a sibling file named path plus ".lock" holding four
 * lines: a creation stamp, an expiry stamp, a token, and a last word that is "missing" without
 * holding and "original" with holding in these tests. Each test works in its own TempDir and makes
 * several LockFile objects on the same guarded path. A new object reads any lock file already
 * present when it is built, so isLocked can be true before it calls anything. The tests then check
 * lock, unLock, isLocked and holdsLock against the file on disk.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/LockFile.h"
#include "common/TimeSpan.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::DateTime;
using Zorvat::LockFile;
using Zorvat::TimeSpan;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class LockFileTest : public testing::Test {
 protected:
  // guarded_ must be set before any lockPath call, because the lock file's name is derived from
  // it.
  void SetUp() override { guarded_ = dir_.file("guarded"); }

  std::string lockPath() const { return guarded_ + ".lock"; }
  // Splits at '\n' with getline, so a trailing newline adds no empty last element; "a\nb\n" gives
  // two lines.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // A lock file as another holder would leave it.
  void writeForeignLock(const DateTime& until) {
    // The token line is fixed text that none of the test's objects wrote, so they treat the file
    // as another holder's lock, valid or expired according to until.
    writeFile(lockPath(), DateTime().toStringGmt(true, false) + "\n" +
                              until.toStringGmt(true, false) +
                              "\n20240101T000000Zforeign!!!\nmissing\n");
  }

  ZorvatTest::TempDir dir_;
  std::string guarded_;
};

TEST_F(LockFileTest, LockWritesFourLinesAndBlocksOthersUntilReleased) {
  LockFile first(guarded_);
  EXPECT_FALSE(first.isLocked());
  EXPECT_FALSE(first.existed());
  // The second argument false asks for the lock without holding the guarded file, so guarded_ is
  // not created.
  ASSERT_TRUE(first.lock(TimeSpan(static_cast<std::int64_t>(30)), false));
  EXPECT_TRUE(first.isLocked());

  const std::vector<std::string> content = lines(readFile(lockPath()));
  ASSERT_EQ(4u, content.size());
  // The first line is a 16-character GMT stamp with 'T' at index 8 and 'Z' at index 15, in the
  // form 20240101T000000Z.
  EXPECT_EQ(16u, content[0].size());
  EXPECT_EQ('T', content[0][8]);
  EXPECT_EQ('Z', content[0][15]);
  EXPECT_EQ(30, (DateTime(content[1]) - DateTime(content[0])).getSeconds());
  EXPECT_EQ(first.getCreationTime(), DateTime(content[0]));
  EXPECT_EQ(first.getTimeOut(), DateTime(content[1]));
  // The token is 26 bytes, a 16-byte stamp followed by 10 bytes that must each fall between 32 and
  // 125.
  ASSERT_EQ(26u, content[2].size());
  for (const char c : content[2].substr(16)) {
    EXPECT_GE(c, 32);
    EXPECT_LE(c, 125);
  }
  EXPECT_EQ("missing", content[3]);
  EXPECT_FALSE(pathExists(guarded_));  // not held, so not created

  // This object reads the first object's lock when it is built; its token differs, so unLock and
  // lock both refuse and the file stays.
  LockFile second(guarded_);
  EXPECT_TRUE(second.isLocked());
  EXPECT_FALSE(second.unLock());
  EXPECT_FALSE(second.lock(TimeSpan(static_cast<std::int64_t>(30)), false));
  EXPECT_TRUE(pathExists(lockPath()));

  EXPECT_TRUE(first.unLock());
  EXPECT_FALSE(first.isLocked());
  EXPECT_FALSE(pathExists(lockPath()));
  // unLock on an object that holds nothing reports success.
  EXPECT_TRUE(first.unLock());  // holds nothing
}

TEST_F(LockFileTest, TwoLocksMadeInOneSecondHaveDifferentTokens) {
  // Tokens from the clock alone would let the second object take the first's lock for its own
  // and remove it.
  LockFile first(guarded_);
  ASSERT_TRUE(first.lock(TimeSpan(static_cast<std::int64_t>(60)), false));
  LockFile second(guarded_);
  ASSERT_TRUE(second.isLocked());
  EXPECT_FALSE(second.unLock());
  EXPECT_TRUE(pathExists(lockPath()));
  EXPECT_TRUE(first.unLock());

  // 500 lock and unlock rounds in quick succession must give 500 distinct token lines, so the
  // token differs even within one second.
  std::set<std::string> tokens;
  for (int i = 0; i < 500; ++i) {
    LockFile probe(guarded_);
    ASSERT_TRUE(probe.lock(TimeSpan(static_cast<std::int64_t>(60)), false));
    tokens.insert(lines(readFile(lockPath()))[2]);
    ASSERT_TRUE(probe.unLock());
  }
  EXPECT_EQ(500u, tokens.size());
}

TEST_F(LockFileTest, ForeignLockBlocksWhileValidAndIsTakenOnceExpired) {
  // An expiry one hour ahead keeps the foreign lock valid, so the blocked object may not remove
  // it, and leaving its scope leaves the file in place.
  writeForeignLock(DateTime() + TimeSpan(static_cast<std::int64_t>(3600)));
  {
    LockFile blocked(guarded_);
    EXPECT_TRUE(blocked.isLocked());
    EXPECT_FALSE(blocked.unLock());
    EXPECT_TRUE(pathExists(lockPath()));
  }
  // An expiry 5 seconds in the past makes the lock stale, so a new object may remove it with
  // unLock and then take its own.
  writeForeignLock(DateTime() - TimeSpan(static_cast<std::int64_t>(5)));
  LockFile taker(guarded_);
  EXPECT_TRUE(taker.isLocked());
  EXPECT_TRUE(taker.unLock());
  EXPECT_FALSE(pathExists(lockPath()));
  EXPECT_TRUE(taker.lock(TimeSpan(static_cast<std::int64_t>(30)), false));
  EXPECT_TRUE(taker.unLock());
}

TEST_F(LockFileTest, LockFileWithoutItsLinesCountsAsExpired) {
  // An empty file has no time lines and counts as expired, so a reader may remove it.
  writeFile(lockPath(), "");
  LockFile reader(guarded_);
  EXPECT_TRUE(reader.isLocked());
  EXPECT_TRUE(reader.unLock());
  EXPECT_FALSE(pathExists(lockPath()));
}

TEST_F(LockFileTest, RefusedLockStillMovesItsTimes) {
  writeForeignLock(DateTime() + TimeSpan(static_cast<std::int64_t>(3600)));
  LockFile blocked(guarded_);
  const DateTime until = DateTime() + TimeSpan(static_cast<std::int64_t>(777));
  // The lock is refused, yet getTimeOut already returns the requested expiry 777 seconds ahead.
  EXPECT_FALSE(blocked.lock(until, false));
  EXPECT_EQ(until, blocked.getTimeOut());
}

TEST_F(LockFileTest, HoldCreatesAMissingFileAndNeverTruncatesAnExistingOne) {
  {
    LockFile holder(guarded_);
    // With true, lock creates the guarded file when it is absent.
    ASSERT_TRUE(holder.lock(TimeSpan(static_cast<std::int64_t>(30)), true));
    EXPECT_TRUE(pathExists(guarded_));
    EXPECT_EQ("original", lines(readFile(lockPath()))[3]);
    EXPECT_TRUE(holder.unLock());
    EXPECT_FALSE(pathExists(lockPath()));
  }
  // In the second round the guarded file already exists, and its content must survive both lock
  // and unLock.
  writeFile(guarded_, "content");
  LockFile holder(guarded_);
  EXPECT_TRUE(holder.existed());
  ASSERT_TRUE(holder.lock(TimeSpan(static_cast<std::int64_t>(30)), true));
  EXPECT_EQ("content", readFile(guarded_));
  EXPECT_TRUE(holder.unLock());
  EXPECT_EQ("content", readFile(guarded_));
}

TEST_F(LockFileTest, UnreadableTimeLineThrowsTimeException) {
  // The first line cannot be read as a time, so constructing a LockFile throws, and the message
  // names "LockFile.".
  writeFile(lockPath(), "garbage\n20240101T000000Z\ntoken\nmissing\n");
  try {
    LockFile broken(guarded_);
    FAIL() << "no exception";
  } catch (const Zorvat::TimeException& e) {
    EXPECT_NE(std::string::npos, e.getDetailedMessage().find("LockFile."));
  }
}

TEST_F(LockFileTest, StaleLockIsRemovedOnlyWhileItIsStillTheOneRead) {
  // Two writers read the same expired lock; the first removes it and takes a fresh one. The
  // second must not remove that fresh lock, or both would write.
  writeForeignLock(DateTime() - TimeSpan(static_cast<std::int64_t>(5)));
  // Both objects read the same stale lock when they are built. first then removes it and locks
  // again, so second's later unLock must see a different file and refuse.
  LockFile first(guarded_);
  LockFile second(guarded_);
  ASSERT_TRUE(first.isLocked());
  ASSERT_TRUE(second.isLocked());
  ASSERT_TRUE(first.unLock());
  ASSERT_TRUE(first.lock(TimeSpan(static_cast<std::int64_t>(30)), false));
  const std::string firstsLock = readFile(lockPath());

  EXPECT_FALSE(second.unLock());
  EXPECT_EQ(firstsLock, readFile(lockPath()));
  EXPECT_TRUE(first.holdsLock());
  EXPECT_TRUE(first.unLock());
  EXPECT_FALSE(pathExists(lockPath()));
  // The directory must be empty, with no copy of a lock file left beside the guarded path.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << "a lock file set aside stayed";
}

TEST_F(LockFileTest, LockTakenOverAfterItsExpiryIsLeftToTheNewHolder) {
  LockFile slow(guarded_);
  // The expiry one second in the past makes this lock stale as soon as it is taken, so taker may
  // remove it and lock for itself.
  ASSERT_TRUE(slow.lock(DateTime() - TimeSpan(static_cast<std::int64_t>(1)), true));
  EXPECT_TRUE(slow.holdsLock());
  LockFile taker(guarded_);
  ASSERT_TRUE(taker.unLock());
  ASSERT_TRUE(taker.lock(TimeSpan(static_cast<std::int64_t>(30)), false));
  const std::string takersLock = readFile(lockPath());

  // holdsLock compares the file on disk with the object's own lock, so slow sees that its lock was
  // taken over.
  EXPECT_FALSE(slow.holdsLock());
  EXPECT_FALSE(slow.unLock());                  // the lost lock is reported ...
  EXPECT_EQ(takersLock, readFile(lockPath()));  // ... and the new holder's stays
  EXPECT_FALSE(slow.isLocked());
  // After the failed unLock has reported the loss, slow counts itself unlocked, and unLock
  // succeeds as a no-op.
  EXPECT_TRUE(slow.unLock());  // nothing held any more

  EXPECT_TRUE(taker.unLock());
  EXPECT_FALSE(pathExists(lockPath()));
}

// Lock objects of many threads race for one free name at once; every attempt happens while the
// winner still holds, so exactly one may win.
TEST_F(LockFileTest, OnlyOneOfManyRacingThreadsGetsTheLock) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<LockFile>> locks;
    // All objects are built before any thread starts, so each one reads a free name.
    for (int i = 0; i < kThreads; ++i) locks.push_back(std::make_unique<LockFile>(guarded_));
    std::atomic<int> ready{0};
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        if (locks[i]->lock(TimeSpan(static_cast<std::int64_t>(60)), false)) winners.fetch_add(1);
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(1, winners.load());
    for (const auto& lock : locks) {
      // Only the single winner holds; it is released so that the next round starts from a free
      // name, as the check below confirms.
      if (lock->isLocked() && lock->holdsLock()) {
        EXPECT_TRUE(lock->unLock());
      }
    }
    EXPECT_FALSE(pathExists(lockPath()));
  }
}

}  // namespace
