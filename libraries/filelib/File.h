#pragma once

#include <memory>
#include <string>

#include "filelib/FileBase.h"

namespace ZorvatFilelib {

// The encoded text file that users make. It moves no bytes itself: it holds a ZFile for a name
// whose suffix is "gz" in any letter case (taken from the name as given, before it is
// normalised) and a BasicFile for any other name, and forwards every operation to it. The
// inner file keeps the name, the state, the encoding, the positions and the line counters.
//
// A name can be given once, to the constructor or to setName. Without one the facade reads as
// closed, its reads throw Read_CannotRead and everything else does nothing.
class File : public FileBase {
 public:
  ZORVAT_FILELIB_ERROR(SetName_AlreadySet);
  ZORVAT_FILELIB_ERROR(File_OutOfMemory);

  File();
  explicit File(const std::string& name);
  // Destroys the inner file, which closes it.
  ~File() override;

  using FileBase::read;
  using FileBase::readUntil;
  using FileBase::write;
  using FileBase::writeLine;

  const std::string& getName() const override;
  ZorvatCorelib::Unicode::UnicodeEncoding getEncoding() const override;
  std::uint32_t getState() const override;
  long long getCurBytePos() const override;
  unsigned long getNumLinesRead() const override;
  unsigned long getNumLinesReadBeforeLastRead() const override;
  // Throws SetName_AlreadySet once an inner file exists.
  void setName(const std::string& name) override;
  void setEncoding(ZorvatCorelib::Unicode::UnicodeEncoding encoding) override;

  char read() override;
  unsigned int readUnicode() override;
  std::string read(unsigned long n) override;
  std::string readUntil(char stop) override;
  bool readUntil(std::string& out, char stop) override;
  void write(char byte) override;
  void writeUnicode(unsigned int codePoint) override;
  void write(const std::string& data) override;
  void write(const ZorvatCorelib::Unicode& text) override;
  void write(const std::string& data, char byte) override;
  void write(const ZorvatCorelib::Unicode& text, unsigned int codePoint) override;
  void writeLine(const std::string& data) override;
  void writeLine(const ZorvatCorelib::Unicode& text) override;
  void flush() override;
  void writeBuffer(const char* data, unsigned long n) override;

 protected:
  void _setCurBytePos(long long position) override;
  void _moveCurBytePos(long long distance) override;
  void _openIn() override;
  void _openOut() override;
  void _openAppend() override;
  void _openReadWrite(ReadWriteOption option) override;
  void _close() override;
  void testEncoding() override;
  void writeBom() override;
  void _readBuffer(FileData& data) override;
  void _putback(unsigned long long n) override;
  bool _atEnd() override;
  void _writeBuffer(const char* data, unsigned long n) override;
  void _flush() override;

 private:
  void makeInner(const std::string& name);
  // Throws Read_CannotRead when there is no inner file.
  FileBase& reader(unsigned int line);

  std::unique_ptr<FileBase> inner_;
};

}  // namespace ZorvatFilelib
