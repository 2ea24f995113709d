/*
 * Builds, reconfigures and feeds an application's logging objects. startup fills a LoggerSetup
 * from settings-store keys, creating messenger, centre and the application's unit in that order,
 * and hands a setup that already has a unit to configure instead. configure re-reads log folder,
 * time mode, rotation, severity and debug level from the setup's ConfReader. Rotation and
 * counter-prefix settings are touched only while the messenger is not threaded. The line prefix is
 * one process-wide string shared by every centre under its own mutex.
 */
#include "logconf/LoggerCentre.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "common/SystemInfo.h"
#include "common/TimeSpan.h"
#include "logconf/ConfReader.h"
#include "logconf/LogMessenger.h"
#ifdef _WIN32
#include "logconf/LogMessengerIPC.h"
#endif
#include "logconf/LogRecord.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerUnit.h"

namespace Zorvat {

namespace {

// Settings-store keys, read only by startup.
constexpr char kStartupLogDirKey[] = "StartupLogDir";
constexpr char kStartupDebugLevelKey[] = "StartupDebugLevel";
constexpr char kStartupRotationKey[] = "LogFileRotationScheme";
// Configuration keys, read only by configure through the setup's ConfReader.
constexpr char kLogDirKey[] = "Zorvat.directories.log";
constexpr char kTimeModeKey[] = "log.time";
constexpr char kRotationSchemeKey[] = "log.rotation.scheme";
constexpr char kRotationTimeKey[] = "log.rotation.time";
constexpr char kRotationSizeKey[] = "log.rotation.size";
constexpr char kSeverityKey[] = "log.global.severity";
constexpr char kDebugLevelKey[] = "log.global.debug-level";
// The configuration getters' result for a value that was found.
constexpr int kFound = 0;

// Guards linePrefix, which is static state and not per centre.
std::mutex prefixLock;
std::string linePrefix;

// Applies the ','-separated parts of a rotation scheme in order; parts are compared exactly.
void applyRotationScheme(const std::string& text) {
  std::vector<std::string> parts;
  // The maximum part count is large enough to split the whole text.
  StringTools::split(text, ',', parts, 2147483647, false);
  for (const std::string& part : parts) {
    // "none" clears what earlier parts added, so order matters: "size,none,init" leaves only init.
    if (part == "none") {
      LoggerAgentFile::setRotationScheme(0);
    } else if (part == "init") {
      LoggerAgentFile::addRotationScheme(LoggerAgentFile::kRotateInit);
    } else if (part == "time") {
      LoggerAgentFile::addRotationScheme(LoggerAgentFile::kRotateTime);
    } else if (part == "size") {
      LoggerAgentFile::addRotationScheme(LoggerAgentFile::kRotateSize);
    }
  }
}

// Appends the application's own sub-folder and creates what is missing of the folder.
bool makeApplicationDir(std::string& dir, int application) {
  // dir is changed in place even when the folder cannot be made.
  dir += LogCommons::getApplicationName(application);
  FileUtils::completeDirName(dir);
  return FileUtils::verifyPath(dir);
}

}  // namespace

LoggerCentre::LoggerCentre(int application, const SmartPointer<LogMessenger>& messenger)
    : application_(application), messenger_(messenger) {}

LoggerCentre::~LoggerCentre() = default;

int LoggerCentre::log(LogRecord& record) {
  // Without a messenger the record is left untouched.
  if (messenger_.isNull()) return 0;
  // Stamped before toText so that the text carries the application id.
  record.application = application_;
  return messenger_.get()->log(record.toText());
}

int LoggerCentre::log(const std::string& recordText) {
  if (messenger_.isNull()) return 0;
  return messenger_.get()->log(recordText);
}

void LoggerCentre::setLinePrefix(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(prefixLock);
  linePrefix = prefix;
}

std::string LoggerCentre::getLinePrefix() {
  std::lock_guard<std::mutex> lock(prefixLock);
  return linePrefix;
}

bool LoggerCentre::startup(LoggerSetup& setup, bool applicationDir) {
  // The caller's applicationDir is not passed on: configure is always called with false here.
  if (!setup.unit.isNull()) return configure(setup, false);
  const bool threaded = LogMessenger::isThreaded();
  if (!threaded) {
    LoggerAgentFile::setCounterPrefix(LogCommons::getApplicationName(setup.application));
  }
  if (setup.logDir.empty()) {
    std::string dir;
    // When the key is missing, "ERROR!!!" goes to stdout, logDir stays empty, and startup goes on.
    if (SystemInfo::getSystemInfo(kStartupLogDirKey, dir) != SystemInfo::kDone) {
      std::fputs("ERROR!!!\n", stdout);
      std::fflush(stdout);
    } else {
      setup.logDir = dir;
    }
  }
  FileUtils::correctSeparation(setup.logDir);
  FileUtils::completeDirName(setup.logDir);
  if (applicationDir && !makeApplicationDir(setup.logDir, setup.application)) return false;

  long level = 0;
  // A failed read counts as 0; values outside 0..5, such as 7, leave the current level.
  if (SystemInfo::getSystemInfo(kStartupDebugLevelKey, level) != SystemInfo::kDone) level = 0;
  if (level >= 0 && level <= 5) LoggerUnit::setDebugLevel(static_cast<int>(level));

  if (!threaded) {
    std::string scheme;
    // An empty or missing scheme keeps the current one; this scheme only adds to it unless it
    // contains "none".
    if (SystemInfo::getSystemInfo(kStartupRotationKey, scheme) == SystemInfo::kDone &&
        !scheme.empty()) {
      applyRotationScheme(scheme);
    }
  }

  // On an exception, pointers already assigned stay in setup.
  try {
#ifdef _WIN32
    // Windows also forwards the records to the product's core service.
    setup.messenger = SmartPointer<LogMessenger>(new LogMessengerIPC());
#else
    setup.messenger = SmartPointer<LogMessenger>(new LogMessenger());
#endif
    // logDir already ends in a separator from completeDirName above, so plain concatenation gives
    // the path.
    setup.messenger.get()->setLogFile(setup.logDir + setup.logFileName);
    setup.centre = SmartPointer<LoggerCentre>(new LoggerCentre(setup.application, setup.messenger));
    setup.unit = SmartPointer<LoggerUnit>(new LoggerUnit(setup.centre, setup.module));
  } catch (...) {
    return false;
  }
  return !setup.unit.isNull();
}

bool LoggerCentre::configure(LoggerSetup& setup, bool applicationDir) {
  // Without a reader nothing is changed.
  if (setup.configuration.isNull()) return false;
  ConfReader& reader = *setup.configuration.get();

  std::string dir;
  if (reader.getDirName(kLogDirKey, dir) == kFound) {
    if (!applicationDir || makeApplicationDir(dir, setup.application)) {
      // The new folder is adopted only when it exists (or was made) and differs from the current
      // one. The file name is cut to its base name, and only then is the messenger redirected.
      if (FileUtils::verifyPath(dir) && dir != setup.logDir) {
        setup.logDir = dir;
        setup.logFileName = FileUtils::getBaseName(setup.logFileName);
        if (!setup.messenger.isNull()) {
          setup.messenger.get()->setLogFile(setup.logDir + setup.logFileName);
        }
      }
    }
  }

  std::string timeMode = "local";
  reader.getString(kTimeModeKey, timeMode, true, false);
  // Any mode other than "local" or "zulu" gives 0.
  LoggerUnit::setTimeMode(timeMode == "local" ? 1 : timeMode == "zulu" ? 2 : 0);

  if (!LogMessenger::isThreaded()) {
    // Sampled before the scheme is replaced, so armInitRotation runs only when init is newly
    // added, not on every reconfigure that keeps it.
    const bool hadInit = (LoggerAgentFile::getRotationScheme() & LoggerAgentFile::kRotateInit) != 0;
    std::string scheme;
    // A found scheme replaces the whole scheme; an absent one keeps it.
    if (reader.getString(kRotationSchemeKey, scheme, true, true) == kFound) {
      LoggerAgentFile::setRotationScheme(0);
      applyRotationScheme(scheme);
    }
    // A period past the 32-bit spans would wrap round to some other one.
    SpanT period = TimeSpan().getTime();
    // An absent or out-of-range period falls back to a default-constructed TimeSpan.
    LoggerAgentFile::setRotationTime(
        reader.getTimeSpanWithin(kRotationTimeKey, period, 0, TimeSpan::kLargestSeconds) == kFound
            ? TimeSpan(period)
            : TimeSpan());
    // An absent size keeps the default limit; 0 itself turns size rotation off.
    std::int64_t size = 0;
    // A negative size, such as -1, also falls back to the default limit.
    LoggerAgentFile::setRotationSize(reader.getInteger(kRotationSizeKey, size) == kFound &&
                                             size >= 0
                                         ? static_cast<unsigned long>(size)
                                         : LoggerAgentFile::kDefaultRotationSizeMiB);
    const bool hasInit = (LoggerAgentFile::getRotationScheme() & LoggerAgentFile::kRotateInit) != 0;
    if (hasInit && !hadInit) LoggerAgentFile::armInitRotation();
  }

  std::string severity;
  if (reader.getString(kSeverityKey, severity, true, false) != kFound) {
    LoggerUnit::setSeverity(LogCommons::kNotice);
  } else {
    const int id = LogCommons::getSeverityId(severity);
    // Ids above kNothing leave the threshold unchanged.
    if (id <= LogCommons::kNothing) LoggerUnit::setSeverity(id);
  }

  std::int64_t level = 0;
  if (reader.getInteger(kDebugLevelKey, level) != kFound) level = 0;
  // Same 0..5 rule as at startup: 9 keeps the current level.
  if (level >= 0 && level <= 5) LoggerUnit::setDebugLevel(static_cast<int>(level));
  return true;
}

}  // namespace Zorvat
