#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "seatrak/datalog/Crypto.h"

namespace Zorvat {

// Writes one usage data log. The file is created at the first write, under the name given to
// the constructor (ending in ".make") or, when that is in use, the next free one (see
// openFile); every text is appended as it is and fed to a running
// digest. finalize appends the check line (the digest's signature in the form of the data-log
// version in force) and either gives the file its final ".data" name or removes it; close and
// rename are its two halves, so that a run can close every log before it renames any
// (renameAll).
//
// Each text (one poll's block, or the check line) reaches the file whole or not at all:
//   - it is handed to the system in one write call, repeated only for the rest of a short
//     write, with no buffer of ours in between: a process killed at any moment but the few
//     microseconds in which the system copies a block leaves the file ending where a block
//     ends, and its data is in the file, safe from the process's end, when write returns;
//   - a write that fails (full disk, size limit) cuts the file back to where it was, so the
//     caller can send the same text again later and the digest keeps matching the file.
//
// Owns its file descriptor and its digest. One writer serves one licence type from the
// poller's only thread; nothing is locked.
class OutputWriter {
 public:
  explicit OutputWriter(const std::string& fileName);
  // Finalises an open file with keep true, and renames a closed one that awaits its name;
  // never throws.
  virtual ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Opens the file at the first call (or the first after finalize), appends text and adds it
  // to the digest. Throws FileException for file failures (the file then holds what it held
  // before the call) and SeatrakException code 1 ("Write") for a digest that cannot be made or
  // refuses the text.
  void write(const std::string& text);
  // Appends the check line and a line feed and closes the file; with keep the ".make" file is
  // flushed to the disk, renamed to ".data" and the rename flushed to the disk in turn (so
  // that after a power loss a ".data" name never holds a short file), without keep it is
  // removed. A log that holds no poll (see holdsData) gets no check line and never its ".data"
  // name: it is closed and removed, or with keep left as it is under its ".make" name when a
  // failed write left bytes in it. Throws SeatrakException code 10 when the
  // file is not open, FileException for file failures, SeatrakException code 1 ("Finalize")
  // for others. A refused rename (an existing ".data" file is never replaced, or the system
  // refuses it) throws FileException code 20 with both names and the reason; the ".make" file
  // stays, complete and closed. So does a name that no longer stands for the file this writer
  // created (replaced between two polls by a link, a FIFO or another file, in a data folder
  // that others may write): that is never renamed, and FileException code 20 says why.
  // After any failure the file is closed: a later finalize throws code 10.
  // The same as close(keep) followed by rename().
  void finalize(bool keep);
  // The first half of finalize: everything but the rename, with the same exceptions. A kept log
  // that holds a poll is then complete, on the disk and closed under its ".make" name, and
  // awaits its ".data" name (awaitsName).
  void close(bool keep);
  bool awaitsName() const { return awaitsName_; }
  // The second half of finalize: gives the log that awaits its name its ".data" name, with the
  // exceptions of a refused rename. After renameAll took this writer it tries nothing more
  // and reports what renameAll did: nothing when the log took its name, else the exception of
  // the refusal. Nothing to do (no log awaits its name) is no failure.
  void rename();
  // rename for the logs of several writers at once, with the tries of a refused rename
  // (FileOps::renameEach) spent on all of them together: each log is tried once before any is
  // tried again, so that a log that another program holds open costs the others nothing.
  // Throws nothing but std::bad_alloc; each writer's rename then reports its outcome.
  static void renameAll(const std::vector<OutputWriter*>& writers);

  // Replaces the digest by a new empty one; false when none could be made.
  bool resetDigest();
  void deleteDigest();

  const std::string& getFileName() const { return fileName_; }
  // The name the log has once finalize kept it: ".make" becomes ".data".
  std::string getFinalName() const;
  // Whether a text of write reached the file since it was opened: false for a log that holds
  // no poll, whether its check line is written or not.
  bool holdsData() const { return holdsData_; }

 private:
  // Appends text whole or throws FileException FL_WRITE; see the class comment.
  void appendBlock(const std::string& text);
  void closeAfterFailure();

  // Creates and opens the log under its name or, while that name or its ".data" twin is in use
  // (a log of another run with our process id in the same second: runs in containers share
  // one data folder and may all be process 1), under the next free one, the number before
  // ".make" counted up; fileName_ follows. Throws FileException FL_CANNOT_OPEN.
  void openFile();

  // The platform half (unix/OutputWriter.cpp).
  // Creates the file, which must not exist yet (not even as a link), and opens it for
  // appending; false when the name is in use. Throws FileException FL_CANNOT_OPEN for any
  // other failure.
  bool createFile(const std::string& name);
  bool isOpen() const { return descriptor_ >= 0; }
  // Hands text to the system; at a failure the file is cut back to its size before the
  // call. Gives how many bytes of text are in the file afterwards: all of them, or on a
  // failure (failure then names its cause) none, or the few that the cut-back failed to
  // remove.
  std::size_t appendBytes(const std::string& text, std::string& failure);
  // Closes the descriptor; false (failure names the cause) when the system reports an error.
  bool closeFile(std::string& failure);
  // Whether fileName_ still names the plain file that createFile made (the same file by its
  // volume and number); false, with what stands there instead, when it does not or when that
  // cannot be told.
  bool namesOwnFile(std::string& failure) const;
  // The system's words for an error number that FileOps reported.
  static std::string errorText(std::int64_t error);
  // Waits until the file's data is on the disk; false (failure names the cause) when the
  // system cannot promise that.
  bool syncFile(std::string& failure);

  std::string fileName_;
  int descriptor_ = -1;
  // The created file's identity: its device (volume) and its number there (inode, file index).
  std::uint64_t fileVolume_ = 0;
  std::uint64_t fileNumber_ = 0;
  bool holdsData_ = false;
  // Whether a failed write left bytes that the file could not be cut back from.
  bool holdsStrayBytes_ = false;
  // Set by close for a kept log with a poll; cleared once its rename was tried.
  bool awaitsName_ = false;
  // Why renameAll could not give the log its name (the description of FileException code 20);
  // "" when it could, or did not try.
  std::string nameFailure_;
  Crypto::Signature* digest_ = nullptr;
};

}  // namespace Zorvat
