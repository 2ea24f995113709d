/*
 * Wraps one stdio stream in a read buffer of kBufferSize bytes. Reads pass through refill and
 * takeBuffered, while writes go straight to the stream through writeRaw. The logical position is
 * the stream position less the unread part of the buffer, so getPos, seek and writeRaw correct for
 * read-ahead before they touch the stream, and each successful reposition empties the buffer.
 * lastOperation_ records whether the stream was last read or written, because stdio needs a flush
 * or seek between the two. The size is cached in size_ and measured again by setSizeBySeek once a
 * write clears sizeKnown_.
 */
#include "common/BasicFile.h"

#include <cstring>

#include "common/FileOps.h"

namespace Zorvat {

namespace {

// Error causes kept in lastError_.
constexpr int kNoError = 0;
constexpr int kNotOpen = 1;
constexpr int kAlreadyOpen = 2;
constexpr int kBadMode = 3;
constexpr int kOpenFailed = 4;
constexpr int kBadOrigin = 5;
constexpr int kNotReadable = 6;
constexpr int kReadFailed = 7;
constexpr int kNotWritable = 8;
constexpr int kShortWrite = 9;
constexpr int kSeekFailed = 12;
constexpr int kBadControlByte = 13;
constexpr int kNameTaken = 14;

// Indexed by FileAccessMode, so the order must follow the enum values 0 to 6; index 0 never
// reaches fopen because open returns early for FAM_CLOSED.
const char* const kModeTexts[] = {"", "rb", "wb", "ab", "r+b", "w+b", "a+b"};

// 64-bit seek and tell keep positions beyond the 32-bit range exact; both answer as fseek and
// ftell do, 0 or a position on success.
int seekStream(std::FILE* stream, std::int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(stream, offset, whence);
#else
  return fseeko(stream, static_cast<off_t>(offset), whence);
#endif
}

std::int64_t tellStream(std::FILE* stream) {
#ifdef _WIN32
  return _ftelli64(stream);
#else
  return static_cast<std::int64_t>(ftello(stream));
#endif
}

}  // namespace

BasicFile::BasicFile() = default;

BasicFile::~BasicFile() { close(); }

// Every mode except FAM_CLOSED, FAM_WRITE and FAM_APPEND.
bool BasicFile::isReadable() const {
  return accessMode_ == FAM_READ || accessMode_ == FAM_UPDATE || accessMode_ == FAM_UPDATE_NEW ||
         accessMode_ == FAM_UPDATE_APPEND;
}

// Modes 2 to 6, that is every open mode except FAM_READ.
bool BasicFile::isWriteable() const {
  return accessMode_ >= FAM_WRITE && accessMode_ <= FAM_UPDATE_APPEND;
}

bool BasicFile::open(const std::string& path, FileAccessMode mode) {
  if (!isClosed()) {
    lastError_ = kAlreadyOpen;
    return false;
  }
  // Values outside the enum are turned away before they can index kModeTexts.
  if (mode < FAM_CLOSED || mode > FAM_UPDATE_APPEND) {
    lastError_ = kBadMode;
    return false;
  }
  if (mode == FAM_CLOSED) return true;
  std::FILE* stream = std::fopen(path.c_str(), kModeTexts[mode]);
  if (stream == nullptr) {
    lastError_ = kOpenFailed;
    return false;
  }
  stream_ = stream;
  name_ = path;
  accessMode_ = mode;
  sizeKnown_ = false;
  emptyBuffer();
  // Only readable modes measure the size at once; write-only modes leave sizeKnown_ false until
  // getSize asks.
  if (isReadable()) setSizeBySeek();
  emptyBuffer();
  lastOperation_ = FOP_OTHER;
  return true;
}

bool BasicFile::createNew(const std::string& path, std::uint32_t permissions) {
  if (!isClosed()) {
    lastError_ = kAlreadyOpen;
    return false;
  }
  bool taken = false;
  // taken separates a name already in use from other failures, which gives lastError 14 or 4.
  std::FILE* stream = FileOps::createNew(path, permissions, taken);
  if (stream == nullptr) {
    lastError_ = taken ? kNameTaken : kOpenFailed;
    return false;
  }
  stream_ = stream;
  name_ = path;
  accessMode_ = FAM_WRITE;
  sizeKnown_ = false;
  emptyBuffer();
  lastOperation_ = FOP_OTHER;
  return true;
}

// Also resets the state on a file that is already closed, so the destructor can call it on any
// file.
void BasicFile::close() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  accessMode_ = FAM_CLOSED;
  sizeKnown_ = false;
  emptyBuffer();
  lastOperation_ = FOP_OTHER;
}

bool BasicFile::seek(std::int64_t offset, FilePosBase origin, FileOperation /*operation*/) {
  if (isClosed()) {
    lastError_ = kNotOpen;
    return false;
  }
  int whence;
  switch (origin) {
    case FPB_BEGIN:
      whence = SEEK_SET;
      break;
    case FPB_END:
      whence = SEEK_END;
      break;
    // For example, with 1024 bytes buffered and 24 taken, the stream stands 1000 bytes ahead, so a
    // request for +10 becomes -990.
    case FPB_CURRENT:
      whence = SEEK_CUR;
      // The stream stands ahead of the caller by what the buffer still holds.
      if (bufferFill_ > bufferPos_) offset -= static_cast<std::int64_t>(bufferFill_ - bufferPos_);
      break;
    default:
      lastError_ = kBadOrigin;
      return false;
  }
  // The buffer is emptied only after a successful seek, so the next read refills from the new
  // position; on failure the buffer is kept.
  if (seekStream(stream_, offset, whence) != 0) {
    lastError_ = kSeekFailed;
    return false;
  }
  emptyBuffer();
  lastOperation_ = FOP_OTHER;
  return true;
}

std::int64_t BasicFile::getPos(FileOperation /*operation*/) {
  if (isClosed()) {
    lastError_ = kNotOpen;
    return -1;
  }
  std::int64_t pos = tellStream(stream_);
  if (pos < 0) {
    lastError_ = kSeekFailed;
    return -1;
  }
  // For example, after one refill of 1024 bytes from offset 0 and 100 bytes taken, the stream
  // tells 1024 and the result is 100.
  if (bufferFill_ > bufferPos_) pos -= static_cast<std::int64_t>(bufferFill_ - bufferPos_);
  return pos;
}

// Compares the cached size with the logical position, so a file positioned past its end also
// counts as at the end.
bool BasicFile::atEof(FileOperation operation) {
  if (!isReadable()) return true;
  if (!sizeKnown_) setSizeBySeek();
  return size_ <= getPos(operation);
}

std::int64_t BasicFile::getSize() {
  if (isClosed()) {
    lastError_ = kNotOpen;
    return -1;
  }
  if (!sizeKnown_) setSizeBySeek();
  return size_;
}

// Remembers the logical position, seeks to the end to measure it, then seeks back. The buffer is
// dropped because its bytes no longer match the stream. A failed return seek records lastError 12
// but keeps the measured size; the size stays unknown when the tell fails.
void BasicFile::setSizeBySeek() {
  if (isClosed()) {
    lastError_ = kNotOpen;
    return;
  }
  const std::int64_t pos = getPos(FOP_OTHER);
  if (seekStream(stream_, 0, SEEK_END) != 0) {
    lastError_ = kSeekFailed;
    return;
  }
  emptyBuffer();
  size_ = tellStream(stream_);
  if (pos < 0 || seekStream(stream_, pos, SEEK_SET) != 0) lastError_ = kSeekFailed;
  sizeKnown_ = size_ >= 0;
  emptyBuffer();
}

std::size_t BasicFile::takeBuffered(std::string& out, std::size_t want) {
  const std::size_t available = static_cast<std::size_t>(bufferFill_ - bufferPos_);
  const std::size_t take = want < available ? want : available;
  out.append(buffer_ + bufferPos_, take);
  bufferPos_ += take;
  return take;
}

// The old buffer is dropped even when the read fails. A zero-byte read without a stream error
// means the end of the file, which callers test as bufferFill_ == 0.
bool BasicFile::refill() {
  // After a write the stream must be flushed before it may be read.
  if (lastOperation_ == FOP_WRITE) std::fflush(stream_);
  lastOperation_ = FOP_READ;
  emptyBuffer();
  const std::size_t got = std::fread(buffer_, 1, kBufferSize, stream_);
  if (got == 0 && std::ferror(stream_)) {
    std::clearerr(stream_);
    lastError_ = kReadFailed;
    return false;
  }
  bufferFill_ = got;
  return true;
}

// Serves the buffered bytes first, then refills block by block until count bytes are collected or
// a refill brings nothing. A read error discards everything collected. For example, count 3000 on
// an empty buffer takes 1024, 1024 and then 952 bytes.
bool BasicFile::read(std::string& out, std::int64_t count) {
  if (!isReadable()) {
    lastError_ = kNotReadable;
    return false;
  }
  out.clear();
  if (count <= 0) return true;
  std::size_t wanted = static_cast<std::size_t>(count);
  wanted -= takeBuffered(out, wanted);
  while (wanted > 0) {
    if (!refill()) {
      out.clear();
      return false;
    }
    if (bufferFill_ == 0) break;
    wanted -= takeBuffered(out, wanted);
  }
  lastOperation_ = FOP_READ;
  return true;
}

// A failure gives the empty string, as does a request for 0 bytes or a read at the end.
std::string BasicFile::read(std::int64_t count) {
  std::string out;
  if (!read(out, count)) out.clear();
  return out;
}

// Scans buffered blocks for the next line feed, so a line may span several refills. For example,
// "ab\r\ncd" gives "ab" and then "cd". A read error partway through a line returns the empty
// string. lastError is cleared first so that the end of the file reports 0.
std::string BasicFile::readLine() {
  lastError_ = kNoError;
  std::string line;
  if (!isReadable()) {
    lastError_ = kNotReadable;
    return line;
  }
  for (;;) {
    if (bufferPos_ >= bufferFill_) {
      if (!refill()) return std::string();
      if (bufferFill_ == 0) break;
    }
    const char* begin = buffer_ + bufferPos_;
    const char* end = buffer_ + bufferFill_;
    const char* lineEnd =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    const char* stop = lineEnd != nullptr ? lineEnd : end;
    // Copy the runs between carriage returns.
    while (begin < stop) {
      const char* cr = static_cast<const char*>(
          std::memchr(begin, '\r', static_cast<std::size_t>(stop - begin)));
      const char* runEnd = cr != nullptr ? cr : stop;
      line.append(begin, runEnd);
      begin = cr != nullptr ? cr + 1 : stop;
    }
    // The line feed is consumed but not copied. Without one, the whole block belongs to the line
    // and the loop refills.
    if (lineEnd != nullptr) {
      bufferPos_ = static_cast<std::uint64_t>(lineEnd + 1 - buffer_);
      break;
    }
    bufferPos_ = bufferFill_;
  }
  lastOperation_ = FOP_READ;
  return line;
}

bool BasicFile::writeRaw(const char* data, std::size_t size) {
  if (!isWriteable()) {
    lastError_ = kNotWritable;
    return false;
  }
  // Bytes read ahead into the buffer put the stream past the caller's position; and stdio
  // wants a seek between a read and a write.
  if (lastOperation_ == FOP_READ) {
    const std::int64_t pos = getPos(FOP_OTHER);
    if (pos >= 0) seekStream(stream_, pos, SEEK_SET);
    emptyBuffer();
  }
  if (std::fwrite(data, 1, size, stream_) != size) {
    lastError_ = kShortWrite;
    return false;
  }
  // Marks the write so that a following refill flushes first, and drops the cached size because
  // the file may have grown.
  lastOperation_ = FOP_WRITE;
  sizeKnown_ = false;
  return true;
}

// Clears lastError first so that a success leaves 0.
bool BasicFile::write(const std::string& text) {
  lastError_ = kNoError;
  return writeRaw(text.data(), text.size());
}

bool BasicFile::writeLine(const std::string& text) {
  lastError_ = kNoError;
  // The line feed is written only when the text succeeded.
  return writeRaw(text.data(), text.size()) && writeRaw("\n", 1);
}

bool BasicFile::flush() {
  // One code, 8, covers both a stream not open for writing and a failed fflush.
  if (!isWriteable() || std::fflush(stream_) != 0) {
    lastError_ = kNotWritable;
    return false;
  }
  return true;
}

// Only inspects the text and writes nothing. For example, "a\tb" leaves 0, while a byte 27 gives
// 13.
void BasicFile::validateLine(const std::string& line) {
  lastError_ = kNoError;
  for (const char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r') {
      lastError_ = kBadControlByte;
      return;
    }
  }
}

}  // namespace Zorvat
