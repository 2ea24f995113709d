/*
 * Reads a "KEY value" settings file into a map in two passes: first it collects trimmed lines with
 * comments removed, then it splits each one at its first blank. get answers only after a
 * successful load.
 */
#include "logconf/GlobalSettings.h"

#include <utility>
#include <vector>

#include "common/BasicFile.h"
#include "common/StringTools.h"
#include "common/SystemInfo.h"

namespace Zorvat {

std::string GlobalSettings::getPath() {
  std::string path;
  if (SystemInfo::getEnv("ZORVAT_DEVEL_CFG", path)) return path;
  return "/etc/opt/zorvat/zorvat.cfg";
}

bool GlobalSettings::load() {
  entries_.clear();
  BasicFile file;
  if (!file.open(getPath(), FAM_READ)) return false;
  std::vector<std::string> lines;
  for (bool first = true; !file.atEof(FOP_READ); first = false) {
    std::string line = file.readLine();
    // An empty line together with an error code marks a read failure rather than a blank line.
    if (line.empty() && file.getLastError() != 0) {
      file.close();
      return false;
    }
    if (first) StringTools::dropUtf8Bom(line);
    const std::size_t hash = line.find('#');
    // Everything from '#' is cut, so a value cannot contain '#'.
    if (hash != std::string::npos) line.erase(hash);
    StringTools::trim(line);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  file.close();

  for (const std::string& line : lines) {
    const std::size_t keyEnd = line.find_first_of(" \t");
    if (keyEnd == std::string::npos) {
      entries_[line].clear();
      continue;
    }
    // The value starts at the first non-blank after the key and keeps inner blanks: "A  b c" gives
    // A = "b c".
    const std::size_t valueStart = line.find_first_not_of(" \t", keyEnd);
    entries_[line.substr(0, keyEnd)] =
        valueStart == std::string::npos ? std::string() : line.substr(valueStart);
  }
  loaded_ = true;
  return true;
}

bool GlobalSettings::get(const std::string& key, std::string& value) const {
  if (!loaded_) return false;
  const auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  value = it->second;
  return true;
}

}  // namespace Zorvat
