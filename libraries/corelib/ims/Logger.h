#pragma once

#include <cstdint>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/ImsMessage.h"

// What Logger::fail does: FailDebug logs "<first>: <third>" at debug level; the others log
// "@<second>{<third>}<fourth>" at warning, error or fatal level; any other value nothing.
enum FailProcedure : int {
  FailDebug = 1,
  FailWarning = 2,
  FailError = 3,
  FailFatal = 4,
};

namespace ZorvatCorelib {

// The core library's levelled logger, itself a bus agent named "logger". A level method whose
// level L passes both tests (this logger's level >= L and MainLevel >= L) builds one record
// and sends it as the message ("debug", "functional" for L <= 3 else "debug", "<L>") on the
// logger's system, or straight to the owner agent when there is one. Whoever hooks or owns the
// records writes them. Levels: 0 none, 1 fatal, 2 error, 3 warning, 4 info, 5 verbose,
// 6 debug, 7 trace, 8 flood.
//
// The level changes only through ("debug", "level", "<n>") messages received on the logger's
// own hook. A library exception while a record is sent sets the quit state and prints
// "FATAL ERROR: <text>" on standard output; the caller sees nothing. Loggers may be built
// during static initialisation (the bus is created on first use). No lock of its own: levels
// are plain integers.
//
// formatSource needs none of a logger's state: it makes the location text that every core and
// file library exception records for the place it was raised.
class Logger : public ImsAgent {
 public:
  // One log record; exists only while it is sent.
  class LogMessageParameter : public ImsMessageParameter {
   public:
    LogMessageParameter() = default;
    ~LogMessageParameter() override;

    int level = 0;
    std::string source;         // the logger name
    std::uint64_t time = 0;     // DateTime::getCurrentTime
    std::int64_t threadId = 0;  // kernel thread id
    int processId = 0;
    std::string text;  // with '%' placeholders
    ParamStream values;
  };

  // Named "anonymous", level 7, no owner, on the default system.
  Logger();
  // owner: when not null, records go to owner->handleMessage instead of the bus.
  Logger(const std::string& name, ImsAgent* owner);
  // Removes the level hook.
  ~Logger() override;

  // Keeps at most the first 10 characters.
  void setName(const std::string& name);
  // This logger's own level (MainLevel caps it separately).
  int getLevel() const { return level_; }

  void fatal(const std::string& text) const;
  void fatal(const std::string& text, ParamStream values) const;
  void fatal(const Exception& e) const;
  void error(const std::string& text) const;
  void error(const std::string& text, ParamStream values) const;
  void error(const Exception& e) const;
  void warning(const std::string& text) const;
  void warning(const std::string& text, ParamStream values) const;
  void warning(const Exception& e) const;
  void info(const std::string& text) const;
  void info(const std::string& text, ParamStream values) const;
  void info(const Exception& e) const;
  void verbose(const std::string& text) const;
  void verbose(const std::string& text, ParamStream values) const;
  void verbose(const Exception& e) const;
  void debug(const std::string& text) const;
  void debug(const std::string& text, ParamStream values) const;
  void debug(const Exception& e) const;
  void trace(const std::string& text) const;
  void trace(const std::string& text, ParamStream values) const;
  void trace(const Exception& e) const;
  void flood(const std::string& text) const;
  void flood(const std::string& text, ParamStream values) const;
  void flood(const Exception& e) const;

  // Builds and sends one record, without level test.
  void log(int level, std::string text, ParamStream values) const;
  // Logs e's nested causes first (causes of causes before them), then e itself as
  // "<name>: <message with locations>", or "<name>: <NO MESSAGE>" / "<name>: Container for
  // above exceptions" when it has no message.
  void log(int level, const Exception& e) const;

  void fail(FailProcedure procedure, const std::string& first, const std::string& second,
            const std::string& third, const std::string& fourth) const;
  void fail(FailProcedure procedure, const std::string& first, const std::string& second,
            const std::string& third, const std::string& fourth, ParamStream values) const;

  // Answers the logger's own level hook; NotHandled for any other id.
  MessageHandleCode hookMessage(std::uint64_t hookId, const ImsMessage& message) override;
  // ("debug", "level", "<n>"): n not above MainLevel becomes the level (unreadable: 0; a
  // negative n changes nothing); answers Handled. Anything else: NotHandled.
  MessageHandleCode handleMessage(const ImsMessage& message) override;

  // The level's name; "undefined" for any other number.
  static std::string mapDebugLevel(int level);
  // The number of a level name, in any case; 0 for an unknown name.
  static int mapDebugLevel(std::string name);
  static bool isValidDebugLevel(const std::string& name);

  // Returns ` @logsrc{file="<base name of path>" line=<line>};`, with ` rev=<Revision>` before
  // the closing brace when Revision is not 0. Example: ` @logsrc{file="c.cc" line=42};`.
  static std::string formatSource(std::string path, unsigned int line);

  // Process-wide ceiling of every logger; 7 at start.
  static int MainLevel;
  // Build revision shown in location texts when not 0. Nothing in these programs sets it.
  static std::uint32_t Revision;

 private:
  bool passes(int level) const { return level_ >= level && MainLevel >= level; }
  void setLevelHook();

  std::string loggerName_;
  int level_;
  std::uint64_t hookId_;  // 0: no level hook
  ImsAgent* owner_;
};

}  // namespace ZorvatCorelib
