#pragma once

#include <list>
#include <map>
#include <string>

namespace Zorvat {

struct LogRecord;
class LogMessenger;

// What every part of the logging system shares: the numbering of severities, modules and
// applications, message templates and their filling, the rendered log line, and the message
// catalogue. The application owns one LogCommons as its catalogue, fills it once with
// loadMessages before the first line is rendered and hands it to LogMessenger::setLogCommons;
// afterwards it is only read, from any thread.
//
// Catalogue file <dir>LogMessages/<module>.mess, one entry a line, "//" starting a comment:
//   7 : Licence type %s polled %i features.
class LogCommons {
 public:
  // Severities of catalogue messages; kNothing as a threshold lets no message pass.
  static constexpr int kNotice = 0;
  static constexpr int kWarning = 1;
  static constexpr int kError = 2;
  static constexpr int kCritical = 3;
  static constexpr int kFatal = 4;
  static constexpr int kNothing = 5;
  // getSeverityId of a name without a row.
  static constexpr int kNoSeverity = 6;

  static constexpr int kModuleCore = 0;
  static constexpr int kModuleConfiguration = 1;
  static constexpr int kModuleLogger = 2;
  static constexpr int kModuleSeatrak = 12;
  // getModuleId of a name without a row.
  static constexpr int kUnknownModule = 64;

  static constexpr int kApplicationSeatrak = 10;
  // getApplicationId of a name without a row.
  static constexpr int kUnknownApplication = 0;

  // The outcome of loadMessages.
  struct LoadReport {
    bool success = false;
    std::string error;
    std::list<std::string> loadedModules;
    // Files found but not read: no module of that name, or not asked for.
    std::list<std::string> rejectedModules;
    // Message lines read per loaded module, duplicates included.
    std::list<int> messageCounts;
  };

  LogCommons() = default;
  LogCommons(const LogCommons&) = delete;
  LogCommons& operator=(const LogCommons&) = delete;
  virtual ~LogCommons() = default;

  // "NOTICE" .. "FATAL"; "" outside 0-4.
  static std::string getSeverityName(int id);
  // Exact, case-sensitive; "NONE" and "NOTHING" give kNothing, others kNoSeverity.
  static int getSeverityId(const std::string& name);
  // Display name; "<<Unknown>>" without a row.
  static std::string getModuleName(int id);
  // The name is lower-cased first; kUnknownModule without a row.
  static int getModuleId(const std::string& name);
  static std::string getApplicationName(int id);
  static int getApplicationId(const std::string& name);

  // Fills the template in place from the encoded parameters: "%s" takes an 's' entry, "%i"
  // and "%f" an 'n' entry, "%d" an 'e' entry, "%p" a 'p' entry, "%%" is one '%'. An entry of
  // another type is shown between backslashes; a placeholder without an entry left shows
  // "<???>"; surplus entries are dropped.
  static void format(std::string& text, const std::string& paramText);
  // Whether a record text holds a debug text.
  static bool isDebugRecord(const std::string& recordText);
  // "(10.12.07)" for a catalogue message, "(10.12)    " for a debug text (code 99999).
  static std::string getMessageId(int application, int module, int code);
  // The rendered line, without line end. full: severity column and local time, e.g.
  //   NOTICE   2024-01-15T13:34:56 (10.12.07) 4711: Licence type FLEX polled 12 features.
  // otherwise the severity number (9 for debug) stands in front of the message id. found:
  // the record's text is the filled catalogue text; otherwise a catalogue message shows
  // "(Message not found.)" and its parameters.
  static std::string toLogLine(const LogRecord& record, bool full, bool found);

  // "system:" removes the messenger's agent (false); "file:///<path>" gives it a new file
  // agent, pointed at <path> when that is not empty (true); anything else changes nothing.
  static bool selectAgent(const std::string& url, LogMessenger& messenger);
  // "file:///", "system:" or "".
  static std::string getAgentScheme(const LogMessenger& messenger);

  // Copies the catalogue text of module.code into text; false (text untouched) when absent.
  bool getMessage(int module, int code, std::string& text) const;
  // Reads <dir>LogMessages/*.mess for the modules whose names occur in `modules` (or all
  // known modules when it is exactly "all"). The first text of a repeated key stays.
  LoadReport loadMessages(const std::string& dir, const std::string& modules);
  // Forgets every text, so that a later loadMessages gives the catalogue of its folder alone.
  void clear() { messages_.clear(); }

 private:
  // Key "module.code", e.g. "12.7".
  std::map<std::string, std::string> messages_;
};

}  // namespace Zorvat
