/*
 * Implements File as a facade that owns one inner FileBase and does no I/O of its own. makeInner
 * picks the inner type from the name's suffix. Every getter, slot and transfer then forwards to
 * that inner file, which holds the real name, state, encoding, positions and counters. Before a
 * name is given, reads throw through reader(), the getters answer from the base's own fields, and
 * other calls do nothing. The open and seek slots call the inner file's full public operations, so
 * the inner file does its own state and mark handling.
 */
#include "filelib/File.h"

#include <new>

#include "corelib/base/StringTools.h"
#include "filelib/BasicFile.h"
#include "filelib/ZFile.h"

namespace ZorvatFilelib {

using ZorvatCorelib::Unicode;

ZORVAT_FILELIB_ERROR_DEFINE(File, SetName_AlreadySet);
ZORVAT_FILELIB_ERROR_DEFINE(File, File_OutOfMemory);

File::File() = default;

// The named constructor builds the inner file at once, so a File made this way can never take
// setName.
File::File(const std::string& name) { makeInner(name); }

File::~File() = default;

// The suffix is everything after the last dot, lowercased, and is empty when there is no dot. For
// example, "log.GZ" and "a.tar.gz" both give "gz" and get a ZFile, "dir.gz/notes" gives "gz/notes"
// and "README" gives "", and both of those get a BasicFile.
void File::makeInner(const std::string& name) {
  std::string suffix;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) suffix = name.substr(dot + 1);
  ZorvatCorelib::StringTools::lower(suffix);
  FileBase* inner = nullptr;
  if (suffix == "gz") {
    inner = new (std::nothrow) ZFile(name);
  } else {
    inner = new (std::nothrow) BasicFile(name);
  }
  // The allocation uses nothrow new, so an allocation failure is turned into this class's own
  // error instead of std::bad_alloc, and inner_ is only set once the object exists.
  if (inner == nullptr) {
    throw File_OutOfMemory("@out-of-memory{Out of memory};", here(__FILE__, __LINE__));
  }
  inner_.reset(inner);
}

// The caller passes its own __LINE__, so the location in Read_CannotRead points at the forwarding
// method that was called, not at this helper.
FileBase& File::reader(unsigned int line) {
  if (inner_ == nullptr) {
    throw Read_CannotRead(
        "@file.read.cannot-read{Trying to read from file that is not opened for reading};",
        here(__FILE__, line));
  }
  return *inner_;
}

// Without an inner file, these getters fall back to the base's own fields, since FileBase's open
// code can still set them around the no-op slots.
const std::string& File::getName() const {
  return inner_ != nullptr ? inner_->getName() : FileBase::getName();
}

Unicode::UnicodeEncoding File::getEncoding() const {
  return inner_ != nullptr ? inner_->getEncoding() : FileBase::getEncoding();
}

std::uint32_t File::getState() const {
  return inner_ != nullptr ? inner_->getState() : FileBase::getState();
}

// Without an inner file the position is 0, because the base declares getCurBytePos as pure virtual
// and has nothing to fall back on.
long long File::getCurBytePos() const { return inner_ != nullptr ? inner_->getCurBytePos() : 0; }

unsigned long File::getNumLinesRead() const {
  return inner_ != nullptr ? inner_->getNumLinesRead() : FileBase::getNumLinesRead();
}

unsigned long File::getNumLinesReadBeforeLastRead() const {
  return inner_ != nullptr ? inner_->getNumLinesReadBeforeLastRead()
                           : FileBase::getNumLinesReadBeforeLastRead();
}

// A name can be given only once per File, because replacing the inner file would discard its open
// stream and state; the check is on inner_, not on the open state.
void File::setName(const std::string& name) {
  if (inner_ != nullptr) {
    throw SetName_AlreadySet(
        "@file.set-name.already-set{Trying to set file name \"%\" but \"%\" has already been "
        "set};",
        here(__FILE__, __LINE__), ZorvatCorelib::ParamStream() << name << inner_->getName());
  }
  makeInner(name);
}

// Without an inner file, the encoding is not stored anywhere, so an encoding set before the name
// has no effect.
void File::setEncoding(Unicode::UnicodeEncoding encoding) {
  if (inner_ != nullptr) inner_->setEncoding(encoding);
}

// The opening, closing and seeking slots run the inner file's whole operations, which keep its
// state, counters and positions.
void File::_setCurBytePos(long long position) {
  if (inner_ != nullptr) inner_->setCurBytePos(position);
}

void File::_moveCurBytePos(long long distance) {
  if (inner_ != nullptr) inner_->moveCurBytePos(distance);
}

void File::_openIn() {
  if (inner_ != nullptr) inner_->openIn();
}

void File::_openOut() {
  if (inner_ != nullptr) inner_->openOut();
}

void File::_openAppend() {
  if (inner_ != nullptr) inner_->openAppend();
}

void File::_openReadWrite(ReadWriteOption option) {
  if (inner_ != nullptr) inner_->openReadWrite(option);
}

void File::_close() {
  if (inner_ != nullptr) inner_->close();
}

void File::testEncoding() {
  if (inner_ != nullptr) inner_->testEncoding();
}

void File::writeBom() {
  if (inner_ != nullptr) inner_->writeBom();
}

void File::_readBuffer(FileData& data) {
  if (inner_ != nullptr) inner_->_readBuffer(data);
}

void File::_putback(unsigned long long n) {
  if (inner_ != nullptr) inner_->_putback(n);
}

// With no inner file this reports "not at end", so callers never see a phantom end of file.
bool File::_atEnd() { return inner_ != nullptr ? inner_->_atEnd() : false; }

void File::_writeBuffer(const char* data, unsigned long n) {
  if (inner_ != nullptr) inner_->_writeBuffer(data, n);
}

void File::_flush() {
  if (inner_ != nullptr) inner_->_flush();
}

// Reads and writes go straight to the inner file's operations.
char File::read() { return reader(__LINE__).read(); }

unsigned int File::readUnicode() { return reader(__LINE__).readUnicode(); }

std::string File::read(unsigned long n) { return reader(__LINE__).read(n); }

std::string File::readUntil(char stop) { return reader(__LINE__).readUntil(stop); }

bool File::readUntil(std::string& out, char stop) { return reader(__LINE__).readUntil(out, stop); }

// Unlike reads, writes and flushes without an inner file neither throw nor record anything.
void File::write(char byte) {
  if (inner_ != nullptr) inner_->write(byte);
}

void File::writeUnicode(unsigned int codePoint) {
  if (inner_ != nullptr) inner_->writeUnicode(codePoint);
}

void File::write(const std::string& data) {
  if (inner_ != nullptr) inner_->write(data);
}

void File::write(const Unicode& text) {
  if (inner_ != nullptr) inner_->write(text);
}

void File::write(const std::string& data, char byte) {
  if (inner_ != nullptr) inner_->write(data, byte);
}

void File::write(const Unicode& text, unsigned int codePoint) {
  if (inner_ != nullptr) inner_->write(text, codePoint);
}

void File::writeLine(const std::string& data) {
  if (inner_ != nullptr) inner_->writeLine(data);
}

void File::writeLine(const Unicode& text) {
  if (inner_ != nullptr) inner_->writeLine(text);
}

void File::flush() {
  if (inner_ != nullptr) inner_->flush();
}

void File::writeBuffer(const char* data, unsigned long n) {
  if (inner_ != nullptr) inner_->writeBuffer(data, n);
}

}  // namespace ZorvatFilelib
