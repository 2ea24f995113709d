#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"
#include "logconf/CodePage.h"
#include "logconf/ConfReader.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/Seatrak.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Flex.h"

namespace Zorvat {

namespace {

constexpr int kMsgTempDirMissing = 6;
constexpr int kMsgKeyUnreadable = 7;

constexpr char kUniqueFilesKey[] = "seatrak.log.unique-files";
constexpr char kDebugLevelKey[] = "seatrak.log.debug-level";
constexpr char kDeleteOldKey[] = "seatrak.log.unique-files.delete-old";
constexpr char kLogDirKey[] = "Zorvat.directories.log";
constexpr char kInputDataKey[] = "seatrak.log.input-data";
constexpr char kCollectLicenseFilesKey[] = "seatrak.collect-license-files";
constexpr char kUseFqdnNamesKey[] = "seatrak.use-fqdn-names";
constexpr char kPrimeTimeKey[] = "seatrak.primetime";
constexpr char kAbaqusMapKey[] = "seatrak.abaqus-mapfile";
constexpr char kIncludeExcludeKey[] = "seatrak.include_exclude";
constexpr char kSelectedFeaturesKey[] = "seatrak.selected-features";
constexpr char kPeriodKey[] = "seatrak.period";
constexpr char kOffsetKey[] = "seatrak.offset";
constexpr char kServerNameKey[] = "seatrak.server-name";
constexpr char kServerSeparatorKey[] = "seatrak.server-sep";
constexpr char kTempFileKey[] = "seatrak.temp-file";
constexpr char kTimeoutKey[] = "seatrak.timeout";
constexpr char kStatusLoggingKey[] = "seatrak.status-logging";
constexpr char kAnonymizeKey[] = "seatrak.anonymize";
constexpr char kWorkingDirKey[] = "seatrak.working-dir";
constexpr char kDefaultProductNamesKey[] = "seatrak.default-product-names";

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDefaultTimeout = 300;

bool found(int result) { return result == ConfReader::kFound; }

// The log file name with its trailing "-<digits>" (a unique-files suffix) and its suffix cut.
std::string rotationBaseName(const std::string& fileName, std::string& suffix) {
  std::string base = FileUtils::getBaseName(fileName);
  suffix = FileUtils::trimSuffix(base);
  const std::size_t dash = base.rfind('-');
  if (dash != std::string::npos && dash + 1 < base.size() &&
      base.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
    base.erase(dash);
  }
  return base;
}

}  // namespace

void Seatrak::readKeys(const std::string& installDir, const std::string& configurationDir,
                       RunSettings& settings) {
  ConfReader& conf = *setup_.configuration.get();
  const std::string pid = std::to_string(processId());

  bool uniqueFiles = false;
  conf.getBool(kUniqueFilesKey, uniqueFiles);
  if (uniqueFiles) {
    std::string name = FileUtils::getBaseName(setup_.logFileName);
    const std::string suffix = FileUtils::trimSuffix(name);
    setup_.logFileName = name + "-" + pid + "." + suffix;
    if (!setup_.messenger.isNull()) {
      setup_.messenger.get()->setLogFile(setup_.logDir + setup_.logFileName);
    }
    LoggerCentre::setLinePrefix("");
  }

  std::int64_t debugLevel = 0;
  std::string option;
  if (getOption(kDebugLevel, option)) {
    debugLevel = std::strtol(option.c_str(), nullptr, 10);
  } else {
    conf.getInteger(kDebugLevelKey, debugLevel);
  }
  if (debugLevel >= 0 && debugLevel <= 5) LoggerUnit::setDebugLevel(static_cast<int>(debugLevel));

  bool deleteOld = false;
  conf.getBool(kDeleteOldKey, deleteOld);
  std::string logDir;
  if (deleteOld && found(conf.getDirName(kLogDirKey, logDir))) {
    FileUtils::correctSeparation(logDir);
    FileUtils::completeDirName(logDir);
    std::string suffix;
    const std::string pattern =
        rotationBaseName(setup_.logFileName, suffix) + "_????????T??????_*." + suffix;
    for (const DirEntryT& entry : FileOps::readDir(logDir, pattern)) {
      if (entry.isFile != 0) FileUtils::remove(logDir + entry.name, false);
    }
  }

  std::string inputData;
  conf.getString(kInputDataKey, inputData, true, true);
  if (inputData == "on-error" || inputData == "always") {
    if (inputData == "on-error") {
      LicenseType::setInputDataMode(LicenseType::kInputLogOnError);
      logger().debug(1,
                     "Complete logging is now active. Will log all input data if a problem is "
                     "detected.");
    } else {
      LicenseType::setInputDataMode(LicenseType::kInputLogAlways);
      logger().debug(1, "Complete logging is now active. Will log all input data.");
    }
    std::string dir = installDir + "Log";
    conf.getDirName(kWorkingDirKey, dir);
    FileUtils::correctSeparation(dir);
    FileUtils::completeDirName(dir);
    LicenseType::setCompleteLogDir(dir);
  }

  bool collectLicenseFiles = false;
  conf.getBool(kCollectLicenseFilesKey, collectLicenseFiles);
  Flex::setCollectLicenseFiles(collectLicenseFiles);
  useFqdnNames_ = false;
  if (!found(conf.getBool(kUseFqdnNamesKey, useFqdnNames_))) useFqdnNames_ = false;

  // A file named on the command line or in the configuration must exist: its receiver
  // reports it missing. A file nobody named is optional: an installation without a
  // prime-time schedule, a map or rules must run without an error or warning every time.
  std::string primeTime = configurationDir + "primetime";
  const bool primeTimeNamed =
      getOption(kPrimeTimeFile, primeTime) || found(conf.getFileName(kPrimeTimeKey, primeTime));
  if (primeTimeNamed || FileOps::exists(primeTime)) {
    LicenseType::setPrimeTimeFile(primeTime);
  } else {
    logger().debug(1, "No prime-time schedule \"%s\": every time is outside prime time.",
                   LoggerUnit::params() << primeTime);
  }
  std::string abaqusMap;
  if (!getOption(kAbaqusMapFile, abaqusMap)) conf.getFileName(kAbaqusMapKey, abaqusMap);
  if (!abaqusMap.empty()) Abaqus::setMapFile(abaqusMap);
  std::string includeExclude;
  if (!getOption(kIncludeExclude, includeExclude)) {
    conf.getFileName(kIncludeExcludeKey, includeExclude);
  }
  if (!includeExclude.empty()) LicenseType::setIncludeExcludeFile(includeExclude);

  std::list<std::string> lists;
  conf.getSubObjects(kSelectedFeaturesKey, lists);
  for (const std::string& name : lists) {
    const std::string key = std::string(kSelectedFeaturesKey) + "." + name;
    std::string path;
    if (!found(conf.getFileName(key, path))) {
      logger().error(kMsgKeyUnreadable, LoggerUnit::params() << key);
      continue;
    }
    LicenseType::loadSelectedFeatures(name, path);
  }

  // Each time span is read into its default: a value of the wrong form is reported with the
  // value that is used instead. A negative period, interval or time-out, or any span that does
  // not fit the 32-bit spans, counts as one of the wrong form: the run would poll nothing, fail
  // every poll, or poll at a time the span wrapped round to.
  period_ = TimeSpan(kHour);
  SpanT span = period_.getTime();
  if (getOption(kPeriod, option)) {
    period_ = toDuration(option);
  } else if (found(conf.getTimeSpanWithin(kPeriodKey, span, 0, TimeSpan::kLargestSeconds))) {
    period_ = TimeSpan(span);
  }
  offset_ = TimeSpan();
  span = offset_.getTime();
  if (getOption(kOffset, option)) {
    offset_ = toDuration(option);
  } else if (found(conf.getTimeSpanWithin(kOffsetKey, span, -TimeSpan::kLargestSeconds,
                                          TimeSpan::kLargestSeconds))) {
    offset_ = TimeSpan(span);
  }
  logger().debug(5, "Got main offset = %s.", LoggerUnit::params() << offset_.toString());

  // Both go into every product name of the logs, which hold UTF-8; the command line comes in
  // the code page on Windows.
  std::string serverName;
  std::string separator;
  if (getOption(kServerName, serverName)) {
    serverName = CodePage::toUtf8(serverName);
  } else {
    conf.getUtf8String(kServerNameKey, serverName, true);
    conf.getUtf8String(kServerSeparatorKey, separator, true);
  }
  if (!serverName.empty()) LicenseType::setServerName(serverName);
  if (!separator.empty()) LicenseType::setServerSeparator(separator);

  std::string machine;
  std::string system;
  InventoryOps::getStaticInfo(domainName_, hostName_, machine, system);
  std::string agent = hostName_;
  getOption(kAgentName, agent);
  LicenseType::setClientName(agent);

  if (!getOption(kServerIp, settings.serverIps)) {
    std::vector<std::string> addresses;
    InventoryOps::getIP(addresses);
    settings.serverIps.clear();
    for (const std::string& address : addresses) {
      if (!settings.serverIps.empty()) settings.serverIps += ' ';
      settings.serverIps += address;
    }
  }
  settings.serverMac.clear();
  getOption(kServerMac, settings.serverMac);

  std::string tempFile = installDir + "temp/Seatrak.tmp";
  if (!getOption(kTempFile, tempFile)) conf.getFileName(kTempFileKey, tempFile);
  std::string tempDir = FileUtils::getDirName(tempFile);
  FileUtils::trimDirName(tempDir);
  if (!FileOps::exists(tempDir)) {
    // The working directory comes with its separator on Windows, without one on Linux.
    std::string moved = FileOps::getCWD();
    if (moved.empty() || (moved.back() != '/' && moved.back() != '\\')) moved += '/';
    moved += FileUtils::getBaseName(tempFile);
    logger().warning(kMsgTempDirMissing, LoggerUnit::params() << tempFile << moved);
    tempFile = moved;
  }
  LicenseType::setTempFile(tempFile);

  settings.timeout = TimeSpan(kDefaultTimeout);
  span = settings.timeout.getTime();
  if (getOption(kTimeout, option)) {
    settings.timeout = toDuration(option);
  } else if (found(conf.getTimeSpanWithin(kTimeoutKey, span, 0, TimeSpan::kLargestSeconds))) {
    settings.timeout = TimeSpan(span);
  }
  settings.statusLogging = false;
  conf.getBool(kStatusLoggingKey, settings.statusLogging);

  std::list<std::string> rules;
  conf.getSubObjects(kAnonymizeKey, rules);
  bool anonymize = true;
  conf.getBool(std::string(kAnonymizeKey) + ".active", anonymize);
  if (!rules.empty() && anonymize) {
    for (const std::string& name : rules) {
      const std::string prefix = std::string(kAnonymizeKey) + "." + name;
      std::string field;
      std::string method;
      if (!found(conf.getString(prefix + ".field", field))) {
        logger().warning(kMsgKeyUnreadable, LoggerUnit::params() << prefix + ".field");
        continue;
      }
      if (!found(conf.getString(prefix + ".method", method))) {
        logger().warning(kMsgKeyUnreadable, LoggerUnit::params() << prefix + ".method");
        continue;
      }
      LicenseType::setAnonymization(field, method);
    }
  }

  std::string workingDir;
  if (!found(conf.getDirName(kWorkingDirKey, workingDir))) {
    logger().error(kMsgKeyUnreadable, LoggerUnit::params() << kWorkingDirKey);
    throw SeatrakException(ST_WORKING_DIR, "dir=UNDEF", __FILE__, __LINE__);
  }
  // Without a folder of its own the run would write its logs into the folder it runs in, into
  // "/" or nowhere at all.
  if (workingDir.empty()) {
    throw SeatrakException(ST_WORKING_DIR, std::string(kWorkingDirKey) + " is empty", __FILE__,
                           __LINE__);
  }
  // The reader adds the separator before it removes blanks, so blanks read as "/": the value
  // as written tells them from "/" itself.
  std::string written;
  if (workingDir.size() == 1 && found(conf.getValue(kWorkingDirKey, "DirName", written)) &&
      written.size() > 1) {
    throw SeatrakException(ST_WORKING_DIR, std::string(kWorkingDirKey) + " is blank", __FILE__,
                           __LINE__);
  }
  FileUtils::completeDirName(workingDir);
  if (!FileUtils::verifyPath(workingDir)) {
    // The system answers a path longer than it takes as if nothing were there.
    const std::string tooLong = FileUtils::tooLongReason(workingDir);
    if (!tooLong.empty()) {
      throw SeatrakException(ST_PATH_TOO_LONG, "working-dir " + workingDir + ": " + tooLong,
                             __FILE__, __LINE__);
    }
    throw SeatrakException(ST_WORKING_DIR, workingDir, __FILE__, __LINE__);
  }
  // Only a path that exists as something else is refused: FileOps counts "/" as missing, and
  // the root of a network share may not answer for itself either, yet both are folders.
  if (FileOps::exists(workingDir) && !FileOps::isDir(workingDir)) {
    std::string shown = workingDir;
    FileUtils::trimDirName(shown);
    throw SeatrakException(ST_WORKING_DIR,
                           std::string(kWorkingDirKey) + " \"" + shown + "\" is not a folder",
                           __FILE__, __LINE__);
  }
  FileUtils::correctSeparation(workingDir);
  FileUtils::completeDirName(workingDir);
  LicenseType::setWorkingDir(workingDir);

  settings.fileBaseName = "Seatrak";
  getOption(kFileBaseName, settings.fileBaseName);

  if (getOption(kTestPolls, option)) {
    std::string interval;
    testInterval_ = TimeSpan(std::int64_t{1});
    if (getOption(kTestInterval, interval)) {
      testInterval_ =
          TimeSpan(static_cast<std::int64_t>(std::strtol(interval.c_str(), nullptr, 10)));
    }
    if (testInterval_.getSeconds() < 1) {
      testInterval_ = TimeSpan(std::int64_t{1});
      fastTest_ = true;
    }
    testPolls_ = std::strtol(option.c_str(), nullptr, 10);
    if (testPolls_ != 0) period_ = TimeSpan(testInterval_.getSeconds() * testPolls_);
  } else {
    testPolls_ = 0;
  }
}

void Seatrak::readDefaultProductNames() {
  ConfReader& conf = *setup_.configuration.get();
  std::list<std::string> names;
  conf.getSubObjects(kDefaultProductNamesKey, names);
  for (const std::string& name : names) {
    std::string value;
    if (!found(
            conf.getUtf8String(std::string(kDefaultProductNamesKey) + "." + name, value, true))) {
      continue;
    }
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) {
      LicenseType::setDefaultProductName(value, "");
    } else {
      LicenseType::setDefaultProductName(value.substr(0, equals), value.substr(equals + 1));
    }
  }
}

}  // namespace Zorvat
