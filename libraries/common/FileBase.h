#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/TimeSpan.h"

namespace Zorvat {

class LockFile;

// Open-mode bits of the text files.
inline constexpr std::int16_t FM_READ = 0x01;
inline constexpr std::int16_t FM_WRITE = 0x02;
// Create when missing; the plain file's writing modes create in any case.
inline constexpr std::int16_t FM_CREATE = 0x04;
// Start empty ("w+b" when reading and writing).
inline constexpr std::int16_t FM_TRUNCATE = 0x08;
inline constexpr std::int16_t FM_APPEND = 0x10;
// Write the file itself instead of a work file, still under the lock.
inline constexpr std::int16_t FM_DIRECT = 0x20;
// No lock file and no work file: write the file itself.
inline constexpr std::int16_t FM_NO_LOCK = 0x40;

// Seek origin of the text files; any value other than begin and end counts as current.
enum FileOffsetT : std::int32_t {
  FOT_BEGIN = 0,
  FOT_CURRENT = 1,
  FOT_END = 2,
};

// Abstract text file: named at construction, opened with FM_* bits, read and written by bytes
// or lines, closed. A write that is neither FM_DIRECT nor FM_NO_LOCK goes to "<name>.tmp"
// (a copy of the file) under the lock file "<name>.lock" and replaces the file on close, so
// the name always holds either the old or the new content. Failures are thrown as
// FileException. Owns its lock object; one thread at a time.
class FileBase {
 public:
  FileBase();
  explicit FileBase(const std::string& name);
  virtual ~FileBase();
  FileBase(const FileBase&) = delete;
  FileBase& operator=(const FileBase&) = delete;

  virtual void open(std::int16_t mode) = 0;
  virtual void close() = 0;
  // Ends a write without replacing the file.
  virtual void abort() = 0;
  virtual std::uint64_t read(char* buffer, std::uint64_t count) = 0;
  virtual std::uint64_t write(const char* bytes, std::uint64_t count) = 0;
  // True when count bytes were read.
  virtual bool read(std::string& out, std::uint64_t count) = 0;
  virtual bool write(const std::string& text) = 0;
  virtual std::string readLine() = 0;
  virtual bool writeLine(const std::string& text) = 0;
  virtual bool flush() = 0;
  virtual std::int64_t seek(std::int64_t offset, FileOffsetT origin) = 0;
  virtual std::int64_t getPos();
  virtual bool atEOF();
  // True for a valid line; throws code 27 for one with a forbidden control byte.
  virtual bool validateLine(const std::string& line) const;

  std::string getFileName() const { return name_; }
  std::string getPath() const;
  std::string getDirName() const;
  std::string getBaseName() const;
  std::string getSuffix() const;
  int getType() const { return type_; }
  void setTimeOut(const TimeSpan& timeOut) { timeOut_ = timeOut; }
  TimeSpan getTimeOut() const { return timeOut_; }
  // Applies to files constructed afterwards; zero restores the built-in defaults.
  static void setDefaultTimeOut(const TimeSpan& timeOut);
  static TimeSpan getDefaultTimeOut();
  bool exists() const;
  std::int64_t getFileSize() const;
  // Every given bit is set in the mode of the current open.
  bool hasAccess(std::int16_t mode) const;
  // Undoes a failed open: releases the lock, removes a file the open created and the work
  // file.
  void cleanUp();
  // Renames the file on disk without overwriting; the object keeps its name.
  bool rename(const std::string& newName);

 protected:
  std::string tempPath() const { return name_ + ".tmp"; }

  std::string name_;
  bool usesTemp_ = false;
  std::int16_t mode_ = 0;
  std::int32_t type_ = 0;
  std::int64_t position_ = 0;
  bool eof_ = false;
  bool closed_ = true;
  std::unique_ptr<LockFile> lock_;
  TimeSpan timeOut_;

 private:
  static TimeSpan DefaultTimeOut;
};

}  // namespace Zorvat
