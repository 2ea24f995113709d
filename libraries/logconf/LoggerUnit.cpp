/*
 * Sends log events from one module to a LoggerCentre. The severity calls and log() pass a
 * catalogue code with encoded parameters to send(); the debug calls pass a finished text to
 * sendDebug(). Both fill a LogRecord with the module, the current time, the time mode and the
 * kernel thread id before calling the centre. The thresholds and the time mode are process-wide
 * atomics shared by every unit, so a setter in one thread changes what all units let through.
 * message() and the debug overloads test their threshold first and answer 1 for a filtered event
 * without touching the centre.
 */
#include "logconf/LoggerUnit.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "common/Exception.h"
#include "logconf/LogCommons.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerAgentFileSettings.h"
#include "logconf/LoggerCentre.h"

namespace Zorvat {

namespace {

// Upper bound for both setters and the debug default, so until setDebugLevel is called every debug
// level from 0 to 5 passes.
constexpr int kHighestThreshold = 5;

std::atomic<int> severityThreshold{LogCommons::kNotice};
std::atomic<int> debugThreshold{kHighestThreshold};
// Copied into each record when it is sent, so a change affects only records sent later.
std::atomic<int> timeMode{1};

// The kernel's id of the calling thread, as process listings show it.
std::int64_t kernelThreadId() {
#ifdef _WIN32
  return static_cast<std::int64_t>(::GetCurrentThreadId());
#else
  return static_cast<std::int64_t>(::syscall(SYS_gettid));
#endif
}

}  // namespace

LoggerUnit::LoggerUnit(const SmartPointer<LoggerCentre>& centre, int module)
    : module_(module), centre_(centre.isNull() ? nullptr : centre.get()) {
  // The creation line goes through this unit's own debug path, so it reaches the centre only when
  // the debug threshold is at least 1 and the centre is non-null.
  debug(1, "LoggerUnit: Created logger for the %s module.",
        params() << LogCommons::getModuleName(module_));
}

LoggerUnit::~LoggerUnit() {
  // A destructor must not let an exception out, so any failure while logging the last line is
  // swallowed here.
  try {
    debug(1, "LoggerUnit: Destroyed logger for the %s module.",
          params() << LogCommons::getModuleName(module_));
  } catch (...) {
    // The last line of a unit is not worth ending the program for.
  }
  centre_ = nullptr;
}

int LoggerUnit::send(int severity, int code, const std::string& paramText) {
  if (centre_ == nullptr) return 0;
  LogRecord record;
  record.kind = LogRecord::kMessage;
  record.severity = severity;
  record.module = module_;
  record.timeMode = timeMode;
  record.time = currentTime();
  record.code = code;
  record.text = paramText;
  record.threadId = kernelThreadId();
  // A failure to reach the centre over IPC counts as a line not written; sendDebug has no such
  // catch, so the same exception leaves a debug call.
  try {
    return centre_->log(record);
  } catch (const IPCException&) {
    return 0;
  }
}

int LoggerUnit::sendDebug(int level, const std::string& text) {
  if (centre_ == nullptr) return 0;
  LogRecord record;
  record.kind = LogRecord::kDebug;
  record.debugLevel = level;
  record.module = module_;
  record.timeMode = timeMode;
  record.time = currentTime();
  record.code = LogRecord::kDebugCode;
  record.text = text;
  record.threadId = kernelThreadId();
  return centre_->log(record);
}

int LoggerUnit::log(int severity, int code, const std::string& paramText) {
  return send(severity, code, paramText);
}

int LoggerUnit::message(int severity, int code, const std::string& paramText) {
  // Example: with the threshold at 3, severity 2 returns 1 and no record is built, while severity
  // 3 or higher is sent.
  if (severityThreshold > severity) return 1;
  return send(severity, code, paramText);
}

int LoggerUnit::notice(int code) { return message(LogCommons::kNotice, code, std::string()); }
int LoggerUnit::notice(int code, ParamStream params) {
  return message(LogCommons::kNotice, code, params.getText());
}

int LoggerUnit::warning(int code) { return message(LogCommons::kWarning, code, std::string()); }
int LoggerUnit::warning(int code, ParamStream params) {
  return message(LogCommons::kWarning, code, params.getText());
}

int LoggerUnit::error(int code) { return message(LogCommons::kError, code, std::string()); }
int LoggerUnit::error(int code, ParamStream params) {
  return message(LogCommons::kError, code, params.getText());
}

int LoggerUnit::critical(int code) { return message(LogCommons::kCritical, code, std::string()); }
int LoggerUnit::critical(int code, ParamStream params) {
  return message(LogCommons::kCritical, code, params.getText());
}

int LoggerUnit::fatal(int code) { return message(LogCommons::kFatal, code, std::string()); }
int LoggerUnit::fatal(int code, ParamStream params) {
  return message(LogCommons::kFatal, code, params.getText());
}

int LoggerUnit::debug(int level, const char* text) {
  // Larger levels are more detailed: with the threshold at 3, levels 0 to 3 are sent and levels 4
  // and 5 answer 1.
  if (debugThreshold < level) return 1;
  return sendDebug(level, text == nullptr ? std::string() : std::string(text));
}

int LoggerUnit::debug(int level, const std::string& text) {
  if (debugThreshold < level) return 1;
  return sendDebug(level, text);
}

int LoggerUnit::debug(int level, const char* format, ParamStream params) {
  if (debugThreshold < level) return 1;
  std::string text = format == nullptr ? std::string() : std::string(format);
  // The format is filled only after the threshold test, so a filtered call never pays for the
  // substitution.
  LogCommons::format(text, params.getText());
  return sendDebug(level, text);
}

int LoggerUnit::debug(int level, const std::string& format, ParamStream params) {
  if (debugThreshold < level) return 1;
  std::string text = format;
  LogCommons::format(text, params.getText());
  return sendDebug(level, text);
}

void LoggerUnit::setSeverity(int severity) {
  // Values out of range, negatives included, leave the current threshold unchanged.
  if (severity >= 0 && severity <= kHighestThreshold) severityThreshold = severity;
}

int LoggerUnit::getSeverity() { return severityThreshold; }

void LoggerUnit::setDebugLevel(int level) {
  if (level >= 0 && level <= kHighestThreshold) debugThreshold = level;
}

int LoggerUnit::getDebugLevel() { return debugThreshold; }

void LoggerUnit::setTimeMode(int mode) { timeMode = mode; }

int LoggerUnit::getTimeMode() { return timeMode; }

}  // namespace Zorvat
