#include "common/LockFile.h"

#include "common/Exception.h"
#include "common/FileOps.h"

namespace Zorvat {

namespace {

constexpr char kHeld[] = "original";
constexpr char kNotHeld[] = "missing";

}  // namespace

LockFile::LockFile(const std::string& name)
    : name_(name),
      ownToken_(DateTime().toStringGmt(true, false) + makeTokenTail()),
      guardedExisted_(FileOps::exists(name)) {
  queryLock();
}

LockFile::~LockFile() = default;

void LockFile::queryLock() {
  locked_ = true;
  holdsFile_ = false;
  ownerUnknown_ = false;
  const std::string path = lockPath();
  if (!FileOps::exists(path)) {
    locked_ = false;
    return;
  }
  BasicFile file;
  if (!file.open(path, FAM_READ)) {
    // Mostly the holder has just released it. Had it been taken for an expired lock, its
    // removal could move a new holder's lock aside for a moment, and that holder, finding
    // no lock at its release, would leave its lock behind when it came back.
    locked_ = FileOps::exists(path);
    ownerUnknown_ = locked_;
    return;
  }
  try {
    for (int index = 0; index < 4; ++index) {
      std::string line = file.readLine();
      if (line.empty() && file.getLastError() != 0) break;
      switch (index) {
        case 0:
          creationTime_ = DateTime(line);
          break;
        case 1:
          expiryTime_ = DateTime(line);
          break;
        case 2:
          ownerToken_ = std::move(line);
          break;
        default:
          holdsFile_ = line == kHeld;
          break;
      }
    }
  } catch (const TimeException& caught) {
    TimeException passed(caught);
    passed.addLocation(__FILE__, __LINE__);
    throw passed;
  }
  file.close();
}

bool LockFile::lock(const TimeSpan& validFor, bool hold) {
  creationTime_ = DateTime();
  expiryTime_ = creationTime_ + validFor;
  return lockIt(hold);
}

bool LockFile::lock(const DateTime& until, bool hold) {
  creationTime_ = DateTime();
  expiryTime_ = until;
  return lockIt(hold);
}

bool LockFile::lockIt(bool hold) {
  if (locked_) return false;
  const std::string path = lockPath();
  const std::string content = creationTime_.toStringGmt(true, false) + "\n" +
                              expiryTime_.toStringGmt(true, false) + "\n" + ownToken_ + "\n" +
                              (hold ? kHeld : kNotHeld) + "\n";
  // One step decides between racing writers: the file appears complete or not at all.
  if (!createExclusive(path, content)) return false;
  // Under the lock the answer can no longer change: a writer that finished between this
  // object's making and now may have created the file, and it must not be taken for new.
  guardedExisted_ = FileOps::exists(name_);
  companionFile_.open(path, FAM_READ);
  if (hold) {
    // Appending creates a missing file and leaves an existing one as it is.
    if (!guardedFile_.open(name_, FAM_APPEND)) {
      companionFile_.close();
      FileOps::remove(path);
      return false;
    }
  }
  locked_ = true;
  ownerToken_ = ownToken_;
  holdsFile_ = hold;
  return true;
}

bool LockFile::unLock() {
  if (!locked_) return true;
  if (ownerToken_ != ownToken_) {
    if (ownerUnknown_ || DateTime() < expiryTime_) return false;
    if (removeLockOf(ownerToken_) != Removal::kRemoved) return false;
    locked_ = false;
    return true;
  }
  if (holdsFile_) guardedFile_.close();
  companionFile_.close();
  locked_ = false;
  return removeLockOf(ownToken_) != Removal::kOtherHolder;
}

bool LockFile::holdsLock() const {
  return locked_ && ownerToken_ == ownToken_ && readToken(lockPath()) == ownToken_;
}

std::string LockFile::readToken(const std::string& path) {
  BasicFile file;
  std::string token;
  if (!file.open(path, FAM_READ)) return token;
  for (int index = 0; index < 3; ++index) {
    token = file.readLine();
    if (token.empty() && file.getLastError() != 0) break;
  }
  return token;
}

bool LockFile::unLockIt() { return unLock(); }

}  // namespace Zorvat
