/*
 * Names the executable at a path. getApplicationName keys a cache by the lower-cased path and, on
 * a miss, reads the file's version resource, records the file name, lets resolveApplicationName
 * choose the name and stores the record. resolveApplicationName tries the mapping table by
 * lower-cased base name first, then the cleaned file description or product name, and last the
 * file name without its extension. File-system redirection is switched off for the whole lookup
 * and reverted only when switching it off succeeded.
 */
#include "seatrak/licensetypes/ExeFinder.h"

#include "common/StringTools.h"

namespace Zorvat {

namespace {

// Suffixes that say nothing about which application it is, tried in this order.
const char* const kDescriptionSuffixes[] = {"application file", "application"};

// Whether text holds only bytes a version string may show: tab, line feed, carriage return
// and printable ASCII.
bool isPlainText(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t' || byte == '\n' || byte == '\r') continue;
    // Any byte from 0x7f up, so every UTF-8 multibyte sequence too, makes the whole text unusable.
    if (byte < 0x20 || byte > 0x7e) return false;
  }
  return true;
}

std::string withoutExtension(const std::string& fileName) {
  // Only the last dot counts: "a.b.exe" gives "a.b", and a name without a dot stays whole.
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

const char* const ExeFinder::kUndefined = "[UNDEFINED]";
const char* const ExeFinder::kIgnored = "!";

SmartPointer<LoggerUnit> ExeFinder::versionLogger_;

ExeFinder::ExeFinder(const SmartPointer<LoggerUnit>& logger) : logger_(logger) {
  log(2, "ExeFinder: Created.", LoggerUnit::params());
  // The module opened here is kept for the object's life and closed by the destructor.
  kernel32_ = openPlatform();
}

ExeFinder::~ExeFinder() {
  log(2, "ExeFinder: Destroyed.", LoggerUnit::params());
  logger_.setNull();
  closePlatform(kernel32_);
  cache_.clear();
  mappings_.clear();
}

void ExeFinder::setMappings(const AppMappingTable& table) {
  // Assigning the table to itself is skipped.
  if (&table == &mappings_) return;
  mappings_ = table;
}

void ExeFinder::setVersionLogger(const SmartPointer<LoggerUnit>& logger) {
  versionLogger_ = logger;
}

void ExeFinder::log(int level, const char* format, ParamStream params) const {
  if (logger_.isNull()) return;
  logger_.get()->debug(level, format, params);
}

std::string ExeFinder::getApplicationName(const std::string& path) {
  if (path.empty() || path[0] == '\0') return kUndefined;
  void* previous = nullptr;
  const bool redirectionOff = disableRedirection(previous);
  // Letter case is ignored in the key, so "C:\X.EXE" and "c:\x.exe" share one record.
  const std::string key = StringTools::getLower(path);
  std::string name;
  const auto cached = cache_.find(key);
  if (cached != cache_.end()) {
    // A cached record is resolved again on every hit, so a mapping table set after the first
    // lookup still takes effect.
    resolveApplicationName(cached->second);
    name = cached->second.applicationName;
  } else {
    log(5, "ExeFinder: No information stored about \"%s\". Checking file directly.",
        LoggerUnit::params() << key);
    FileRecord record;
    ++filesRead_;
    const bool found = readVersionInfo(record, path);
    // The file name is set whether or not the read succeeded, so a file without a version resource
    // is still named by its file name.
    record.fileName = baseNameOf(path);
    resolveApplicationName(record);
    name = record.applicationName;
    // A miss is stored even when nothing was found, so each path is read at most once.
    cache_[key] = record;
    if (found) {
      log(5, "ExeFinder: Stored \"%s\" = \"%s\" for future references.",
          LoggerUnit::params() << key << name);
    } else if (name == kIgnored) {
      log(5, "ExeFinder: Ignoring \"%s\".", LoggerUnit::params() << key);
    } else {
      log(5, "ExeFinder: No information found for \"%s\". Using \"%s\".",
          LoggerUnit::params() << key << name);
    }
  }
  if (redirectionOff) revertRedirection(previous);
  return name;
}

void ExeFinder::resolveApplicationName(FileRecord& record) const {
  const std::string base = StringTools::getLower(withoutExtension(record.fileName));
  std::string name;
  if (!mappings_.empty()) {
    const auto mapping = mappings_.find(base);
    if (mapping != mappings_.end()) {
      const AppMapping& entry = mapping->second;
      if (entry.kind == kMapIgnore) {
        // A string object: assigning the literal trips a false overlap warning of GCC 12 at -O2.
        record.applicationName = std::string(kIgnored);
        return;
      }
      if (entry.kind == kMapAlways) {
        record.applicationName = entry.application;
        return;
      }
      // For a medium mapping the description wins when it cleans to a non-empty text; otherwise
      // the mapped application waits in name and is used only if the version texts yield nothing.
      if (entry.kind == kMapMedium && !record.fileDescription.empty()) {
        name = cleanDescription(record.fileDescription);
        if (!name.empty()) {
          record.applicationName = name;
          return;
        }
      }
      name = entry.application;
    }
  }
  if (!record.productName.empty() || !record.fileDescription.empty()) {
    // An unusable text is replaced by the lower-cased base name, which then takes part in the
    // choice below.
    if (!isPlainText(record.productName)) {
      log(5, "ExeFinder: Ignored Product:%s, Using:%s.",
          LoggerUnit::params() << record.productName << base);
      record.productName = base;
    }
    if (!isPlainText(record.fileDescription)) {
      log(5, "ExeFinder: Ignored FileDescription:%s, Using:%s.",
          LoggerUnit::params() << record.fileDescription << base);
      record.fileDescription = base;
    }
    if (record.fileDescription.empty()) {
      // The system's own programs all carry the system's product name: it would gather
      // them all under one application.
      if (StringTools::getLower(record.productName).find("operating system") != std::string::npos) {
        name = base;
        record.fileDescription = base;
      } else {
        name = record.productName;
      }
    } else {
      name = record.fileDescription;
    }
    // "Acme Editor Application" becomes "Acme Editor".
    name = cleanDescription(name);
    if (!name.empty()) {
      log(5, "ExeFinder: Product name/description \"%s\" to \"%s\".",
          LoggerUnit::params() << record.fileName << name);
      record.applicationName = name;
      return;
    }
  }
  // Empty only when no mapping matched; a medium mapping's application reaches here unchanged.
  if (name.empty()) {
    name = withoutExtension(record.fileName);
    log(5, "ExeFinder: Using \"%s\" to \"%s\".", LoggerUnit::params() << record.fileName << name);
  }
  record.applicationName = name;
}

std::string ExeFinder::cleanDescription(const std::string& text) {
  std::string result = text;
  const std::string lower = StringTools::getLower(text);
  for (const char* suffix : kDescriptionSuffixes) {
    const std::string ending(suffix);
    // A text equal to the suffix keeps it: "Application" is returned whole, as it holds letters.
    if (lower.size() <= ending.size() ||
        lower.compare(lower.size() - ending.size(), ending.size(), ending) != 0) {
      continue;
    }
    result.erase(result.size() - ending.size());
    // At least two characters stay: "X  application" trims to "X  ", then to "X ", and stops.
    while (result.size() > 2 && static_cast<unsigned char>(result.back()) <= 0x20) {
      result.pop_back();
    }
    // Only the first matching suffix is removed, and "application file" is tried before
    // "application".
    break;
  }
  for (const char c : result) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return result;
  }
  return std::string();
}

std::string ExeFinder::normalisePath(const std::string& path) {
  static const std::string kObjectPrefix = "\\\\??\\";
  static const std::string kSystemRoot = "\\\\systemroot";
  if (path.compare(0, kObjectPrefix.size(), kObjectPrefix) == 0) {
    return path.substr(kObjectPrefix.size());
  }
  if (path.size() >= kSystemRoot.size() &&
      StringTools::getLower(path.substr(0, kSystemRoot.size())) == kSystemRoot) {
    // One leading backslash is dropped, the rest kept: "\\SystemRoot\x" becomes "\SystemRoot\x".
    return path.substr(1);
  }
  return path;
}

std::string ExeFinder::baseNameOf(const std::string& path) {
  // Either separator counts: "a/b\c.exe" gives "c.exe"; a path ending in a separator gives "".
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Zorvat
