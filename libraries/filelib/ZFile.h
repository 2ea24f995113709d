#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "filelib/FileBase.h"

struct gzFile_s;  // zlib's stream

namespace ZorvatFilelib {

// The encoded text file on a gzip stream (zlib's gz functions): reading and writing only, and
// seeks only forward. Positions count the uncompressed data. zlib reads a file that is not in
// gzip format as it is, so a ".gz" name holding plain text reads as that text.
//
// To give bytes back, the object keeps the last 99 bytes it delivered in a ring and delivers
// them again after a put-back; to know the end in advance it takes one byte ahead from the
// stream. Owns its stream; the destructor closes an open file and drops a failure.
class ZFile : public FileBase {
 public:
  ZFile();
  explicit ZFile(const std::string& name);
  ~ZFile() override;

  long long getCurBytePos() const override;

 protected:
  // Only forward: SetBytePos_NegativeMove for a position behind the current one.
  void _setCurBytePos(long long position) override;
  void _moveCurBytePos(long long distance) override;
  void _openIn() override;
  void _openOut() override;
  // Open_NotSupported: gzip files are not appended to or read and written at once.
  void _openAppend() override;
  void _openReadWrite(ReadWriteOption option) override;
  // The stream is gone after gzclose whatever it reports, so it is let go in any case.
  void _close() override;
  // Put-back bytes first, then the byte taken ahead, then the stream. A decompression error
  // throws Read_Failure.
  void _readBuffer(FileData& data) override;
  // At most 99 bytes, and never more than were delivered.
  void _putback(unsigned long long n) override;
  bool _atEnd() override;
  void _writeBuffer(const char* data, unsigned long n) override;
  // Completes the gzip member written so far; later data forms a further member.
  void _flush() override;

 private:
  static constexpr std::size_t kRingSize = 100;

  void open(const char* mode, const char* word);
  void resetRing();
  void remember(char byte);
  void testEof();
  void throwNegativeMove(long long value, unsigned int line);

  gzFile_s* stream_ = nullptr;
  bool atEnd_ = false;
  std::uint64_t position_ = 0;
  std::array<std::int16_t, kRingSize> ring_;
  std::size_t replay_ = 0;     // next slot to deliver again
  std::size_t recordEnd_ = 0;  // slot for the next new byte; always empty (-1)
  char lookAhead_ = 0;
  bool lookAheadHeld_ = false;
};

}  // namespace ZorvatFilelib
