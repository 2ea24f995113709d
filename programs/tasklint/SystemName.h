#pragma once

#include <string>

namespace Zorvat {

// Names of files and folders as the system hands them to the program (its arguments, folder
// listings) turned into the UTF-8 text that JSON carries. Linux names are bytes taken as they
// are; Windows hands them out in the ANSI code page, whose letters beyond ASCII would otherwise
// reach the JSON as broken characters.
class SystemName {
 public:
  SystemName() = delete;

  // The name as UTF-8; unchanged where it cannot be converted.
  static std::string toUtf8(const std::string& name);
};

}  // namespace Zorvat
