#pragma once

#include <string>

namespace Zorvat {

// Where the Windows inventory reads the system's registry values (under the local machine's
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion"): by default the settings store with its
// root set to the local machine. Tests put values of their own in its place.
struct InventorySeam {
  // False when the value cannot be read or is not of the type asked for.
  static bool (*readString)(const std::string& key, const std::string& name, std::string& value);
  static bool (*readNumber)(const std::string& key, const std::string& name, long& value);
};

}  // namespace Zorvat
