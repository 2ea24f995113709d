#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Zorvat {

// How a BasicFile stream is opened; each value maps to one stdio mode, always with "b" so that
// no line end is ever translated.
enum FileAccessMode : std::int32_t {
  FAM_CLOSED = 0,         // nothing is opened
  FAM_READ = 1,           // "rb"
  FAM_WRITE = 2,          // "wb"
  FAM_APPEND = 3,         // "ab"
  FAM_UPDATE = 4,         // "r+b"
  FAM_UPDATE_NEW = 5,     // "w+b"
  FAM_UPDATE_APPEND = 6,  // "a+b"
};

// Origin of BasicFile::seek.
enum FilePosBase : std::int32_t {
  FPB_BEGIN = 0,
  FPB_END = 1,
  FPB_CURRENT = 2,
};

// Kind of operation a position query or seek belongs to. It is recorded for the caller's
// benefit only and never changes a result; the text files pass FOP_TEXT.
enum FileOperation : std::int32_t {
  FOP_READ = 0,
  FOP_WRITE = 1,
  FOP_TEXT = 2,
  FOP_OTHER = 4,  // open, close, seek
};

// The byte-level file of the common library: one stdio stream read through a buffer of its
// own. It never throws; each operation answers with a plain result and keeps the cause of its
// last failure in getLastError():
//   0 none, 1 not open, 2 already open, 3 bad mode, 4 stdio open failed, 5 bad seek origin,
//   6 not readable, 7 read error, 8 not writable or flush failed, 9 short write,
//   12 stdio seek failed, 13 forbidden control byte in validateLine, 14 the name of a new file
//   is in use.
// Owns its stream; one thread at a time.
class BasicFile {
 public:
  static constexpr std::size_t kBufferSize = 1024;

  BasicFile();
  virtual ~BasicFile();
  BasicFile(const BasicFile&) = delete;
  BasicFile& operator=(const BasicFile&) = delete;

  // Mode FAM_CLOSED answers true and opens nothing.
  bool open(const std::string& path, FileAccessMode mode);
  // Opens a new file for writing (FAM_WRITE), made only when nothing is under that name yet,
  // not even a link, with exactly the permission bits given. lastError 14 when the name is in
  // use, 4 for any other failure.
  bool createNew(const std::string& path, std::uint32_t permissions);
  void close();
  bool seek(std::int64_t offset, FilePosBase origin, FileOperation operation);
  // Logical position (the stream position less what the buffer still holds); -1 when closed.
  std::int64_t getPos(FileOperation operation);
  // True on a file not open for reading.
  bool atEof(FileOperation operation);
  std::int64_t getSize();
  void setSizeBySeek();
  // Reads up to count bytes; reaching the end early is no failure.
  bool read(std::string& out, std::int64_t count);
  std::string read(std::int64_t count);
  // Next line without its line feed; every carriage return in it is dropped. At the end of
  // the file: the empty string with getLastError() 0.
  std::string readLine();
  bool write(const std::string& text);
  // The text, then a single line feed on every platform.
  bool writeLine(const std::string& text);
  bool flush();
  // lastError 13 when the line holds a byte below 32 other than tab, line feed and carriage
  // return, else 0.
  void validateLine(const std::string& line);

  int getLastError() const { return lastError_; }
  std::string getName() const { return name_; }
  FileAccessMode getAccessMode() const { return accessMode_; }
  bool isClosed() const { return accessMode_ == FAM_CLOSED; }
  bool isReadable() const;
  bool isWriteable() const;

 private:
  // Hands out what the buffer still holds (up to want bytes) and appends it to out.
  std::size_t takeBuffered(std::string& out, std::size_t want);
  // Refills the buffer with the next block; false on a stream error (lastError 7).
  bool refill();
  void emptyBuffer() { bufferPos_ = bufferFill_ = 0; }
  bool writeRaw(const char* data, std::size_t size);

  std::string name_;
  FileAccessMode accessMode_ = FAM_CLOSED;
  std::FILE* stream_ = nullptr;
  std::int64_t size_ = 0;
  bool sizeKnown_ = false;
  FileOperation lastOperation_ = FOP_OTHER;
  int lastError_ = 0;
  char buffer_[kBufferSize];
  std::uint64_t bufferPos_ = 0;
  std::uint64_t bufferFill_ = 0;
};

}  // namespace Zorvat
