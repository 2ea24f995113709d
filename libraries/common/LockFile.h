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
  // another holder's lock is valid, and false when this object's lock, held past its expiry,
  // has been taken over: the new holder's lock file then stays.
  bool unLock();
  bool unLockIt();
  // Closes the guarded file held open since lock, keeping the lock. A holder calls it before it
  // replaces or removes the guarded file under the lock: Windows refuses to do either to a file
  // that is open.
  void releaseGuardedFile();

  bool isLocked() const { return locked_; }
  // Whether the lock file on disk is still this object's lock. Held past its expiry, a lock
  // may have been taken over; the holder asks before it acts on the guarded file.
  bool holdsLock() const;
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
  // A name beside path that no other call of any process uses: path, ".", the process id,
  // "-" and a per-process counter.
  static std::string privateName(const std::string& path);
  // The platform half (unix/ and win32/LockFile.cpp): the id of this process.
  static unsigned long processId();
  // Creates path exclusively holding content in full; false when the name is taken or the
  // file cannot be written (nothing is left behind then).
  static bool createExclusive(const std::string& path, const std::string& content);
  // The holder's token (third line) of the lock file at path; "" when it has none.
  static std::string readToken(const std::string& path);
  enum class Removal { kRemoved, kMissing, kOtherHolder, kFailed };
  // Removes the lock file only while it carries token: between reading a lock and removing
  // it, another writer may have replaced it with a fresh lock of its own.
  Removal removeLockOf(const std::string& token) const;

  BasicFile guardedFile_;
  BasicFile companionFile_;
  std::string name_;
  DateTime creationTime_;
  DateTime expiryTime_;
  std::string ownerToken_;
  std::string ownToken_;
  bool locked_ = false;
  // The lock file was there but could not be read: its holder, and when it expires, are not
  // known, so it is never taken over.
  bool ownerUnknown_ = false;
  bool guardedExisted_ = false;
  bool holdsFile_ = false;
};

}  // namespace Zorvat
