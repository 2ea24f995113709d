// Windows worker threads: a stop request is a window message in the worker's own queue, the
// owner's stopThread posts one, and a killed thread ends with exit code 1.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "logconf/WorkerThread.h"

namespace {

using Zorvat::ThreadRecord;

struct Worker {
  std::atomic<DWORD> id{0};
  std::atomic<bool> release{false};
};

// Waits until released, then runs until a stop is requested; its result is its passes.
std::int64_t untilStopRequested(ThreadRecord* record) {
  auto* worker = static_cast<Worker*>(record->argument);
  worker->id = ::GetCurrentThreadId();
  while (!worker->release) ::Sleep(1);
  std::int64_t passes = 0;
  while (!Zorvat::isThreadStopRequested(record)) {
    Zorvat::touchThread(record);
    ++passes;
    ::Sleep(1);
  }
  return passes;
}

// Any of the three closing messages in the worker's queue asks it to stop; the message stays
// in the queue for the worker's own loop.
TEST(WorkerThreadWin, ClosingMessageInTheWorkersQueueIsAStopRequest) {
  for (const UINT closing : {UINT{WM_CLOSE}, UINT{WM_DESTROY}, UINT{WM_QUIT}}) {
    SCOPED_TRACE(closing);
    Worker worker;
    ThreadRecord* record = Zorvat::createThread(untilStopRequested, &worker);
    ASSERT_TRUE(Zorvat::startThread(record));
    while (worker.id == 0) ::Sleep(1);
    // Posted before the worker's first pass: its queue exists from its start.
    ASSERT_TRUE(::PostThreadMessageA(worker.id, closing, 0, 0));
    worker.release = true;
    int error = -1;
    ASSERT_TRUE(Zorvat::joinThread(record, error));
    EXPECT_EQ(0, Zorvat::getThreadResult(record)) << "stopped before its first pass";
    EXPECT_FALSE(record->stopRequested) << "asked by the message alone";
    Zorvat::destroyThread(record);
  }
  // Another message is no stop request.
  MSG message;
  ::PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  ASSERT_TRUE(::PostThreadMessageA(::GetCurrentThreadId(), WM_USER, 0, 0));
  EXPECT_FALSE(Zorvat::isThreadStopRequested(nullptr));
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(WorkerThreadWin, OwnersStopReachesAWorkerThatTouchesItsRecord) {
  Worker worker;
  worker.release = true;
  ThreadRecord* record = Zorvat::createThread(untilStopRequested, &worker);
  ASSERT_TRUE(Zorvat::startThread(record));
  ::Sleep(20);
  EXPECT_TRUE(Zorvat::isThreadRunning(record));
  EXPECT_FALSE(Zorvat::stopThread(record));
  while (Zorvat::isThreadRunning(record)) ::Sleep(1);
  EXPECT_EQ(ThreadRecord::kFinished, record->state);
  EXPECT_GE(Zorvat::getThreadResult(record), 0);
  Zorvat::destroyThread(record);
}

std::int64_t forever(ThreadRecord* record) {
  static_cast<std::atomic<DWORD>*>(record->argument)->store(::GetCurrentThreadId());
  for (;;) ::Sleep(1000);
}

TEST(WorkerThreadWin, KilledThreadEndsWithExitCodeOne) {
  std::atomic<DWORD> id{0};
  ThreadRecord* record = Zorvat::createThread(forever, &id);
  ASSERT_TRUE(Zorvat::startThread(record));
  while (id == 0) ::Sleep(1);
  HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  ASSERT_NE(nullptr, thread);
  EXPECT_TRUE(Zorvat::killThread(record));
  EXPECT_EQ(ThreadRecord::kCancelled, record->state);
  EXPECT_FALSE(Zorvat::isThreadRunning(record));
  DWORD code = 0;
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, 5000));
  ASSERT_TRUE(::GetExitCodeThread(thread, &code));
  EXPECT_EQ(1u, code);
  ::CloseHandle(thread);
  Zorvat::destroyThread(record);
}

}  // namespace
