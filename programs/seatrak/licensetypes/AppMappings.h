#pragma once

#include <map>
#include <string>

namespace Zorvat {

class LoggerUnit;

// How the application-mapping file steers the name of an executable's application.
enum AppMappingKind {
  // A name listed outside any section: the version information decides, as for maplast.
  kMapUnsorted = 0,
  // Processes of the executable are left out of the usage.
  kMapIgnore = 1,
  // The mapped name, whatever the executable's version information says.
  kMapAlways = 2,
  // The file description when the executable has one, else as maplast.
  kMapMedium = 3,
  // The version information when present; the mapped name only when it has none.
  kMapLast = 4,
};

struct AppMapping {
  std::string application;
  int kind = kMapUnsorted;
};

// Executable name (file name without extension, lower case) to its mapping.
using AppMappingTable = std::map<std::string, AppMapping>;

// Reads the application-mapping file a line at a time:
//
//   # applications of the design team
//   mapalways
//   {
//     notepad = Text editor
//   }
//   ignore { ... }   (each of "{" and "}" on a line of its own)
//
// Sections "ignore", "mapalways", "mapmedium" and "maplast" (keywords in any case) hold one
// executable name per line, the map sections "name = application". Names are lower-cased,
// application names keep their case; the first entry of a name stays.
class AppMappingReader {
 public:
  // One line of the file as read; false for a '{' that no keyword announced, which makes
  // the whole file unusable.
  bool addLine(std::string line);
  const AppMappingTable& table() const { return table_; }

 private:
  int section_ = 0;
  int pending_ = 0;
  AppMappingTable table_;
};

// Reads the mapping file at path into table (replacing it only on success). False when the
// file is missing, cannot be read or has a '{' without keyword; why goes to logger at debug
// level 1. Throws nothing.
bool loadAppMappings(const std::string& path, AppMappingTable& table, LoggerUnit& logger);

}  // namespace Zorvat
