#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "logconf/CodePage.h"
#include "logconf/ConfReader.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

namespace {

constexpr int kMsgBadInterval = 5;
constexpr int kMsgKeyUnreadable = 7;
constexpr int kMsgUnknownType = 8;
constexpr int kMsgNoStatusCommand = 9;
constexpr int kMsgNoLicenseDir = 27;
constexpr int kMsgNoDataLog = 29;
constexpr int kMsgNoFeatureList = 32;
constexpr int kMsgUnknownFeatureList = 33;
constexpr int kMsgNoActiveTypes = 20;
constexpr int kMsgDuplicateFlex = 48;
constexpr int kMsgDuplicateEntry = 54;
constexpr int kMsgUnheldFolder = 55;
constexpr int kMsgPathTooLong = 57;

constexpr char kLicenseTypesKey[] = "seatrak.license-types";
constexpr char kGlobalOffsetKey[] = "seatrak.global.offset";
constexpr char kFeaturePlaceholder[] = "$feature";
constexpr char kLicenseFileName[] = "license.dat";
constexpr char kShortcutSuffix[] = ".lnk";
#ifdef _WIN32
constexpr char kRegistryValue[] = "registry";
constexpr char kRegistryKeySuffix[] = ".registry";
#endif
constexpr std::int64_t kDefaultInterval = 300;

// -F identifiers in the order in which a later one wins over an earlier one: Flex (45), then
// Abaqus (3) to Altair (25), with Vector and DSLS after GenericLicense.
constexpr int kForcePrecedence[] = {45, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 19, 20, 17, 18, 21, 22, 23, 24, 25};
static_assert(kForcePrecedence[0] == Seatrak::kForceFlex);

bool found(int result) { return result == ConfReader::kFound; }

// U+ and the code point's hex digits, at least four: "U+03A9".
std::string codePointName(std::uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isFlexFamily(const std::string& typeName) {
  return typeName == "Flex" || typeName == "SelectiveFlex";
}

// A name as a part of a file name: letters, digits and ".-_+@" stand as they are, every other
// byte becomes '_', so that no name can reach outside the data folder.
std::string fileNamePart(const std::string& name) {
  std::string part = name;
  for (char& c : part) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_' || c == '+' || c == '@';
    if (!plain) c = '_';
  }
  return part;
}

// Why a path of the configuration that was looked for is not there, for a note: it does not
// exist, or the system cannot take a path that long and answers as if it did not.
std::string missingText(const std::string& path) {
  const std::string tooLong = FileUtils::tooLongReason(path);
  if (tooLong.empty()) return "does not exist";
  return "has a path too long for the system: " + tooLong;
}

// Why none of the licence files of list (separated by ';') can be used, for a note: " exists."
// when each is missing, else what the first too long for the system is.
std::string noLicenseFileText(const std::string& list) {
  std::vector<std::string> pieces;
  StringTools::split(list, ';', pieces, 2147483647, true);
  for (std::string& piece : pieces) {
    StringTools::trim(piece);
    const std::string tooLong = FileUtils::tooLongReason(piece);
    if (!piece.empty() && !tooLong.empty()) {
      return " can be used: \"" + piece + "\" has a path too long for the system: " + tooLong + ".";
    }
  }
  return " exists.";
}

// What the entries chosen on the command line would have to be, for a message: "named b and
// of type RLM", "of a type whose key is Abaqus".
std::string selectionText(const std::string& key, bool entrySelected, const std::string& entry) {
  std::string text = entrySelected ? "named " + entry : "";
  if (key.empty()) return text + (text.empty() ? "" : " and ") + "active";
  if (!text.empty()) text += " and ";
  for (const LicenseTypeClass& row : LicenseTypeRegistry::table()) {
    if (key == row.key) return text + "of type " + row.name;
  }
  return text + "of a type whose key is " + key;
}

}  // namespace

void Seatrak::qualifyStatusLogs(LicenseType& copy, const std::string& what) {
  if (copy.getStatusLogBase().empty()) return;
  copy.setStatusLogBase(copy.getStatusLogBase() + "." + fileNamePart(what));
}

void Seatrak::createLicenseTypes(LicenseTypeList& types, const std::string& /*installDir*/,
                                 const RunSettings& settings) {
  ConfReader& conf = *setup_.configuration.get();
  std::string option;

  if (getOption(kDataLogVersion, option)) {
    LicenseType::setDataLogVersion(std::strtol(option.c_str(), nullptr, 10));
  }

  std::string forcedKey;
  std::string selectedEntry;
  bool entrySelected = false;
  // The options that choose the entries, as given: "-X rlm|b", "-L", "-F RLM".
  std::string selection;
  if (getOption(kSelectEntry, option)) {
    const std::size_t bar = option.find('|');
    forcedKey = option.substr(0, bar);
    if (bar != std::string::npos) {
      selectedEntry = option.substr(bar + 1);
      entrySelected = true;
    }
    selection = "-X " + option;
  }
  if (getOption(kLicenseFile, option) && !option.empty()) {
    forcedKey = "flex";
    selection += std::string(selection.empty() ? "" : " ") + "-L";
  }
  std::string forcedBy;
  for (int id : kForcePrecedence) {
    if (getOption(id, option) && option == "1") {
      forcedKey = LicenseTypeRegistry::keyOf(forcedTypeName(id));
      forcedBy = std::string("-F ") + forcedTypeName(id);
    }
  }
  if (!forcedBy.empty()) selection += (selection.empty() ? "" : " ") + forcedBy;
  const bool forced = !forcedKey.empty();
  std::string licenseFileOption;
  const bool licenseFileGiven = getOption(kLicenseFile, licenseFileOption);

  std::list<std::string> entries;
  if (!found(conf.getSubObjects(kLicenseTypesKey, entries))) return;
  if (entries.empty()) {
    logger().fatal(kMsgNoActiveTypes);
    return;
  }

  int active = 0;
  // Keys are found by the entry's name, and a name finds the first entry that has it: a later
  // entry of that name would poll the first one's tools once more, and its own never.
  std::set<std::string> entryNames;
  for (const std::string& entryName : entries) {
    if (entrySelected && entryName != selectedEntry) continue;
    const std::string key = std::string(kLicenseTypesKey) + "." + entryName;
    if (!entryNames.insert(entryName).second) {
      logger().error(kMsgDuplicateEntry, LoggerUnit::params() << key);
      noteSkippedEntry(entryName, "an earlier entry has the same name.");
      continue;
    }
    std::string typeName;
    if (!found(conf.getString(key + ".type", typeName, true))) {
      logger().error(kMsgKeyUnreadable, LoggerUnit::params() << key + ".type");
      noteSkippedEntry(entryName, "its key " + key + ".type is missing or cannot be read.");
      continue;
    }
    const LicenseTypeClass* kind = LicenseTypeRegistry::find(typeName);
    if (forced) {
      if (kind != nullptr && forcedKey != kind->key) continue;
    } else {
      bool isActive = false;
      conf.getBool(key + ".active", isActive);
      if (!isActive) continue;
    }
    // An entry of an unknown type is named below, but a choice of the command line does not
    // select it: its type is not the one chosen.
    if (kind != nullptr || !forced) ++active;

    if (kind == nullptr || kind->create == nullptr) {
      logger().error(kMsgUnknownType, LoggerUnit::params() << typeName << key + ".type");
      noteSkippedEntry(entryName, "unknown licence type \"" + typeName + "\".");
      continue;
    }
    SmartPointer<LicenseType> object(kind->create());
    LicenseType& type = *object.get();
    if (!isFlexFamily(typeName)) type.setServer(entryName);

    if (!settings.serverIps.empty()) LicenseType::setServerIp(settings.serverIps);
    if (!settings.serverMac.empty()) LicenseType::setServerMac(settings.serverMac);
    type.setTimeout(settings.timeout);

    if (!type.createOutputWriter(settings.fileBaseName)) {
      logger().error(kMsgNoDataLog);
      logger().debug(1, "Logdir=\"%s\", base-name=\"%s\", pid=%i",
                     LoggerUnit::params()
                         << LicenseType::getWorkingDir() << settings.fileBaseName << processId());
      noteSkippedEntry(entryName, "its usage data log cannot be set up.");
      continue;
    }
    type.setEntryName(entryName);
    // Every entry has status logs of its own: two entries of one product must not write
    // over each other's file.
    if (settings.statusLogging) {
      type.setStatusLogBase(LicenseType::getWorkingDir() + "status-" + fileNamePart(entryName));
    }

    bool flag = false;
    if (found(conf.getBool(key + ".token-based", flag)) && flag) {
      type.setTokenBased();
      flag = false;
      if (found(conf.getBool(key + ".token-based.max-licenses-token-based", flag)) && flag) {
        type.setMaxLicensesTokenBased();
      }
    }
    std::string text;
    if (found(conf.getString(key + ".features-as-increments", text, true))) {
      type.setFeaturesAsIncrements(text);
    }

    if (testPolls_ != 0) {
      type.setInterval(testInterval_);
      type.setTestRun(true);
      logger().debug(1, "--- TEST RUN ---");
    } else {
      logger().debug(1, "--- LIVE RUN ---");
      TimeSpan interval(kDefaultInterval);
      SpanT span = interval.getTime();
      if (getOption(kInterval, option)) {
        try {
          interval = toDuration(option);
        } catch (TimeException& caught) {
          caught.addLocation(__FILE__, __LINE__);
          logger().warning(kMsgBadInterval, LoggerUnit::params()
                                                << option << caught.getDetailedCode());
          logger().debug(1, caught.getDetailedMessage());
        }
      } else if (found(conf.getTimeSpanWithin(key + ".interval", span, 0,
                                              TimeSpan::kLargestSeconds))) {
        interval = TimeSpan(span);
      }
      if (interval.getSeconds() == 0) interval = TimeSpan(kDefaultInterval);
      type.setInterval(interval);
    }

    // An offset beyond the 32-bit spans would wrap round to some other poll time: it is a
    // value of the wrong form, and the default (no offset of its own) is used.
    TimeSpan offset;
    SpanT span = offset.getTime();
    if (found(conf.getTimeSpanWithin(key + ".offset", span, -TimeSpan::kLargestSeconds,
                                     TimeSpan::kLargestSeconds))) {
      offset = TimeSpan(span);
    }
    if (offset.getSeconds() == 0) {
      offset = TimeSpan();
      span = offset.getTime();
      if (found(conf.getTimeSpanWithin(kGlobalOffsetKey, span, -TimeSpan::kLargestSeconds,
                                       TimeSpan::kLargestSeconds))) {
        offset = TimeSpan(span);
      }
    }
    type.setOffset(offset);

    if (found(conf.getUtf8String(key + ".product-name", text, true))) {
      type.setProductName(typeName, text);
    }

    std::string command;
    if (!found(conf.getFileName(key + ".status-command", command))) {
      logger().error(kMsgKeyUnreadable, LoggerUnit::params() << key + ".status-command");
      noteSkippedEntry(entryName,
                       "its key " + key + ".status-command is missing or cannot be read.");
      continue;
    }
    // A name without a folder is the program of that name along PATH, as a shell would run
    // it, and never one in the folder the run was started in. The type keeps the file found,
    // which every run of the tool and the data log's header then name.
    const bool alongPath = !FileOps::namesFolder(command);
    const std::string program = alongPath ? FileOps::whichPath(command) : command;
    if (program.empty() || !FileOps::exists(program)) {
      const std::string tooLong = alongPath ? std::string() : FileUtils::tooLongReason(command);
      if (tooLong.empty()) {
        logger().error(kMsgNoStatusCommand, LoggerUnit::params()
                                                << command << key + ".status-command");
      } else {
        logger().error(kMsgPathTooLong, LoggerUnit::params()
                                            << command << key + ".status-command" << tooLong);
      }
      noteSkippedEntry(entryName, "its status command \"" + command + "\"" +
                                      (alongPath ? " is in no folder of PATH."
                                                 : " " + missingText(command) + "."));
      continue;
    }
    type.setStatusCommand(program);
    std::string arguments;
    if (found(conf.getString(key + ".status-command.arguments", arguments, true))) {
      type.setStatusArguments(arguments);
    }

    LicenseTypeEntry entry;
    entry.configuration = &conf;
    entry.key = key;
    entry.hostName = hostName_;
    entry.domainName = domainName_;
    entry.useFqdnNames = useFqdnNames_;
    if (kind->configure != nullptr) kind->configure(type, entry);

    // On Windows, -L registry or the entry's ".registry" key asks for the FlexNet servers
    // recorded in the registry; only the FlexNet family can take them, and for every other
    // type the request is passed over (and "registry" is no licence file of theirs either).
    bool registryOption = false;
#ifdef _WIN32
    registryOption = licenseFileGiven && licenseFileOption == kRegistryValue;
    bool fromRegistry = registryOption;
    if (!fromRegistry) conf.getBool(key + kRegistryKeySuffix, fromRegistry);
    if (fromRegistry && typeName.find("Flex") != std::string::npos) {
      discoverFlexServers(types, object, settings.fileBaseName, key);
      continue;
    }
#endif
    if (licenseFileGiven && !registryOption) {
      if (!type.setLicenseFiles(licenseFileOption)) {
        noteSkippedEntry(entryName, "none of the licence files \"" + licenseFileOption +
                                        "\" of -L" + noLicenseFileText(licenseFileOption));
        continue;
      }
    } else {
      std::string directory;
      if (found(conf.getDirName(key + ".license-dir", directory)) && !directory.empty()) {
        std::string bare = directory;
        FileUtils::trimDirName(bare);
        if (!directoryExists(bare)) {
          const std::string tooLong = FileUtils::tooLongReason(bare);
          if (tooLong.empty()) {
            logger().error(kMsgNoLicenseDir, LoggerUnit::params() << typeName << directory);
          } else {
            logger().error(kMsgPathTooLong, LoggerUnit::params()
                                                << directory << key + ".license-dir" << tooLong);
          }
          types.clear();
          return;
        }
        if (addLicenseDirCopies(types, object, *kind, directory, entryName, key,
                                settings.fileBaseName, arguments) > 0) {
          continue;
        }
      }
      std::string files;
      const int fileResult = conf.getFileName(key + ".license-file", files);
      if (!found(fileResult)) {
        logger().debug(1, "Failed to get license file. (Error code %i)",
                       LoggerUnit::params() << fileResult);
      } else if (!type.setLicenseFiles(files)) {
        noteSkippedEntry(entryName,
                         "none of its licence files \"" + files + "\"" + noLicenseFileText(files));
        continue;
      }
      std::string fileDir;
      if (found(conf.getDirName(key + ".license-file-dir", fileDir))) {
        FileUtils::trimDirName(fileDir);
        if (!directoryExists(fileDir) || !type.setLicenseFileDir(fileDir)) {
          noteSkippedEntry(entryName, "its licence-file folder \"" + fileDir + "\" " +
                                          missingText(fileDir) + ".");
          continue;
        }
      }
    }

    if (typeName == "SelectiveFlex") {
      expandFeatures(types, object, *kind, settings.fileBaseName, key, arguments);
    } else if (kind->setOffline != nullptr) {
      addLumVariants(types, object, *kind, key, settings.fileBaseName, arguments);
    } else {
      addLicenseType(types, object, key, arguments);
    }
  }

  if (active == 0) {
    logger().fatal(kMsgNoActiveTypes);
    // A choice of the command line that matches nothing must say so: the run would
    // otherwise only tell that no licence type is defined.
    if (!selection.empty()) {
      addError("No entry of the configuration is selected by " + selection + ": none is " +
               selectionText(forcedKey, entrySelected, selectedEntry) + ".");
    }
    types.clear();
    return;
  }
  logger().debug(1, "Got %i active license type(s).", LoggerUnit::params() << active);
}

int Seatrak::addLicenseDirCopies(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                                 const LicenseTypeClass& kind, const std::string& directory,
                                 const std::string& entryName, const std::string& entryKey,
                                 const std::string& fileBase, const std::string& arguments) {
  if (kind.copy == nullptr) return 0;
  std::string prefix = directory;
  FileUtils::completeDirName(prefix);
  int made = 0;
  for (const DirEntryT& dirEntry : FileOps::readDir(prefix, "*")) {
    const std::string& name = dirEntry.name;
    if (name == "." || name == "..") continue;
    if (dirEntry.isFile != 0 && name.size() > 4 && !endsWith(name, kShortcutSuffix)) continue;
    std::string candidate = prefix + name;
    if (dirEntry.unheld != 0) {
      // No name of the system's code page opens it: it cannot be polled, but must not go
      // unmentioned either.
      const std::string letter = codePointName(dirEntry.unheld);
      logger().warning(kMsgUnheldFolder, LoggerUnit::params() << entryName << candidate << letter
                                                              << CodePage::systemName());
      addNote("\"" + candidate + "\" of the license-dir of entry " + entryName +
              " is not polled: its name holds " + letter + ", which the system's code page " +
              CodePage::systemName() + " cannot hold.");
      continue;
    }
    if (endsWith(candidate, kShortcutSuffix)) {
      std::string target;
      if (!FileOps::getShortcutTarget(candidate, target)) continue;
      candidate = target;
    }
    std::string licenseFile = candidate + "/" + kLicenseFileName;
    if (!FileOps::exists(licenseFile)) {
      licenseFile += kShortcutSuffix;
      if (!FileOps::exists(licenseFile)) {
        logger().debug(1, "License file for %s does not exist. Skipping.",
                       LoggerUnit::params() << entryName);
        continue;
      }
    }
    logger().debug(1, "Got valid license file for %s. Adding.", LoggerUnit::params() << entryName);
    SmartPointer<LicenseType> copy(kind.copy(*object.get()));
    ++made;
    qualifyStatusLogs(*copy.get(), FileUtils::getBaseName(candidate));
    // Every copy polls the server of its own licence file.
    if (!copy.get()->setLicenseFiles(licenseFile)) continue;
    if (std::string(kind.name) == "SelectiveFlex") {
      expandFeatures(types, copy, kind, fileBase, entryKey, arguments);
      continue;
    }
    if (!copy.get()->createOutputWriter(fileBase)) {
      logger().error(kMsgNoDataLog);
      continue;
    }
    if (kind.setOffline != nullptr) {
      addLumVariants(types, copy, kind, entryKey, fileBase, arguments);
    } else {
      addLicenseType(types, copy, entryKey, arguments);
    }
  }
  return made;
}

void Seatrak::addLicenseType(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                             const std::string& entryKey, const std::string& arguments) {
  LicenseType& type = *object.get();
  if (type.getType() == "Flex") {
    const std::string identity = StringTools::getLower(
        type.getOffset().toString() + "\n" + type.getServerList(true) + "\n" + arguments + "\n");
    const auto known = flexIdentities_.find(identity);
    if (known != flexIdentities_.end()) {
      logger().warning(kMsgDuplicateFlex, LoggerUnit::params()
                                              << type.getType() << entryKey << known->second);
      noteSkippedEntry(type.getEntryName(),
                       "it polls the same licence servers as " + known->second + ".");
      return;
    }
    flexIdentities_.emplace(identity, entryKey);
  }
  types.push_back(object);
}

void Seatrak::expandFeatures(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                             const LicenseTypeClass& kind, const std::string& fileBase,
                             const std::string& entryKey, const std::string& arguments) {
  const std::size_t at = arguments.find(kFeaturePlaceholder);
  if (at == std::string::npos || kind.copy == nullptr) {
    logger().error(kMsgNoFeatureList);
    noteSkippedEntry(object.get()->getEntryName(), "its status arguments name no $feature list.");
    return;
  }
  const std::size_t nameStart = at + sizeof(kFeaturePlaceholder) - 1;
  const std::size_t blank = arguments.find(' ', nameStart);
  const std::string listName = arguments.substr(
      nameStart, blank == std::string::npos ? std::string::npos : blank - nameStart);
  std::vector<std::string> features;
  if (!LicenseType::getSelectedFeatures(listName, features)) {
    logger().error(kMsgUnknownFeatureList, LoggerUnit::params() << listName);
    noteSkippedEntry(object.get()->getEntryName(),
                     "there is no selected-feature list \"" + listName + "\".");
    return;
  }
  for (const std::string& feature : features) {
    SmartPointer<LicenseType> copy(kind.copy(*object.get()));
    if (!copy.get()->createOutputWriter(fileBase)) {
      logger().error(kMsgNoDataLog);
      continue;
    }
    qualifyStatusLogs(*copy.get(), feature);
    std::string expanded = arguments;
    StringTools::searchAndReplace(expanded, kFeaturePlaceholder + listName, feature);
    copy.get()->setStatusArguments(expanded);
    addLicenseType(types, copy, entryKey, expanded);
  }
}

void Seatrak::addLumVariants(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                             const LicenseTypeClass& kind, const std::string& entryKey,
                             const std::string& fileBase, const std::string& arguments) {
  addLicenseType(types, object, entryKey, arguments);
  ConfReader& conf = *setup_.configuration.get();
  bool offline = false;
  std::string offlineArguments;
  if (!found(conf.getBool(entryKey + ".offline-status", offline)) || !offline) return;
  if (!found(conf.getString(entryKey + ".offline-status.arguments", offlineArguments, true))) {
    return;
  }
  if (kind.copy == nullptr || kind.setOffline == nullptr) return;
  SmartPointer<LicenseType> copy(kind.copy(*object.get()));
  kind.setOffline(*copy.get());
  qualifyStatusLogs(*copy.get(), "offline");
  if (!copy.get()->createOutputWriter(fileBase)) {
    logger().error(kMsgNoDataLog);
    return;
  }
  copy.get()->setStatusArguments(offlineArguments);
  addLicenseType(types, copy, entryKey, offlineArguments);
}

bool Seatrak::directoryExists(std::string path) { return FileOps::exists(path); }

}  // namespace Zorvat
