#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corelib/base/Unicode.h"
#include "filelib/ErrorClass.h"

namespace ZorvatFilelib {

class File;

// The abstract encoded text file. It keeps the name, the text encoding and the open state and
// does everything that does not depend on where the bytes live: the rules for opening,
// detecting a byte-order mark when a file is opened for reading and writing one when it is
// opened for writing, reading bytes, blocks, lines and code points, writing bytes, strings and
// code points, counting the line feeds read, and keeping separate read and write positions for
// a file that is read and written at once. BasicFile (stdio) and ZFile (gzip) move the bytes
// through the underscored operations; File picks one of them by the name's suffix.
//
// States: 0 closed; bits 1 open, 2 readable, 4 writable, 8 appending. openIn gives 3, openOut
// 5, openAppend 9, openReadWrite 7 (Keep, Truncate) or 11 (Append).
//
// Reading after a write (and writing after a read) first moves the stream to where the other
// kind of transfer left off; in the appending states every write goes to the end and reading
// goes on where it stood. An object is used by one thread at a time. Every failure throws one
// of the nested exceptions; a failed open leaves the object as it was.
class FileBase {
 public:
  enum ReadWriteOption : std::int32_t { Keep = 0, Truncate = 1, Append = 2 };

  enum StateBits : std::uint32_t { kOpen = 1, kReadable = 2, kWritable = 4, kAppending = 8 };

  // One block read: a buffer of the asked size and the count of bytes delivered.
  struct FileData {
    std::unique_ptr<char[]> buffer;
    unsigned long size = 0;
    unsigned long count = 0;
  };

  ZORVAT_FILELIB_ERROR(Read_CannotRead);
  ZORVAT_FILELIB_ERROR(Read_EndOfFile);
  ZORVAT_FILELIB_ERROR(Read_OutOfMemory);
  ZORVAT_FILELIB_ERROR(Read_Failure);
  ZORVAT_FILELIB_ERROR(Write_CannotWrite);
  ZORVAT_FILELIB_ERROR(Write_Failure);
  ZORVAT_FILELIB_ERROR(Open_FileMustExist);
  ZORVAT_FILELIB_ERROR(Open_Failure);
  ZORVAT_FILELIB_ERROR(Open_NotSupported);
  ZORVAT_FILELIB_ERROR(Close_Failure);
  ZORVAT_FILELIB_ERROR(SetName_FileOpen);
  ZORVAT_FILELIB_ERROR(SetEncoding_FileOpen);
  ZORVAT_FILELIB_ERROR(SetBytePos_FileClosed);
  ZORVAT_FILELIB_ERROR(SetBytePos_Failure);
  ZORVAT_FILELIB_ERROR(SetBytePos_NegativeMove);

  FileBase();
  // The name is kept as PathTools::getValid makes it with clean, contract, expand and link
  // trace; a name whose ".." cannot be resolved throws PathTools::Contract_InvalidPath.
  explicit FileBase(const std::string& name);
  // Releases the name only: the implementations close the file in their destructors.
  virtual ~FileBase();
  FileBase(const FileBase&) = delete;
  FileBase& operator=(const FileBase&) = delete;

  virtual const std::string& getName() const;
  virtual ZorvatCorelib::Unicode::UnicodeEncoding getEncoding() const;
  virtual std::uint32_t getState() const;
  virtual long long getCurBytePos() const = 0;
  virtual unsigned long getNumLinesRead() const;
  virtual unsigned long getNumLinesReadBeforeLastRead() const;
  // Only while closed (SetName_FileOpen, SetEncoding_FileOpen otherwise).
  virtual void setName(const std::string& name);
  virtual void setEncoding(ZorvatCorelib::Unicode::UnicodeEncoding encoding);

  // Resets every field but the name.
  void init();
  // The name names an entry that is not a directory; a link counts by itself.
  bool exists();
  // The size of the named entry itself, links not followed; 0 when it cannot be examined.
  unsigned long long getRawByteSize();

  // openIn requires an existing entry that is not a directory and detects a byte-order mark,
  // which it consumes; openOut, openAppend on an empty file and openReadWrite on an empty file
  // write the mark of the encoding, at most once in the object's life. The forms with an
  // encoding set it first; detection then does nothing and a mark in the file reads as data.
  void openIn();
  void openIn(ZorvatCorelib::Unicode::UnicodeEncoding encoding);
  void openOut();
  void openOut(ZorvatCorelib::Unicode::UnicodeEncoding encoding);
  void openAppend();
  void openAppend(ZorvatCorelib::Unicode::UnicodeEncoding encoding);
  void openReadWrite(ReadWriteOption option);
  void openReadWrite(ZorvatCorelib::Unicode::UnicodeEncoding encoding, ReadWriteOption option);
  // Does nothing when closed. A failure of the implementation leaves the object open.
  void close();

  void setCurBytePos(long long position);
  void moveCurBytePos(long long distance);
  // Whether no byte remains. Throws Read_CannotRead unless readable.
  bool atEnd();

  // The next byte.
  virtual char read();
  // Up to n bytes; Read_EndOfFile when none is left.
  virtual std::string read(unsigned long n);
  // The bytes before the next stop byte, which is consumed; the rest of the file when there is
  // none. Read_EndOfFile when no byte is left. A carriage return before a line feed stays.
  virtual std::string readUntil(char stop);
  // Appends to out; false only when the end came before any byte.
  virtual bool readUntil(std::string& out, char stop);
  // One block read of up to n bytes.
  FileData readBuffer(unsigned long n);
  // Appends up to n bytes to out; true when at least one came.
  bool read(std::string& out, unsigned long n);
  bool readLine(std::string& out);

  virtual void write(char byte);
  virtual void write(const std::string& data);
  virtual void write(const std::string& data, char byte);
  // The string and a line feed (also on Windows).
  virtual void writeLine(const std::string& data);
  virtual void flush();
  virtual void writeBuffer(const char* data, unsigned long n);

  // ------------------------------------------------------------------- code points
  // Read and written in the file's encoding. Plain and undetermined files read one byte as
  // one character (bytes of 0x80 and more throw std::exception) and write "#<decimal>" for
  // every code point.
  virtual unsigned int readUnicode();
  virtual void writeUnicode(unsigned int codePoint);
  virtual void write(const ZorvatCorelib::Unicode& text);
  virtual void write(const ZorvatCorelib::Unicode& text, unsigned int codePoint);
  virtual void writeLine(const ZorvatCorelib::Unicode& text);
  unsigned int readUTF8();
  unsigned int readUTF16LE();
  unsigned int readUTF16BE();
  // The code points before the stop code point, which is consumed.
  ZorvatCorelib::Unicode readUnicodeUntil(unsigned int stop);
  // Two (four) bytes in the host's memory order; with flag the first byte is the low one on
  // every host.
  std::uint16_t read2Bytes(bool flag);
  std::uint32_t read4bytes(bool flag);

 protected:
  // File forwards its slots to the implementation's.
  friend class File;

  virtual void _setCurBytePos(long long position) = 0;
  virtual void _moveCurBytePos(long long distance) = 0;
  virtual void _openIn() = 0;
  virtual void _openOut() = 0;
  virtual void _openAppend() = 0;
  virtual void _openReadWrite(ReadWriteOption option) = 0;
  virtual void _close() = 0;
  // Detects a byte-order mark at the start of a file opened for reading.
  virtual void testEncoding();
  virtual void writeBom();
  // Fills up to data.size bytes and sets data.count: at least one byte, or the end flag is
  // set and Read_EndOfFile thrown.
  virtual void _readBuffer(FileData& data) = 0;
  // The last n bytes delivered are delivered again by the next reads.
  virtual void _putback(unsigned long long n) = 0;
  virtual bool _atEnd() = 0;
  virtual void _writeBuffer(const char* data, unsigned long n) = 0;
  virtual void _flush() = 0;

  // A location text for an error thrown at line of file.
  static std::string here(const char* file, unsigned int line);

 private:
  enum class Transfer { kNone, kRead, kWrite };

  // Examines the named entry itself (links not followed): false when it cannot be examined.
  static bool examine(const std::string& name, unsigned long long& size, bool& isDirectory);

  FileData allocate(unsigned long n);
  void requireReadable();
  // Throw Read_CannotRead unless readable, Read_EndOfFile when no byte is left.
  void requireByte();
  void beforeRead();
  void afterRead();
  void beforeWrite();
  void afterWrite();
  // _putback, with the remembered read position kept at the stream's.
  void putBack(unsigned long long n);
  bool isEmptyOnDisk();
  void prepareOpen();

  std::string name_;
  ZorvatCorelib::Unicode::UnicodeEncoding encoding_ = ZorvatCorelib::Unicode::Undetermined;
  bool bomWritten_ = false;
  std::uint32_t state_ = 0;
  unsigned long linesRead_ = 0;
  unsigned long linesReadBeforeLastRead_ = 0;
  Transfer lastTransfer_ = Transfer::kNone;
  long long readPosition_ = 0;
  long long writePosition_ = 0;
};

}  // namespace ZorvatFilelib
