/*
 * Implements BinaryFile directly on a stdio stream, keeping its own state bits in state_ beside
 * the stream: open sets both together, close clears both, and reads, writes and seeks check one or
 * the other before touching the stream. The name is normalised by PathTools whenever it is given
 * and may change only while the file is closed. readPosition_ counts bytes read and is set again
 * from ftello after each seek on a readable file; write in appending mode uses it to come back to
 * the reading place. Each failure throws the matching nested exception, carrying its source
 * location from here.
 */
#include "filelib/BinaryFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

// Defines the nested exception classes declared in the header, one for each failure kind.
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Open_FileMustExist);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Open_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Read_EndOfFile);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Read_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Write_CannotWrite);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Write_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, SetBytePos_FileClosed);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, SetBytePos_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, SetName_FileOpen);
ZORVAT_FILELIB_ERROR_DEFINE(BinaryFile, Close_Failure);

namespace {

// Options given to PathTools::getValid for every name, both at construction and in setName.
constexpr int kNameFlags =
    PathTools::kClean | PathTools::kContract | PathTools::kExpand | PathTools::kLongForm | 32;
// Most bytes taken in one fread by read(string, count), which bounds how far the string grows
// ahead of the data.
constexpr unsigned long kChunk = 4096;

// The state bits are FileBase's, so getState values mean the same as for the encoded files.
constexpr std::int32_t kOpen = FileBase::kOpen;
constexpr std::int32_t kReadable = FileBase::kReadable;
constexpr std::int32_t kWritable = FileBase::kWritable;
constexpr std::int32_t kAppending = FileBase::kAppending;

// Formats this source file and the given line as the location each exception carries.
std::string here(unsigned int line) { return ZorvatCorelib::Logger::formatSource(__FILE__, line); }

// The caller passes its own line, so the exception records where it was thrown.
BinaryFile::Read_EndOfFile endOfFile(unsigned int line) {
  return BinaryFile::Read_EndOfFile("@file.read.end-of-file{Trying to read past end of file};",
                                    here(line));
}

BinaryFile::Write_CannotWrite cannotWrite(unsigned int line) {
  return BinaryFile::Write_CannotWrite(
      "@file.write.cannot-write{Trying to write to file that is not opened for writing};",
      here(line));
}

}  // namespace

BinaryFile::BinaryFile() = default;

BinaryFile::BinaryFile(const std::string& name) : name_(PathTools::getValid(name, kNameFlags)) {}

BinaryFile::~BinaryFile() {
  try {
    close();
  } catch (const ZorvatCorelib::Exception&) {
    // Nobody is left to tell; the stream is gone either way.
  }
}

void BinaryFile::setName(const std::string& name) {
  // A name change under an open stream would leave the stream and the messages naming different
  // files.
  if ((state_ & kOpen) != 0) {
    throw SetName_FileOpen(
        "@file.set-name.file-open{Trying to change file name from \"%\" to \"%\" while file is "
        "open};",
        here(__LINE__), ZorvatCorelib::ParamStream() << name_ << name);
  }
  name_ = PathTools::getValid(name, kNameFlags);
}

bool BinaryFile::exists() { return FileTools::exists(name_); }

long long BinaryFile::getByteSize() const {
  struct stat st;
#ifdef _WIN32
  // No links to stop at.
  if (name_.empty() || ::stat(name_.c_str(), &st) != 0) return 0;
#else
  // lstat does not follow a link, so a link reports its own size.
  if (name_.empty() || ::lstat(name_.c_str(), &st) != 0) return 0;
#endif
  return static_cast<long long>(st.st_size);
}

// feof turns true only after a read has met the end, not when the last byte has just been read.
bool BinaryFile::atEnd() { return stream_ == nullptr || std::feof(stream_) != 0; }

void BinaryFile::open(const char* mode, const char* word, std::int32_t state) {
  // The new stream is opened before the old one is closed, so a failed open leaves the current
  // file open with its state unchanged.
  std::FILE* stream = std::fopen(name_.c_str(), mode);
  if (stream == nullptr) {
    const int error = errno;
    std::string detail = word;
    detail += ", errno=";
    detail += ZorvatCorelib::StringTools::toString(error);
    detail += "=";
    detail += std::strerror(error);
    throw Open_Failure("@file.open.failure{Failed to open \"%\" (%)};", here(__LINE__),
                       ZorvatCorelib::ParamStream() << name_ << detail);
  }
  // Opening an open object starts afresh rather than leaking the old stream.
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = stream;
  // The state is replaced whole: openIn gives 3, openOut 5, openAppend 9.
  state_ = state;
}

void BinaryFile::openIn() {
  // Checked first so that a missing file gets its own exception rather than a generic
  // Open_Failure.
  if (!exists()) {
    throw Open_FileMustExist("@file.open.file-must-exist{Trying to open non-existing file \"%\"};",
                             here(__LINE__), ZorvatCorelib::ParamStream() << name_);
  }
  open("rb", "in", kOpen | kReadable);
}

void BinaryFile::openOut() { open("wb", "out", kOpen | kWritable); }

void BinaryFile::openAppend() { open("ab", "append", kOpen | kAppending); }

void BinaryFile::openReadWrite(FileBase::ReadWriteOption option) {
  // Truncate opens w+b with state 7; Append opens a+b with state 11, where writes go to the end;
  // any other option opens r+b with state 7, and the file must exist.
  if (option == FileBase::Truncate) {
    open("w+b", "read-write", kOpen | kReadable | kWritable);
  } else if (option == FileBase::Append) {
    open("a+b", "read-write", kOpen | kReadable | kAppending);
  } else {
    open("r+b", "read-write", kOpen | kReadable | kWritable);
  }
}

void BinaryFile::close() {
  if (stream_ == nullptr) return;
  std::FILE* stream = stream_;
  // fclose gives the stream up whatever it reports: the object is closed either way.
  stream_ = nullptr;
  // The state is cleared before fclose, so even when the close throws, the object is left closed.
  state_ = 0;
  if (std::fclose(stream) == EOF) {
    throw Close_Failure("@file.close.failure{Failed to close open file \"%\"};", here(__LINE__),
                        ZorvatCorelib::ParamStream() << name_);
  }
}

int BinaryFile::read() {
  // The first read at the end returns -1 and sets feof; the call after that throws Read_EndOfFile
  // here.
  if (stream_ == nullptr || std::feof(stream_) != 0) throw endOfFile(__LINE__);
  const int byte = std::fgetc(stream_);
  // clearerr lets the stream be used again after the exception.
  if (std::ferror(stream_) != 0) {
    std::clearerr(stream_);
    throw Read_Failure("@file.read.failure{Failed to read from file \"%\"};", here(__LINE__),
                       ZorvatCorelib::ParamStream() << name_);
  }
  if (byte == EOF) return -1;
  // Only bytes actually returned are counted.
  ++readPosition_;
  return byte;
}

bool BinaryFile::read(std::string& data, unsigned long count) {
  if (stream_ == nullptr || std::feof(stream_) != 0) throw endOfFile(__LINE__);
  unsigned long wanted = count;
  while (wanted > 0) {
    // Reads in pieces of at most kChunk: a count of 10000 takes 4096, 4096 and then 1808.
    const unsigned long chunk = wanted < kChunk ? wanted : kChunk;
    const std::size_t before = data.size();
    // The chunk goes straight into the caller's string.
    data.resize(before + chunk);
    const std::size_t got = std::fread(&data[before], 1, chunk, stream_);
    if (std::ferror(stream_) != 0) {
      // Only this chunk is dropped from the string; earlier chunks stay appended and counted.
      data.resize(before);
      std::clearerr(stream_);
      throw Read_Failure("@file.read.failure{Failed to read from file \"%\"};", here(__LINE__),
                         ZorvatCorelib::ParamStream() << name_);
    }
    // The string shrinks to the bytes that actually came.
    data.resize(before + got);
    readPosition_ += static_cast<long long>(got);
    // With no error flagged, a short chunk means the end was reached: asking 5000 with 3000 left
    // appends 3000 bytes and returns false.
    if (got == 0 || got < chunk) return false;
    wanted -= got;
  }
  // A count of 0 also gives true without reading.
  return true;
}

void BinaryFile::write(char byte) {
  // Either the writable or the appending bit allows writing.
  if ((state_ & (kWritable | kAppending)) == 0) throw cannotWrite(__LINE__);
  // The byte goes through unsigned char, so values above 127 are written unchanged.
  if (std::fputc(static_cast<unsigned char>(byte), stream_) == EOF && std::ferror(stream_) != 0) {
    throw Write_Failure("@file.write.failure{Failed to write to \"%\"};", here(__LINE__),
                        ZorvatCorelib::ParamStream() << name_);
  }
}

void BinaryFile::write(const std::string& data) {
  if ((state_ & (kWritable | kAppending)) == 0) throw cannotWrite(__LINE__);
  if (data.empty()) return;
  const bool appending = (state_ & kAppending) != 0;
  const long long reading = readPosition_;
  if (appending) {
    // Seeking to the end also sets readPosition_ from ftello, so the saved reading place is put
    // back at once.
    setCurPos(getByteSize());
    readPosition_ = reading;
  }
  const std::size_t written = std::fwrite(data.data(), 1, data.size(), stream_);
  if (written < data.size() && std::ferror(stream_) != 0) {
    throw Write_Failure("@file.write.failure{Failed to write to \"%\"};", here(__LINE__),
                        ZorvatCorelib::ParamStream() << name_);
  }
  // Reading in the appending read-write mode goes on where it stood.
  if (appending) setCurPos(reading);
}

void BinaryFile::seek(long long offset, int whence, const char* word) {
  if ((state_ & kOpen) == 0 || stream_ == nullptr) {
    throw SetBytePos_FileClosed(
        "@file.set-byte-pos.file-closed{Trying to change file position on file that is not "
        "open};",
        here(__LINE__));
  }
  if (::fseeko(stream_, static_cast<off_t>(offset), whence) != 0) {
    throw SetBytePos_Failure("@file.set-byte-pos.failure{Failed to set position = % (%)};",
                             here(__LINE__), ZorvatCorelib::ParamStream() << offset << word);
  }
  // readPosition_ follows the stream only on readable files; otherwise it keeps its old value.
  if ((state_ & kReadable) != 0) readPosition_ = static_cast<long long>(::ftello(stream_));
}

void BinaryFile::setCurPos(long long position) {
  if (position < 0) {
    seek(position, SEEK_END, "BinaryFile::seek_end");
  } else {
    seek(position, SEEK_SET, "BinaryFile::seek_set");
  }
}

void BinaryFile::moveCurPos(long long distance) {
  if ((state_ & kOpen) == 0 || stream_ == nullptr) {
    seek(0, SEEK_CUR, "move");  // reports the closed file
  }
  // A zero move on an open file skips the seek, so the stream's end indicator stays as it was.
  if (distance == 0) return;
  seek(distance, SEEK_CUR, "move");
}

void BinaryFile::flush() {
  // A closed file is left alone.
  if (stream_ != nullptr) std::fflush(stream_);
}

}  // namespace ZorvatFilelib
