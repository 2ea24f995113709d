#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "common/DateTime.h"
#include "common/FileBase.h"
#include "common/Monopoly.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"
#include "logconf/LoggerAgent.h"

namespace Zorvat {

// Writes log lines straight into one log file, in the calling thread. The file is opened at
// the first line and starts with a header:
//
//   Zorvat VERSION(7.0.0.0) REVISION(25749)
//   Opened log file "seatrak.log". Time: 2024-06-15T14:34:56 +02:00
//
// the local time of the opening and the offset from UTC in force then, so that the stamp
// names its instant also while daylight-saving time is in force.
//
// Closing it (a move, a rotation, the agent's end) writes a closing note, and the file a log
// moves to starts with a note naming the previous one. Each line is written under a lock of
// this agent for the threads of this process and under a record lock on the file
// "<log file>.lock" beside the log, which keeps processes that share the log from
// interleaving; the file is flushed after every line by default. The lock file lies where the
// log lies, in a folder of the installation and not in a folder that everyone may write, and
// goes when the agent leaves the log. When the lock cannot be had (its file cannot be made, or
// another process holds it for 2 s), the log says so once and the agent writes without it
// from then on: a lost lock must cost neither time nor lines.
//
// Rotation: before a line is written the agent checks the process-wide rotation scheme (init,
// time, size) and may rename the file to "<name>_<creation time>_<counter>.<suffix>", the
// counter kept in the settings store under "<prefix>LogCounter", and continue in a new file.
// The rename is tried once and never waited for: another program may hold the file open for
// hours (a viewer, on Windows even one that shares it), and every thread that logs waits while
// the agent rotates. A refused rename leaves the lines going on into the same file, says so
// once ("Log file rotation error."), and is tried again when a trigger next holds: the next
// rotation time, or a quarter more of the size limit (the size factor grows each time), or for
// init at the next line. Those attempts are silent until one succeeds; the rotated file then
// gets the notes it would have got.
//
// The static settings are process-wide; set them during start-up.
class LoggerAgentFile : public LoggerAgent {
 public:
  // Rotation scheme bits.
  static constexpr int kRotateInit = 1;
  static constexpr int kRotateTime = 2;
  static constexpr int kRotateSize = 4;
  static constexpr unsigned long kDefaultRotationSizeMiB = 10;

  // Rotation states.
  static constexpr int kIdle = 0;
  static constexpr int kChecking = 1;
  static constexpr int kRotating = 2;
  static constexpr int kWritingHeader = 3;

  // Also sets the size limit back to 10 MiB.
  LoggerAgentFile();
  // Closes the file with the note "Quitting Logger Agent".
  ~LoggerAgentFile() override;

  // "file:///" and the file name.
  std::string getURL() const override;
  // Echoes a severe line to the standard error stream when echo is on, then writes it.
  bool write(const std::string& line) override;

  // Moves the log to path: the open file gets a closing note naming path, and the new file
  // starts with its header and a note naming the old one. The same path again does nothing.
  bool setFile(const std::string& path);
  // One line; internal marks the agent's own notes. False when the line was not written:
  // the file cannot be opened or the write failed.
  bool writeLine(const std::string& line, bool internal);
  // Writes the closing note with the reason and closes the file; a closed file is left alone.
  void close(const std::string& reason);
  // Opens a closed file as writing does; true when the file is open.
  bool reopen();
  // The full name of the log file; empty before setFile.
  std::string getFileName() const;

  // ---- Rotation of this agent's file
  // Tests every trigger and rotates when one holds.
  void checkRotation();
  // Renames the file aside and continues in a fresh one; notes gates the renaming and
  // continuation notes.
  void rotate(bool notes);
  // Each test appends its reason (" Init", " Time <next> <= <now>", " Size <MiB> >= <limit>")
  // to reasons, after " AND" when reasons is not empty.
  bool testInit(std::string& reasons);
  bool testTime(std::string& reasons);
  bool testSize(std::string& reasons);
  bool needsRotation(std::string& reasons);
  bool noRotationScheme();
  void computeNextRotation();
  void refreshRotation();
  void checkRotationWhenIdle();
  // The rotation state; unless noWait, first waits in 100 ms steps until it is idle.
  int waitWhileRotating(bool noWait);
  DateTime getNextRotation() const { return nextRotation_; }
  float getSizeFactor() const { return sizeFactor_; }

  // ---- Process-wide notes and writing
  static void fileNotesOn();
  static void fileNotesOff();
  // Lines between flushes; 1 (the default) flushes every line.
  static void setFlushInterval(int lines);
  // Lines starting with "ERROR", "CRITICAL" or "FATAL" also go to the standard error stream.
  static void echoSevereLines(bool on = true);
  // While set, no rotation starts: a status command's output is being read.
  static std::atomic<bool> readingProcessOutput;

  // ---- Process-wide rotation settings
  static void setRotationScheme(int scheme);
  static void addRotationScheme(int scheme);
  static int getRotationScheme();
  // 0 turns time rotation off.
  static void setRotationTime(const TimeSpan& period);
  static TimeSpan getRotationTime();
  // MiB; 0 turns size rotation off.
  static void setRotationSize(unsigned long mebibytes);
  static unsigned long getRotationSize();
  // The counter lives under the settings-store key prefix + "LogCounter" (default "core").
  static void setCounterPrefix(const std::string& prefix);
  static std::string getCounterPrefix();
  // Makes the next write rotate when the scheme has init.
  static void armInitRotation();
  static bool isInitRotationPending();

 private:
  // Opens the closed file, writing the header when it is idle.
  bool openFile();
  // Closes the file without a note.
  void closeFile();
  // The closing note: an empty line, "Closing log file "<name>". Time: <now>. Reason: <reason>."
  // and another empty line.
  std::string closingNote(const std::string& reason) const;
  // A note of the rotation under way: written now, or while a refused rotation is tried again
  // held back for the rotated file (see above).
  void rotationNote(const std::string& line);
  // Remembers the thread that left idle, so that its own lines never wait for themselves.
  void setRotationState(int state);
  // The settings-store key of the rotation counter.
  static std::string counterKey();

  // Holds the log's process lock for a scope, when it can be had.
  class FileLockScope {
   public:
    explicit FileLockScope(LoggerAgentFile& agent) : agent_(agent), held_(agent.takeFileLock()) {}
    ~FileLockScope() {
      if (held_) agent_.fileLock_->relax();
    }
    FileLockScope(const FileLockScope&) = delete;
    FileLockScope& operator=(const FileLockScope&) = delete;

   private:
    LoggerAgentFile& agent_;
    bool held_;
  };
  // Takes the process lock, making its lock file at the first use; false when the agent
  // writes without it (then, the first time, a note for the log is pending).
  bool takeFileLock();
  // Removes the lock file, when this process can take the lock, and forgets it.
  void dropFileLock();

  SmartPointer<FileBase> file_;
  bool fileOpen_ = false;
  // On lockPath_, made at the first line; dropped when the log moves or the agent goes.
  std::unique_ptr<Monopoly> fileLock_;
  Monopoly writeLock_;
  // "<absolute log path>.lock".
  std::string lockPath_;
  // False once the lock could not be had: the agent then writes without it.
  bool lockUsable_ = true;
  // The note that says so, until the log has it.
  std::string lockNote_;
  DateTime creationTime_{std::int64_t{0}};
  DateTime nextRotation_{std::int64_t{0}};
  bool openedOnce_ = false;
  std::atomic<int> rotationState_{kIdle};
  std::atomic<std::thread::id> stateOwner_;
  float sizeFactor_ = 1.0f;
  // A rotation was refused, and none has succeeded since: the attempts are silent, their notes
  // held in heldNotes_ until the rename succeeds.
  bool rotationRefused_ = false;
  std::string heldNotes_;
  std::int64_t rotationBase_ = 0;
  int linesSinceFlush_ = 0;
  // The settings the next rotation time was computed from.
  std::int64_t seenPeriod_ = 0;
  unsigned long seenSize_ = 0;
  std::uint64_t seenGeneration_ = 0;
};

}  // namespace Zorvat
