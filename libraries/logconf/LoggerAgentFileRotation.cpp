// Rotation of the file agent's log: the triggers, the renaming with its counter in the
// settings store, and the next rotation time.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "common/SystemInfo.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerAgentFileSettings.h"

namespace Zorvat {

namespace {

constexpr char kCounterSuffix[] = "LogCounter";
constexpr double kBytesPerMiB = 1048576.0;
// What a failed rename adds to the size factor, so that the next attempt waits for more.
constexpr float kFactorStep = 0.25f;
constexpr auto kRotationPoll = std::chrono::milliseconds(100);

void addReason(std::string& reasons, const std::string& reason) {
  if (!reasons.empty()) reasons += " AND";
  reasons += reason;
}

// "<dir>/seatrak_20240115T103000_7.log" for "<dir>/seatrak.log". The suffix is taken from the
// file's own name only: a dot in a directory name must not move the file into another folder.
std::string rotatedName(const std::string& fullName, const DateTime& created,
                        const std::string& counter) {
  const std::string base = FileUtils::getBaseName(fullName);
  const std::size_t dot = base.rfind('.');
  std::string stem = fullName;
  std::string suffix;
  if (dot != std::string::npos) {
    suffix = base.substr(dot + 1);
    stem.erase(fullName.size() - (base.size() - dot));
  }
  std::string name = stem + "_" + localText(created, true) + "_" + counter;
  if (!suffix.empty()) name += "." + suffix;
  return name;
}

}  // namespace

std::string localText(const DateTime& at, bool compact) {
  try {
    return at.toStringLocal(compact, false);
  } catch (const TimeException&) {
    return "INVALID TIME STAMP";
  }
}

std::string rotationErrorNote() {
#ifdef _WIN32
  // The Windows log names the system's error code of the refused rename as well.
  return "Log file rotation error. (" + std::to_string(FileOps::getLastError()) + ")";
#else
  return "Log file rotation error.";
#endif
}

void LoggerAgentFile::setRotationState(int state) {
  if (state != kIdle) stateOwner_ = std::this_thread::get_id();
  rotationState_ = state;
}

std::string LoggerAgentFile::counterKey() {
  std::lock_guard<std::mutex> lock(LogFileSettings::textLock);
  return LogFileSettings::counterPrefix + kCounterSuffix;
}

bool LoggerAgentFile::testInit(std::string& reasons) {
  if ((LogFileSettings::scheme & kRotateInit) == 0 || !LogFileSettings::initPending) return false;
  addReason(reasons, " Init");
  return true;
}

bool LoggerAgentFile::testTime(std::string& reasons) {
  if ((LogFileSettings::scheme & kRotateTime) == 0 || LogFileSettings::periodSeconds <= 0) {
    return false;
  }
  const DateTime now = currentTime();
  if (now < nextRotation_) return false;
  addReason(reasons, " Time " + localText(nextRotation_) + " <= " + localText(now));
  return true;
}

bool LoggerAgentFile::testSize(std::string& reasons) {
  const unsigned long limit = LogFileSettings::sizeLimit;
  // A limit of 0 means no size rotation, not a rotation at every line.
  if ((LogFileSettings::scheme & kRotateSize) == 0 || limit == 0 || file_.isNull()) return false;
  const std::int64_t bytes = FileUtils::getFileSize(file_.get()->getFileName());
  const std::int64_t mebibytes = bytes / static_cast<std::int64_t>(kBytesPerMiB);
  const float threshold = static_cast<float>(limit) * sizeFactor_;
  if (threshold > static_cast<float>(mebibytes)) return false;
  addReason(reasons, " Size " + std::to_string(mebibytes) +
                         " >= " + StringTools::toString(static_cast<double>(threshold)));
  return true;
}

bool LoggerAgentFile::noRotationScheme() {
  if (LogFileSettings::scheme != 0) return false;
  setRotationState(kIdle);
  return true;
}

bool LoggerAgentFile::needsRotation(std::string& reasons) {
  if (noRotationScheme()) return false;
  const bool init = testInit(reasons);
  const bool time = testTime(reasons);
  const bool size = testSize(reasons);
  return init || time || size;
}

void LoggerAgentFile::checkRotation() {
  MonopolyGuard threads(writeLock_);
  if (!threads.held()) return;
  setRotationState(kChecking);
  std::string reasons;
  if (!needsRotation(reasons)) {
    setRotationState(kIdle);
    return;
  }
  if (LogFileSettings::notesOn) rotationNote("\nRotate condition(s):" + reasons);
  rotate(true);
}

void LoggerAgentFile::rotationNote(const std::string& line) {
  if (rotationRefused_) {
    heldNotes_ += line + kLineEnd;
  } else {
    writeLine(line, true);
  }
}

void LoggerAgentFile::checkRotationWhenIdle() {
  MonopolyGuard threads(writeLock_);
  if (!threads.held() || !fileOpen_ || rotationState_ != kIdle || readingProcessOutput) return;
  checkRotation();
}

void LoggerAgentFile::rotate(bool notes) {
  MonopolyGuard threads(writeLock_);
  if (!threads.held() || file_.isNull()) {
    setRotationState(kIdle);
    return;
  }
  const FileLockScope processes(*this);
  setRotationState(kRotating);
  const bool notesOn = LogFileSettings::notesOn;
  if (notesOn) rotationNote("\nRotation process started...");

  const std::string key = counterKey();
  std::string counter;
  {
    std::lock_guard<std::mutex> lock(LogFileSettings::textLock);
    std::string stored;
    if (SystemInfo::getSystemInfo(key, stored) == SystemInfo::kDone) {
      LogFileSettings::counterText = stored;
    }
    counter = LogFileSettings::counterText;
  }
  SystemInfo::setSystemInfo(key, std::to_string(std::strtol(counter.c_str(), nullptr, 10) + 1));

  const std::string fullName = file_.get()->getFileName();
  const std::string rotated = rotatedName(fullName, creationTime_, counter);
  if (notesOn && notes) {
    rotationNote("Renaming file from \"" + fullName + "\" to \"" + rotated + "\".");
  }
  if (fileOpen_) {
    if (notesOn) rotationNote(closingNote("Rotating log file"));
    closeFile();
  }
  // Once, under the locks that every thread and process logging here waits for: a program that
  // holds the file open may keep it for hours.
  if (FileOps::replace(fullName, rotated)) {
    sizeFactor_ = 1.0f;
    if (rotationRefused_) {
      // The rotated file ends as it would have, had the first attempt succeeded.
      if (!heldNotes_.empty()) FileUtils::appendFile(rotated, heldNotes_);
      rotationRefused_ = false;
      heldNotes_.clear();
    }
    // Opens the new file, which gets no header while the state is rotating.
    if (notesOn && notes) {
      writeLine("Log continued from \"" + FileUtils::getBaseName(rotated) + "\".", true);
    }
  } else {
    sizeFactor_ += kFactorStep;
    heldNotes_.clear();
    if (!rotationRefused_) {
      rotationRefused_ = true;
      // Reopens the file that was not renamed, without a header while the state is rotating.
      writeLine(rotationErrorNote(), true);
    } else if (!fileOpen_) {
      openFile();
    }
    // The next rotation time is the next after now: counted from the file's creation, the time
    // that has just come would hold again at the next line of the same second.
    rotationBase_ = currentTime().getInternalTime();
    computeNextRotation();
  }
  setRotationState(kIdle);
}

void LoggerAgentFile::computeNextRotation() {
  if ((LogFileSettings::scheme & kRotateTime) == 0) return;
  const std::int64_t period = LogFileSettings::periodSeconds;
  const std::int64_t next = rotationBase_ + period;
  nextRotation_.setInternalTime(next);
  if (period <= 0 || next <= rotationBase_) return;
  rotationBase_ = next;
  const TimeSpan span(period);
  nextRotation_.alignLocal(span);
  const DateTime now = currentTime();
  if (nextRotation_.getInternalTime() < now.getInternalTime() - period) {
    nextRotation_ = now;
    nextRotation_.alignLocal(span);
  }
  while (nextRotation_ < now) nextRotation_ += span;
}

void LoggerAgentFile::refreshRotation() {
  const std::int64_t period = LogFileSettings::periodSeconds;
  const unsigned long size = LogFileSettings::sizeLimit;
  const std::uint64_t generation = LogFileSettings::generation;
  if (period == seenPeriod_ && size == seenSize_ && generation == seenGeneration_) return;
  seenPeriod_ = period;
  seenSize_ = size;
  seenGeneration_ = generation;
  // Counted from the file's creation, so that repeated changes do not push the time out.
  rotationBase_ = creationTime_.getInternalTime();
  computeNextRotation();
}

int LoggerAgentFile::waitWhileRotating(bool noWait) {
  int state = rotationState_;
  while (!noWait && state != kIdle && stateOwner_.load() != std::this_thread::get_id()) {
    std::this_thread::sleep_for(kRotationPoll);
    state = rotationState_;
  }
  return state;
}

void LoggerAgentFile::setRotationScheme(int scheme) { LogFileSettings::scheme = scheme; }
void LoggerAgentFile::addRotationScheme(int scheme) { LogFileSettings::scheme |= scheme; }
int LoggerAgentFile::getRotationScheme() { return LogFileSettings::scheme; }

void LoggerAgentFile::setRotationTime(const TimeSpan& period) {
  LogFileSettings::periodSeconds = period.getSeconds();
}

TimeSpan LoggerAgentFile::getRotationTime() {
  return TimeSpan(LogFileSettings::periodSeconds.load());
}

void LoggerAgentFile::setRotationSize(unsigned long mebibytes) {
  LogFileSettings::sizeLimit = mebibytes;
}

unsigned long LoggerAgentFile::getRotationSize() { return LogFileSettings::sizeLimit; }

void LoggerAgentFile::setCounterPrefix(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(LogFileSettings::textLock);
  LogFileSettings::counterPrefix = prefix;
}

std::string LoggerAgentFile::getCounterPrefix() {
  std::lock_guard<std::mutex> lock(LogFileSettings::textLock);
  return LogFileSettings::counterPrefix;
}

void LoggerAgentFile::armInitRotation() {
  LogFileSettings::initPending = true;
  ++LogFileSettings::generation;
}

bool LoggerAgentFile::isInitRotationPending() { return LogFileSettings::initPending; }

}  // namespace Zorvat
