#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Zorvat {

// The common library's exclusion object, in two forms.
// Unnamed: a lock between the threads of one process; the holding thread may take it again,
// and each enforce step needs its own relax.
// Named: a lock between processes, a one-byte record lock on a lock file. A name beginning
// with '/' is the lock file's path; any other name is appended to "/tmp/Zorvat-Lock-". The
// lock file is created when missing and stays on disk until a holder removes it
// (removeLockFile); a process that then takes the lock on the removed file notices and goes
// on with the file now under the name. Record locks belong to the process, so two named
// objects of one process never exclude each other, and one named object must be used by one
// thread at a time.
// On Windows the named form is a named mutex instead, which exists exactly while one object
// holds it; '/' and '\\' in the name count as '_', and only the thread that took it can give it
// back.
// No operation throws; every step answers true or false.
class Monopoly {
 public:
  // The unnamed form.
  Monopoly();
  // The named form; a lock file that cannot be opened makes every enforce step fail.
  explicit Monopoly(const std::string& name);
  // Gives back one level and closes the lock file.
  // REQUIRES: no other thread holds an unnamed monopoly being destroyed.
  virtual ~Monopoly();

  Monopoly(const Monopoly&) = delete;
  Monopoly& operator=(const Monopoly&) = delete;

  // Takes the monopoly: the unnamed form waits as long as it takes, the named form makes one
  // attempt and fails at once when another process holds the lock.
  bool enforce();
  // The same as enforce().
  bool threadEnforce();
  // 0 is enforce(); otherwise attempts 10 ms apart, timeoutMs / 10 + 1 of them, until one
  // succeeds. Gives up after about timeoutMs + 10 ms, or at once for a named form without a
  // lock file, which no wait can mend.
  bool enforce(uint64_t timeoutMs);
  // One attempt without waiting; always false for the named form. busy is never written.
  bool tryEnforce(bool& busy);
  // Gives back one level; the last level releases the lock. true on a free monopoly.
  bool relax();
  // The named form, held: removes the lock file from disk; it stays open and held until the
  // last relax. False when nothing was removed.
  bool removeLockFile();
  // Turns a free object into the named form with a new lock file. Refused (false, nothing
  // changed) while a lock file is open or a level is held; otherwise true, even when the new
  // lock file cannot be opened, so that a later call may try again.
  bool setName(const std::string& name);

 protected:
  // While not empty, every step passes a trace line ending in this text to
  // Zorvat::debugMessage. A holder that wants the traces fills it.
  std::string debugName_;

 private:
  struct Impl;  // the in-process mutex, its attributes and its owner thread

  // Opens (creating when missing) the lock file of name_; sets lockFile_ and lockFileOpen_.
  void openLockFile();
  // The path of the lock file of name_.
  std::string lockPath() const;
  // Whether the open lock file is still the one under its path (not removed by its holder).
  bool lockFileCurrent() const;
  // The steps of the traces, 23 bytes wide.
  static constexpr char kEnforce[] = "MONOPOLY: enforce      ";
  static constexpr char kEnforced[] = "MONOPOLY: ENFORCED     ";
  static constexpr char kEnforceFail[] = "MONOPOLY: enforce FAIL ";
  static constexpr char kRelax[] = "MONOPOLY: relax        ";
  static constexpr char kRelaxed[] = "MONOPOLY: RELAXED      ";
  static constexpr char kRelaxFail[] = "MONOPOLY: relax FAIL   ";
  // Passes step followed by debugName_ to the debug hook.
  void trace(const char* step) const;

  int32_t lockFile_ = -1;
  bool lockFileOpen_ = false;
  std::unique_ptr<Impl> impl_;
  bool named_ = false;
  // Atomic because a thread that does not hold the unnamed form reads it.
  std::atomic<uint32_t> nestCount_{0};
  std::string name_;
};

}  // namespace Zorvat
