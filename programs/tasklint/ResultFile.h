#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Zorvat {

// A saved result of the validator, "h.json", whose content is only ever replaced whole. The new
// text goes to the work file "h.json.tmp", made new beside the name, and takes the name when
// written whole; the file at the name never holds a part of a result, even when the writer is
// killed.
//
// Writers of the same name take turns through "h.json.lock": a lock the operating system holds
// for the writer's process (a flock on Linux, the file opened for nobody else and removed when
// closed on Windows), so that it ends with its holder however that ends. A lock held by another
// writer is waited for; one whose holder has died is free at once. The lock file is removed as
// the lock is let go. Under the lock, whatever stands at the work file's name is no live
// writer's: a writer that died left it, or it was planted there.
//
// One object per name and writer; one thread at a time. Destroying it lets go of a held lock.
class ResultFile {
 public:
  // How long a writer waits for the lock: long beyond any write of a result.
  static constexpr std::chrono::milliseconds kLockWait{30000};

  explicit ResultFile(std::string path);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Puts text in place as the whole content of the file. A link standing at the name is
  // refused, never written through: the file it leads to may be anybody's. False when the file
  // was not replaced; it is then as it was, and nothing of this write stays beside it.
  bool replace(const std::string& text);
  // Removes the work file and the lock file that a writer which died left beside the name. The
  // file itself is not touched. Nothing is done while another writer keeps the lock past the
  // wait.
  void removeLeftovers();

  // Takes the lock, waiting for another holder at most `wait` (0: one try). False when it is
  // still held then, or cannot be taken at all: a folder that cannot be written, a folder at the
  // lock file's name (on Linux also a link or anything else but a plain file there; Windows
  // opens and removes a link itself).
  bool lock(std::chrono::milliseconds wait);
  // Lets go of the lock, removing the lock file; nothing when it is not held.
  void unlock();

  const std::string& path() const { return path_; }
  std::string workPath() const { return path_ + ".tmp"; }
  std::string lockPath() const { return path_ + ".lock"; }

 private:
  // The platform halves (unix/ and win32/ResultFile.cpp).
  // Creates path as a new file, never through a link or over anything standing there, and
  // writes text into it whole; false with nothing left behind otherwise.
  static bool writeNew(const std::string& path, const std::string& text);
  // Moves the work file onto the file's name in one step, replacing what stands there.
  static bool moveIntoPlace(const std::string& work, const std::string& path);

  std::string path_;
  // The open lock file (a descriptor, or a Windows handle); -1 while the lock is not held.
  std::intptr_t lockHandle_ = -1;
};

}  // namespace Zorvat
