/*
 * Holds the state every text file shares: the name, open mode, position, end flag, lock and
 * time-out. It also carries the behaviour that needs no file format. Path parts, size and
 * existence go to FileUtils and FileOps, and time-outs come from the class-wide default at
 * construction. cleanUp undoes what a failed open left behind.
 */
#include "common/FileBase.h"

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/LockFile.h"

namespace Zorvat {

namespace {

constexpr std::int64_t kUnnamedTimeOut = 15;
constexpr std::int64_t kNamedTimeOut = 30;
constexpr int kBadLine = 27;

}  // namespace

TimeSpan FileBase::DefaultTimeOut;

// A null default (never set, or set to zero) gives TimeSpan(15) to an unnamed file and
// TimeSpan(30) to a named one; any other default is copied into each new file.
FileBase::FileBase()
    : timeOut_(DefaultTimeOut.isNull() ? TimeSpan(kUnnamedTimeOut) : DefaultTimeOut) {}

FileBase::FileBase(const std::string& name)
    : name_(name), timeOut_(DefaultTimeOut.isNull() ? TimeSpan(kNamedTimeOut) : DefaultTimeOut) {}

FileBase::~FileBase() = default;

std::int64_t FileBase::getPos() { return position_; }

bool FileBase::atEOF() { return eof_; }

bool FileBase::validateLine(const std::string& line) const {
  // Fails by throwing, so the return value is always true. The file name goes in as the
  // description.
  if (!FileUtils::isValid(line)) throw FileException(kBadLine, name_, __FILE__, __LINE__);
  return true;
}

std::string FileBase::getPath() const { return FileUtils::getDirName(name_); }

std::string FileBase::getDirName() const { return FileUtils::getDirName(name_); }

std::string FileBase::getBaseName() const { return FileUtils::getBaseName(name_); }

std::string FileBase::getSuffix() const { return FileUtils::getSuffix(name_); }

void FileBase::setDefaultTimeOut(const TimeSpan& timeOut) { DefaultTimeOut = timeOut; }

TimeSpan FileBase::getDefaultTimeOut() { return DefaultTimeOut; }

bool FileBase::exists() const { return FileOps::exists(name_); }

std::int64_t FileBase::getFileSize() const { return FileUtils::getFileSize(name_); }

// With mode_ 0x03 (read and write), hasAccess(FM_WRITE) is true and hasAccess(FM_APPEND) false.
// hasAccess(0) is always true.
bool FileBase::hasAccess(std::int16_t mode) const { return (mode_ & mode) == mode; }

void FileBase::cleanUp() {
  // Companion files are touched only while this file holds the lock: without it, the work
  // file and a file that appeared meanwhile belong to another writer.
  if (lock_ != nullptr) {
    lock_->releaseGuardedFile();
    if (!lock_->existed()) FileUtils::remove(name_, false);
    if (FileOps::exists(tempPath())) FileUtils::remove(tempPath(), true);
    // When this throws, lock_ stays set and usesTemp_ keeps its value, because the throw skips the
    // reset and the clearing below.
    if (!lock_->unLock()) throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
    lock_.reset();
  } else if (usesTemp_ && FileOps::exists(tempPath())) {
    FileUtils::remove(tempPath(), true);
  }
  usesTemp_ = false;
}

bool FileBase::rename(const std::string& newName) {
  return FileUtils::rename(name_, newName, false);
}

}  // namespace Zorvat
