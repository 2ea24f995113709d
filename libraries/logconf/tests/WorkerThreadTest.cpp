/*
 * Tests the lifecycle of a ThreadRecord. createThread() makes a record in kCreated, and
 * startThread() runs its function once. The thread ends by returning, by honouring a stop request
 * or through killThread(). destroyThread() frees the record and sets the caller's pointer to null,
 * and a null record makes each call do nothing, returning false or -1.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include "logconf/WorkerThread.h"

namespace {

using Zorvat::ThreadRecord;

std::int64_t returnSeven(ThreadRecord*) { return 7; }

// Runs until asked to stop, touching the record on every pass.
std::int64_t untilStopped(ThreadRecord* record) {
  while (!Zorvat::isThreadStopRequested(record)) {
    Zorvat::touchThread(record);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 3;
}

// Waits at a cancellation point until cancelled (Windows: until the thread is ended). pause()
// keeps the frames that the cancellation unwinds free of stack variables, which the address
// sanitizer cannot follow through an unwind it does not see.
std::int64_t untilCancelled(ThreadRecord* record) {
  // The argument is the flag passed to createThread(). Setting it tells the test that the thread
  // is inside this function before it is killed or destroyed.
  static_cast<std::atomic<bool>*>(record->argument)->store(true);
#ifdef _WIN32
  for (;;) ::Sleep(1000);
#else
  for (;;) ::pause();
#endif
}

TEST(WorkerThread, FinishedThreadIsJoinedWhenAskedWhetherItRuns) {
  ThreadRecord* record = Zorvat::createThread(returnSeven, nullptr);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(ThreadRecord::kCreated, record->state);
  // Until the function has returned, the result reads -1.
  EXPECT_EQ(-1, Zorvat::getThreadResult(record));
  ASSERT_TRUE(Zorvat::startThread(record));
  EXPECT_FALSE(Zorvat::startThread(record)) << "a record starts once";
  while (Zorvat::isThreadRunning(record)) std::this_thread::yield();
  EXPECT_EQ(ThreadRecord::kFinished, record->state);
  // isThreadRunning() joined the ended thread, so joined is set without any call to joinThread().
  EXPECT_TRUE(record->joined);
  EXPECT_EQ(7, Zorvat::getThreadResult(record));
  Zorvat::destroyThread(record);
  EXPECT_EQ(nullptr, record);
}

TEST(WorkerThread, StopRequestEndsACooperatingThread) {
  ThreadRecord* record = Zorvat::createThread(untilStopped, nullptr);
  ASSERT_TRUE(Zorvat::startThread(record));
  // stopThread() only raises the flag and returns false. untilStopped sees the flag and returns 3,
  // which joinThread() then collects with error 0.
  EXPECT_FALSE(Zorvat::stopThread(record));
  EXPECT_TRUE(Zorvat::isThreadStopRequested(record));
  int error = -1;
  ASSERT_TRUE(Zorvat::joinThread(record, error));
  EXPECT_EQ(0, error);
  EXPECT_EQ(3, Zorvat::getThreadResult(record));
  EXPECT_FALSE(Zorvat::killThread(record)) << "an ended thread is not killed";
  Zorvat::destroyThread(record);
}

TEST(WorkerThread, KillCancelsAWaitingThread) {
  std::atomic<bool> started{false};
  ThreadRecord* record = Zorvat::createThread(untilCancelled, &started);
  ASSERT_TRUE(Zorvat::startThread(record));
  while (!started) std::this_thread::yield();
  EXPECT_TRUE(Zorvat::isThreadRunning(record));
  // A killed thread never returns, so its state is kCancelled and its result stays -1.
  EXPECT_TRUE(Zorvat::killThread(record));
  EXPECT_EQ(ThreadRecord::kCancelled, record->state);
  EXPECT_EQ(-1, Zorvat::getThreadResult(record));
  Zorvat::destroyThread(record);
}

TEST(WorkerThread, NullRecordDoesNothing) {
  ThreadRecord* record = nullptr;
  int error = 0;
  EXPECT_FALSE(Zorvat::startThread(record));
  EXPECT_FALSE(Zorvat::stopThread(record));
  EXPECT_FALSE(Zorvat::isThreadStopRequested(record));
  EXPECT_FALSE(Zorvat::isThreadRunning(record));
  EXPECT_FALSE(Zorvat::joinThread(record, error));
  EXPECT_FALSE(Zorvat::killThread(record));
  EXPECT_EQ(-1, Zorvat::getThreadResult(record));
  Zorvat::touchThread(record);
  Zorvat::destroyThread(record);
}

TEST(WorkerThread, DestroyingARunningRecordEndsItsThread) {
  std::atomic<bool> started{false};
  ThreadRecord* record = Zorvat::createThread(untilCancelled, &started);
  ASSERT_TRUE(Zorvat::startThread(record));
  while (!started) std::this_thread::yield();
  // No kill comes first: destroyThread() ends the thread blocked in untilCancelled by itself.
  Zorvat::destroyThread(record);
  EXPECT_EQ(nullptr, record);
}

}  // namespace
