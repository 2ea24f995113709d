/*
 * Implements the stdio hooks that FileBase calls to open, position, read, write and close a file.
 * Every open mode goes through one helper, which replaces any old stream and reports an fopen
 * failure with errno and its text. The end flag atEnd_ is cleared on open and set again by testEof
 * after each seek or full read, or directly when a read comes up short, so _atEnd answers without
 * touching the stream. Positions pass through the two wrappers below as long long on both
 * platforms.
 */
#include "filelib/BasicFile.h"

#include <cerrno>
#include <cstring>

#include "corelib/base/StringTools.h"

namespace ZorvatFilelib {

namespace {

// 64-bit stream positions.
int seekStream(std::FILE* stream, long long offset, int whence) {
#ifdef _WIN32
  return ::_fseeki64(stream, offset, whence);
#else
  return ::fseeko(stream, static_cast<off_t>(offset), whence);
#endif
}

// Like ftell, this gives -1 on failure, and getCurBytePos passes that on unchanged.
long long tellStream(std::FILE* stream) {
#ifdef _WIN32
  return ::_ftelli64(stream);
#else
  return static_cast<long long>(::ftello(stream));
#endif
}

}  // namespace

BasicFile::BasicFile() = default;

BasicFile::BasicFile(const std::string& name) : FileBase(name) {}

BasicFile::~BasicFile() {
  try {
    close();
  } catch (const ZorvatCorelib::Exception&) {
    // Nobody is left to tell; the stream is gone either way.
  }
}

// A closed file reports position 0 rather than failing.
long long BasicFile::getCurBytePos() const { return stream_ == nullptr ? 0 : tellStream(stream_); }

void BasicFile::open(const char* mode, const char* word) {
  if (stream_ != nullptr) {
    // Opening an open object starts afresh rather than leaking the old stream.
    std::fclose(stream_);
    stream_ = nullptr;
  }
  std::FILE* stream = std::fopen(getName().c_str(), mode);
  if (stream == nullptr) {
    // errno is saved at once because building the message calls functions that may change it; a
    // missing file gives a detail such as «in, errno=2=No such file or directory».
    const int error = errno;
    std::string detail = word;
    detail += ", errno=";
    detail += ZorvatCorelib::StringTools::toString(error);
    detail += "=";
    detail += std::strerror(error);
    throw Open_Failure("@file.open.failure{Failed to open \"%\" (%)};", here(__FILE__, __LINE__),
                       ZorvatCorelib::ParamStream() << getName() << detail);
  }
  stream_ = stream;
  // A fresh stream is not known to be at its end until a seek or read probes it.
  atEnd_ = false;
}

void BasicFile::_openIn() { open("rb", "in"); }

void BasicFile::_openOut() { open("wb", "out"); }

void BasicFile::_openAppend() { open("ab", "append"); }

void BasicFile::_openReadWrite(ReadWriteOption option) {
  // Truncate maps to w+b (create or empty), Append to a+b (every write goes to the end), and any
  // other option to r+b, which needs the file to exist.
  const char* mode = option == Truncate ? "w+b" : option == Append ? "a+b" : "r+b";
  open(mode, "read-write");
}

void BasicFile::_close() {
  if (stream_ == nullptr) return;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) == EOF) {
    throw Close_Failure("@file.close.failure{Failed to close open file \"%\"};",
                        here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName());
  }
}

void BasicFile::testEof() {
  if (stream_ == nullptr) {
    atEnd_ = true;
    return;
  }
  // A stream that may not be read would only record an error on the probe.
  if ((getState() & kReadable) == 0) return;
  if (std::feof(stream_) != 0) {
    atEnd_ = true;
    return;
  }
  // feof is set only after a read has met the end, so reading one byte is the only way to learn
  // that the position already stands at the end.
  const int byte = std::fgetc(stream_);
  atEnd_ = std::feof(stream_) != 0;
  // The byte is pushed back so that the next read still sees it; at the end nothing was taken, so
  // nothing is pushed back.
  if (byte != EOF) std::ungetc(byte, stream_);
}

void BasicFile::seek(long long offset, int whence, const char* word) {
  // A closed file is reported like a failed seek, with the caller's word in the message.
  if (stream_ == nullptr || seekStream(stream_, offset, whence) != 0) {
    throw SetBytePos_Failure("@file.set-byte-pos.failure{Failed to set position = % (%)};",
                             here(__FILE__, __LINE__),
                             ZorvatCorelib::ParamStream() << offset << word);
  }
  // A successful seek clears the stdio end indicator, so the end is probed again.
  testEof();
}

void BasicFile::_setCurBytePos(long long position) {
  // Negative positions count from the end: -1 seeks to the last byte.
  if (position < 0) {
    seek(position, SEEK_END, "BasicFile::seek_end");
  } else {
    seek(position, SEEK_SET, "BasicFile::seek_set");
  }
}

void BasicFile::_moveCurBytePos(long long distance) {
  if (distance == 0) return;
  seek(distance, SEEK_CUR, "move");
}

void BasicFile::_readBuffer(FileData& data) {
  data.count = 0;
  if (stream_ != nullptr) data.count = std::fread(data.buffer.get(), 1, data.size, stream_);
  // clearerr resets the error indicator so the stream can still be used after the exception, and
  // count is zeroed so the caller sees no data.
  if (stream_ == nullptr || std::ferror(stream_) != 0) {
    if (stream_ != nullptr) std::clearerr(stream_);
    data.count = 0;
    throw Read_Failure("@file.read.failure{Failed to read from file \"%\"};",
                       here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName());
  }
  // Zero bytes with no error means the position already stood at the end.
  if (data.count == 0) {
    atEnd_ = true;
    throw Read_EndOfFile("@file.read.end-of-file{Trying to read past end of file};",
                         here(__FILE__, __LINE__));
  }
  // A short read met the end. A full read probes instead, so that a 1024-byte file read with size
  // 1024 reports its end now rather than after one more failed read.
  if (data.count < data.size) {
    atEnd_ = true;
  } else {
    testEof();
  }
}

void BasicFile::_putback(unsigned long long n) {
  if (n == 0) return;
  // Putting back is a backward relative seek of n bytes, which also probes the end again.
  _moveCurBytePos(-static_cast<long long>(n));
}

bool BasicFile::_atEnd() { return atEnd_; }

void BasicFile::_writeBuffer(const char* data, unsigned long n) {
  if (n == 0) return;
  const bool failed =
      stream_ == nullptr || (std::fwrite(data, 1, n, stream_) < n && std::ferror(stream_) != 0);
  if (failed) {
    throw Write_Failure("@file.write.failure{Failed to write to \"%\"};", here(__FILE__, __LINE__),
                        ZorvatCorelib::ParamStream() << getName());
  }
}

void BasicFile::_flush() {
  if (stream_ != nullptr) std::fflush(stream_);
}

}  // namespace ZorvatFilelib
