#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "common/SystemInfo.h"
#include "logconf/ConfReader.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/Seatrak.h"
#include "seatrak/datalog/Crypto.h"
#ifdef _WIN32
#include "seatrak/licensetypes/TerminalServer.h"
#endif

namespace Zorvat {

namespace {

constexpr int kMsgConfigurationFileMissing = 19;
constexpr int kMsgStarted = 21;
constexpr int kMsgStartFailed = 22;
constexpr int kMsgKeyUnreadable = 7;
constexpr int kMsgCatalogueFailed = 30;

constexpr char kInstallDirSetting[] = "InstallDir";
constexpr char kLogFileSetting[] = "SeatrakDebugLog";
constexpr char kLogDirSetting[] = "StartupLogDir";
constexpr char kConfigurationDirSetting[] = "ConfigurationDir";
constexpr char kDefaultLogFile[] = "SeatrakDebug.log";
constexpr char kConfigurationFileName[] = "seatrak.conf";
constexpr char kRootKey[] = "Zorvat.directories.root";
constexpr char kCatalogueDirKey[] = "Zorvat.directories.conf";

// A settings-store text; false when the store lacks it or holds another type.
bool setting(const char* key, std::string& value) {
  return SystemInfo::getSystemInfo(key, value) == SystemInfo::kDone;
}

}  // namespace

Seatrak::Seatrak(Blank) {}

Seatrak::Seatrak(int argc, char** argv) : Seatrak(Blank{}) {
  OptionList::List list;
  OptionList::parse(argc, argv, list);
  parseOptions(list);
  // A command line that cannot be read stops the run before anything else is looked at: its
  // refusals are all that standard error shows.
  if (helpRequested_ || !ok_) return;

  LicenseTypeList types;
  try {
    startUp(types);
  } catch (Exception& caught) {
    // Objects made before the failure are not used; they go with the local list.
    types.clear();
    addError(caught.getDetailedMessage());
  }
  licenseTypes_ = types;
  // A start-up that stopped without a word of its own still needs one.
  if (licenseTypes_.empty() && ok_) addError(kNoLicenseTypes);

  if (ok_) {
    logger().notice(kMsgStarted);
  } else {
    std::string text = errors_.str();
    if (!text.empty()) text.pop_back();
    logger().fatal(kMsgStartFailed, LoggerUnit::params() << text);
  }
}

Seatrak::~Seatrak() {
  // Data logs are finished by the destructors of their licence types, which log.
  for (SmartPointer<LicenseType>& type : licenseTypes_) type.kill();
  licenseTypes_.clear();
  LicenseType::setLogger(SmartPointer<LoggerUnit>());
  setup_.configuration.kill();
  setup_.unit.kill();
  setup_.centre.kill();
  setup_.messenger.kill();
  if (LogMessenger::getLogCommons() == &catalogue_) LogMessenger::setLogCommons(nullptr);
}

void Seatrak::startUp(LicenseTypeList& types) {
  LoggerCentre::setLinePrefix(std::to_string(processId()));

  std::string installDir;
  if (!setting(kInstallDirSetting, installDir)) {
    // The stored value ends with a separator and the names below are put right behind it;
    // the working directory must end with one too.
    installDir = FileOps::getCWD();
    FileUtils::completeDirName(installDir);
  }

  std::string logFile;
  if (!setting(kLogFileSetting, logFile) || logFile.empty()) logFile = kDefaultLogFile;
  setup_.logFileName = std::to_string(processId()) + "-" + logFile;
  if (!setting(kLogDirSetting, setup_.logDir) || setup_.logDir.empty()) {
    setup_.logDir = installDir + "Log/";
  }
  setup_.application = LogCommons::kApplicationSeatrak;
  setup_.module = LogCommons::kModuleSeatrak;
  if (!LoggerCentre::startup(setup_, false)) return;

  LicenseType::setLogger(setup_.unit);
  logger().debug(1, "Reading configuration...");

  std::string configurationDir;
  if (!setting(kConfigurationDirSetting, configurationDir)) {
    configurationDir = installDir + "Configuration";
  }
  FileUtils::correctSeparation(configurationDir);
  FileUtils::completeDirName(configurationDir);
  // Until the configuration names its catalogue folder, messages take their texts from the
  // catalogue beside the configuration file, or else from the installation's configuration
  // folder: those of an unusable key file and of a missing or broken configuration file
  // above all.
  const std::string fileDir = configurationFileDir(configurationDir);
  if (!loadEarlyLogMessages(fileDir) && fileDir != configurationDir) {
    loadEarlyLogMessages(configurationDir);
  }

  // The signing keys of the installation must be in place before a licence type exists,
  // so that no data log is ever signed with other keys than the ones it is checked with.
  try {
    Crypto::loadInstallationKeys();
  } catch (Exception& caught) {
    addError(caught.getDescription());
    return;
  }

  if (!openConfiguration(configurationDir)) return;
#ifdef _WIN32
  // The terminal-session type reads its application mappings below this folder.
  TerminalServer::setConfDir(configurationDir);
#endif

  ConfReader& configuration = *setup_.configuration.get();
  std::string root;
  if (configuration.getDirName(kRootKey, root) == ConfReader::kFound) installDir = root;

  loadLogMessages();
  LogMessenger::setLogCommons(&catalogue_);
  LoggerCentre::configure(setup_, false);

  RunSettings settings;
  readKeys(installDir, configurationDir, settings);
  readDefaultProductNames();

  createLicenseTypes(types, installDir, settings);
  for (const std::string& warning : configuration.takeValueWarnings()) addNote(warning);
  if (types.empty()) addError(kNoLicenseTypes);
  if (!types.empty()) finishAbandonedLogs(types);
  if (!types.empty()) logger().debug(1, "Configuration read.\n");
}

bool Seatrak::openConfiguration(std::string& configurationDir) {
  setup_.configuration = SmartPointer<ConfReader>(new ConfReader(setup_.centre));
  if (setup_.configuration.isNull()) return false;
  ConfReader& reader = *setup_.configuration.get();

  std::string file;
  const bool fileGiven = getOption(kConfigurationFile, file);
  if (fileGiven) {
    configurationDir = configurationFileDir(configurationDir);
  } else {
    file = configurationDir + kConfigurationFileName;
  }
  if (fileGiven && !FileOps::exists(file)) {
    logger().fatal(kMsgConfigurationFileMissing);
    addError("Configuration file given at command line could not be found.");
    return false;
  }
  // A file that cannot be read, or one with a syntax error, must not start a run with
  // whatever part of it was read: entries after the error would silently go unpolled.
  if (!reader.buildTree(file)) {
    addError(reader.getBuildError().toString());
    return false;
  }
  return true;
}

namespace {

std::string catalogueModules() {
  return StringTools::getLower(LogCommons::getModuleName(LogCommons::kModuleSeatrak)) +
         ",configuration";
}

std::string normalisedDir(std::string dir) {
  FileUtils::correctSeparation(dir);
  FileUtils::completeDirName(dir);
  return dir;
}

}  // namespace

bool Seatrak::loadEarlyLogMessages(const std::string& dir) {
  const LogCommons::LoadReport report = catalogue_.loadMessages(dir, catalogueModules());
  if (!report.success || report.loadedModules.empty()) {
    catalogue_.clear();
    logger().debug(2, "No log messages beside the configuration in \"%s\".",
                   LoggerUnit::params() << dir);
    return false;
  }
  earlyCatalogueDir_ = normalisedDir(dir);
  LogMessenger::setLogCommons(&catalogue_);
  return true;
}

void Seatrak::loadLogMessages() {
  logger().debug(1, "Loading log messages...");
  std::string dir;
  if (setup_.configuration.get()->getDirName(kCatalogueDirKey, dir) != ConfReader::kFound) {
    logger().error(kMsgKeyUnreadable, LoggerUnit::params() << kCatalogueDirKey);
    return;
  }
  if (!earlyCatalogueDir_.empty() && normalisedDir(dir) == earlyCatalogueDir_) {
    logger().debug(2, "Log messages were loaded from \"%s\" already.", LoggerUnit::params() << dir);
    return;
  }
  catalogue_.clear();
  const LogCommons::LoadReport report = catalogue_.loadMessages(dir, catalogueModules());
  if (!report.success) {
    logger().error(kMsgCatalogueFailed, LoggerUnit::params() << report.error);
    return;
  }
  if (report.loadedModules.empty()) {
    logger().debug(1, "No log messages were loaded.");
  } else {
    auto count = report.messageCounts.begin();
    for (const std::string& name : report.loadedModules) {
      logger().debug(2, "Loaded %i messages for module \"%s\".",
                     LoggerUnit::params() << *count++ << name);
    }
  }
  for (const std::string& name : report.rejectedModules) {
    logger().debug(2, "Messages for module \"%s\" were rejected.", LoggerUnit::params() << name);
  }
}

std::string Seatrak::configurationFileDir(const std::string& configurationDir) const {
  std::string file;
  if (!getOption(kConfigurationFile, file)) return configurationDir;
  std::string dir = FileUtils::getDirName(file);
  if (dir.empty()) dir = FileOps::getCWD();
  FileUtils::completeDirName(dir);
  return dir;
}

LoggerUnit& Seatrak::logger() {
  static LoggerUnit silent(SmartPointer<LoggerCentre>(), LogCommons::kModuleSeatrak);
  return setup_.unit.isNull() ? silent : *setup_.unit.get();
}

long Seatrak::processId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

}  // namespace Zorvat
