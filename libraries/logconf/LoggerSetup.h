#pragma once

#include <string>

#include "common/SmartPointer.h"
#include "logconf/LogCommons.h"

namespace Zorvat {

class ConfReader;
class LoggerCentre;
class LoggerUnit;
class LogMessenger;

// The logging objects of one application, filled by LoggerCentre::startup and read by
// LoggerCentre::configure. The application embeds one, sets the directory, file name,
// application and module before startup, and sets `configuration` once its configuration
// file is open. The counted pointers share their objects with whoever copies them; the
// record itself is not copied.
struct LoggerSetup {
  LoggerSetup();
  ~LoggerSetup();
  LoggerSetup(const LoggerSetup&) = delete;
  LoggerSetup& operator=(const LoggerSetup&) = delete;

  // Empty: startup reads "StartupLogDir" from the settings store.
  std::string logDir;
  // The log file's name inside logDir.
  std::string logFileName;
  int application = LogCommons::kApplicationSeatrak;
  // The module of the application's own unit.
  int module = LogCommons::kModuleSeatrak;
  SmartPointer<LoggerCentre> centre;
  SmartPointer<LogMessenger> messenger;
  // The application's own unit.
  SmartPointer<LoggerUnit> unit;
  SmartPointer<ConfReader> configuration;
};

}  // namespace Zorvat
