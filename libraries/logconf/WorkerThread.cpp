// The parts of the worker threads that both platforms share: making a record, the state
// change of a start, and the result once the worker has ended.

#include "logconf/WorkerThread.h"

#include "common/Clock.h"

namespace Zorvat {

std::time_t detail::threadWallNow() { return static_cast<std::time_t>(Clock::current().time()); }

ThreadRecord* createThread() { return createThread(nullptr, nullptr); }

ThreadRecord* createThread(ThreadEntry entry, void* argument) {
  auto* record = new ThreadRecord();
  record->entry = entry;
  record->argument = argument;
  record->aliveTime = detail::threadWallNow();
  return record;
}

bool startThread(ThreadRecord* record) {
  if (record == nullptr) return false;
  int created = ThreadRecord::kCreated;
  // Running before the thread exists, so that a worker that finishes at once is not
  // overwritten back to running.
  if (!record->state.compare_exchange_strong(created, ThreadRecord::kRunning)) return false;
  record->stopRequested = false;
  if (!detail::launchThread(record)) {
    record->state = ThreadRecord::kCreated;
    return false;
  }
  return true;
}

long getThreadResult(ThreadRecord* record) {
  if (record == nullptr) return -1;
  const int state = record->state;
  if (state != ThreadRecord::kCancelled && state != ThreadRecord::kFinished) return -1;
  return static_cast<long>(record->result.load());
}

}  // namespace Zorvat
