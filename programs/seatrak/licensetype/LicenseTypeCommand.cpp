#include <cstring>

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/Timer.h"
#include "logconf/LoggerAgentFile.h"
#include "seatrak/licensetype/LicenseType.h"

namespace Zorvat {

namespace {

// Room reserved for a status report before the first read.
constexpr std::size_t kOutputReserve = 4096;
// Pause between two reads that found nothing while the command still runs.
constexpr std::uint64_t kReadPauseMs = 100;
// A piece longer than this asks for more even without untilEnd.
constexpr std::size_t kLongPiece = 4093;
// logOutputStart shows at most this much of an output.
constexpr std::size_t kOutputStartShown = 1000;
// How long a stopping run waits for a killed tool to be reaped.
constexpr unsigned kStopKillWaitMs = 300;

std::time_t now() { return static_cast<std::time_t>(Clock::current().time()); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

LicenseType::ReadingOutputScope::ReadingOutputScope() {
  LoggerAgentFile::readingProcessOutput = true;
}

LicenseType::ReadingOutputScope::~ReadingOutputScope() {
  LoggerAgentFile::readingProcessOutput = false;
}

LicenseType::StopQuery LicenseType::stopQuery_ = nullptr;

bool LicenseType::stopRequested() {
  if (stopQuery_ == nullptr) return false;
  int code = 0;
  return stopQuery_(code);
}

void LicenseType::parseUnlessStopping(std::size_t& items) {
  if (++items % kStopStride != 0 || !stopRequested()) return;
  throw SeatrakException(ST_UNKNOWN, "The run is stopping.", __FILE__, __LINE__);
}

void LicenseType::logJobFailure(const std::string& name, const char* file, int line) {
  try {
    throw;
  } catch (JobException& caught) {
    caught.addLocation(file, line);
    // The code alone does not tell an administrator why ("Cannot run /opt/lm/lmutil:
    // Permission denied"): the reason goes with it.
    const std::string reason = caught.getDescription();
    logger().error(15, LoggerUnit::params()
                           << name
                           << caught.getDetailedCode() + (reason.empty() ? "" : ": " + reason));
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().error(15, LoggerUnit::params() << name << "Unknown");
  }
}

bool LicenseType::runStatusCommand(std::string& output) {
  return runCommand(statusCommand_, statusArguments_, timeout_, output);
}

SmartPointer<ProcessInstance> LicenseType::createProcessInstance(const std::string& command,
                                                                 const std::string& arguments) {
  SmartPointer<ProcessInstance> process(new ProcessInstance(command, arguments));
  // A process dropped on an unexpected path must not keep running unseen.
  process.get()->setKillOnDestruction(true);
  return process;
}

SmartPointer<ProcessInstance> LicenseType::startProcess(const std::string& command,
                                                        const std::string& arguments,
                                                        bool withInput) {
  beginToolRun();
  // A stopping run starts no tool: its output would not be read. The run is abandoned, not
  // failed to start, so that nothing takes it for a fault of the installation.
  if (stopRequested()) {
    toolRunAbandoned_ = true;
    statusFailure_ = quoted(command) + " was not started: the run is stopping";
    logger().debug(1, "   The run is stopping: \"%s\" is not started.",
                   LoggerUnit::params() << command);
    return SmartPointer<ProcessInstance>();
  }
  try {
    SmartPointer<ProcessInstance> process = createProcessInstance(command, arguments);
    if (process.isNull()) return process;
    logger().debug(3, "Attempting to run \"%s\"...",
                   LoggerUnit::params() << process.get()->getCommandLine());
    if (!process.get()->pipeOutput()) {
      logger().debug(1, "Failed to pipe \"%s\" output from stdout.",
                     LoggerUnit::params() << command);
      return SmartPointer<ProcessInstance>();
    }
    if (withInput && !process.get()->pipeInput()) {
      logger().debug(1, "Failed to pipe \"%s\" input from stdin.", LoggerUnit::params() << command);
      return SmartPointer<ProcessInstance>();
    }
    logger().debug(3, "Running \"%s\"...", LoggerUnit::params() << process.get()->getCommandLine());
    toolStartFailure_.clear();
    try {
      process.get()->start();
    } catch (const JobException& caught) {
      toolStartFailure_ = caught.getDescription();
      if (toolStartFailure_.empty()) toolStartFailure_ = caught.getMessage();
      throw;
    }
    process.get()->restoreOutput();
    if (withInput) process.get()->restoreInput();
    return process;
  } catch (...) {
    logJobFailure(command, __FILE__, __LINE__);
  }
  return SmartPointer<ProcessInstance>();
}

bool LicenseType::runCommand(const std::string& command, const std::string& arguments,
                             const TimeSpan& timeout, std::string& output) {
  logger().debug(2, "Timeout \"%s\"", LoggerUnit::params() << timeout.toString());
  output.clear();
  SmartPointer<ProcessInstance> process = startProcess(command, arguments, false);
  if (process.isNull()) {
    if (toolRunAbandoned_) return false;
    logger().debug(1, "No process for \"%s\".", LoggerUnit::params() << command);
    statusFailure_ =
        toolStartFailure_.empty() ? quoted(command) + " could not be run" : toolStartFailure_;
    return false;
  }
  const std::time_t deadline = now() + static_cast<std::time_t>(timeout.getSeconds());
  std::size_t startLength = 0;
  readProcessOutput(process, output, deadline, startLength, true);
  if (toolRunAbandoned_) {
    // What was read of an abandoned run is no report; it is dropped with the memory it holds.
    std::string().swap(output);
    if (statusFailure_.empty()) statusFailure_ = quoted(command) + " was stopped";
    return false;
  }
  // Reading stops early only at the deadline or on a failed read; a command still running
  // then has not printed its whole report, and a part of a report must not pass for all of it.
  int state = ProcessInstance::kRunning;
  try {
    state = process.get()->getStatus();
  } catch (...) {
    state = ProcessInstance::kRunning;
  }
  bool result = killIfRunning(process, command);
  if (state == ProcessInstance::kRunning) {
    failTimedOutRun(command, timeout);
    result = false;
  } else if (state == ProcessInstance::kSignalled) {
    // A tool that a signal ended (the out-of-memory killer, a crash) may have printed only
    // the start of its report, which would read as users gone and features missing.
    const std::string how = "ended by signal " + std::to_string(process.get()->getEndSignal());
    logger().warning(15, LoggerUnit::params() << command << how);
    statusFailure_ = quoted(command) + " was " + how;
    result = false;
  } else if (state == ProcessInstance::kExited) {
    // Some tools exit non-zero after a whole report; the report's own checks decide.
    long code = 0;
    if (process.get()->getExitCode(code) == ProcessInstance::kExitCodeDelivered && code != 0) {
      logger().warning(51, LoggerUnit::params() << typeName_ << command << code);
      statusFailure_ = quoted(command) + " ended with exit status " + std::to_string(code);
    }
  }
  if (result) {
    StringTools::trimSpaceRight(output);
    logOutputStart(output, startLength);
  }
  return result;
}

void LicenseType::failTimedOutRun(const std::string& command, const TimeSpan& timeout) {
  logger().warning(15, LoggerUnit::params() << command << "Timeout");
  statusFailure_ = quoted(command) + " did not end within its time-out of " +
                   std::to_string(timeout.getSeconds()) + " seconds";
}

void LicenseType::failCutSession(const std::string& command, const TimeSpan& timeout, bool timedOut,
                                 const std::string& awaited, const std::string& output) {
  if (timedOut) {
    failTimedOutRun(command, timeout);
    return;
  }
  // A tool that could not reach its licence server may say so and end without its prompt:
  // its own words tell the administrator more than where it stopped.
  const std::string unreachable = findUnreachableServerLine(output);
  if (!unreachable.empty()) {
    statusFailure_ = noteUnreachableServer(unreachable);
    return;
  }
  statusFailure_ = quoted(command) + " ended before " + awaited;
  if (!readingListingAgain_) {
    logger().warning(11, LoggerUnit::params() << getDescription() << statusFailure_);
  }
}

void LicenseType::beginToolRun() {
  toolOutputTaken_ = 0;
  toolRunAbandoned_ = false;
  statusFailure_.clear();
}

bool LicenseType::takeOutput(std::string& output, const std::string& chunk) {
  if (toolRunAbandoned_) return false;
  // A tool that prints without end must not take the server's memory with it.
  if (chunk.size() > kMaxToolOutput - toolOutputTaken_) {
    toolRunAbandoned_ = true;
    statusFailure_ =
        "the status tool printed more than " + std::to_string(kMaxToolOutput) + " bytes";
    if (!readingListingAgain_) {
      logger().warning(11, LoggerUnit::params() << typeName_ << statusFailure_);
    }
    return false;
  }
  toolOutputTaken_ += chunk.size();
  output += chunk;
  return true;
}

void LicenseType::abandonToolRun(SmartPointer<ProcessInstance>& process, bool stopping) {
  toolRunAbandoned_ = true;
  if (stopping) logger().debug(1, "   The run is stopping: the status tool is ended.");
  try {
    // A stopping run waits for no tool: it is killed at once.
    if (process.get()->getStatus() == ProcessInstance::kRunning) {
      if (stopping) {
        process.get()->kill(true, -1, kStopKillWaitMs);
      } else {
        process.get()->terminate();
      }
    }
  } catch (JobException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().error(15, LoggerUnit::params()
                           << process.get()->getCommandLine() << caught.getDetailedCode());
  } catch (...) {
    logger().error(15, LoggerUnit::params() << process.get()->getCommandLine() << "Unknown");
  }
}

void LicenseType::readProcessOutput(SmartPointer<ProcessInstance>& process, std::string& output,
                                    std::time_t deadline, std::size_t& startLength, bool untilEnd) {
  startLength = output.size();
  if (process.isNull() || toolRunAbandoned_) return;
  ReadingOutputScope reading;
  logger().debug(4, "Reading program output from pipe...");
  if (output.empty()) output.reserve(kOutputReserve);
  startLength = output.size();
  std::string chunk;
  while (now() <= deadline) {
    if (stopRequested()) {
      abandonToolRun(process, true);
      break;
    }
    if (!process.get()->readOutput(chunk)) {
      logger().debug(1, "   Failed to read.");
      break;
    }
    if (!takeOutput(output, chunk)) {
      abandonToolRun(process, false);
      break;
    }
    if (debugging(5)) {
      logger().debug(5, "   Got %i characters.", LoggerUnit::params() << chunk.size());
    }
    if (chunk.empty()) {
      // The process counts as running until its output is read to the end.
      if (process.get()->getStatus() != ProcessInstance::kRunning) break;
      Timer::sleep(kReadPauseMs);
    }
    if (!untilEnd && chunk.size() <= kLongPiece) break;
  }
  if (debugging(5)) {
    logger().debug(5, "   Got %i bytes from pipe.\n",
                   LoggerUnit::params() << (output.size() - startLength));
  }
}

bool LicenseType::writeProcessInput(SmartPointer<ProcessInstance>& process,
                                    const std::string& input, bool secret) {
  if (input.empty() || process.isNull()) return false;
  logger().debug(4, "Writing program input to pipe: \"%s\"",
                 LoggerUnit::params() << (secret ? std::string("<password>") : input));
  int error = 0;
  if (process.get()->writeInput(input + "\n", error)) return true;
  logger().debug(1, "   Failed to write");
#ifndef _WIN32
  if (error < 1) {
    logger().debug(1, "     Error: %i", LoggerUnit::params() << error);
  } else {
    logger().debug(1, "     Message: %i -> %s",
                   LoggerUnit::params() << error << std::strerror(error));
  }
#endif
  return false;
}

bool LicenseType::killIfRunning(SmartPointer<ProcessInstance>& process, const std::string& name) {
  if (process.isNull()) return true;
  try {
    if (process.get()->getStatus() != ProcessInstance::kRunning) return true;
    logger().debug(1, "%s has timed out. Killing it.", LoggerUnit::params() << name);
    process.get()->terminate();
    return true;
  } catch (...) {
    logJobFailure(name, __FILE__, __LINE__);
  }
  return false;
}

void LicenseType::trimFields(std::vector<std::string>& fields) {
  std::size_t kept = 0;
  for (std::string& field : fields) {
    StringTools::trimSpace(field);
    if (field.empty()) continue;
    if (&fields[kept] != &field) fields[kept] = std::move(field);
    ++kept;
  }
  fields.resize(kept);
}

void LicenseType::logOutputStart(const std::string& output, std::size_t startLength) {
  if (LoggerUnit::getDebugLevel() != 5) return;
  const std::size_t from = startLength < output.size() ? startLength : output.size();
  std::string text = output.size() - from > kOutputStartShown - 1
                         ? output.substr(from, kOutputStartShown)
                         : output;
  StringTools::searchAndReplace(text, '\n', ' ');
  StringTools::removeChar(text, '\r');
  logger().debug(5, "The first %i bytes of output (newlines removed) are:%s  > %s",
                 LoggerUnit::params() << text.size() << kLineEnd << text);
}

void LicenseType::unifyLineEnds(std::string& text) {
  const std::size_t size = text.size();
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < size) {
    if (text[at] != '\r') {
      text[kept++] = text[at++];
      continue;
    }
    std::size_t run = at;
    while (run < size && text[run] == '\r') ++run;
    if (run < size && text[run] == '\n') {
      // The CRs go; the LF behind them ends the line.
      at = run;
      continue;
    }
    for (; at < run; ++at) text[kept++] = '\n';
  }
  text.resize(kept);
}

void LicenseType::readStatus() {
  logger().debug(3, "Getting LM status...");
  if (runStatusCommand(statusOutput_)) {
    unifyLineEnds(statusOutput_);
    tokenizer_.setText(statusOutput_);
    statusFailed_ = false;
    logCompleteInput("Status output", statusOutput_);
  } else {
    // What an abandoned run read is no report, and may be large: it goes at once.
    if (toolRunAbandoned_) std::string().swap(statusOutput_);
    tokenizer_.setText(statusOutput_);
    statusFailed_ = true;
    markStatusUnreadable();
    logger().debug(1, "Failed to run status command.");
  }
}

}  // namespace Zorvat
