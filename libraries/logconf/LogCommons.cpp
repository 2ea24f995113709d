/*
 * Maps severity, module and application ids to names through fixed tables, fills message templates
 * from encoded parameter strings, renders records into log lines and keeps the message catalogue
 * in a map keyed "module.code". loadMessages fills that map from one file per module, and
 * getMessage reads it with a key built the same way. format and toLogLine are static and use no
 * catalogue state. selectAgent and getAgentScheme translate between URL schemes and a messenger's
 * agent.
 */
#include "logconf/LogCommons.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "logconf/LogMessenger.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerCentre.h"
#include "logconf/ParamStream.h"

namespace Zorvat {

namespace {

// Indexed directly by severity id, so the order must follow kNotice through kFatal.
constexpr const char* kSeverityNames[] = {"NOTICE", "WARNING", "ERROR", "CRITICAL", "FATAL"};

struct NamedId {
  int id;
  const char* name;
};

// Display names of the modules this system logs as.
constexpr NamedId kModules[] = {
    {LogCommons::kModuleCore, "Core"},
    {LogCommons::kModuleConfiguration, "Configuration"},
    {LogCommons::kModuleLogger, "Logger"},
    {LogCommons::kModuleSeatrak, "Seatrak"},
};
// Lower-case names accepted by the reverse lookup; "log" is an alias of the logger.
constexpr NamedId kModuleNames[] = {
    {LogCommons::kModuleCore, "core"},       {LogCommons::kModuleConfiguration, "configuration"},
    {LogCommons::kModuleLogger, "logger"},   {LogCommons::kModuleLogger, "log"},
    {LogCommons::kModuleSeatrak, "seatrak"},
};

constexpr char kUnknownName[] = "<<Unknown>>";
constexpr char kCatalogueFolder[] = "LogMessages";
constexpr char kCatalogueSuffix[] = ".mess";
constexpr char kAllModules[] = "all";
constexpr char kFileScheme[] = "file:///";
constexpr char kSystemScheme[] = "system:";
constexpr char kNotFound[] = "(Message not found.)";
constexpr char kInvalidTime[] = "INVALID TIME STAMP  ";
// Rendered for a placeholder that has no parameter left.
constexpr char kMissingParameter[] = "<\?\?\?>";
// Old record texts separate parameters by 0x1B; the rendered line treats it as 0x1A.
constexpr char kOldSeparator = '\x1B';
// Width passed to alignLeft for the severity name; "CRITICAL" is exactly this long.
constexpr std::size_t kSeverityColumn = 8;

// The type letter of the entry a placeholder takes; 0 for a placeholder no entry fits.
char expectedType(char placeholder) {
  // 'i' and 'f' share the type 'n', so both take the same entries.
  switch (placeholder) {
    case 's':
      return 's';
    case 'i':
    case 'f':
      return 'n';
    case 'd':
      return 'e';
    case 'p':
      return 'p';
    default:
      return 0;
  }
}

// "7" -> "07"; numbers from 10 up and negative numbers unchanged.
std::string twoDigits(int value, int below) {
  std::string text = std::to_string(value);
  // Only one zero is added, so with below 100 the value 5 gives "05", not "005".
  if (value >= 0 && value < below) text.insert(0, 1, '0');
  return text;
}

// Reads one catalogue line into code and text; false for an empty line or a comment.
bool parseCatalogueLine(const std::string& line, long& code, std::string& text) {
  if (line.empty() || line.compare(0, 2, "//") == 0) return false;
  const std::size_t colon = line.find(':');
  std::string codeText = line.substr(0, colon);
  // Without a colon the whole line is the code and the text is empty.
  text = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  StringTools::trim(codeText);
  StringTools::trim(text);
  // strtol stops at the first non-digit and yields 0 for a code with no digits, so such lines land
  // on code 0.
  code = std::strtol(codeText.c_str(), nullptr, 10);
  return true;
}

}  // namespace

std::string LogCommons::getSeverityName(int id) {
  // The range check guards the direct array index.
  if (id < kNotice || id > kFatal) return "";
  return kSeverityNames[id];
}

int LogCommons::getSeverityId(const std::string& name) {
  for (int id = kNotice; id <= kFatal; ++id) {
    if (name == kSeverityNames[id]) return id;
  }
  if (name == "NONE" || name == "NOTHING") return kNothing;
  return kNoSeverity;
}

std::string LogCommons::getModuleName(int id) {
  for (const NamedId& row : kModules) {
    if (row.id == id) return row.name;
  }
  return kUnknownName;
}

int LogCommons::getModuleId(const std::string& name) {
  // Lower-casing makes the lookup case-insensitive: "LOG" and "Logger" both give kModuleLogger.
  const std::string lower = StringTools::getLower(name);
  for (const NamedId& row : kModuleNames) {
    if (lower == row.name) return row.id;
  }
  return kUnknownModule;
}

std::string LogCommons::getApplicationName(int id) {
  return id == kApplicationSeatrak ? "Seatrak" : kUnknownName;
}

int LogCommons::getApplicationId(const std::string& name) {
  return StringTools::getLower(name) == "seatrak" ? kApplicationSeatrak : kUnknownApplication;
}

void LogCommons::format(std::string& text, const std::string& paramText) {
  std::vector<std::string_view> entries;
  const std::string_view params(paramText);
  for (std::size_t start = 0; start < params.size();) {
    std::size_t end = params.find(ParamStream::kSeparator, start);
    if (end == std::string_view::npos) end = params.size();
    // Empty entries are skipped, so two separators in a row do not use up a placeholder.
    if (end > start) entries.push_back(params.substr(start, end - start));
    start = end + 1;
  }

  std::string out;
  out.reserve(text.size() + paramText.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // Reached when no entry is left or '%' is the last byte; i += 2 steps over the placeholder
    // letter, or past the end.
    if (next >= entries.size() || i + 1 == text.size()) {
      out += kMissingParameter;
      i += 2;
      continue;
    }
    const char placeholder = text[i + 1];
    i += 2;
    if (placeholder == '%') {
      out += '%';
      continue;
    }
    // Each entry starts with its type letter: "n12" under "%i" renders "12", while "s12" under
    // "%i" renders "\12\".
    const std::string_view entry = entries[next++];
    const std::string_view value = entry.substr(1);
    if (expectedType(placeholder) != 0 && entry[0] == expectedType(placeholder)) {
      out += value;
    } else {
      out += '\\';
      out += value;
      out += '\\';
    }
  }
  text.swap(out);
}

bool LogCommons::isDebugRecord(const std::string& recordText) {
  // Debug texts carry "DEBUG" at offset 7; the size test keeps the five compared bytes inside the
  // text.
  return recordText.size() >= 12 && recordText.compare(7, 5, "DEBUG") == 0;
}

std::string LogCommons::getMessageId(int application, int module, int code) {
  // getMessageId(10, 12, 7) gives "(10.12" and then ".07)", i.e. "(10.12.07)"; a debug code ends
  // with three spaces instead.
  std::string id = "(" + std::to_string(application) + "." + twoDigits(module, 10);
  if (code == LogRecord::kDebugCode) return id + ")   ";
  return id + "." + twoDigits(code, 10) + ")";
}

std::string LogCommons::toLogLine(const LogRecord& record, bool full, bool found) {
  const bool message = record.kind == LogRecord::kMessage;
  std::string line;
  line.reserve(64 + record.text.size());
  if (full) {
    // Debug records have no severity and show their level instead, e.g. "debug-3".
    std::string severity =
        message ? getSeverityName(record.severity) : "debug-" + std::to_string(record.debugLevel);
    StringTools::alignLeft(severity, kSeverityColumn, ' ');
    line += severity;
    line += ' ';
    // A time that cannot be rendered is replaced by a fixed text, so the line is still written.
    try {
      line += record.time.toStringLocal(false, false);
      line += ' ';
    } catch (const TimeException&) {
      line += kInvalidTime;
    }
  } else {
    // The short form has only a number: the severity, or 9 for a debug record.
    line += message ? std::to_string(record.severity) : "9";
  }
  line += getMessageId(record.application, record.module, record.code);
  line += ' ';
  // A non-empty prefix is joined to the thread id with a dot, e.g. "app.4711: ".
  const std::string prefix = LoggerCentre::getLinePrefix();
  if (!prefix.empty()) {
    line += prefix;
    line += '.';
  }
  line += std::to_string(record.threadId);
  line += ": ";
  // Debug texts and filled catalogue texts are copied as they are.
  if (!message || found) {
    line += record.text;
    return line;
  }
  line += kNotFound;
  if (record.text.empty()) return line;
  line += " Parameters: ";
  // The type letter of the first entry is skipped, and so is the one behind each separator.
  const std::string& params = record.text;
  // With type letters dropped and separators shown as two spaces, "sFLEX", separator, "n12"
  // renders "FLEX  12".
  for (std::size_t i = 1; i < params.size(); ++i) {
    if (params[i] == ParamStream::kSeparator || params[i] == kOldSeparator) {
      line += "  ";
      ++i;
    } else {
      line += params[i];
    }
  }
  return line;
}

bool LogCommons::selectAgent(const std::string& url, LogMessenger& messenger) {
  // Only the exact text "system:" clears the agent; the empty pointer is set and false returned.
  if (url == kSystemScheme) {
    messenger.setAgent(SmartPointer<LoggerAgent>());
    return false;
  }
  // sizeof includes the terminator, hence the - 1 in the prefix length.
  if (url.compare(0, sizeof(kFileScheme) - 1, kFileScheme) != 0) return false;
  auto* agent = new LoggerAgentFile();
  messenger.setAgent(SmartPointer<LoggerAgent>(agent));
  const std::string path = url.substr(sizeof(kFileScheme) - 1);
  if (!path.empty()) agent->setFile(path);
  return true;
}

std::string LogCommons::getAgentScheme(const LogMessenger& messenger) {
  const SmartPointer<LoggerAgent> agent = messenger.getAgent();
  if (agent.isNull()) return "";
  // Both system kinds report "system:".
  switch (agent.get()->getKind()) {
    case LoggerAgent::kFileKind:
      return kFileScheme;
    case LoggerAgent::kSystemKind:
    case LoggerAgent::kSystemForwardKind:
      return kSystemScheme;
    default:
      return "";
  }
}

bool LogCommons::getMessage(int module, int code, std::string& text) const {
  const auto found = messages_.find(std::to_string(module) + "." + std::to_string(code));
  if (found == messages_.end()) return false;
  text = found->second;
  return true;
}

LogCommons::LoadReport LogCommons::loadMessages(const std::string& dir,
                                                const std::string& modules) {
  LoadReport report;
  std::string folder = dir;
  FileUtils::correctSeparation(folder);
  FileUtils::completeDirName(folder);
  folder += kCatalogueFolder;
  folder += '/';
  const std::list<DirEntryT> entries =
      FileOps::readDir(folder, std::string("*") + kCatalogueSuffix);
  for (const DirEntryT& entry : entries) {
    if (entry.isFile == 0) continue;
    std::string name = FileUtils::getBaseName(entry.name);
    FileUtils::trimSuffix(name);
    const int module = getModuleId(name);
    // The filter is a substring test on `modules`: "core,seatrak" accepts core.mess and
    // seatrak.mess, whatever separates the names.
    if (module == kUnknownModule ||
        (modules != kAllModules && modules.find(name) == std::string::npos)) {
      report.rejectedModules.push_back(name);
      continue;
    }
    try {
      FilePlain file(folder + name + kCatalogueSuffix);
      file.open(FM_READ);
      const std::string keyPrefix = std::to_string(module) + ".";
      int count = 0;
      for (bool first = true; !file.atEOF(); first = false) {
        std::string line = file.readLine();
        // Only the first line can carry a UTF-8 byte order mark.
        if (first) StringTools::dropUtf8Bom(line);
        long code = 0;
        std::string text;
        if (!parseCatalogueLine(line, code, text)) continue;
        // emplace keeps an existing key, so the first text wins, yet count still grows for the
        // duplicate.
        messages_.emplace(keyPrefix + std::to_string(code), std::move(text));
        ++count;
      }
      file.close();
      report.loadedModules.push_back(name);
      report.messageCounts.push_back(count);
    } catch (FileException& failure) {
      failure.addLocation(__FILE__, __LINE__);
      report.error = failure.getDetailedCode();
      return report;
    } catch (const std::bad_alloc&) {
      report.error = "OUT OF MEMORY";
      return report;
    } catch (...) {
      report.error = "Unknown";
      return report;
    }
  }
  report.success = true;
  return report;
}

}  // namespace Zorvat
