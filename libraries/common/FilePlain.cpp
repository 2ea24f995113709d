#include "common/FilePlain.h"

#include <cstring>
#include <limits>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/LockFile.h"

namespace Zorvat {

namespace {

constexpr int kRenameAttempts = 10;
constexpr unsigned int kRenamePauseSeconds = 2;
constexpr int kBadLine = 27;
constexpr int kBadControlByte = 13;  // BasicFile's cause for a forbidden control byte

std::int64_t toSignedCount(std::uint64_t count) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(count < kMax ? count : kMax);
}

}  // namespace

FilePlain::FilePlain() { type_ = 0; }

FilePlain::FilePlain(const std::string& name) : FileBase(name) { type_ = 0; }

FilePlain::~FilePlain() {
  // A destructor may run while another exception passes; a failed close is dropped here, and
  // it leaves the old file under the name.
  try {
    close();
  } catch (...) {
  }
}

void FilePlain::open(std::int16_t mode) {
  if (!closed_) throw FileException(FL_IS_OPEN, name_, __FILE__, __LINE__);
  const int access = mode & (FM_READ | FM_WRITE);
  if ((access == FM_READ && (mode & (FM_CREATE | FM_TRUNCATE | FM_APPEND)) != 0) ||
      ((mode & FM_TRUNCATE) != 0 && (mode & FM_APPEND) != 0) || access == 0) {
    throw FileException(FL_ACCESS_COMB, name_, __FILE__, __LINE__);
  }
  if (access == FM_READ && !FileOps::exists(name_)) {
    throw FileException(FL_EXISTS_NOT, name_ + "-->File does not exist.", __FILE__, __LINE__);
  }
  // The lock object of an earlier open is spent; keeping it would let a failed open act on
  // that open's facts.
  lock_.reset();
  usesTemp_ = false;

  std::string workPath = name_;
  if ((mode & FM_WRITE) != 0 && (mode & FM_NO_LOCK) == 0) {
    try {
      lock_ = std::make_unique<LockFile>(name_);
    } catch (const TimeException& caught) {
      TimeException passed(caught);
      passed.addLocation(__FILE__, __LINE__);
      throw passed;
    }
    if (lock_->isLocked() && !lock_->unLock()) {
      lock_.reset();
      throw FileException(FL_IS_LOCKED, name_, __FILE__, __LINE__);
    }
    // The lock comes before the work file: a copy made without it could overwrite the work
    // file of a writer that got the lock first.
    if (!lock_->lock(timeOut_, (mode & FM_DIRECT) == 0)) {
      lock_.reset();
      throw FileException(FL_CANNOT_LOCK, name_, __FILE__, __LINE__);
    }
    if ((mode & FM_DIRECT) == 0) {
      const std::string temp = tempPath();
      usesTemp_ = true;
      // The work file starts as the file; a work file left by a writer that died goes, so
      // that none of its bytes reach the name.
      const bool ready = lock_->existed()
                             ? FileUtils::copy(name_, temp, true)
                             : (!FileOps::exists(temp) || FileUtils::remove(temp, true));
      if (!ready) {
        cleanUp();
        throw FileException(FL_CANNOT_COPY, name_, __FILE__, __LINE__);
      }
      workPath = temp;
    }
  }

  FileAccessMode accessMode;
  if (access == (FM_READ | FM_WRITE)) {
    accessMode = (mode & FM_APPEND) != 0     ? FAM_UPDATE_APPEND
                 : (mode & FM_TRUNCATE) != 0 ? FAM_UPDATE_NEW
                                             : FAM_UPDATE;
  } else if (access == FM_WRITE) {
    accessMode = (mode & FM_APPEND) != 0 ? FAM_APPEND : FAM_WRITE;
  } else {
    accessMode = FAM_READ;
  }

  if (!workFile_.open(workPath, accessMode)) {
    const int error = workFile_.getLastError();
    cleanUp();
    throw FileException(FL_CANNOT_OPEN, workPath + " (#" + std::to_string(error) + ")", __FILE__,
                        __LINE__);
  }
  closed_ = false;
  eof_ = false;
  mode_ = mode;
  position_ = 0;
  if ((mode & FM_APPEND) != 0) seek(0, FOT_END);
}

void FilePlain::discardTemp() {
  if (FileOps::exists(tempPath())) FileUtils::remove(tempPath(), true);
  usesTemp_ = false;
}

void FilePlain::close() {
  if (closed_) return;
  // Buffered bytes reach the file only here; a full disk shows now or never.
  const bool flushed = !workFile_.isWriteable() || workFile_.flush();
  if (usesTemp_ && !flushed) {
    // The work file is incomplete: it must not replace the file.
    abort();
    throw FileException(FL_FLUSH, name_, __FILE__, __LINE__);
  }
  if (usesTemp_ && lock_ != nullptr && !lock_->holdsLock()) {
    // Held past its expiry, the lock was taken over, and "<name>.tmp" is the new holder's
    // work file now: it is neither moved nor removed, and this write is lost.
    workFile_.close();
    lock_->unLock();
    lock_.reset();
    usesTemp_ = false;
    closed_ = true;
    mode_ = 0;
    position_ = 0;
    throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
  }
  workFile_.close();

  // The work file goes onto the name while the lock is still held: released first, another
  // writer could copy the old file and its close would undo this one.
  bool renamed = true;
  if (usesTemp_) {
    renamed = false;
    if (lock_ != nullptr) lock_->releaseGuardedFile();
    for (int attempt = 1; attempt <= kRenameAttempts; ++attempt) {
      if (FileOps::rename(tempPath(), name_, true)) {
        renamed = true;
        break;
      }
      if (attempt < kRenameAttempts) DateTime::wait(kRenamePauseSeconds);
    }
    if (renamed) usesTemp_ = false;
  }
  if (lock_ != nullptr) {
    if (!lock_->unLock()) {
      if (renamed) throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
    } else {
      // Spent: its facts (whether the file existed) belong to this write only.
      lock_.reset();
    }
  }
  closed_ = true;
  mode_ = 0;
  position_ = 0;
  if (!renamed) {
    throw FileException(FL_RENAME, "Failed to update the file \"" + name_ + "\"", __FILE__,
                        __LINE__);
  }
  // A file written in place is kept as far as it got; the caller learns it is incomplete.
  if (!flushed) throw FileException(FL_FLUSH, name_, __FILE__, __LINE__);
}

void FilePlain::abort() {
  if (closed_) return;
  workFile_.close();
  // Everything this write left is removed before the lock goes, so nothing of another
  // writer's is touched; a lock held past its expiry and taken over leaves nothing of ours.
  const bool owner = lock_ == nullptr || lock_->holdsLock();
  if (owner) {
    if (lock_ != nullptr) lock_->releaseGuardedFile();
    if (lock_ != nullptr && !lock_->existed()) FileUtils::remove(name_, false);
    if (usesTemp_) discardTemp();
  }
  usesTemp_ = false;
  if (lock_ != nullptr) {
    if (!lock_->unLock() && owner) {
      throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
    }
    lock_.reset();
  }
  closed_ = true;
  mode_ = 0;
  position_ = 0;
}

[[noreturn]] void FilePlain::throwWriteError(int line) const {
  throw FileException(FL_WRITE,
                      name_ + " - BFile error: " + std::to_string(workFile_.getLastError()) +
                          " - Access: " + std::to_string(workFile_.getAccessMode()),
                      __FILE__, line);
}

std::uint64_t FilePlain::read(char* buffer, std::uint64_t count) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_READ) == 0) throw FileException(FL_READ, name_, __FILE__, __LINE__);
  if (atEOF()) throw FileException(FL_EOF, name_, __FILE__, __LINE__);
  std::string bytes;
  if (!workFile_.read(bytes, toSignedCount(count))) {
    throw FileException(FL_READ, name_, __FILE__, __LINE__);
  }
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  position_ += static_cast<std::int64_t>(bytes.size());
  return bytes.size();
}

bool FilePlain::read(std::string& out, std::uint64_t count) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if (!workFile_.read(out, toSignedCount(count))) {
    throw FileException(FL_READ, name_, __FILE__, __LINE__);
  }
  position_ += static_cast<std::int64_t>(out.size());
  return out.size() == count;
}

std::uint64_t FilePlain::write(const char* bytes, std::uint64_t count) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_WRITE) == 0) throw FileException(FL_CANNOT_WRITE, name_, __FILE__, __LINE__);
  if (!workFile_.write(std::string(bytes, static_cast<std::size_t>(count)))) {
    throwWriteError(__LINE__);
  }
  position_ += static_cast<std::int64_t>(count);
  return count;
}

bool FilePlain::write(const std::string& text) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_WRITE) == 0) throw FileException(FL_CANNOT_WRITE, name_, __FILE__, __LINE__);
  if (!workFile_.write(text)) throwWriteError(__LINE__);
  position_ += static_cast<std::int64_t>(text.size());
  return true;
}

bool FilePlain::writeLine(const std::string& text) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_WRITE) == 0) throw FileException(FL_CANNOT_WRITE, name_, __FILE__, __LINE__);
  if (!workFile_.writeLine(text)) throwWriteError(__LINE__);
  position_ += static_cast<std::int64_t>(text.size() + 1);
  return true;
}

std::string FilePlain::readLine() {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_READ) == 0) throw FileException(FL_CANNOT_READ, name_, __FILE__, __LINE__);
  if (atEOF()) throw FileException(FL_EOF, name_, __FILE__, __LINE__);
  std::string line = workFile_.readLine();
  if (workFile_.getLastError() != 0) throw FileException(FL_READ, name_, __FILE__, __LINE__);
  return line;
}

bool FilePlain::flush() {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_WRITE) == 0) throw FileException(FL_CANNOT_WRITE, name_, __FILE__, __LINE__);
  if (!workFile_.flush()) throw FileException(FL_FLUSH, name_, __FILE__, __LINE__);
  return true;
}

std::int64_t FilePlain::seek(std::int64_t offset, FileOffsetT origin) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  const FilePosBase base = origin == FOT_BEGIN ? FPB_BEGIN
                           : origin == FOT_END ? FPB_END
                                               : FPB_CURRENT;
  if (!workFile_.seek(offset, base, FOP_TEXT)) {
    throw FileException(FL_POSITION, name_, __FILE__, __LINE__);
  }
  position_ = workFile_.getPos(FOP_TEXT);
  return position_;
}

std::int64_t FilePlain::getPos() {
  position_ = workFile_.getPos(FOP_TEXT);
  return position_;
}

bool FilePlain::atEOF() { return workFile_.atEof(FOP_TEXT); }

bool FilePlain::validateLine(const std::string& line) {
  workFile_.validateLine(line);
  if (workFile_.getLastError() == kBadControlByte) {
    throw FileException(kBadLine, name_, __FILE__, __LINE__);
  }
  return true;
}

}  // namespace Zorvat
