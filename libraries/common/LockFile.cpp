#include "common/LockFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "common/Exception.h"
#include "common/FileOps.h"

namespace Zorvat {

namespace {

constexpr char kHeld[] = "original";
constexpr char kNotHeld[] = "missing";

constexpr std::uint64_t kTokenBase = 94;  // token characters run from ' ' (32) to '}' (125)

std::atomic<std::uint64_t> tokenCounter{0};
std::atomic<std::uint64_t> privateCounter{0};

void appendDigits(std::string& out, std::uint64_t value, int digits) {
  for (int i = 0; i < digits; ++i) {
    out += static_cast<char>(32 + value % kTokenBase);
    value /= kTokenBase;
  }
}

std::uint64_t randomBits() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

}  // namespace

std::string LockFile::makeTokenTail() {
  // Process id (unique among running processes), a per-process counter (unique within the
  // process) and random bits (apart across hosts sharing the directory): 4 + 3 + 3 characters.
  std::string tail;
  tail.reserve(10);
  appendDigits(tail, processId(), 4);
  appendDigits(tail, tokenCounter.fetch_add(1), 3);
  appendDigits(tail, randomBits(), 3);
  return tail;
}

std::string LockFile::privateName(const std::string& path) {
  return path + "." + std::to_string(processId()) + "-" +
         std::to_string(privateCounter.fetch_add(1));
}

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

void LockFile::releaseGuardedFile() { guardedFile_.close(); }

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
