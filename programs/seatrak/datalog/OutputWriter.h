#pragma once

#include <string>

#include "common/FileBase.h"
#include "common/SmartPointer.h"
#include "seatrak/datalog/Crypto.h"

namespace Zorvat {

// Writes one usage data log. The file is created at the first write, under the name given to
// the constructor (ending in ".make"); every text is appended as it is, flushed at once and fed
// to a running digest. finalize appends the check line (the digest's signature in the form of
// the data-log version in force) and either gives the file its final ".data" name or removes
// it. A poll's text arrives in one write, so a run killed between polls leaves the ".make" file
// ending where one poll's text ends.
//
// Owns its file and its digest. One writer serves one licence type from the poller's only
// thread; nothing is locked.
class OutputWriter {
 public:
  explicit OutputWriter(const std::string& fileName);
  // Finalises an open file with keep true; never throws.
  virtual ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Opens the file at the first call (or the first after finalize), appends and flushes text,
  // and adds it to the digest. Throws FileException for file failures and SeatrakException
  // code 1 ("Write") for a digest that cannot be made or refuses the text.
  void write(const std::string& text);
  // Appends the check line and a line feed and closes the file; with keep the ".make" file is
  // renamed to ".data", without keep it is removed. Throws SeatrakException code 10 when the
  // file is not open, FileException for file failures, SeatrakException code 1 ("Finalize")
  // for others. A refused rename (an existing ".data" file is never replaced) throws
  // FileException code 20 naming both files; the ".make" file stays, complete and closed.
  // After any failure the file is closed: a later finalize throws code 10.
  void finalize(bool keep);

  // Replaces the digest by a new empty one; false when none could be made.
  bool resetDigest();
  void deleteDigest();

  const std::string& getFileName() const { return fileName_; }

 private:
  void closeAfterFailure();

  std::string fileName_;
  SmartPointer<FileBase> file_;
  Crypto::Signature* digest_ = nullptr;
};

}  // namespace Zorvat
