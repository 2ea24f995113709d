/*
 * Provides the core library's levelled logger, which is a bus agent whose level methods filter by
 * level and send each passing text as a message of general type "debug". log builds a stack record
 * and sends it either to the bus or to the owner agent. Exceptions are logged cause by cause. At
 * construction the logger hooks "level" messages on its system, which can change its level at run
 * time; the destructor removes that hook. The static helpers map level names and build
 * source-location texts.
 */
#include "corelib/ims/Logger.h"

#include <cstdio>
#include <utility>

#include "corelib/base/GlobalData.h"
#include "corelib/base/ProcessIds.h"
#include "corelib/base/StringTools.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

int Logger::MainLevel = 7;
std::uint32_t Logger::Revision = 0;

namespace {

// A level name's index is its number, for example "warning" is at index 3.
const char* const kLevelNames[] = {"none",    "fatal", "error", "warning", "info",
                                   "verbose", "debug", "trace", "flood"};
// Evaluates to 9, the count of names in kLevelNames, covering levels 0 to 8.
constexpr int kLevelCount = sizeof kLevelNames / sizeof kLevelNames[0];

}  // namespace

Logger::LogMessageParameter::~LogMessageParameter() = default;

Logger::Logger()
    : ImsAgent("logger"), loggerName_("anonymous"), level_(7), hookId_(0), owner_(nullptr) {
  // Run after the base constructor has bound system_, since the hook is set on that system.
  setLevelHook();
}

Logger::Logger(const std::string& name, ImsAgent* owner)
    : ImsAgent("logger"), loggerName_(name), level_(7), hookId_(0), owner_(owner) {
  setLevelHook();
}

Logger::~Logger() {
  // A hook id of 0 means the hook was never set, so there is nothing to remove.
  if (hookId_ != 0) ImsAgent::removeMessageHook(hookId_);
}

void Logger::setLevelHook() {
  try {
    // The hook is not a one-time hook, so it keeps receiving level messages until the destructor
    // removes it.
    hookId_ = ImsAgent::setMessageHook(false, "debug", "level", "", HookNormal);
  } catch (const Exception&) {
    hookId_ = 0;  // the logger works on without level messages
  }
}

// For example, "imsagentlogger" becomes "imsagentlo".
void Logger::setName(const std::string& name) { loggerName_ = name.substr(0, 10); }

#define ZORVAT_LOGGER_LEVEL_METHOD(method, level)                          \
  void Logger::method(const std::string& text) const {                     \
    if (passes(level)) log(level, text, ParamStream());                    \
  }                                                                        \
  void Logger::method(const std::string& text, ParamStream values) const { \
    if (passes(level)) log(level, text, std::move(values));                \
  }                                                                        \
  void Logger::method(const Exception& e) const {                          \
    if (passes(level)) log(level, e);                                      \
  }

// Each expansion defines three overloads that test the level first, so text below the level costs
// no record and no send.
ZORVAT_LOGGER_LEVEL_METHOD(fatal, 1)
ZORVAT_LOGGER_LEVEL_METHOD(error, 2)
ZORVAT_LOGGER_LEVEL_METHOD(warning, 3)
ZORVAT_LOGGER_LEVEL_METHOD(info, 4)
ZORVAT_LOGGER_LEVEL_METHOD(verbose, 5)
ZORVAT_LOGGER_LEVEL_METHOD(debug, 6)
ZORVAT_LOGGER_LEVEL_METHOD(trace, 7)
ZORVAT_LOGGER_LEVEL_METHOD(flood, 8)

#undef ZORVAT_LOGGER_LEVEL_METHOD

void Logger::log(int level, std::string text, ParamStream values) const {
  LogMessageParameter record;
  record.level = level;
  record.source = loggerName_;
  record.time = DateTime::getCurrentTime();
  record.threadId = static_cast<std::int64_t>(currentThreadId());
  record.processId = currentProcessId();
  record.text = std::move(text);
  record.values = std::move(values);

  // The message does not own the record, which lives only during the send.
  ImsMessage message("debug", level <= 3 ? "functional" : "debug", StringTools::toString(level),
                     &record);
  // Sending stamps this logger as the source; that is all it changes of the logger.
  auto* self = const_cast<Logger*>(this);
  try {
    if (owner_ != nullptr) {
      self->sendMessage(*owner_, message);
    } else {
      self->sendMessage(message);
    }
  } catch (Exception& e) {
    const std::string fullText = e.getFullMessage(true);
    GlobalData::quit(fullText);
    std::printf("FATAL ERROR: %s\n", fullText.c_str());
    std::fflush(stdout);
  }
}

void Logger::log(int level, const Exception& e) const {
  // Recurses before logging e itself, so the deepest causes come out first.
  for (const Exception& cause : e.getContainedExceptions()) log(level, cause);
  if (!e.getMessage().empty() || !e.getMessageW().empty()) {
    log(level, e.getName() + ": " + e.getMessageWithLocation(), e.getValues());
  } else if (e.getContainedExceptions().empty()) {
    log(level, e.getName() + ": <NO MESSAGE>", ParamStream());
  } else {
    log(level, e.getName() + ": Container for above exceptions", ParamStream());
  }
}

void Logger::fail(FailProcedure procedure, const std::string& first, const std::string& second,
                  const std::string& third, const std::string& fourth) const {
  fail(procedure, first, second, third, fourth, ParamStream());
}

void Logger::fail(FailProcedure procedure, const std::string& first, const std::string& second,
                  const std::string& third, const std::string& fourth, ParamStream values) const {
  switch (procedure) {
    case FailDebug:
      debug(first + ": " + third, std::move(values));
      break;
    case FailWarning:
      warning("@" + second + "{" + third + "}" + fourth, std::move(values));
      break;
    case FailError:
      error("@" + second + "{" + third + "}" + fourth, std::move(values));
      break;
    case FailFatal:
      fatal("@" + second + "{" + third + "}" + fourth, std::move(values));
      break;
    default:
      break;
  }
}

MessageHandleCode Logger::hookMessage(std::uint64_t hookId, const ImsMessage& message) {
  // Other hooks that reach this agent are ignored here.
  if (hookId != hookId_) return NotHandled;
  return handleMessage(message);
}

MessageHandleCode Logger::handleMessage(const ImsMessage& message) {
  if (message.getGeneralType() != "debug" || message.getGroupType() != "level") return NotHandled;
  // An unreadable number reads as 0 and turns the logger off.
  const std::int32_t level = StringTools::toInt32(message.getMessageType());
  // A number above MainLevel is dropped. For example, with MainLevel 7, "9" leaves the level
  // unchanged, while "4" sets it to 4.
  if (level >= 0 && level <= MainLevel) level_ = level;
  return Handled;
}

std::string Logger::mapDebugLevel(int level) {
  if (level < 0 || level >= kLevelCount) return "undefined";
  return kLevelNames[level];
}

int Logger::mapDebugLevel(std::string name) {
  StringTools::lower(name);
  for (int level = 0; level < kLevelCount; ++level) {
    if (name == kLevelNames[level]) return level;
  }
  // An unknown name maps to 0, the same number as "none".
  return 0;
}

bool Logger::isValidDebugLevel(const std::string& name) {
  std::string lowered = name;
  StringTools::lower(lowered);
  for (const char* levelName : kLevelNames) {
    if (lowered == levelName) return true;
  }
  return false;
}

std::string Logger::formatSource(std::string path, unsigned int line) {
#ifdef _WIN32
  // Both separators: the compilers of a Windows build write either into source paths.
  const char* const kDirSeparators = "\\/";
#else
  const char* const kDirSeparators = "/";
#endif
  const std::string::size_type cut = path.find_last_of(kDirSeparators);
  // A path with no separator is kept whole.
  if (cut != std::string::npos) path.erase(0, cut + 1);

  std::string text = " @logsrc{file=\"";
  text += path;
  text += "\" line=";
  text += std::to_string(line);
  if (Revision != 0) {
    text += " rev=";
    text += std::to_string(Revision);
  }
  text += "};";
  return text;
}

}  // namespace ZorvatCorelib
