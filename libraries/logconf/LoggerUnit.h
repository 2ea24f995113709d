#pragma once

#include <string>

#include "common/SmartPointer.h"
#include "logconf/ParamStream.h"

namespace Zorvat {

class LoggerCentre;

// The logging handle of one module. One call per severity sends a numbered catalogue
// message (code and parameters; the text comes from the catalogue when the line is
// rendered); the debug calls send texts in the code's own words at levels 0-5.
//
// Thresholds are process-wide: a catalogue message is sent when its severity is at or above
// getSeverity(), a debug text when its level is at or below getDebugLevel(). Every call
// answers 1 when the event was below its threshold, 0 when the unit has no centre (such a
// unit logs nothing and is always safe to call), otherwise 1 when the line was written and
// 0 when not.
//
// The unit does not own its centre. REQUIRES: the centre outlives the unit. Units may be
// called from any thread.
class LoggerUnit {
 public:
  // A null centre makes a silent unit.
  LoggerUnit(const SmartPointer<LoggerCentre>& centre, int module);
  virtual ~LoggerUnit();
  LoggerUnit(const LoggerUnit&) = delete;
  LoggerUnit& operator=(const LoggerUnit&) = delete;

  int notice(int code);
  int notice(int code, ParamStream params);
  int warning(int code);
  int warning(int code, ParamStream params);
  int error(int code);
  int error(int code, ParamStream params);
  int critical(int code);
  int critical(int code, ParamStream params);
  int fatal(int code);
  int fatal(int code, ParamStream params);
  // Any severity, encoded parameters (ParamStream::getText), no threshold test.
  int log(int severity, int code, const std::string& paramText);

  int debug(int level, const char* text);
  int debug(int level, const std::string& text);
  // The format is filled as a catalogue text is (LogCommons::format) before sending.
  int debug(int level, const char* format, ParamStream params);
  int debug(int level, const std::string& format, ParamStream params);

  int getModule() const { return module_; }

  // An empty list to start a chain: unit.error(3, LoggerUnit::params() << name << count).
  static ParamStream params() { return ParamStream(); }
  // 0-5; other values are ignored.
  static void setSeverity(int severity);
  static int getSeverity();
  // 0-5; other values are ignored. Test it before building costly debug texts.
  static void setDebugLevel(int level);
  static int getDebugLevel();
  // 1 local, 2 zulu, 0 other; any value is taken.
  static void setTimeMode(int mode);
  static int getTimeMode();

 private:
  // A catalogue message that passes the severity threshold.
  int message(int severity, int code, const std::string& paramText);
  int send(int severity, int code, const std::string& paramText);
  int sendDebug(int level, const std::string& text);

  int module_;
  LoggerCentre* centre_;
};

}  // namespace Zorvat
