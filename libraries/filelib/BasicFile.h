#pragma once

#include <cstdio>
#include <string>

#include "filelib/FileBase.h"

namespace ZorvatFilelib {

// The encoded text file on a C stdio stream with 64-bit positions, in every mode of FileBase.
// After every seek and full read it looks one byte ahead, so that the end is known without a
// failed read. Owns its stream; the destructor closes an open file and drops a failure.
class BasicFile : public FileBase {
 public:
  BasicFile();
  explicit BasicFile(const std::string& name);
  ~BasicFile() override;

  long long getCurBytePos() const override;

 protected:
  void _setCurBytePos(long long position) override;
  void _moveCurBytePos(long long distance) override;
  void _openIn() override;
  void _openOut() override;
  void _openAppend() override;
  void _openReadWrite(ReadWriteOption option) override;
  // The stream is gone after fclose whatever it reports, so it is let go in any case.
  void _close() override;
  void _readBuffer(FileData& data) override;
  void _putback(unsigned long long n) override;
  bool _atEnd() override;
  void _writeBuffer(const char* data, unsigned long n) override;
  void _flush() override;

 private:
  void open(const char* mode, const char* word);
  void seek(long long offset, int whence, const char* word);
  // Learns whether another byte follows the current position.
  void testEof();

  std::FILE* stream_ = nullptr;
  bool atEnd_ = false;
};

}  // namespace ZorvatFilelib
