#pragma once

#include <string>

#include "common/BasicFile.h"
#include "common/DateTime.h"
#include "common/TimeSpan.h"

namespace Zorvat {

// Guards one file by the companion file "<name>.lock" beside it. The lock file holds four
// lines, each ended by a line feed:
//   20240517T083000Z            taken at (GMT)
//   20240517T083030Z            valid until (GMT)
//   20240517T083000Z<10 chars>  token of the holder
//   missing                     "original" when the holder keeps the guarded file open
// A lock past its validity may be removed by anyone; a valid lock of another holder stops a
// writer. The lock file is created exclusively and appears with all four lines, so of two
// writers racing for the same name only one gets it. The lock is advisory: only code that
// goes through LockFile respects it.
// Destroying the object does not release the lock: the holder calls unLock first. One thread
// at a time; nothing here throws but the TimeException of an unreadable time line.
class LockFile {
 public:
  // Reads any lock file present (queryLock).
  explicit LockFile(const std::string& name);
  virtual ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  void queryLock();
  // Takes the lock until now plus span, or until the given time. With hold the guarded file
  // is kept open (created empty when missing, never truncated). The times are set even when
  // the lock is then refused.
  bool lock(const TimeSpan& validFor, bool hold);
  bool lock(const DateTime& until, bool hold);
  bool lockIt(bool hold);
  // Releases this object's lock, or removes another holder's expired one. False while
  // another holder's lock is valid.
  bool unLock();
  bool unLockIt();

  bool isLocked() const { return locked_; }
  // Whether the guarded file existed when this object was made, or, once this object has
  // taken the lock, when it took it.
  bool existed() const { return guardedExisted_; }
  DateTime getTimeOut() const { return expiryTime_; }
  DateTime getCreationTime() const { return creationTime_; }

 private:
  std::string lockPath() const { return name_ + ".lock"; }
  // The ten characters after the time in a token, each in ' '..'}', different for every
  // object of every process.
  static std::string makeTokenTail();
  // Creates path exclusively holding content in full; false when the name is taken or the
  // file cannot be written (nothing is left behind then).
  static bool createExclusive(const std::string& path, const std::string& content);

  BasicFile guardedFile_;
  BasicFile companionFile_;
  std::string name_;
  DateTime creationTime_;
  DateTime expiryTime_;
  std::string ownerToken_;
  std::string ownToken_;
  bool locked_ = false;
  bool guardedExisted_ = false;
  bool holdsFile_ = false;
};

}  // namespace Zorvat
