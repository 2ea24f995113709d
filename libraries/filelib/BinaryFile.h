#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "corelib/base/Exception.h"
#include "filelib/ErrorClass.h"
#include "filelib/FileBase.h"

namespace ZorvatFilelib {

// A byte-exact file on a C stdio stream with 64-bit positions: no encodings, no byte-order
// marks, no line ends. The file copy of the file tools reads and writes through it.
//
// State bits as FileBase: 1 open, 2 readable, 4 writable, 8 appending (3 in, 5 out, 9 append,
// 7 read-write, 11 read-append). The object owns its stream and closes it when destroyed; it
// is used by one thread at a time. Every failure throws one of the nested exceptions, each
// carrying the location of the throw.
class BinaryFile {
 public:
  ZORVAT_FILELIB_ERROR(Open_FileMustExist);
  ZORVAT_FILELIB_ERROR(Open_Failure);
  ZORVAT_FILELIB_ERROR(Read_EndOfFile);
  ZORVAT_FILELIB_ERROR(Read_Failure);
  ZORVAT_FILELIB_ERROR(Write_CannotWrite);
  ZORVAT_FILELIB_ERROR(Write_Failure);
  ZORVAT_FILELIB_ERROR(SetBytePos_FileClosed);
  ZORVAT_FILELIB_ERROR(SetBytePos_Failure);
  ZORVAT_FILELIB_ERROR(SetName_FileOpen);
  ZORVAT_FILELIB_ERROR(Close_Failure);

  BinaryFile();
  // The name is kept as PathTools::getValid makes it with clean, contract and expand.
  explicit BinaryFile(const std::string& name);
  // Closes an open file; a failure to close is dropped.
  virtual ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  virtual const std::string& getName() const { return name_; }
  virtual std::int32_t getState() const { return state_; }
  // Only while closed; throws SetName_FileOpen otherwise.
  virtual void setName(const std::string& name);

  // The name names a directory entry (a link counts by itself).
  bool exists();
  // The size of the named entry, links not followed; 0 when it cannot be examined.
  long long getByteSize() const;
  // True while closed, else the stream's end-of-file indicator.
  bool atEnd();

  // An open object is closed first.
  void openIn();
  void openOut();
  void openAppend();
  void openReadWrite(FileBase::ReadWriteOption option);
  void close();

  // The next byte 0 to 255; -1 once the end is reached; Read_EndOfFile on the call after.
  int read();
  // Appends up to count bytes to data; true when all came.
  bool read(std::string& data, unsigned long count);
  virtual void write(char byte);
  // In append mode the bytes go to the end and reading goes on where it stood.
  virtual void write(const std::string& data);
  // 0 or more from the start, negative from the end (-1 is the last byte).
  void setCurPos(long long position);
  void moveCurPos(long long distance);
  // Does nothing on a closed file.
  virtual void flush();

 private:
  void open(const char* mode, const char* word, std::int32_t state);
  void seek(long long offset, int whence, const char* word);

  std::FILE* stream_ = nullptr;
  std::string name_;
  std::int32_t state_ = 0;
  long long readPosition_ = 0;
};

}  // namespace ZorvatFilelib
