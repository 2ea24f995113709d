#pragma once

#include <string>

namespace ZorvatCorelib {

// The process environment. Changing it is not safe while other threads read it.
class EnvTools {
 public:
  EnvTools() = delete;

  // Sets the variable, replacing an existing value; true on success.
  static bool set(const std::string& name, const std::string& value);
  // Removes the variable; true on success, also when it was not set.
  static bool remove(const std::string& name);
  // Empties value first; true with the variable's text when it is set (also to an empty text).
  static bool get(const std::string& name, std::string& value);
  // True when the variable is set, also to an empty text.
  static bool exists(const std::string& name);

  // Separator of the entries of search-path variables such as PATH.
  static const char PathSep;
};

}  // namespace ZorvatCorelib
