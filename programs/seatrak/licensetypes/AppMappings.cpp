/*
 * Reads the application-mapping file into a table from executable name to mapping.
 * AppMappingReader works as a small state machine: pending_ keeps the keyword seen outside a
 * section, and section_ the section opened by "{". Each line then goes to the top level, to the
 * ignore section or to a map section. loadAppMappings feeds the file a line at a time and stops at
 * the first illegal brace. It hands over the table only after every line is read.
 */
#include "seatrak/licensetypes/AppMappings.h"

#include "common/Exception.h"
#include "common/FileBase.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/StringTools.h"
#include "logconf/LoggerUnit.h"

namespace Zorvat {

namespace {

// A non-keyword gives 0, the same value as kMapUnsorted, so a plain name at top level is stored as
// unsorted.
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
  // The line is trimmed first, so blank lines and indented '#' comments are skipped in every
  // state.
  if (line.empty() || line[0] == '#') return true;
  // Closes the section and forgets any pending keyword, even when no section was open.
  if (line == "}") {
    section_ = 0;
    pending_ = 0;
    return true;
  }
  if (section_ == 0) {
    StringTools::makeLower(line);
    if (line == "{") {
      // A brace with no keyword before it is the only line the reader refuses.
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
    // emplace leaves an existing name alone, so the first entry of a name wins.
    table_.emplace(line, AppMapping{std::string(), kMapUnsorted});
    return true;
  }
  if (section_ == kMapIgnore) {
    StringTools::makeLower(line);
    table_.emplace(line, AppMapping{std::string(), kMapIgnore});
    return true;
  }
  // "notepad = Text editor" gives key "notepad" and application "Text editor". A line with no '='
  // maps to an empty application.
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

bool loadAppMappings(const std::string& path, AppMappingTable& table, LoggerUnit& logger) {
  try {
    if (!FileOps::exists(path)) {
      logger.debug(1, "File \"%s\" does not exist. Cannot load mappings.",
                   LoggerUnit::params() << path);
      return false;
    }
    FilePlain file(path);
    file.open(FM_READ);
    AppMappingReader reader;
    int lineNumber = 0;
    while (!file.atEOF()) {
      std::string line = file.readLine();
      // Only the first line can carry the byte-order mark.
      if (++lineNumber == 1) StringTools::dropUtf8Bom(line);
      if (!reader.addLine(std::move(line))) {
        logger.debug(1, "Error in applications mapping file, line %i: Illegal '{'.",
                     LoggerUnit::params() << lineNumber);
        file.close();
        return false;
      }
    }
    file.close();
    // Reached only after every line was accepted, so a failed load leaves the caller's table as it
    // was.
    table = reader.table();
    return true;
  } catch (const Exception& caught) {
    logger.debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger.debug(1, "Unable to get application mappings. Unknown error.");
  }
  return false;
}

}  // namespace Zorvat
