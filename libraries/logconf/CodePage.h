#pragma once

#include <cstdint>
#include <string>

namespace Zorvat {

// The text of configuration files on its way to the system. The files are written in UTF-8,
// but the narrow calls of Windows take names in the system's ANSI code page: there the bytes
// of "März" in UTF-8 name the folder "MÃ¤rz". So on Windows a file in UTF-8 has its words
// converted to the code page before anyone uses them. A file that is not valid UTF-8 was
// written in the code page itself and is taken as it stands. POSIX systems take names as
// bytes: their half converts nothing.
//
// Stateless; any thread.
class CodePage {
 public:
  // Whether the words of text must go through fromUtf8: on Windows, when text is valid UTF-8,
  // holds a byte from 0x80 up and the ANSI code page is not UTF-8 itself. Never on POSIX
  // systems.
  static bool convertsFromUtf8(const std::string& text);
  // REQUIRES: word is valid UTF-8. The word in the ANSI code page: true with converted set, or
  // false with unheld set to the first code point that the code page cannot hold (converted
  // untouched). No letter is ever replaced by a look-alike ("Ω" does not become "O"). POSIX
  // systems: converted is the word.
  static bool fromUtf8(const std::string& word, std::string& converted, std::uint32_t& unheld);
  // The ANSI code page's number as text ("1252"), for messages; "" on POSIX systems.
  static std::string systemName();
};

}  // namespace Zorvat
