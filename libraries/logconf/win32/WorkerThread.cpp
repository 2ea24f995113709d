// Windows worker threads: not written yet. No thread can be created: createThread throws a
// JobException rather than pretend. As on every platform, the functions leave a null record
// alone.

#include "logconf/WorkerThread.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

struct ThreadRecord::Platform {};

ThreadRecord::ThreadRecord() : platform(std::make_unique<Platform>()) {}

ThreadRecord::~ThreadRecord() = default;

ThreadRecord* createThread() { return createThread(nullptr, nullptr); }

ThreadRecord* createThread(ThreadEntry, void*) {
  throw JobException(JB_THREAD, notAvailable("createThread"));
}

// No record other than null can exist, so these only see null records.
bool startThread(ThreadRecord*) { return false; }
bool stopThread(ThreadRecord*) { return false; }
bool isThreadStopRequested(ThreadRecord*) { return false; }
void touchThread(ThreadRecord*) {}
bool isThreadRunning(ThreadRecord*) { return false; }
bool joinThread(ThreadRecord*, int&) { return false; }
bool killThread(ThreadRecord*) { return false; }
void destroyThread(ThreadRecord*& record) { record = nullptr; }
long getThreadResult(ThreadRecord*) { return -1; }

}  // namespace Zorvat
