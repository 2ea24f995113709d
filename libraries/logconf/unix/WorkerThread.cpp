/*
 * Runs ThreadRecord workers on pthreads. launchThread starts runEntry, which runs the entry and
 * stores its result and state. A stop is only a flag that the worker polls. Each join goes through
 * one helper that records the exit value and marks the record joined. killThread cancels and then
 * joins, and destroyThread kills or joins the thread before it frees the record.
 */
#include "logconf/WorkerThread.h"

#include <pthread.h>

#include <cerrno>

namespace Zorvat {

// Holds the handle that launchThread fills and that every join and cancel uses.
struct ThreadRecord::Platform {
  pthread_t thread{};
};

namespace {

// The exit value of a cancelled thread, as the join reports it.
void* const kCancelledValue = PTHREAD_CANCELED;

void* runEntry(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  // Deferred cancellation: a cancel ends the thread only at a cancellation point, so it can
  // never strike while the worker holds a lock or is inside stdio.
  if (::pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr) != 0 ||
      ::pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr) != 0) {
    // When cancellation cannot be set up, the entry never runs and the thread reports result 1.
    record->result = 1;
    record->state = ThreadRecord::kFinished;
    return reinterpret_cast<void*>(std::intptr_t{1});
  }
  const std::int64_t result = record->entry == nullptr ? 0 : record->entry(record);
  record->result = result;
  record->state = ThreadRecord::kFinished;
  // The result travels back through the exit pointer, and recordExit reads it at the join: a
  // result of 7 arrives as pointer value 7.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(result));
}

void recordExit(ThreadRecord* record, void* exitValue) {
  record->joined = true;
  // A cancelled thread exits with PTHREAD_CANCELED rather than a value; it is recorded as result
  // -1 and kCancelled.
  if (exitValue == kCancelledValue) {
    record->result = -1;
    record->state = ThreadRecord::kCancelled;
  } else {
    record->result = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(exitValue));
    record->state = ThreadRecord::kFinished;
  }
}

// 0 when joined (now or before), else the join's error number.
int join(ThreadRecord* record) {
  // A thread may be joined only once, so the joined flag turns every later join into 0.
  if (record->joined) return 0;
  void* exitValue = nullptr;
  const int error = ::pthread_join(record->platform->thread, &exitValue);
  if (error == 0) recordExit(record, exitValue);
  return error;
}

}  // namespace

ThreadRecord::ThreadRecord() : platform(std::make_unique<Platform>()) {}

ThreadRecord::~ThreadRecord() = default;

bool detail::launchThread(ThreadRecord* record) {
  return ::pthread_create(&record->platform->thread, nullptr, runEntry, record) == 0;
}

bool stopThread(ThreadRecord* record) {
  // Only sets the flag that isThreadStopRequested reads; it never waits and always returns false.
  if (record != nullptr) record->stopRequested = true;
  return false;
}

bool isThreadStopRequested(ThreadRecord* record) {
  return record != nullptr && record->stopRequested;
}

void touchThread(ThreadRecord* record) {
  if (record == nullptr) return;
  record->aliveTime = detail::threadWallNow();
  record->ticker.update();
  record->state = ThreadRecord::kRunning;
}

bool isThreadRunning(ThreadRecord* record) {
  if (record == nullptr) return false;
  // Any other started, unjoined thread is joined here. It counts as running only if that join
  // fails with an error other than ESRCH.
  if (record->state == ThreadRecord::kRunning) return true;
  if (record->joined || record->state == ThreadRecord::kCreated) return false;
  const int error = join(record);
  return error != 0 && error != ESRCH;
}

bool joinThread(ThreadRecord* record, int& error) {
  if (record == nullptr || record->state == ThreadRecord::kCreated) return false;
  error = join(record);
  return error == 0;
}

bool killThread(ThreadRecord* record) {
  if (record == nullptr || record->joined || record->state == ThreadRecord::kCreated) {
    return false;
  }
  // A thread not marked running may have ended already; it is joined first, and then nothing is
  // cancelled.
  if (record->state != ThreadRecord::kRunning) {
    const int error = join(record);
    if (error == 0 || error == ESRCH) return false;
  }
  // With deferred cancellation the thread ends at its next cancellation point, and the join below
  // waits for that.
  if (::pthread_cancel(record->platform->thread) != 0) return false;
  return join(record) == 0;
}

void destroyThread(ThreadRecord*& record) {
  if (record == nullptr) return;
  // Before the record is freed, a running thread is cancelled, and another started one is joined,
  // then cancelled if the join fails.
  if (record->state == ThreadRecord::kRunning) {
    killThread(record);
  } else if (!record->joined && record->state != ThreadRecord::kCreated) {
    const int error = join(record);
    if (error != 0 && error != ESRCH) killThread(record);
  }
  delete record;
  // Clears the caller's pointer to the freed record.
  record = nullptr;
}

}  // namespace Zorvat
