#pragma once

#include <cstdint>
#include <string>

#include "common/BasicFile.h"
#include "common/FileBase.h"

namespace Zorvat {

// The plain text file over a BasicFile. A locked write (FM_WRITE without FM_NO_LOCK) holds
// "<name>.lock" from open until close; without FM_DIRECT it writes "<name>.tmp", which
// close moves onto the name while the lock is still held. A writer killed at any point
// leaves the old or the new content under the name, never a mix. A write that held its lock
// past the expiry and lost it to another writer is not moved into place: close throws
// FL_CANNOT_UNLOCK and leaves the new holder's files alone. Data logs use
// FM_WRITE | FM_CREATE | FM_APPEND | FM_DIRECT | FM_NO_LOCK (0x76): appends in place with no
// companion files; bytes that cannot be flushed at close give FL_FLUSH. Destroying an open
// file closes it; failures of that close are dropped.
class FilePlain : public FileBase {
 public:
  FilePlain();
  explicit FilePlain(const std::string& name);
  ~FilePlain() override;

  void open(std::int16_t mode) override;
  void close() override;
  void abort() override;
  std::uint64_t read(char* buffer, std::uint64_t count) override;
  std::uint64_t write(const char* bytes, std::uint64_t count) override;
  bool read(std::string& out, std::uint64_t count) override;
  bool write(const std::string& text) override;
  std::string readLine() override;
  bool writeLine(const std::string& text) override;
  bool flush() override;
  std::int64_t seek(std::int64_t offset, FileOffsetT origin) override;
  std::int64_t getPos() override;
  bool atEOF() override;

  using FileBase::validateLine;
  // Checks with the work file's line check; throws code 27 for a forbidden control byte.
  bool validateLine(const std::string& line);

 private:
  [[noreturn]] void throwWriteError(int line) const;
  // Removes the work file of a write that will not replace the file.
  void discardTemp();

  BasicFile workFile_;
};

}  // namespace Zorvat
