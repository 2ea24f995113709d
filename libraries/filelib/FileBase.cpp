/*
 * Implements the device-independent part of FileBase. The opening modes run on top of the subclass
 * slots, byte-order marks are detected on read and written on write, and one shared stream carries
 * both reads and writes while a separate read and write position are remembered. Reading and
 * writing calls check the state bits, then run beforeRead or beforeWrite, the subclass slot, and
 * afterRead or afterWrite, so the remembered positions and lastTransfer_ track the last transfer.
 * The open state is set only after the slot returns, so a throwing slot leaves the state bits
 * unchanged. Mark handling comes after the state is set, because both mark routines test those
 * bits.
 */
#include "filelib/FileBase.h"

#include <new>

#include "corelib/ims/Logger.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

using ZorvatCorelib::Unicode;

ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Read_CannotRead);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Read_EndOfFile);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Read_OutOfMemory);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Read_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Write_CannotWrite);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Write_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Open_FileMustExist);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Open_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Open_NotSupported);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, Close_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, SetName_FileOpen);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, SetEncoding_FileOpen);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, SetBytePos_FileClosed);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, SetBytePos_Failure);
ZORVAT_FILELIB_ERROR_DEFINE(FileBase, SetBytePos_NegativeMove);

namespace {

// The constructor and setName share these flags, so a name is normalised the same way whichever
// path supplies it.
constexpr int kNameFlags = PathTools::kClean | PathTools::kContract | PathTools::kExpand |
                           PathTools::kLinkTrace | PathTools::kLongForm;

}  // namespace

FileBase::FileBase() = default;

FileBase::FileBase(const std::string& name) : name_(PathTools::getValid(name, kNameFlags)) {}

FileBase::~FileBase() = default;

std::string FileBase::here(const char* file, unsigned int line) {
  return ZorvatCorelib::Logger::formatSource(file, line);
}

const std::string& FileBase::getName() const { return name_; }

Unicode::UnicodeEncoding FileBase::getEncoding() const { return encoding_; }

std::uint32_t FileBase::getState() const { return state_; }

unsigned long FileBase::getNumLinesRead() const { return linesRead_; }

unsigned long FileBase::getNumLinesReadBeforeLastRead() const { return linesReadBeforeLastRead_; }

void FileBase::setName(const std::string& name) {
  if ((getState() & kOpen) != 0) {
    throw SetName_FileOpen(
        "@file.set-name.file-open{Trying to change file name from \"%\" to \"%\" while file is "
        "open};",
        here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName() << name);
  }
  name_ = PathTools::getValid(name, kNameFlags);
}

void FileBase::setEncoding(Unicode::UnicodeEncoding encoding) {
  if ((getState() & kOpen) != 0) {
    throw SetEncoding_FileOpen(
        "@file.set-encoding.file-open{Trying to set explicit file encoding after the file has "
        "been opened};",
        here(__FILE__, __LINE__));
  }
  encoding_ = encoding;
}

void FileBase::init() {
  encoding_ = Unicode::Undetermined;
  bomWritten_ = false;
  state_ = 0;
  linesRead_ = 0;
  linesReadBeforeLastRead_ = 0;
  lastTransfer_ = Transfer::kNone;
  readPosition_ = 0;
  writePosition_ = 0;
}

// An entry that cannot be examined, or that is a directory, counts as not existing; openIn relies
// on this to refuse both cases.
bool FileBase::exists() {
  unsigned long long size = 0;
  bool isDirectory = false;
  return examine(getName(), size, isDirectory) && !isDirectory;
}

unsigned long long FileBase::getRawByteSize() {
  unsigned long long size = 0;
  bool isDirectory = false;
  return examine(getName(), size, isDirectory) ? size : 0;
}

// Because getRawByteSize returns 0 when the name cannot be examined, an entry that cannot be
// examined also counts as empty, and the append and read-write opens then write a mark.
bool FileBase::isEmptyOnDisk() { return getRawByteSize() == 0; }

// ---------------------------------------------------------------------------- opening

void FileBase::prepareOpen() {
  linesRead_ = 0;
  linesReadBeforeLastRead_ = 0;
  // A file opened again starts afresh: where an earlier opening read or wrote says nothing
  // about the new stream.
  lastTransfer_ = Transfer::kNone;
  readPosition_ = 0;
  writePosition_ = 0;
}

// The order matters here. The existence check comes before any field changes, the slot opens the
// stream before the state claims it is readable, and testEncoding runs last because it returns
// early unless kReadable is set.
void FileBase::openIn() {
  if (!exists()) {
    throw Open_FileMustExist("@file.open.file-must-exist{Trying to open non-existing file \"%\"};",
                             here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << getName());
  }
  prepareOpen();
  _openIn();
  state_ = kOpen | kReadable;
  testEncoding();
}

void FileBase::openIn(Unicode::UnicodeEncoding encoding) {
  setEncoding(encoding);
  openIn();
}

void FileBase::openOut() {
  prepareOpen();
  _openOut();
  state_ = kOpen | kWritable;
  // writeBom runs after the state is set because it does nothing unless kWritable or kAppending is
  // present.
  writeBom();
}

void FileBase::openOut(Unicode::UnicodeEncoding encoding) {
  setEncoding(encoding);
  openOut();
}

void FileBase::openAppend() {
  prepareOpen();
  _openAppend();
  state_ = kOpen | kAppending;
  // A mark is written only into an empty file, so appending to existing text never inserts one in
  // the middle.
  if (isEmptyOnDisk()) writeBom();
}

void FileBase::openAppend(Unicode::UnicodeEncoding encoding) {
  setEncoding(encoding);
  openAppend();
}

void FileBase::openReadWrite(ReadWriteOption option) {
  prepareOpen();
  _openReadWrite(option);
  // For example, Append gives 1|2|8 = 11 and Keep or Truncate gives 1|2|4 = 7, so only Append
  // sends writes to the end.
  state_ = option == Append ? (kOpen | kReadable | kAppending) : (kOpen | kReadable | kWritable);
  // After Truncate there is nothing to detect, so detection is skipped.
  if (option != Truncate) testEncoding();
  if (isEmptyOnDisk()) writeBom();
}

void FileBase::openReadWrite(Unicode::UnicodeEncoding encoding, ReadWriteOption option) {
  setEncoding(encoding);
  openReadWrite(option);
}

// Only the state and line counters are reset here. The encoding and bomWritten_ survive, so a
// reopened file keeps its detected encoding, skips detection and writes no second mark.
void FileBase::close() {
  if ((getState() & kOpen) == 0) return;
  _close();
  state_ = 0;
  linesRead_ = 0;
  linesReadBeforeLastRead_ = 0;
}

// ------------------------------------------------------------------- encoding marks

void FileBase::testEncoding() {
  if (encoding_ != Unicode::Undetermined || (getState() & kReadable) == 0) return;
  std::string head;
  unsigned long long taken = 0;
  // Bytes are read one at a time into head until the candidate marks settle. For example, if the
  // first byte begins no known mark, the candidates are empty, the file is Plain, and that byte
  // (taken 0 + 1) is put back; if it begins only a longer mark, taken becomes 1 and another byte
  // is read.
  for (;;) {
    requireReadable();
    // Reaching the end, or a read that throws, hands back every byte taken so far, so the start of
    // the file is read again as data and encoding_ stays undetermined.
    if (_atEnd()) {
      if (taken > 0) putBack(taken);
      return;
    }
    char byte = 0;
    try {
      byte = read();
    } catch (const ZorvatCorelib::Exception&) {
      // An empty or unreadable start leaves the encoding undetermined; reads will tell.
      if (taken > 0) putBack(taken);
      return;
    }
    head += byte;
    const auto candidates = Unicode::getPotentialEncodings(head);
    if (candidates.empty()) {
      encoding_ = Unicode::Plain;
      putBack(taken + 1);
      return;
    }
    // Exactly one candidate whose first element is as long as head counts as a complete mark;
    // those bytes stay consumed and never reach the caller.
    if (candidates.size() == 1 && candidates.begin()->first.size() == head.size()) {
      encoding_ = candidates.begin()->second;
      return;
    }
    ++taken;
  }
}

void FileBase::putBack(unsigned long long n) {
  _putback(n);
  // The bytes given back are read again, so reading (and, in read-write mode, writing) goes on
  // from where the stream now stands.
  readPosition_ = getCurBytePos();
}

void FileBase::writeBom() {
  if (bomWritten_ || encoding_ == Unicode::Undetermined ||
      (getState() & (kWritable | kAppending)) == 0) {
    return;
  }
  const std::string mark = Unicode::getBom(encoding_);
  // An encoding without a mark writes nothing and leaves bomWritten_ false.
  if (mark.empty()) return;
  writeBuffer(mark.data(), mark.size());
  bomWritten_ = true;
}

// --------------------------------------------------------------------------- positions

void FileBase::setCurBytePos(long long position) {
  if ((getState() & kOpen) == 0) {
    throw SetBytePos_FileClosed(
        "@file.set-byte-pos.file-closed{Trying to change file position on file that is not "
        "open};",
        here(__FILE__, __LINE__));
  }
  _setCurBytePos(position);
  // Seeking moves the one shared stream, so every remembered position of an active kind follows
  // it; in state 7 both the read and write positions become the new offset.
  const std::uint32_t state = getState();
  if ((state & kReadable) != 0) readPosition_ = getCurBytePos();
  if ((state & (kWritable | kAppending)) != 0) writePosition_ = getCurBytePos();
}

void FileBase::moveCurBytePos(long long distance) {
  if ((getState() & kOpen) == 0) {
    throw SetBytePos_FileClosed(
        "@file.set-byte-pos.file-closed{Trying to change file position on file that is not "
        "open};",
        here(__FILE__, __LINE__));
  }
  _moveCurBytePos(distance);
  const std::uint32_t state = getState();
  if ((state & kReadable) != 0) readPosition_ = getCurBytePos();
  if ((state & (kWritable | kAppending)) != 0) writePosition_ = getCurBytePos();
}

// A read that follows a write first seeks back: in the appending states to where reading stood,
// otherwise to where the write ended.
void FileBase::beforeRead() {
  if (lastTransfer_ != Transfer::kWrite) return;
  setCurBytePos((getState() & kAppending) != 0 ? readPosition_ : writePosition_);
}

void FileBase::afterRead() {
  lastTransfer_ = Transfer::kRead;
  readPosition_ = getCurBytePos();
}

// setCurBytePos overwrites both remembered positions when both kinds are active, so the one not
// being switched to is saved and restored. For example, in state 7 after reading to 10 with the
// last write ending at 4, the stream moves to 10 and writePosition_ stays 4 until afterWrite sets
// it to 10 + n.
void FileBase::beforeWrite() {
  if (lastTransfer_ != Transfer::kRead) return;
  if ((getState() & kAppending) != 0) {
    const long long reading = readPosition_;
    setCurBytePos(writePosition_);
    readPosition_ = reading;
  } else {
    const long long writing = writePosition_;
    setCurBytePos(readPosition_);
    writePosition_ = writing;
  }
}

void FileBase::afterWrite() {
  lastTransfer_ = Transfer::kWrite;
  writePosition_ = getCurBytePos();
  // In the appending states, each write is followed by a return to the read position, so the next
  // read continues where it stopped.
  if ((getState() & kAppending) != 0) setCurBytePos(readPosition_);
}

// ----------------------------------------------------------------------------- reading

void FileBase::requireReadable() {
  if ((getState() & kReadable) == 0) {
    throw Read_CannotRead(
        "@file.read.cannot-read{Trying to read from file that is not opened for reading};",
        here(__FILE__, __LINE__));
  }
}

void FileBase::requireByte() {
  requireReadable();
  if (_atEnd()) {
    throw Read_EndOfFile("@file.read.end-of-file{Trying to read past end of file};",
                         here(__FILE__, __LINE__));
  }
}

bool FileBase::atEnd() {
  requireReadable();
  return _atEnd();
}

FileBase::FileData FileBase::allocate(unsigned long n) {
  FileData data;
  data.buffer.reset(new (std::nothrow) char[n]);
  if (data.buffer == nullptr) {
    throw Read_OutOfMemory("@out-of-memory{Out of memory};", here(__FILE__, __LINE__));
  }
  data.size = n;
  return data;
}

char FileBase::read() {
  requireByte();
  // The count is saved before the byte is read, so a caller can tell whether this read crossed a
  // line feed.
  linesReadBeforeLastRead_ = linesRead_;
  FileData data = allocate(1);
  beforeRead();
  _readBuffer(data);
  afterRead();
  const char byte = data.buffer[0];
  if (byte == '\n') ++linesRead_;
  return byte;
}

std::string FileBase::read(unsigned long n) {
  // The end check comes before the n == 0 test, so read(0) at the end throws Read_EndOfFile rather
  // than returning "". Block reads leave both line counters untouched.
  requireByte();
  if (n == 0) return std::string();
  FileData data = allocate(n);
  beforeRead();
  _readBuffer(data);
  afterRead();
  return std::string(data.buffer.get(), data.count);
}

bool FileBase::read(std::string& out, unsigned long n) {
  requireReadable();
  // Unlike read(n), this form checks only readability, and n == 0 returns false without reading.
  if (n == 0) return false;
  FileData data = allocate(n);
  beforeRead();
  _readBuffer(data);
  afterRead();
  out.append(data.buffer.get(), data.count);
  return data.count != 0;
}

FileBase::FileData FileBase::readBuffer(unsigned long n) {
  requireReadable();
  if (n == 0) return FileData();
  FileData data = allocate(n);
  beforeRead();
  _readBuffer(data);
  afterRead();
  return data;
}

std::string FileBase::readUntil(char stop) {
  requireByte();
  std::string out;
  readUntil(out, stop);
  return out;
}

// The end is checked before each byte, so running out breaks the loop instead of throwing. A line
// feed is counted even when it is the stop byte. For example, "ab\n" with stop '\n' appends "ab"
// and returns true, and "\n" appends nothing but still returns true (found). Only an immediate end
// returns false.
bool FileBase::readUntil(std::string& out, char stop) {
  FileData data = allocate(1);
  linesReadBeforeLastRead_ = linesRead_;
  beforeRead();
  bool found = false;
  bool appended = false;
  for (;;) {
    requireReadable();
    if (_atEnd()) break;
    _readBuffer(data);
    const char byte = data.buffer[0];
    if (byte == '\n') ++linesRead_;
    if (byte == stop) {
      found = true;
      break;
    }
    out += byte;
    appended = true;
  }
  afterRead();
  return found || appended;
}

bool FileBase::readLine(std::string& out) { return readUntil(out, '\n'); }

// ----------------------------------------------------------------------------- writing

void FileBase::writeBuffer(const char* data, unsigned long n) {
  if ((getState() & (kWritable | kAppending)) == 0) {
    throw Write_CannotWrite(
        "@file.write.cannot-write{Trying to write to file that is not opened for writing};",
        here(__FILE__, __LINE__));
  }
  beforeWrite();
  _writeBuffer(data, n);
  afterWrite();
}

void FileBase::write(char byte) { writeBuffer(&byte, 1); }

void FileBase::write(const std::string& data) { writeBuffer(data.data(), data.size()); }

// This makes two separate writeBuffer calls, each with its own position bookkeeping.
void FileBase::write(const std::string& data, char byte) {
  write(data);
  write(byte);
}

void FileBase::writeLine(const std::string& data) {
  write(data);
  write('\n');
}

// Flushing needs the same write state as writing, but it does not run the position bookkeeping.
void FileBase::flush() {
  if ((getState() & (kWritable | kAppending)) == 0) {
    throw Write_CannotWrite(
        "@file.write.cannot-write{Trying to write to file that is not opened for writing};",
        here(__FILE__, __LINE__));
  }
  _flush();
}

}  // namespace ZorvatFilelib
