#pragma once

#include <cstdint>
#include <string>

namespace ZorvatCorelib {

// Windows only: the names of directory entries, which the system lists in UTF-16, in the ANSI
// code page that the narrow file calls take. The ANSI listing calls put a look-alike in the
// place of a letter the code page lacks ("Otask.conf" for a name that starts with a Greek capital
// omega), which names another file or none; a name listed through this class is the entry's own
// or plainly none. Static; any thread.
class ListedName {
 public:
  ListedName() = delete;

  // The name in the code page in ansi. Returns the first character that the code page cannot
  // hold, as a code point, or 0 when it holds them all. Each character it cannot hold is '?' in
  // ansi, a character no file name has, so that ansi opens nothing.
  static std::uint32_t toAnsi(const wchar_t* name, std::string& ansi);
  // The ANSI text in UTF-16, as the wide listing calls take a folder or pattern.
  static std::wstring toWide(const std::string& ansi);
};

}  // namespace ZorvatCorelib
