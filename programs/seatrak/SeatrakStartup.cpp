#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

constexpr int kMsgSettingOfOtherType = 52;
constexpr int kMsgStoreUnusable = 53;

constexpr char kInstallDirSetting[] = "InstallDir";
constexpr char kLogFileSetting[] = "SeatrakDebugLog";
constexpr char kLogDirSetting[] = "StartupLogDir";
constexpr char kConfigurationDirSetting[] = "ConfigurationDir";
constexpr char kDebugLevelSetting[] = "StartupDebugLevel";
constexpr char kRotationSetting[] = "LogFileRotationScheme";
constexpr char kDefaultLogFile[] = "SeatrakDebug.log";
constexpr char kConfigurationFileName[] = "seatrak.conf";
constexpr char kRootKey[] = "Zorvat.directories.root";
constexpr char kCatalogueDirKey[] = "Zorvat.directories.conf";

// The types of the settings store, as the administrator writes them there.
#ifdef _WIN32
constexpr char kTextType[] = "REG_SZ";
constexpr char kNumberType[] = "REG_DWORD";
#else
constexpr char kTextType[] = "string";
constexpr char kNumberType[] = "long";
#endif

// What start-up goes without in the settings store: a store that ZORVAT_ENV names but that
// does not exist, or that cannot be read, and each setting of another type than its own. A
// default used in its place may name another installation, another seatrak.conf above all,
// so each is a line for standard error (through note) and a warning of the log. The store is
// read before the log exists: the warnings wait until the log is open.
class StoreFaults {
 public:
  explicit StoreFaults(std::function<void(const std::string&)> note) : note_(std::move(note)) {}

  // The store as a whole; runFolder is the installation when every setting takes its default.
  void checkLocation(const std::string& runFolder) {
    const SystemInfo::Location where = SystemInfo::locate();
    std::string store = where.named;
    std::string reason;
    if (!where.named.empty() && !where.namedExists) {
      reason = "ZORVAT_ENV names it, but it does not exist";
    } else if (where.usedExists && !where.usedReadable) {
      store = where.used;
      reason = "a line of it is not of the form key:type=value";
    } else {
      return;
    }
    const std::string instead =
        where.used != store && where.usedReadable
            ? "the settings store " + where.used + " is used instead"
            : "every setting takes its default, and the installation is the folder seatrak "
              "runs in, " +
                  runFolder;
    add(kMsgStoreUnusable, LoggerUnit::params() << store << reason << instead,
        "The settings store " + store + " cannot be used (" + reason + "); " + instead + ".");
  }

  // A text of the store in value: true when the store holds it; else value is fallback,
  // and a setting of another type is named with it.
  bool text(const char* key, std::string& value, const std::string& fallback) {
    const std::int32_t result = SystemInfo::getSystemInfo(key, value);
    if (result == SystemInfo::kDone) return true;
    value = fallback;
    if (result == SystemInfo::kWrongType) otherType(key, kTextType, fallback);
    return false;
  }
  // The same for a number, read only to be named when it is of another type: the logging
  // system reads it itself.
  void number(const char* key, const std::string& fallback) {
    long value = 0;
    if (SystemInfo::getSystemInfo(key, value) == SystemInfo::kWrongType) {
      otherType(key, kNumberType, fallback);
    }
  }

  // The warnings so far, and from now on each as it comes.
  void logTo(LoggerUnit& unit) {
    unit_ = &unit;
    for (const auto& [message, params] : waiting_) unit.warning(message, params);
    waiting_.clear();
  }

 private:
  void otherType(const char* key, const char* type, const std::string& used) {
    add(kMsgSettingOfOtherType, LoggerUnit::params() << key << ConfigFile << type << used,
        std::string("Setting ") + key + " of the settings store " + ConfigFile +
            " is not of type " + type + "; " + used + " is used instead.");
  }
  void add(int message, const ParamStream& params, const std::string& line) {
    note_(line);
    if (unit_ != nullptr) {
      unit_->warning(message, params);
    } else {
      waiting_.emplace_back(message, params);
    }
  }

  std::function<void(const std::string&)> note_;
  LoggerUnit* unit_ = nullptr;
  std::vector<std::pair<int, ParamStream>> waiting_;
};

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
  // The data logs of a run that did not get to finishRun (an exception left it) are finished
  // here, while logging still works.
  releaseLicenseTypes(true);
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

  // The stored value ends with a separator and the names below are put right behind it;
  // the working directory must end with one too.
  std::string runFolder = FileOps::getCWD();
  FileUtils::completeDirName(runFolder);
  StoreFaults store([this](const std::string& line) { addNote(line); });
  store.checkLocation(runFolder);
  std::string installDir;
  store.text(kInstallDirSetting, installDir, runFolder);

  std::string logFile;
  if (!store.text(kLogFileSetting, logFile, kDefaultLogFile) || logFile.empty()) {
    logFile = kDefaultLogFile;
  }
  setup_.logFileName = std::to_string(processId()) + "-" + logFile;
  if (!store.text(kLogDirSetting, setup_.logDir, installDir + "Log/") || setup_.logDir.empty()) {
    setup_.logDir = installDir + "Log/";
  }
  // The logging system reads these two itself.
  store.number(kDebugLevelSetting, "0");
  std::string scheme;
  store.text(kRotationSetting, scheme, "none");
  setup_.application = LogCommons::kApplicationSeatrak;
  setup_.module = LogCommons::kModuleSeatrak;
  if (!LoggerCentre::startup(setup_, false)) return;

  LicenseType::setLogger(setup_.unit);
  logger().debug(1, "Reading configuration...");

  std::string configurationDir;
  store.text(kConfigurationDirSetting, configurationDir, installDir + "Configuration");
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
  store.logTo(logger());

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
