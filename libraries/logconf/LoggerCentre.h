#pragma once

#include <string>

#include "common/SmartPointer.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerSetup.h"

namespace Zorvat {

struct LogRecord;

// The one hub of an application's logging: stamps the application id on the records of
// every unit, turns them into record text and hands them to the messenger. The static
// startup and configure build and reconfigure the whole set of logging objects in a
// LoggerSetup.
//
// Typical start of an application:
//   setup.logFileName = "seatrak.log";
//   LoggerCentre::startup(setup, false);           // settings store: StartupLogDir, ...
//   LoggerUnit confUnit(setup.centre, LogCommons::kModuleConfiguration);
//   setup.configuration = SmartPointer<ConfReader>(new ConfReader(...));
//   LoggerCentre::configure(setup, false);         // configuration keys log.*
// A test logs into its own folder by setting setup.logDir to it before startup.
//
// The centre does not lock; its messenger's agent serialises the writers.
class LoggerCentre {
 public:
  LoggerCentre(int application, const SmartPointer<LogMessenger>& messenger);
  virtual ~LoggerCentre();
  LoggerCentre(const LoggerCentre&) = delete;
  LoggerCentre& operator=(const LoggerCentre&) = delete;

  // Sets the record's application id and passes its text on: 1 written, 0 not (or no
  // messenger).
  int log(LogRecord& record);
  int log(const std::string& recordText);
  SmartPointer<LogMessenger> getMessenger() const { return messenger_; }
  int getApplication() const { return application_; }

  // Written with a following '.' before the thread id of every line while not empty.
  static void setLinePrefix(const std::string& prefix);
  static std::string getLinePrefix();

  // First start of logging, from the settings-store keys "StartupLogDir",
  // "StartupDebugLevel" and "LogFileRotationScheme": creates messenger, centre and the
  // application's unit in setup, logging into setup.logDir + setup.logFileName (with
  // applicationDir, into a sub-folder named after the application). A setup that already
  // has a unit is reconfigured instead. False when the folder cannot be made or the objects
  // cannot be created.
  static bool startup(LoggerSetup& setup, bool applicationDir);
  // Reconfiguration from setup.configuration: log folder, time mode, rotation, severity
  // threshold and debug level (keys "Zorvat.directories.log", "log.time", "log.rotation.*",
  // "log.global.severity", "log.global.debug-level"). False only without a reader.
  static bool configure(LoggerSetup& setup, bool applicationDir);

 private:
  int application_;
  SmartPointer<LogMessenger> messenger_;
};

}  // namespace Zorvat
