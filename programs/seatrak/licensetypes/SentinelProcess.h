#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Zorvat {

// The status tool of a Sentinel licence server as the interactive run drives it: started
// with its standard output and standard input piped, read in small pieces, answered once on
// its standard input, terminated when it outlives its time-out. SentinelProcess.cpp runs it
// through the platform's process class; tests stand in fakes through
// Sentinel::createStatusProcess.
//
// One object is one run of the tool; it belongs to the thread of that run. Destroying an
// object whose tool still runs stops the tool.
class SentinelProcess {
 public:
  // Largest piece readOutput hands out.
  static constexpr std::size_t kReadChunk = 1024;

  SentinelProcess() = default;
  SentinelProcess(const SentinelProcess&) = delete;
  SentinelProcess& operator=(const SentinelProcess&) = delete;
  virtual ~SentinelProcess() = default;

  // The platform's process for the trimmed command, a blank and the arguments. Throws
  // JobException for an empty command.
  static std::unique_ptr<SentinelProcess> create(const std::string& command,
                                                 const std::string& arguments);

  virtual std::string getCommandLine() const = 0;
  // Make the pipes; only before start. False when a pipe cannot be made.
  virtual bool pipeOutput() = 0;
  virtual bool pipeInput() = 0;
  // Starts the tool; a missing program or a failed start throws JobException.
  virtual void start() = 0;
  // After start: give the parent its own standard handles back where the platform lent them.
  virtual bool restoreOutput() = 0;
  virtual bool restoreInput() = 0;
  // Replaces data with at most kReadChunk bytes of the tool's output: empty when nothing is
  // ready or the output has ended. False on a read error.
  virtual bool readOutput(std::string& data) = 0;
  // Whether the tool's output has been read to its end.
  virtual bool outputEnded() const = 0;
  // Writes data to the tool's standard input; false with a system error number on failure.
  virtual bool writeInput(const std::string& data, int& error) = 0;
  // Whether the tool still runs.
  virtual bool isRunning() = 0;
  // Stops a running tool: politely, then by force. Throws JobException when it cannot.
  virtual void terminate() = 0;
  // Ends a running tool, and what it started, at once: a run that is to stop waits for no
  // polite end. Throws JobException when it cannot.
  virtual void kill() = 0;
};

}  // namespace Zorvat
