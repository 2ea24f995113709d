#pragma once

#include <string>

#include "common/SmartPointer.h"
#include "logconf/LoggerAgent.h"

namespace Zorvat {

class LogCommons;

// Turns record texts into log lines, with the catalogue text filled in, and hands them to
// its agent: a LoggerAgentFile that writes in the calling thread, or, while the threaded
// switch is on when the messenger is made, a LoggerAgentFileThread. The file agent starts on
// "Zorvat_Debug.log" in the working directory, created only when a line comes before the
// log is moved with setLogFile.
//
// The catalogue and the threaded switch are process-wide; set them before logging starts.
// log() may be called from any thread; setLogFile and setAgent only by the controlling one.
class LogMessenger {
 public:
  static constexpr char kDefaultLogFile[] = "Zorvat_Debug.log";

  LogMessenger();
  virtual ~LogMessenger();
  LogMessenger(const LogMessenger&) = delete;
  LogMessenger& operator=(const LogMessenger&) = delete;

  // 1 when the line was written, 0 when not, when the record text is unreadable or when
  // there is no agent.
  virtual int log(const std::string& recordText);
  // Moves logging to path. A file agent closes the old file with a note and continues in the
  // new one; the queued agent stops its writer (writing the queue into the old file) and
  // starts again on path.
  void setLogFile(const std::string& path);
  bool isReady();
  bool write(const std::string& line);

  SmartPointer<LoggerAgent> getAgent() const { return agent_; }
  // A null agent leaves the messenger mute.
  void setAgent(const SmartPointer<LoggerAgent>& agent) { agent_ = agent; }

  // The catalogue of every messenger; null renders every catalogue message as not found.
  // REQUIRES: *commons outlives all logging.
  static void setLogCommons(LogCommons* commons);
  static LogCommons* getLogCommons();
  // Makes messengers created afterwards use the queued agent.
  static void setThreaded(bool threaded);
  static bool isThreaded();

 private:
  SmartPointer<LoggerAgent> agent_;
};

}  // namespace Zorvat
