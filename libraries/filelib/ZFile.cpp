/*
 * Implements a read-or-write file on a zlib gzip stream, counting positions in uncompressed bytes
 * in position_. _readBuffer records each byte it delivers in a ring of 100 slots, where the
 * always-empty slot at recordEnd_ separates the newest byte from the oldest. This lets _putback
 * move replay_ backwards, and later reads deliver those bytes again before taking more from the
 * stream. After a read or seek, testEof takes one byte ahead from the stream so _atEnd can answer
 * without a read; that byte is delivered after any replayed ones. Opening and absolute seeks start
 * the ring afresh.
 */
#include "filelib/ZFile.h"

#include <zlib.h>

#include <climits>

namespace ZorvatFilelib {

ZFile::ZFile() { resetRing(); }

ZFile::ZFile(const std::string& name) : FileBase(name) { resetRing(); }

ZFile::~ZFile() {
  try {
    close();
  } catch (const ZorvatCorelib::Exception&) {
    // Nobody is left to tell; the stream is gone either way.
  }
}

long long ZFile::getCurBytePos() const { return static_cast<long long>(position_); }

void ZFile::resetRing() {
  ring_.fill(-1);
  replay_ = 0;
  recordEnd_ = 0;
  lookAheadHeld_ = false;
}

void ZFile::open(const char* mode, const char* word) {
  if (stream_ != nullptr) {
    // Opening an open object starts afresh rather than leaking the old stream.
    gzclose(stream_);
    stream_ = nullptr;
  }
  gzFile stream = gzopen64(getName().c_str(), mode);
  if (stream == nullptr) {
    throw Open_Failure("@file.open.failure{Failed to open \"%\" (%)};", here(__FILE__, __LINE__),
                       ZorvatCorelib::ParamStream() << getName() << word);
  }
  stream_ = stream;
  position_ = 0;
  atEnd_ = false;
  resetRing();
}

void ZFile::_openIn() { open("rb", "in"); }

void ZFile::_openOut() { open("wb", "out"); }

void ZFile::_openAppend() {
  throw Open_NotSupported(
      "@file.open.not-supported{Trying to do a \"%\" on % - which does not support it};",
      here(__FILE__, __LINE__),
      ZorvatCorelib::ParamStream() << "openAppend"
                                   << "ZFile");
}

void ZFile::_openReadWrite(ReadWriteOption) {
  throw Open_NotSupported(
      "@file.open.not-supported{Trying to do a \"%\" on % - which does not support it};",
      here(__FILE__, __LINE__),
      ZorvatCorelib::ParamStream() << "openReadWrite"
                                   << "ZFile");
}

void ZFile::_close() {
  if (stream_ == nullptr) return;
  gzFile stream = stream_;
  // stream_ is cleared before gzclose, so after a Close_Failure the object already counts as
  // closed and neither a second close nor the destructor touches the handle again.
  stream_ = nullptr;
  if (gzclose(stream) != Z_OK) {
    throw Close_Failure("@file.close.failure{Failed to close open file \"%\"};",
                        here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName());
  }
}

// Stores a delivered byte at recordEnd_, moves the empty marker one slot on (overwriting the
// oldest byte once the ring is full) and ends any replay. Example: after resetRing, 'a', 'b', 'c'
// fill slots 0-2, and recordEnd_ and replay_ both become 3.
void ZFile::remember(char byte) {
  ring_[recordEnd_] = static_cast<std::int16_t>(static_cast<unsigned char>(byte));
  recordEnd_ = (recordEnd_ + 1) % kRingSize;
  ring_[recordEnd_] = -1;
  replay_ = recordEnd_;
}

// Settles atEnd_ before the next read asks. A held byte, or bytes awaiting replay, already prove
// more data. Otherwise one byte is taken with gzgetc and held, and a negative result counts as the
// end.
void ZFile::testEof() {
  if (lookAheadHeld_) return;
  if (replay_ != recordEnd_) {
    // Bytes given back are still to come.
    atEnd_ = false;
    return;
  }
  if (stream_ == nullptr || gzeof(stream_) != 0) {
    atEnd_ = true;
    return;
  }
  const int byte = gzgetc(stream_);
  if (byte < 0) {
    atEnd_ = true;
    return;
  }
  lookAhead_ = static_cast<char>(byte);
  lookAheadHeld_ = true;
  atEnd_ = false;
}

// Delivers in stream order: put-back bytes, then the held byte, then gzread. Example: after
// reading "abc", testEof holds 'd'; _putback(2) points replay_ at 'b', and a read of 5 gives b, c,
// d and asks gzread for 2.
void ZFile::_readBuffer(FileData& data) {
  unsigned long count = 0;
  while (replay_ != recordEnd_ && count < data.size) {
    data.buffer[count++] = static_cast<char>(ring_[replay_]);
    replay_ = (replay_ + 1) % kRingSize;
  }
  if (lookAheadHeld_ && count < data.size) {
    data.buffer[count++] = lookAhead_;
    lookAheadHeld_ = false;
    remember(lookAhead_);
  }
  bool streamDry = false;
  if (count < data.size && stream_ != nullptr) {
    const unsigned long wanted = data.size - count;
    const unsigned int asked = wanted > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(wanted);
    const int got = gzread(stream_, data.buffer.get() + count, asked);
    if (got < 0) {
      // A damaged stream: what came before it was delivered, what it gave is unusable.
      position_ += count;
      data.count = count;
      throw Read_Failure("@file.read.failure{Failed to read from file \"%\"};",
                         here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName());
    }
    for (int i = 0; i < got; ++i) remember(data.buffer[count + static_cast<unsigned long>(i)]);
    count += static_cast<unsigned long>(got);
    streamDry = got == 0;
  }
  position_ += count;
  data.count = count;
  if (count == 0) {
    atEnd_ = true;
    throw Read_EndOfFile("@file.read.end-of-file{Trying to read past end of file};",
                         here(__FILE__, __LINE__));
  }
  if (streamDry) {
    atEnd_ = true;
  } else {
    testEof();
  }
}

// Walks replay_ back until n bytes are covered or a -1 slot is met. The slot at recordEnd_ is
// always -1, so at most 99 go back, and untouched slots stay -1, so never more than were
// delivered. Example: with only 'a', 'b', 'c' in slots 0-2, _putback(5) moves 3 times, stops at
// slot 99 and lowers position_ by 3.
void ZFile::_putback(unsigned long long n) {
  if (n == 0) return;
  unsigned long long moved = 0;
  while (moved < n) {
    const std::size_t before = (replay_ + kRingSize - 1) % kRingSize;
    if (ring_[before] < 0) break;
    replay_ = before;
    ++moved;
  }
  position_ -= moved;
  atEnd_ = false;
}

bool ZFile::_atEnd() { return atEnd_; }

void ZFile::throwNegativeMove(long long value, unsigned int line) {
  throw SetBytePos_NegativeMove(
      "@file.set-byte-pos.negative-move{Failed to set position = % because negative moves are "
      "not supported by %};",
      here(__FILE__, line), ZorvatCorelib::ParamStream() << value << "ZFile");
}

void ZFile::_setCurBytePos(long long position) {
  if (position < 0 || static_cast<std::uint64_t>(position) < position_) {
    throwNegativeMove(position, __LINE__);
  }
  const z_off64_t result =
      stream_ == nullptr ? -1 : gzseek64(stream_, static_cast<z_off64_t>(position), SEEK_SET);
  if (result < 0) {
    throw SetBytePos_Failure("@file.set-byte-pos.failure{Failed to set position = % (%)};",
                             here(__FILE__, __LINE__),
                             ZorvatCorelib::ParamStream() << position << "ZFile::seek_set");
  }
  position_ = static_cast<std::uint64_t>(result);
  resetRing();
  testEof();
}

void ZFile::_moveCurBytePos(long long distance) {
  if (distance == 0) return;
  if (distance < 0) throwNegativeMove(distance, __LINE__);
  // The stream runs ahead of position_ by the bytes awaiting replay plus a held byte. Using those
  // up first makes the SEEK_CUR distance below start from the stream's real offset. Example: with
  // 2 bytes to replay, one held and a distance of 5, three are skipped here and gzseek64 moves 2.
  if ((getState() & kReadable) != 0) {
    // Bytes already taken from the stream are skipped where they wait.
    while (distance > 0 && replay_ != recordEnd_) {
      replay_ = (replay_ + 1) % kRingSize;
      ++position_;
      --distance;
    }
    if (distance > 0 && lookAheadHeld_) {
      lookAheadHeld_ = false;
      ++position_;
      --distance;
    }
  }
  if (distance > 0) {
    const z_off64_t result =
        stream_ == nullptr ? -1 : gzseek64(stream_, static_cast<z_off64_t>(distance), SEEK_CUR);
    if (result < 0) {
      throw SetBytePos_Failure("@file.set-byte-pos.failure{Failed to set position = % (%)};",
                               here(__FILE__, __LINE__),
                               ZorvatCorelib::ParamStream() << distance << "ZFile::seek_cur");
    }
    position_ = static_cast<std::uint64_t>(result);
  }
  testEof();
}

void ZFile::_writeBuffer(const char* data, unsigned long n) {
  if (n == 0) return;
  unsigned long done = 0;
  while (done < n) {
    const unsigned long left = n - done;
    // gzwrite takes an unsigned int length and returns an int, so pieces of at most 2^30 bytes fit
    // both. Example: n = 2^30 + 5 makes two calls. If a later piece throws, bytes from pieces
    // already written stay counted in position_.
    const unsigned int piece = left > (1U << 30) ? (1U << 30) : static_cast<unsigned int>(left);
    const int written = stream_ == nullptr ? 0 : gzwrite(stream_, data + done, piece);
    if (written <= 0) {
      throw Write_Failure("@file.write.failure{Failed to write to \"%\"};",
                          here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName());
    }
    done += static_cast<unsigned long>(written);
    position_ += static_cast<std::uint64_t>(written);
  }
}

void ZFile::_flush() {
  if (stream_ != nullptr) gzflush(stream_, Z_FINISH);
}

}  // namespace ZorvatFilelib
