/*
 * Implements the messenger. The constructor picks a queued or a direct file agent from a
 * process-wide switch. log() parses a record text, replaces a catalogue message's text with the
 * formatted catalogue entry when one is found, renders the line and hands it to the agent. The
 * catalogue pointer and the switch are atomics shared by all messengers, and the switch is read
 * only when a messenger is constructed.
 */
#include "logconf/LogMessenger.h"

#include <atomic>

#include "common/Exception.h"
#include "logconf/LogCommons.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerAgentFileThread.h"

namespace Zorvat {

namespace {

std::atomic<LogCommons*> catalogue{nullptr};
// Read only by the constructor, so changing it leaves existing messengers on their agent.
std::atomic<bool> threaded{false};

}  // namespace

LogMessenger::LogMessenger() {
  if (threaded) {
    agent_ = SmartPointer<LoggerAgent>(new LoggerAgentFileThread());
  } else {
    auto* agent = new LoggerAgentFile();
    agent_ = SmartPointer<LoggerAgent>(agent);
    // The default file is set after the smart pointer takes ownership, through the raw pointer
    // kept for this.
    agent->setFile(kDefaultLogFile);
  }
}

LogMessenger::~LogMessenger() = default;

int LogMessenger::log(const std::string& recordText) {
  // Taken before the try block so the catch handler can still write the failure.
  LoggerAgent* agent = agent_.isNull() ? nullptr : agent_.get();
  try {
    LogRecord record;
    if (!record.fromText(recordText)) return 0;
    bool found = false;
    // Loaded once, so a concurrent setLogCommons cannot swap the catalogue between the null check
    // and its use.
    const LogCommons* commons = catalogue;
    if (record.kind == LogRecord::kMessage && commons != nullptr) {
      std::string text;
      found = commons->getMessage(record.module, record.code, text);
      if (found) {
        LogCommons::format(text, record.text);
        record.text.swap(text);
      }
    }
    // found tells the rendering whether the text is the catalogue's.
    const std::string line = LogCommons::toLogLine(record, true, found);
    return agent != nullptr && agent->write(line) ? 1 : 0;
  } catch (TimeException& failure) {
    failure.addLocation(__FILE__, __LINE__);
    return agent != nullptr && agent->write(failure.getDetailedMessage()) ? 1 : 0;
  }
}

void LogMessenger::setLogFile(const std::string& path) {
  if (agent_.isNull()) return;
  LoggerAgent* agent = agent_.get();
  // Other agent types leave the path unchanged.
  if (auto* file = dynamic_cast<LoggerAgentFile*>(agent)) {
    file->setFile(path);
  } else if (auto* queued = dynamic_cast<LoggerAgentFileThread*>(agent)) {
    queued->stop();
    queued->start(path);
  }
}

bool LogMessenger::isReady() { return !agent_.isNull() && agent_.get()->isReady(); }

bool LogMessenger::write(const std::string& line) {
  return !agent_.isNull() && agent_.get()->write(line);
}

void LogMessenger::setLogCommons(LogCommons* commons) { catalogue = commons; }
LogCommons* LogMessenger::getLogCommons() { return catalogue; }
void LogMessenger::setThreaded(bool on) { threaded = on; }
bool LogMessenger::isThreaded() { return threaded; }

}  // namespace Zorvat
