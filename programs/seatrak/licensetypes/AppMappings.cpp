#include "seatrak/licensetypes/AppMappings.h"

#include "common/StringTools.h"

namespace Zorvat {

namespace {

int keywordKind(const std::string& lower) {
  if (lower == "ignore") return kMapIgnore;
  if (lower == "mapalways") return kMapAlways;
  if (lower == "mapmedium") return kMapMedium;
  if (lower == "maplast") return kMapLast;
  return 0;
}

}  // namespace

bool AppMappingReader::addLine(std::string line) {
  StringTools::trim(line);
  if (line.empty() || line[0] == '#') return true;
  if (line == "}") {
    section_ = 0;
    pending_ = 0;
    return true;
  }
  if (section_ == 0) {
    StringTools::makeLower(line);
    if (line == "{") {
      if (pending_ == 0) return false;
      section_ = pending_;
      return true;
    }
    const int kind = keywordKind(line);
    if (kind != 0) {
      // A later keyword before the brace replaces an earlier one.
      pending_ = kind;
      return true;
    }
    table_.emplace(line, AppMapping{std::string(), kMapUnsorted});
    return true;
  }
  if (section_ == kMapIgnore) {
    StringTools::makeLower(line);
    table_.emplace(line, AppMapping{std::string(), kMapIgnore});
    return true;
  }
  std::string application;
  const std::size_t equals = line.find('=');
  if (equals != std::string::npos) {
    application = line.substr(equals + 1);
    line.erase(equals);
  }
  StringTools::trim(line);
  StringTools::trim(application);
  StringTools::makeLower(line);
  table_.emplace(line, AppMapping{application, section_});
  return true;
}

}  // namespace Zorvat
