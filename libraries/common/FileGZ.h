#pragma once

#include <cstdint>
#include <string>

#include "common/FileBase.h"

struct gzFile_s;

namespace Zorvat {

// The gzip-compressed text file: FileBase over zlib's gz stream, read or written, never
// both. The FM_* bits mean here:
//   FM_READ    read an existing file (concatenated gzip members read as one text)
//   FM_WRITE   write; FM_APPEND keeps the old content in front of the new, FM_CREATE adds
//              nothing (a missing file is always created)
//   FM_DIRECT  with FM_WRITE: write the name itself instead of "<name>.tmp"
//   FM_NO_LOCK with FM_WRITE: take no lock file "<name>.lock"
// A locked write takes the lock before anything else, works on "<name>.tmp" (a copy of the
// file) unless FM_DIRECT, and close moves it onto the name while the lock is still held, so
// a second writer of the same name is refused and never touches this writer's files; the
// name holds the old or the new content, never a mix. abort drops the write and keeps the
// old file. Gzip data cannot grow in place: an append decompresses the old content and
// compresses it again ahead of the new lines, through "<work name>.orig.copy".
// Failures throw FileException naming the file. Destroying an open file closes it and drops
// the failures of that close. One thread at a time.
class FileGZ : public FileBase {
 public:
  FileGZ();
  explicit FileGZ(const std::string& name);
  ~FileGZ() override;

  void open(std::int16_t mode) override;
  void close() override;
  void abort() override;
  // Uncompressed bytes.
  std::uint64_t read(char* buffer, std::uint64_t count) override;
  std::uint64_t write(const char* bytes, std::uint64_t count) override;
  bool read(std::string& out, std::uint64_t count) override;
  bool write(const std::string& text) override;
  // The next line without its line feed and without trailing carriage returns; FL_EOF
  // after the last one. A last line without a line feed counts.
  std::string readLine() override;
  // The text and one line feed on every platform.
  bool writeLine(const std::string& text) override;
  // Nothing: the stream is complete only once closed.
  bool flush() override;
  // In uncompressed bytes. FOT_END counts back from the end (offset = bytes before the
  // end); any other origin but FOT_BEGIN counts from the current position. A write moves
  // only forward (the gap is written as zero bytes).
  std::int64_t seek(std::int64_t offset, FileOffsetT origin) override;
  std::int64_t getPos() override;
  bool atEOF() override;

  // Compresses the plain file path into path + ".gz" and removes path. False when the
  // target exists and overwrite is not set, or on any failure (path is then kept).
  static bool compress(std::string& path, bool overwrite);
  // Decompresses path into the name without ".gz", removes path and sets path to the new
  // name. False on any failure, and when the plain file exists and overwrite is not set.
  static bool uncompress(std::string& path, bool overwrite);

 private:
  // Fills the read buffer with the next piece of the stream; false at its end.
  bool fill(int errorCode);
  // Uncompressed length of the whole file (all members), read to the end once per open.
  std::int64_t learnSize();
  // Copies the old content kept in oldPath into the open stream.
  void copyOldContent(const std::string& oldPath);
  // Leaves the object closed.
  void markClosed();
  // Removes the work file (when this write has one) and, when the lock found the file
  // missing, the file this write created; then releases the lock. Touches nothing when the
  // lock was taken over. False when the lock could not be released.
  bool discardWrite();

  gzFile_s* handle_ = nullptr;
  std::string workPath_;
  // Length of the uncompressed data: bytes written so far, or for reading -1 until known.
  std::int64_t size_ = -1;
  // Read from the stream, not yet handed out: buffer_[bufferStart_, end).
  std::string buffer_;
  std::size_t bufferStart_ = 0;
  bool streamEnded_ = false;
};

}  // namespace Zorvat
