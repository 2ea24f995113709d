#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "common/BasicFile.h"
#include "common/Monopoly.h"
#include "logconf/LoggerAgent.h"

namespace Zorvat {

struct ThreadRecord;

// Queues log lines and lets a writer thread append them to the log file about once a
// second, so that callers never wait for the disk. Lines queue from construction, before
// start() too. Each file begins with a stamped line,
//
//   2024-01-15T13:34:56 : Zorvat VERSION(7.0.0.0) REVISION(25749)
//
// and when the file reaches the size limit it is renamed to "<path without suffix>-<compact
// local time>.<suffix>" and a fresh file names the old one. The rename is tried once: another
// program may hold the file open for hours. A refused rename leaves the lines going on into
// the same file, says so once in it ("Log file rotation error."), and is tried again, silently,
// at each pass of the writer until it succeeds.
//
// write() may be called from any thread; start, stop and the destructor only from the
// owning one. A failed write, or a file that cannot be opened again, stops the agent for good:
// later lines are refused.
class LoggerAgentFileThread : public LoggerAgent {
 public:
  static constexpr std::uint32_t kDefaultSizeLimit = 10485760;

  LoggerAgentFileThread();
  // Stops the writer (writing what is queued) and closes the file.
  ~LoggerAgentFileThread() override;

  // The path as given to start.
  std::string getURL() const override;
  // Queues the line; false once the agent has stopped for good.
  bool write(const std::string& line) override;

  // Opens path (rotating a full file first) and starts the writer thread.
  bool start(const std::string& path);
  // Asks the writer to finish, waits for it to write the queue and end, then writes what
  // came in meanwhile. True when the writer ended by itself and every queued line was
  // written.
  bool stop();

  bool flushQueue();
  bool writeStamped(const std::string& text, bool flushFirst);
  bool writeStamped(const std::string& text, bool flushFirst, int blankLines);
  bool openFile();
  // Renames the file aside (see above); false when the rename was refused.
  bool rotateFile();
  // Rotates a full file and opens the next; a refused rename opens the same file again. False
  // when no file could be opened.
  bool rotateIfFull();

  bool isRunning() const { return running_; }
  bool hasWriterThread() const { return thread_ != nullptr; }
  void setSizeLimit(std::uint32_t bytes) { sizeLimit_ = bytes; }
  std::uint32_t getBytesWritten() const { return bytesWritten_; }

 private:
  static std::int64_t writerLoop(ThreadRecord* record);
  // Waits up to the pass interval, or less when a stop is requested.
  void pause();

  ThreadRecord* thread_ = nullptr;
  std::atomic<bool> running_{true};
  std::list<std::string> queue_;
  std::size_t queueLength_ = 0;
  Monopoly queueLock_;
  std::string path_;
  BasicFile file_;
  std::atomic<std::uint32_t> sizeLimit_{kDefaultSizeLimit};
  std::atomic<std::uint32_t> bytesWritten_{0};
  std::string continuedFrom_;
  // A rename was refused, and none has succeeded since: the attempts leave no line.
  bool rotationRefused_ = false;
  // Wakes the writer early for a stop request.
  std::mutex wakeLock_;
  std::condition_variable wake_;
};

}  // namespace Zorvat
