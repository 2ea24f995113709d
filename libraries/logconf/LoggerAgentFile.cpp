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
constexpr char kLockPrefix[] = "LogFile_";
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
  MonopolyGuard processes(*fileLock_, kFileLockTimeoutMs);
  if (!processes.held()) return false;
  if (!fileOpen_) {
    if (!openFile()) return false;
    rotationBase_ = creationTime_.getInternalTime();
    computeNextRotation();
  }
  try {
    FileBase& file = *file_.get();
    file.seek(0, FOT_END);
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
    header += "Opened log file \"" + file.getBaseName() + "\". Time: " + localText(now) + " " +
              now.getTimeZone().toString() + kLineEnd;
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
  if (LogFileSettings::notesOn) {
    writeLine(kLineEnd + "Closing log file \"" + file_.get()->getBaseName() +
                  "\". Time: " + localText(currentTime()) + ". Reason: " + reason + "." + kLineEnd,
              true);
  }
  // A rotation started by the note may have closed the file already.
  if (!fileOpen_) return;
  fileOpen_ = false;
  try {
    file_.get()->close();
  } catch (...) {
    // The bytes that could not be flushed are lost either way; the next write reopens.
  }
}

bool LoggerAgentFile::reopen() {
  MonopolyGuard threads(writeLock_);
  if (!threads.held() || file_.isNull()) return false;
  if (!fileOpen_) {
    MonopolyGuard processes(*fileLock_, kFileLockTimeoutMs);
    if (!processes.held() || !openFile()) return false;
  }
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
  std::string base = path;
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  lockName_ = kLockPrefix + FileUtils::getBaseName(base);
  fileLock_ = std::make_unique<Monopoly>(lockName_);
  file_ = next;
  fileOpen_ = false;
  if (LogFileSettings::notesOn && !note.empty()) writeLine(note, true);
  return true;
}

void LoggerAgentFile::fileNotesOn() { LogFileSettings::notesOn = true; }
void LoggerAgentFile::fileNotesOff() { LogFileSettings::notesOn = false; }
void LoggerAgentFile::setFlushInterval(int lines) { LogFileSettings::flushInterval = lines; }
void LoggerAgentFile::echoSevereLines(bool on) { LogFileSettings::echo = on; }

}  // namespace Zorvat
