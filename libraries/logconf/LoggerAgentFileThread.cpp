#include "logconf/LoggerAgentFileThread.h"

#include <chrono>

#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "logconf/LoggerAgentFileSettings.h"
#include "logconf/WorkerThread.h"

namespace Zorvat {

namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(999);
constexpr char kStampSeparator[] = " : ";
// The writer's results: ended on request, ended by a failure.
constexpr std::int64_t kStopped = 0;
constexpr std::int64_t kFailed = 1;

// "<dir>/run-20240115T133456.log" for "<dir>/run.log", "<dir>/run-20240115T133456." for
// "<dir>/run". The suffix comes from the file's own name, never from a directory.
std::string rotatedName(const std::string& path) {
  const std::string base = FileUtils::getBaseName(path);
  const std::size_t dot = base.rfind('.');
  std::string stem = path;
  std::string suffix;
  if (dot != std::string::npos) {
    suffix = base.substr(dot + 1);
    stem.erase(path.size() - (base.size() - dot));
  }
  return stem + "-" + localText(currentTime(), true) + "." + suffix;
}

}  // namespace

LoggerAgentFileThread::LoggerAgentFileThread() : LoggerAgent(kFileThreadKind) {}

LoggerAgentFileThread::~LoggerAgentFileThread() {
  stop();
  file_.close();
}

std::string LoggerAgentFileThread::getURL() const { return path_; }

bool LoggerAgentFileThread::write(const std::string& line) {
  if (!running_) return false;
  MonopolyGuard queue(queueLock_);
  if (!queue.held()) return false;
  queue_.push_back(line);
  ++queueLength_;
  return running_;
}

bool LoggerAgentFileThread::flushQueue() {
  std::list<std::string> taken;
  {
    MonopolyGuard queue(queueLock_);
    if (!queue.held()) return false;
    taken.swap(queue_);
    queueLength_ = 0;
  }
  for (const std::string& line : taken) {
    if (!file_.writeLine(line)) {
      running_ = false;
      return false;
    }
    bytesWritten_ += static_cast<std::uint32_t>(line.size() + 1);
  }
  // Lines that never reach the disk are lost as surely as lines that fail to write.
  if (!taken.empty() && !file_.flush()) {
    running_ = false;
    return false;
  }
  return true;
}

bool LoggerAgentFileThread::writeStamped(const std::string& text, bool flushFirst) {
  return writeStamped(text, flushFirst, 0);
}

bool LoggerAgentFileThread::writeStamped(const std::string& text, bool flushFirst, int blankLines) {
  if (file_.isClosed()) return false;
  if (flushFirst && !flushQueue()) return false;
  for (int i = 0; i < blankLines; ++i) {
    if (!file_.writeLine("")) return false;
    ++bytesWritten_;
  }
  const std::string line = localText(currentTime()) + kStampSeparator + text;
  if (!file_.writeLine(line)) return false;
  bytesWritten_ += static_cast<std::uint32_t>(line.size() + 1);
  return file_.flush();
}

bool LoggerAgentFileThread::openFile() {
  if (!file_.open(path_, FAM_APPEND)) return false;
  bytesWritten_ = static_cast<std::uint32_t>(FileUtils::getFileSize(path_));
  std::string text = "Zorvat ";
  text += kLogVersionText;
  text += ' ';
  text += kLogRevisionText;
  text += '\n';
  if (!continuedFrom_.empty()) {
    text += "         Log file continued from \"" + continuedFrom_ + "\"\n";
    continuedFrom_.clear();
  }
  writeStamped(text, false);
  return true;
}

bool LoggerAgentFileThread::rotateFile() {
  // While renames are refused, the attempts leave no line: the old file's last line goes into
  // it once it is renamed.
  std::string lastLine;
  if (file_.isClosed()) {
    if (FileOps::exists(path_)) {
      lastLine = "\n\n" + localText(currentTime()) + kStampSeparator + "ROTATING OLD LOG FILE\n";
      if (!rotationRefused_) FileUtils::appendFile(path_, lastLine);
    }
  } else {
    lastLine = localText(currentTime()) + kStampSeparator + "Rotating log file\n";
    if (rotationRefused_) {
      flushQueue();
    } else {
      writeStamped("Rotating log file", true);
    }
    file_.close();
  }
  const std::string rotated = rotatedName(path_);
  // Once: the writer would wait with the lines queued behind it, and a stop with it.
  if (!FileOps::replace(path_, rotated)) return false;
  if (rotationRefused_ && !lastLine.empty()) FileUtils::appendFile(rotated, lastLine);
  rotationRefused_ = false;
  continuedFrom_ = rotated;
  return true;
}

bool LoggerAgentFileThread::rotateIfFull() {
  if (bytesWritten_ < sizeLimit_) return true;
  if (rotateFile()) {
    if (openFile()) return true;
  } else if (file_.open(path_, FAM_APPEND)) {
    // The bytes written stay at the limit: the next pass tries again.
    if (rotationRefused_) return true;
    rotationRefused_ = true;
    if (writeStamped(rotationErrorNote(), false)) return true;
  }
  running_ = false;
  return false;
}

bool LoggerAgentFileThread::start(const std::string& path) {
  if (thread_ != nullptr) stop();
  // A file still open from an earlier start belongs to the old path.
  if (!file_.isClosed()) file_.close();
  path_ = path;
  rotationRefused_ = false;
  bool refused = false;
  if (FileOps::exists(path_)) {
    bytesWritten_ = static_cast<std::uint32_t>(FileUtils::getFileSize(path_));
    refused = bytesWritten_ >= sizeLimit_ && !rotateFile();
  }
  if (!openFile()) return false;
  // The writer's passes try the rename again.
  if (refused) {
    rotationRefused_ = true;
    if (!writeStamped(rotationErrorNote(), false)) return false;
  }
  thread_ = createThread(writerLoop, this);
  if (!startThread(thread_)) {
    destroyThread(thread_);
    return false;
  }
  return true;
}

bool LoggerAgentFileThread::stop() {
  bool clean = true;
  if (thread_ != nullptr) {
    {
      std::lock_guard<std::mutex> lock(wakeLock_);
      stopThread(thread_);
    }
    wake_.notify_all();
    int error = 0;
    clean = joinThread(thread_, error) && getThreadResult(thread_) == kStopped;
    destroyThread(thread_);
  }
  // Lines queued after the writer's last pass are written here, in the stopping thread.
  if (!file_.isClosed()) {
    bool pending = false;
    {
      MonopolyGuard queue(queueLock_);
      pending = queueLength_ > 0;
    }
    if (pending && !flushQueue()) clean = false;
  }
  return clean;
}

void LoggerAgentFileThread::pause() {
  std::unique_lock<std::mutex> lock(wakeLock_);
  wake_.wait_for(lock, kPassInterval, [this] { return isThreadStopRequested(thread_); });
}

std::int64_t LoggerAgentFileThread::writerLoop(ThreadRecord* record) {
  auto* agent = static_cast<LoggerAgentFileThread*>(record->argument);
  while (agent->running_) {
    touchThread(record);
    if (!agent->rotateIfFull()) return kFailed;
    bool pending = false;
    {
      MonopolyGuard queue(agent->queueLock_);
      pending = agent->queueLength_ > 0;
    }
    if (pending && !agent->flushQueue()) return kFailed;
    // Ends only after the queue has been written, so a stop loses nothing.
    if (isThreadStopRequested(record)) return kStopped;
    agent->pause();
  }
  return kFailed;
}

}  // namespace Zorvat
