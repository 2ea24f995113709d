#pragma once

#include <cstdint>
#include <string>

namespace Zorvat {

// The text of configuration files on its way to the system. The files are written in UTF-8,
// but the narrow calls of Windows take names in the system's ANSI code page: there the bytes
// of "März" in UTF-8 name the folder "MÃ¤rz". So on Windows each word in UTF-8 is converted to
// the code page before anyone uses it. A word that is not valid UTF-8 was written in the code
// page itself and is taken as it stands. POSIX systems take names as bytes: their half
// converts nothing.
//
// The logs go the other way: the data log and the status logs hold UTF-8 on every system, as
// the status tools' reports mostly do, so a text of the system (a path, a word of the
// configuration as the reader keeps it) is converted back before a log shows it.
//
// Stateless; any thread.
class CodePage {
 public:
  // What a word is to the system.
  enum class Text {
    kAsIs,   // nothing to convert: ASCII, or a system that takes UTF-8 (every POSIX system)
    kUtf8,   // valid UTF-8 beyond ASCII, which fromUtf8 converts
    kOther,  // neither: bytes of the code page
  };
  static Text classify(const std::string& word);

  // Why a word cannot reach the system as written.
  struct Refusal {
    enum Reason {
      kUnheld,     // the code page has no letter for codePoint
      kSeparator,  // the code page holds codePoint in two bytes, the second that of '\': the
                   // system and every path function would read a separator there
    } reason = kUnheld;
    std::uint32_t codePoint = 0;
  };

  // REQUIRES: word is valid UTF-8. The word in the ANSI code page: true with converted set, or
  // false with refusal set for the first letter that stands in the way (converted untouched).
  // No letter is ever replaced by a look-alike ("Ω" does not become "O"). A letter is refused
  // for its second byte only in a word that may be (part of) a path: a value, not a name.
  // POSIX systems: converted is the word.
  static bool fromUtf8(const std::string& word, bool mayBePath, std::string& converted,
                       Refusal& refusal);
  // A text in the system's code page in UTF-8: "M\xE4rz" gives "M\xC3\xA4rz" in code page 1252.
  // A word fromUtf8 converted comes back as it was written. POSIX systems: the text itself.
  static std::string toUtf8(const std::string& text);
  // The ANSI code page's number as text ("1252"), for messages; "" on POSIX systems.
  static std::string systemName();

#ifdef _WIN32
  // fromUtf8 into the code page of that number, the system's or another: the double-byte code
  // pages are tested on systems whose own is 1252.
  static bool fromUtf8(unsigned codePage, const std::string& word, bool mayBePath,
                       std::string& converted, Refusal& refusal);
  // toUtf8 from the code page of that number.
  static std::string toUtf8(unsigned codePage, const std::string& text);
#endif
};

}  // namespace Zorvat
