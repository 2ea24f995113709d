#include "common/SystemInfo.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/Exception.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "common/InventoryOps.h"
#include "common/Monopoly.h"
#include "common/SmartPointer.h"
#include "common/StringTools.h"

namespace Zorvat {

std::string ConfigFile = "/var/opt/zorvat/etc/zorvat.conf";
std::map<std::string, InfoValue> ValueMap;

namespace {

constexpr char kStringType[] = "string";
constexpr char kLongType[] = "long";

// ConfigFile follows ZORVAT_ENV whenever it is set.
void refreshConfigFile() {
  std::string path;
  if (SystemInfo::getEnv("ZORVAT_ENV", path)) ConfigFile = path;
}

// Reads one trimmed, non-comment line "key:type=value" into key and entry; false when the
// type name is neither "string" nor "long" (a line without ':' or '=' included).
bool parseEntry(const std::string& line, std::string& key, InfoValue& entry) {
  const std::string::size_type colon = line.find(':');
  if (colon == std::string::npos) return false;
  std::string rest = line.substr(colon + 1);
  StringTools::trim(rest);
  const std::string::size_type equals = rest.find('=');
  if (equals == std::string::npos) return false;
  const std::string_view type(rest.data(), equals);
  if (type == kStringType)
    entry.type = SystemInfo::kString;
  else if (type == kLongType)
    entry.type = SystemInfo::kLong;
  else
    return false;
  entry.value = rest.substr(equals + 1);
  StringTools::trim(entry.value);
  key = line.substr(0, colon);
  return true;
}

// Whether the entry is written as one line that reads back under the same key.
bool isStorable(const std::string& key, const std::string& value) {
  return key.find_first_of(":=\r\n") == std::string::npos &&
         value.find_first_of("\r\n") == std::string::npos;
}

int32_t getEntry(const std::string& key, int32_t type, std::string& text) {
  if (readInfoData() != SystemInfo::kDone) return SystemInfo::kUnreadable;
  int32_t result = SystemInfo::kDone;
  auto found = ValueMap.find(key);
  if (found == ValueMap.end())
    result = SystemInfo::kNoKey;
  else if (found->second.type != type)
    result = SystemInfo::kWrongType;
  else
    text = found->second.value;
  ValueMap.clear();
  return result;
}

int32_t setEntry(const std::string& key, int32_t type, const std::string& text) {
  if (!isStorable(key, text)) return SystemInfo::kBadEntry;
  refreshConfigFile();
  Monopoly lock(ConfigFile + ".lock");
  if (!lock.enforce()) return SystemInfo::kLocked;
  if (readInfoData() != SystemInfo::kDone) return SystemInfo::kUnreadable;
  int32_t result = SystemInfo::kDone;
  auto [entry, added] = ValueMap.try_emplace(key);
  if (added || entry->second.type == type) {
    entry->second.type = type;
    entry->second.value = text;
    if (!saveInfoData()) result = SystemInfo::kNotSaved;
  } else {
    result = SystemInfo::kWrongType;
  }
  ValueMap.clear();
  lock.relax();
  return result;
}

}  // namespace

int32_t readInfoData() {
  refreshConfigFile();
  ValueMap.clear();
  try {
    SmartPointer<FileBase> file(new FilePlain(ConfigFile));
    file.get()->open(FM_READ);
    for (bool first = true; !file.get()->atEOF(); first = false) {
      std::string line = file.get()->readLine();
      if (first) StringTools::dropUtf8Bom(line);
      StringTools::trim(line);
      if (line.empty() || line[0] == '#') continue;
      std::string key;
      InfoValue entry;
      if (!parseEntry(line, key, entry)) {
        file.get()->close();
        ValueMap.clear();
        return SystemInfo::kUnreadable;
      }
      ValueMap.try_emplace(std::move(key), std::move(entry));  // the first of a key wins
    }
    file.get()->close();
  } catch (const Exception&) {
    ValueMap.clear();
    return SystemInfo::kUnreadable;
  }
  return SystemInfo::kDone;
}

// The store is written whole to ConfigFile + ".temp", one line per entry in key order:
//   StartupDebugLevel:long=2
// and then moved onto ConfigFile, so a reader sees either the old or the new store.
bool saveInfoData() {
  if (ValueMap.empty()) return true;
  const std::string temp = ConfigFile + ".temp";
  try {
    SmartPointer<FileBase> file(new FilePlain(temp));
    file.get()->open(FM_WRITE | FM_CREATE | FM_TRUNCATE | FM_DIRECT | FM_NO_LOCK);
    bool written = true;
    std::string line;
    for (const auto& [key, entry] : ValueMap) {
      const char* type = entry.type == SystemInfo::kString ? kStringType
                         : entry.type == SystemInfo::kLong ? kLongType
                                                           : "?";
      line.assign(key).append(":").append(type).append("=").append(entry.value);
      if (!file.get()->writeLine(line)) {
        written = false;
        break;
      }
    }
    // The file is written directly, and a direct close does not report a failed flush of
    // its buffer (a full disk shows only then).
    if (written && !file.get()->flush()) written = false;
    file.get()->close();
    if (written && FileUtils::rename(temp, ConfigFile, true)) return true;
  } catch (...) {
    // A failed write must not leave a half-written store behind; it is reported below.
  }
  FileUtils::remove(temp, false);
  return false;
}

int32_t SystemInfo::getSystemInfo(const std::string& key, std::string& value) {
  return getEntry(key, kString, value);
}

int32_t SystemInfo::getSystemInfo(const std::string& key, long& value) {
  std::string text;
  const int32_t result = getEntry(key, kLong, text);
  if (result == kDone) value = std::strtol(text.c_str(), nullptr, 10);
  return result;
}

int32_t SystemInfo::getSystemInfo(const std::string& key, const std::string& name,
                                  std::string& value, bool /*flag*/) {
  return getSystemInfo(Root + key + name, value);
}

int32_t SystemInfo::getSystemInfo(const std::string& key, const std::string& name, long& value,
                                  bool /*flag*/) {
  return getSystemInfo(Root + key + name, value);
}

int32_t SystemInfo::setSystemInfo(const std::string& key, const std::string& value) {
  return setEntry(key, kString, value);
}

int32_t SystemInfo::setSystemInfo(const std::string& key, long value) {
  return setEntry(key, kLong, std::to_string(value));
}

int32_t SystemInfo::setSystemInfo(const std::string& key, const std::string& name,
                                  const std::string& value, bool /*flag*/) {
  return setSystemInfo(Root + key + name, value);
}

int32_t SystemInfo::setSystemInfo(const std::string& key, const std::string& name, long value,
                                  bool /*flag*/) {
  return setSystemInfo(Root + key + name, value);
}

bool SystemInfo::setRoot(const std::string& /*root*/) { return false; }

bool SystemInfo::x64() { return InventoryOps::is64Bits(); }

bool SystemInfo::getSubKeys(const std::string& /*key*/, std::vector<std::string>& /*subKeys*/,
                            bool /*flag*/) {
  return true;
}

bool SystemInfo::setSystemInfo(const std::string& /*key*/, const std::string& /*name*/,
                               long /*type*/, const void* /*data*/, long /*size*/, bool /*flag*/) {
  return true;
}

void SystemInfo::createMap() {}

std::string SystemInfo::getZorvatLocation(const std::string& /*key*/) { return std::string(); }

SystemInfo::Location SystemInfo::locate() {
  Location location;
  getEnv("ZORVAT_ENV", location.named);
  refreshConfigFile();
  location.used = ConfigFile;
  std::error_code error;
  location.usedExists = std::filesystem::exists(ConfigFile, error);
  location.namedExists = !location.named.empty() && location.usedExists;
  location.usedReadable = readInfoData() == kDone;
  ValueMap.clear();
  return location;
}

}  // namespace Zorvat
