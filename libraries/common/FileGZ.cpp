#include "common/FileGZ.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/BasicFile.h"
#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/LockFile.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// zlib counts in unsigned int; larger requests go in pieces of this size.
constexpr std::uint64_t kMaxPiece = 1u << 30;
constexpr int kRenameAttempts = 10;
constexpr unsigned int kRenamePauseSeconds = 2;
// zlib's own buffer; larger than its default, so fewer system calls per megabyte.
constexpr unsigned kStreamBuffer = 128 * 1024;
constexpr char kOldSuffix[] = ".orig.copy";

// "e": the descriptor closes on exec, so child processes started meanwhile do not keep it.
gzFile openStream(const std::string& path, bool writing) {
  gzFile stream = gzopen64(path.c_str(), writing ? "wbe" : "rbe");
  if (stream != nullptr) gzbuffer(stream, kStreamBuffer);
  return stream;
}

// Z_BUF_ERROR on a stream read: it ended inside a member (a file cut short), which reading
// showed as its end already.
bool closedCleanly(int result, bool writing) {
  return result == Z_OK || (!writing && result == Z_BUF_ERROR);
}

}  // namespace

FileGZ::FileGZ() { type_ = 1; }

FileGZ::FileGZ(const std::string& name) : FileBase(name) { type_ = 1; }

FileGZ::~FileGZ() {
  // A destructor may run while another exception passes; a failed close is dropped here, and
  // it leaves the old file under the name.
  try {
    close();
  } catch (...) {
  }
}

void FileGZ::markClosed() {
  handle_ = nullptr;
  closed_ = true;
  mode_ = 0;
  position_ = 0;
  buffer_.clear();
  bufferStart_ = 0;
  streamEnded_ = false;
}

bool FileGZ::discardWrite() {
  const bool owner = lock_ == nullptr || lock_->holdsLock();
  if (owner) {
    if (lock_ != nullptr) lock_->releaseGuardedFile();
    if (lock_ != nullptr && !lock_->existed()) FileUtils::remove(name_, false);
    if (usesTemp_ && FileOps::exists(tempPath())) FileUtils::remove(tempPath(), true);
  }
  usesTemp_ = false;
  if (lock_ == nullptr) return true;
  const bool released = lock_->unLock() || !owner;
  lock_.reset();
  return released;
}

void FileGZ::open(std::int16_t mode) {
  if (!closed_) throw FileException(FL_IS_OPEN, name_, __FILE__, __LINE__);
  buffer_.clear();
  bufferStart_ = 0;
  streamEnded_ = false;
  size_ = -1;
  const bool reading = (mode & FM_READ) != 0;
  const bool writing = (mode & FM_WRITE) != 0;
  if (reading && writing) {
    throw FileException(FL_ACCESS_COMB,
                        "Cannot open gzip file: " + name_ + "\tfor both reading and writing.",
                        __FILE__, __LINE__);
  }
  // FM_DIRECT alone would open the file for writing and allow no write: it would only empty
  // the file.
  if (!reading && !writing) {
    throw FileException(FL_ACCESS_COMB,
                        "Only ACCESS_READ or ACCESS_WRITE or ACCESS_WRITE + ACCESS_UNSAFE "
                        "allowed for gzip file: " +
                            name_,
                        __FILE__, __LINE__);
  }
  if (reading && !FileOps::exists(name_)) {
    throw FileException(FL_EXISTS_NOT, name_, __FILE__, __LINE__);
  }
  // The lock object of an earlier open is spent.
  lock_.reset();
  usesTemp_ = false;
  workPath_ = name_;

  const bool direct = (mode & FM_DIRECT) != 0;
  if (writing && (mode & FM_NO_LOCK) == 0) {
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
    // The lock comes before the work file: a copy made without it would overwrite the work
    // file of a writer that holds the lock.
    if (!lock_->lock(timeOut_, !direct)) {
      lock_.reset();
      throw FileException(FL_CANNOT_LOCK, name_, __FILE__, __LINE__);
    }
    if (!direct) {
      const std::string temp = tempPath();
      usesTemp_ = true;
      // A work file left by a writer that died goes, so none of its bytes reach the name.
      const bool ready = lock_->existed()
                             ? FileUtils::copy(name_, temp, true)
                             : (!FileOps::exists(temp) || FileUtils::remove(temp, true));
      if (!ready) {
        cleanUp();
        throw FileException(FL_CANNOT_COPY, name_, __FILE__, __LINE__);
      }
      workPath_ = temp;
    }
  }

  std::string oldPath;
  if (writing && (mode & FM_APPEND) != 0 && FileOps::exists(workPath_)) {
    oldPath = workPath_ + kOldSuffix;
    if (!FileOps::rename(workPath_, oldPath, true)) {
      cleanUp();
      throw FileException(FL_CANNOT_OPEN, oldPath, __FILE__, __LINE__);
    }
  }

  handle_ = openStream(workPath_, writing);
  if (handle_ == nullptr) {
    // The old content goes back where it was.
    if (!oldPath.empty()) FileOps::rename(oldPath, workPath_, true);
    cleanUp();
    throw FileException(FL_CANNOT_OPEN, workPath_, __FILE__, __LINE__);
  }
  mode_ = mode;
  closed_ = false;
  position_ = 0;
  if (writing) size_ = 0;
  if (oldPath.empty()) return;

  try {
    copyOldContent(oldPath);
  } catch (const FileException& caught) {
    gzclose(handle_);
    markClosed();
    FileOps::rename(oldPath, workPath_, true);
    if (usesTemp_) {
      // The work file is only a copy; the name was never touched.
      FileUtils::remove(workPath_, true);
    }
    usesTemp_ = false;
    if (lock_ != nullptr) lock_->unLock();
    lock_.reset();
    FileException passed(caught);
    passed.addLocation(__FILE__, __LINE__);
    throw passed;
  }
  if (!FileUtils::remove(oldPath, true)) {
    gzclose(handle_);
    markClosed();
    discardWrite();
    throw FileException(FL_REMOVE, oldPath, __FILE__, __LINE__);
  }
}

void FileGZ::copyOldContent(const std::string& oldPath) {
  // Every member to the end of the file: the length in a gzip trailer covers only the last
  // member, and only modulo 4 GiB.
  gzFile old = openStream(oldPath, false);
  if (old == nullptr) throw FileException(FL_CANNOT_OPEN, oldPath, __FILE__, __LINE__);
  std::vector<char> piece(kChunk);
  for (;;) {
    const int count = gzread(old, piece.data(), static_cast<unsigned>(piece.size()));
    if (count < 0) {
      gzclose(old);
      throw FileException(FL_READ, oldPath, __FILE__, __LINE__);
    }
    if (count == 0) break;
    try {
      write(piece.data(), static_cast<std::uint64_t>(count));
    } catch (const FileException&) {
      gzclose(old);
      throw;
    }
  }
  gzclose(old);
}

void FileGZ::close() {
  if (closed_) return;
  const bool writing = (mode_ & FM_WRITE) != 0;
  const int closeResult = gzclose(handle_);
  handle_ = nullptr;
  if (!closedCleanly(closeResult, writing)) {
    // The stream is incomplete (a full disk shows here): a work file must not replace the
    // name; a file written in place keeps what it got.
    if (usesTemp_) {
      discardWrite();
    } else if (lock_ != nullptr) {
      lock_->unLock();
      lock_.reset();
    }
    markClosed();
    throw FileException(FL_CANNOT_CLOSE, name_, __FILE__, __LINE__);
  }
  if (usesTemp_ && lock_ != nullptr && !lock_->holdsLock()) {
    // Held past its expiry, the lock was taken over, and "<name>.tmp" is the new holder's
    // work file now: it is neither moved nor removed, and this write is lost.
    lock_->unLock();
    lock_.reset();
    usesTemp_ = false;
    markClosed();
    throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
  }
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
  bool released = true;
  if (lock_ != nullptr) {
    released = lock_->unLock();
    if (released) lock_.reset();
  }
  markClosed();
  if (!renamed) {
    throw FileException(FL_RENAME, "Failed to update the file: " + name_, __FILE__, __LINE__);
  }
  if (!released) throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
}

void FileGZ::abort() {
  if (closed_) return;
  const bool writing = (mode_ & FM_WRITE) != 0;
  const bool inPlace = writing && !usesTemp_;
  const int closeResult = gzclose(handle_);
  handle_ = nullptr;
  const bool released = discardWrite();
  markClosed();
  if (!released) throw FileException(FL_CANNOT_UNLOCK, name_, __FILE__, __LINE__);
  // Only a file written in place keeps what this write got; a dropped work file is gone.
  if (inPlace && !closedCleanly(closeResult, writing)) {
    throw FileException(FL_CANNOT_CLOSE, name_, __FILE__, __LINE__);
  }
}

bool FileGZ::fill(int errorCode) {
  if (streamEnded_) return false;
  if (bufferStart_ > 0) {
    buffer_.erase(0, bufferStart_);
    bufferStart_ = 0;
  }
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + kChunk);
  const int count = gzread(handle_, buffer_.data() + kept, static_cast<unsigned>(kChunk));
  buffer_.resize(kept + static_cast<std::size_t>(std::max(count, 0)));
  if (count < 0) throw FileException(errorCode, name_, __FILE__, __LINE__);
  if (count == 0) {
    streamEnded_ = true;
    size_ = gztell64(handle_);
    return false;
  }
  return true;
}

std::uint64_t FileGZ::read(char* buffer, std::uint64_t count) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_READ) == 0) throw FileException(FL_READ, name_, __FILE__, __LINE__);
  if (atEOF()) throw FileException(FL_EOF, name_, __FILE__, __LINE__);
  // What readLine or atEOF read ahead comes first.
  const std::uint64_t buffered = buffer_.size() - bufferStart_;
  std::uint64_t done = std::min(count, buffered);
  if (done > 0) {
    std::memcpy(buffer, buffer_.data() + bufferStart_, static_cast<std::size_t>(done));
    bufferStart_ += static_cast<std::size_t>(done);
  }
  while (done < count && !streamEnded_) {
    const auto piece = static_cast<unsigned>(std::min(count - done, kMaxPiece));
    const int got = gzread(handle_, buffer + done, piece);
    if (got < 0) throw FileException(FL_READ, name_, __FILE__, __LINE__);
    if (got == 0) {
      streamEnded_ = true;
      size_ = gztell64(handle_);
      break;
    }
    done += static_cast<std::uint64_t>(got);
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

std::uint64_t FileGZ::write(const char* bytes, std::uint64_t count) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_WRITE) == 0) throw FileException(FL_CANNOT_WRITE, name_, __FILE__, __LINE__);
  std::uint64_t done = 0;
  while (done < count) {
    const auto piece = static_cast<unsigned>(std::min(count - done, kMaxPiece));
    const int written = gzwrite(handle_, bytes + done, piece);
    if (written <= 0) throw FileException(FL_WRITE, name_, __FILE__, __LINE__);
    done += static_cast<std::uint64_t>(written);
  }
  position_ += static_cast<std::int64_t>(count);
  size_ += static_cast<std::int64_t>(count);
  return count;
}

bool FileGZ::read(std::string& out, std::uint64_t count) {
  try {
    out.clear();
    // Grown as the data comes, so that a large count costs only what the file holds.
    do {
      const std::size_t have = out.size();
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count - have, kChunk));
      try {
        out.resize(have + piece);
      } catch (const std::bad_alloc&) {
        throw FileException(FL_MEM, "Unable to read from the file: " + name_, __FILE__, __LINE__);
      } catch (const std::length_error&) {
        throw FileException(FL_MEM, "Unable to read from the file: " + name_, __FILE__, __LINE__);
      }
      const std::uint64_t got = read(out.data() + have, piece);
      out.resize(have + static_cast<std::size_t>(got));
    } while (out.size() < count && !atEOF());
  } catch (const FileException& caught) {
    FileException passed(caught);
    passed.addLocation(__FILE__, __LINE__);
    throw passed;
  }
  return out.size() == count;
}

bool FileGZ::write(const std::string& text) {
  try {
    return write(text.data(), text.size()) == text.size();
  } catch (const FileException& caught) {
    FileException passed(caught);
    passed.addLocation(__FILE__, __LINE__);
    throw passed;
  }
}

std::string FileGZ::readLine() {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_READ) == 0) throw FileException(FL_CANNOT_READ, name_, __FILE__, __LINE__);
  // Only the bytes added by each fill are searched, so a long line costs linear time.
  std::size_t searched = 0;
  std::size_t lineFeed;
  while ((lineFeed = buffer_.find('\n', bufferStart_ + searched)) == std::string::npos) {
    searched = buffer_.size() - bufferStart_;
    if (!fill(FL_CANNOT_READ)) break;
  }
  if (bufferStart_ == buffer_.size()) throw FileException(FL_EOF, name_, __FILE__, __LINE__);
  const std::size_t end = lineFeed == std::string::npos ? buffer_.size() : lineFeed;
  std::string line = buffer_.substr(bufferStart_, end - bufferStart_);
  const std::size_t taken =
      (lineFeed == std::string::npos ? buffer_.size() : lineFeed + 1) - bufferStart_;
  bufferStart_ += taken;
  position_ += static_cast<std::int64_t>(taken);
  StringTools::chomp(line);
  return line;
}

bool FileGZ::writeLine(const std::string& text) {
  write(text.data(), text.size());
  write("\n", 1);
  return true;
}

bool FileGZ::flush() { return true; }

std::int64_t FileGZ::learnSize() {
  if (size_ >= 0) return size_;
  gzFile stream = openStream(workPath_, false);
  if (stream == nullptr) throw FileException(FL_CANNOT_OPEN, name_, __FILE__, __LINE__);
  std::vector<char> piece(kChunk);
  std::int64_t total = 0;
  for (;;) {
    const int count = gzread(stream, piece.data(), static_cast<unsigned>(piece.size()));
    if (count < 0) {
      gzclose(stream);
      throw FileException(FL_READ, name_, __FILE__, __LINE__);
    }
    if (count == 0) break;
    total += count;
  }
  gzclose(stream);
  size_ = total;
  return size_;
}

std::int64_t FileGZ::seek(std::int64_t offset, FileOffsetT origin) {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  const bool writing = (mode_ & FM_WRITE) != 0;
  std::int64_t target;
  if (origin == FOT_BEGIN) {
    target = offset;
  } else if (origin == FOT_END) {
    const std::int64_t size = learnSize();
    if (offset > size) throw FileException(FL_ERROR, "FileGZ seek overflow.", __FILE__, __LINE__);
    target = size - offset;
  } else {
    if (offset == 0) return position_;
    target = position_ + offset;
    if (target < 0) throw FileException(FL_ERROR, "FileGZ seek underflow.", __FILE__, __LINE__);
  }
  if (writing && target < position_) {
    throw FileException(FL_ERROR, "FileGZ negative seek for FILE_WRITE.", __FILE__, __LINE__);
  }
  const std::uint64_t buffered = buffer_.size() - bufferStart_;
  if (!writing && target >= position_ &&
      static_cast<std::uint64_t>(target - position_) <= buffered) {
    bufferStart_ += static_cast<std::size_t>(target - position_);
    position_ = target;
    return position_;
  }
  if (gzseek64(handle_, target, SEEK_SET) < 0) {
    throw FileException(FL_POSITION, name_, __FILE__, __LINE__);
  }
  buffer_.clear();
  bufferStart_ = 0;
  streamEnded_ = false;
  position_ = gztell64(handle_);
  if (writing) size_ = position_;
  return position_;
}

std::int64_t FileGZ::getPos() { return position_; }

bool FileGZ::atEOF() {
  if (closed_) throw FileException(FL_IS_CLOSED, name_, __FILE__, __LINE__);
  if ((mode_ & FM_READ) == 0) return true;
  if (bufferStart_ < buffer_.size()) return false;
  try {
    return !fill(FL_READ);
  } catch (const FileException&) {
    return false;  // the next read reports the damage
  }
}

bool FileGZ::compress(std::string& path, bool overwrite) {
  const std::string target = path + ".gz";
  if (!overwrite && FileOps::exists(target)) return false;
  BasicFile source;
  if (!source.open(path, FAM_READ)) return false;
  FileGZ packed(target);
  try {
    packed.open(FM_WRITE);
    std::string piece;
    for (;;) {
      if (!source.read(piece, static_cast<std::int64_t>(kChunk))) {
        packed.abort();
        return false;
      }
      if (piece.empty()) break;
      packed.write(piece);
    }
    packed.close();
  } catch (const Exception&) {
    try {
      packed.abort();
    } catch (const Exception&) {
    }
    return false;
  }
  source.close();
  return FileUtils::remove(path, false);
}

bool FileGZ::uncompress(std::string& path, bool overwrite) {
  constexpr char kSuffix[] = ".gz";
  constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
  // Without the suffix there is no other name to write to; the gzip file itself would be
  // replaced and then removed.
  if (path.size() <= kSuffixLength ||
      path.compare(path.size() - kSuffixLength, kSuffixLength, kSuffix) != 0) {
    return false;
  }
  const std::string plain = path.substr(0, path.size() - kSuffixLength);
  if (!overwrite && FileOps::exists(plain)) return false;
  const std::string temp = plain + ".tmp";
  FileGZ packed(path);
  BasicFile out;
  try {
    packed.open(FM_READ);
    if (!out.open(temp, FAM_WRITE)) return false;
    std::vector<char> piece(kChunk);
    bool written = true;
    while (written && !packed.atEOF()) {
      const std::uint64_t count = packed.read(piece.data(), piece.size());
      written = out.write(std::string(piece.data(), static_cast<std::size_t>(count)));
    }
    written = written && out.flush();
    out.close();
    packed.close();
    if (!written) {
      FileUtils::remove(temp, true);
      return false;
    }
  } catch (const Exception&) {
    out.close();
    if (FileOps::exists(temp)) FileUtils::remove(temp, true);
    return false;
  }
  if (!FileUtils::rename(temp, plain, overwrite)) {
    FileUtils::remove(temp, true);
    return false;
  }
  if (!FileUtils::remove(path, false)) return false;
  path = plain;
  return true;
}

}  // namespace Zorvat
