/*
 * Thin wrappers over the C runtime's environment calls, choosing the Windows or POSIX form at
 * compile time; each returns whether that call reported success.
 */
#include "corelib/base/EnvTools.h"

#include <cstdlib>

namespace ZorvatCorelib {

#ifdef _WIN32
const char EnvTools::PathSep = ';';
#else
const char EnvTools::PathSep = ':';
#endif

bool EnvTools::set(const std::string& name, const std::string& value) {
#ifdef _WIN32
  return _putenv_s(name.c_str(), value.c_str()) == 0;
#else
  return setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

bool EnvTools::remove(const std::string& name) {
#ifdef _WIN32
  // On Windows, setting a variable to an empty value is how _putenv_s removes it.
  return _putenv_s(name.c_str(), "") == 0;
#else
  return unsetenv(name.c_str()) == 0;
#endif
}

bool EnvTools::get(const std::string& name, std::string& value) {
  value.clear();
  const char* text = std::getenv(name.c_str());
  if (text == nullptr) return false;
  value = text;
  return true;
}

bool EnvTools::exists(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

}  // namespace ZorvatCorelib
