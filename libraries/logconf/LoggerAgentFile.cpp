#include "logconf/LoggerAgentFile.h"

#include <iostream>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "logconf/LoggerAgentFileSettings.h"

namespace Zorvat {

namespace {

constexpr char kFileScheme[] = "file:///";
constexpr char kLockSuffix[] = ".lock";
// Write, create, append, in place, no lock file and no work file: a log is only ever
// appended to, and other processes append to the same file between our lines.
constexpr std::int16_t kOpenMode = FM_WRITE | FM_CREATE | FM_APPEND | FM_DIRECT | FM_NO_LOCK;
constexpr const char* kSevereStarts[] = {"ERROR", "CRITICAL", "FATAL"};

bool isSevere(const std::string& line) {
  for (const char* start : kSevereStarts) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::atomic<bool> LoggerAgentFile::readingProcessOutput{false};

LoggerAgentFile::LoggerAgentFile() : LoggerAgent(kFileKind) {
  LogFileSettings::sizeLimit = kDefaultRotationSizeMiB;
}

LoggerAgentFile::~LoggerAgentFile() {
  try {
    close("Quitting Logger Agent");
  } catch (...) {
    // A destructor must not throw; the file object closes itself when it goes.
  }
  dropFileLock();
}

std::string LoggerAgentFile::getURL() const { return kFileScheme + getFileName(); }

std::string LoggerAgentFile::getFileName() const {
  return file_.isNull() ? std::string() : file_.get()->getFileName();
}

bool LoggerAgentFile::write(const std::string& line) {
  if (LogFileSettings::echo && isSevere(line)) std::cerr << line << std::endl;
  return writeLine(line, false);
}

bool LoggerAgentFile::writeLine(const std::string& line, bool internal) {
  if (!internal) waitWhileRotating(false);
  MonopolyGuard threads(writeLock_);
  if (!threads.held() || file_.isNull()) return false;
  refreshRotation();
  if (fileOpen_ && !readingProcessOutput && rotationState_ == kIdle) {
    checkRotation();
  }
  // The file is opened before the lock is asked for: a log that cannot be opened yet (its
  // folder is still missing) must not cost the lock for good.
  if (!fileOpen_) {
    if (!openFile()) return false;
    rotationBase_ = creationTime_.getInternalTime();
    computeNextRotation();
  }
  const FileLockScope processes(*this);
  try {
    FileBase& file = *file_.get();
    file.seek(0, FOT_END);
    if (!internal && !lockNote_.empty()) {
      file.write(lockNote_ + kLineEnd);
      lockNote_.clear();
    }
    file.write(line + kLineEnd);
    if (rotationState_ == kIdle) LogFileSettings::initPending = false;
    if (++linesSinceFlush_ >= LogFileSettings::flushInterval) {
      linesSinceFlush_ = 0;
      file.flush();
    }
  } catch (...) {
    return false;
  }
  return true;
}

bool LoggerAgentFile::openFile() {
  FileBase& file = *file_.get();
  const std::string name = file.getFileName();
  creationTime_ = currentTime();
  if (FileOps::exists(name)) {
    creationTime_ = DateTime(FileUtils::getCreateTime(name));
  } else {
    // A new file needs no fresh start.
    LogFileSettings::initPending = false;
  }
  try {
    file.open(kOpenMode);
  } catch (...) {
    return false;
  }
  fileOpen_ = true;
  linesSinceFlush_ = 0;
  if (rotationState_ == kIdle && LogFileSettings::notesOn) {
    const DateTime now = currentTime();
    std::string header = kLineEnd;
    header += "Zorvat ";
    header += kLogVersionText;
    header += ' ';
    header += kLogRevisionText;
    header += kLineEnd;
    // The offset in force, not the zone's standard one: with that, the local time would name
    // an instant an hour off while daylight-saving time is in force.
    header += "Opened log file \"" + file.getBaseName() + "\". Time: " + localText(now) + " " +
              now.getTimeZone().toIsoString(now, false) + kLineEnd;
    setRotationState(kWritingHeader);
    writeLine(header, true);
    setRotationState(kIdle);
  }
  if (!openedOnce_) {
    computeNextRotation();
    openedOnce_ = true;
  }
  return true;
}

void LoggerAgentFile::close(const std::string& reason) {
  MonopolyGuard threads(writeLock_);
  if (!threads.held() || !fileOpen_) return;
  if (LogFileSettings::notesOn) writeLine(closingNote(reason), true);
  // A rotation started by the note may have closed the file already.
  if (fileOpen_) closeFile();
}

void LoggerAgentFile::closeFile() {
  fileOpen_ = false;
  try {
    file_.get()->close();
  } catch (...) {
    // The bytes that could not be flushed are lost either way; the next write reopens.
  }
}

std::string LoggerAgentFile::closingNote(const std::string& reason) const {
  return kLineEnd + "Closing log file \"" + file_.get()->getBaseName() +
         "\". Time: " + localText(currentTime()) + ". Reason: " + reason + "." + kLineEnd;
}

bool LoggerAgentFile::reopen() {
  MonopolyGuard threads(writeLock_);
  if (!threads.held() || file_.isNull()) return false;
  if (!fileOpen_ && !openFile()) return false;
  rotationBase_ = creationTime_.getInternalTime();
  computeNextRotation();
  return fileOpen_;
}

bool LoggerAgentFile::setFile(const std::string& path) {
  MonopolyGuard threads(writeLock_);
  if (!threads.held()) return false;
  if (!file_.isNull() && file_.get()->getFileName() == path) return true;
  SmartPointer<FileBase> next;
  try {
    next = SmartPointer<FileBase>(new FilePlain(path));
  } catch (...) {
    return false;
  }
  std::string note;
  if (fileOpen_) {
    const std::string oldName = file_.get()->getFileName();
    close("Log file moved to \"" + path + "\".");
    note = "Log continued from \"" + oldName + "\"." + kLineEnd;
  }
  dropFileLock();
  lockPath_ = path;
  for (char& c : lockPath_) {
    if (c == '\\') c = '/';
  }
  // A relative log lies in the working directory, and so does its lock.
  if (!FileOps::isAbsolutePath(lockPath_)) lockPath_ = FileOps::getCWD() + "/" + lockPath_;
  lockPath_ += kLockSuffix;
  lockUsable_ = true;
  file_ = next;
  fileOpen_ = false;
  // A rename refused for the old file says nothing of the new one.
  rotationRefused_ = false;
  if (LogFileSettings::notesOn && !note.empty()) writeLine(note, true);
  return true;
}

bool LoggerAgentFile::takeFileLock() {
  if (!lockUsable_) return false;
  if (!fileLock_) fileLock_ = std::make_unique<Monopoly>(lockPath_);
  if (fileLock_->enforce(kFileLockTimeoutMs)) return true;
  lockUsable_ = false;
  lockNote_ = "Log file lock \"" + lockPath_ + "\" cannot be taken; the log is written without it.";
  return false;
}

void LoggerAgentFile::dropFileLock() {
  if (!fileLock_) return;
  // Held, the lock is ours alone: a process that waits for it finds its file gone and makes
  // a new one.
  if (lockUsable_ && fileLock_->enforce()) {
    fileLock_->removeLockFile();
    fileLock_->relax();
  }
  fileLock_.reset();
}

void LoggerAgentFile::fileNotesOn() { LogFileSettings::notesOn = true; }
void LoggerAgentFile::fileNotesOff() { LogFileSettings::notesOn = false; }
void LoggerAgentFile::setFlushInterval(int lines) { LogFileSettings::flushInterval = lines; }
void LoggerAgentFile::echoSevereLines(bool on) { LogFileSettings::echo = on; }

}  // namespace Zorvat
