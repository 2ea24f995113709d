#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>

#include "logconf/TickTimer.h"

namespace Zorvat {

struct ThreadRecord;

// The work of a worker thread; its result becomes the record's result.
using ThreadEntry = std::int64_t (*)(ThreadRecord* record);

// One worker thread, made by createThread and freed by destroyThread. The owner asks for a
// stop with stopThread; the worker polls isThreadStopRequested on every pass of its loop,
// reports activity with touchThread and ends by returning from its entry. Cancellation
// (killThread) is deferred: it takes effect only where the worker waits or sleeps, never in
// the middle of a locked section or a stdio call.
//
// Thread rule: the state, the flags and the result may be read and written from both
// threads; everything else belongs to the owner.
struct ThreadRecord {
  // Values of state.
  static constexpr int kCreated = 0;
  static constexpr int kRunning = 1;
  static constexpr int kCancelled = 4;
  static constexpr int kFinished = 5;

  ThreadRecord();
  ~ThreadRecord();
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;

  // The entry's result once known; -1 before.
  std::atomic<std::int64_t> result{-1};
  std::atomic<bool> joined{false};
  std::atomic<bool> stopRequested{false};
  ThreadEntry entry = nullptr;
  // For the entry's use.
  void* argument = nullptr;
  std::atomic<int> state{kCreated};
  // Set at creation and by every touchThread.
  std::atomic<std::time_t> aliveTime{0};
  // Restarted by every touchThread.
  Ticker ticker;
  // Processor seconds of the thread; not measured on this platform.
  std::int64_t cpuSeconds = 0;

  struct Platform;  // the thread handle
  std::unique_ptr<Platform> platform;
};

// Every function does nothing for a null record and answers false, 0 or -1.
ThreadRecord* createThread();
ThreadRecord* createThread(ThreadEntry entry, void* argument);
// Only a record in state kCreated starts.
bool startThread(ThreadRecord* record);
// Asks the worker to stop; answers false.
bool stopThread(ThreadRecord* record);
bool isThreadStopRequested(ThreadRecord* record);
// Called by the worker on every pass of its loop.
void touchThread(ThreadRecord* record);
// False once the worker has ended; the first such answer joins it.
bool isThreadRunning(ThreadRecord* record);
// Waits for the worker to end; on failure error is the system's error number.
bool joinThread(ThreadRecord* record, int& error);
// Cancels a running worker and waits for it; true when it was cancelled or ended.
bool killThread(ThreadRecord* record);
// Kills a running worker, joins an ended one, frees the record and nulls the pointer.
void destroyThread(ThreadRecord*& record);
// The entry's result once the worker has ended (state kCancelled or kFinished), else -1.
long getThreadResult(ThreadRecord* record);

namespace detail {
// The platform half of startThread: starts the system thread that runs the record's entry;
// false when the system refuses.
bool launchThread(ThreadRecord* record);
// The wall-clock time kept in aliveTime.
std::time_t threadWallNow();
}  // namespace detail

}  // namespace Zorvat
