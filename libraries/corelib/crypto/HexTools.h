#pragma once

#include <string>

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// Upper-case hex codec of the signature texts: two digits a byte, high nibble first. The
// decoder is strict (upper case only, even length) so that a text it accepts has exactly one
// spelling, the one the encoder writes. No state; never instantiated.
class HexTools {
 public:
  HexTools() = delete;

  // A character outside '0'-'9' and 'A'-'F', or an odd number of digits.
  class Hex_NotProperHex : public Exception {
   public:
    Hex_NotProperHex();
    ~Hex_NotProperHex() override;
  };

  static std::string byteToHex(unsigned char byte);
  static std::string toHex(const std::string& data);
  // REQUIRES: pair points at two readable characters, or at a NUL (refused before the second
  // is read).
  static unsigned char hexToByte(const char* pair);
  // Nothing is returned unless the whole text decodes.
  static std::string fromHex(const std::string& text);
};

}  // namespace ZorvatCorelib
