#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"

namespace ZorvatCorelib {

// A Unicode text: an ordered sequence of code points, filled from and turned into UTF-8,
// UTF-16LE and UTF-16BE bytes held in byte strings. The static operations convert single code
// points, measure encoded sequences and know the byte-order marks; the file library's encoded
// text files rest on them. Results never depend on the host's byte order.
//
// Decoding failures throw Unicode_Invalid; encoding never throws (a value that cannot be
// encoded gives no bytes). BomValues is filled on first use and is not guarded: fill it
// (initBom) before several threads use the marks.
class Unicode {
 public:
  enum UnicodeEncoding {
    Undetermined = 0,  // not yet determined; no byte-order mark
    Plain = 1,         // bytes without a byte-order mark
    UTF8 = 2,
    UTF16LE = 3,
    UTF16BE = 4,
  };

  // "@unicode.invalid{Invalid unicode (%)};" with the detail text as its one value.
  class Unicode_Invalid : public Exception {
   public:
    Unicode_Invalid(const std::string& message, const std::string& location, ParamStream values);
    ~Unicode_Invalid() override;
  };

  // Index access at or past the end.
  class IndexOutOfBounds : public Exception {
   public:
    IndexOutOfBounds();
    ~IndexOutOfBounds() override;
  };

  Unicode();
  explicit Unicode(const std::vector<std::uint32_t>& codePoints);
  Unicode(const Unicode& other);
  Unicode& operator=(const Unicode& other);
  virtual ~Unicode();

  // The code point at index; throws IndexOutOfBounds at or past the end.
  std::uint32_t& operator[](std::uint64_t index);
  std::uint32_t& at(std::uint64_t index);
  std::uint32_t at(std::uint64_t index) const;

  void push_back(std::uint32_t codePoint);
  void push_back(const Unicode& text);
  void push_front(std::uint32_t codePoint);
  void push_front(const Unicode& text);
  // Inserts before position; a position at or past the end appends.
  void insert(std::uint64_t position, std::uint32_t codePoint);
  void insert(std::uint64_t position, const Unicode& text);

  // -1, 0 or 1 by code point values; a proper prefix sorts first.
  int compare(const Unicode& other) const;

  // Replace the content by the decoded bytes. On a decoding failure the code points decoded
  // before it stay and the exception propagates.
  void setUTF8(const std::string& bytes);
  void setUTF16LE(const std::string& bytes);
  void setUTF16BE(const std::string& bytes);

  // The encoded bytes of all code points, without byte-order mark.
  std::string getUTF8() const;
  std::string getUTF16LE() const;
  std::string getUTF16BE() const;

  // Always an empty text, whatever the arguments.
  Unicode getSub(std::uint64_t start, std::uint64_t count) const;

  // Encoding of one code point. toUTF8 gives nothing for surrogates (U+D800 to U+DFFF) and for
  // U+200000 and above; U+110000 to U+1FFFFF take the four-byte form. toUTF16* write a
  // surrogate value as one unit, U+10000 to U+10FFFF as a surrogate pair and nothing above.
  static std::string toUTF8(std::uint32_t codePoint);
  static std::string toUTF16LE(std::uint32_t codePoint);
  static std::string toUTF16BE(std::uint32_t codePoint);

  // Decoding of one code point. The cursor forms read at *cursor, at most available bytes, and
  // move *cursor past the bytes consumed. A 00 byte is consumed as U+0000.
  static std::uint32_t fromUTF8(const std::string& bytes);
  static std::uint32_t fromUTF8(const char** cursor, std::uint64_t available);
  static std::uint32_t fromUTF16LE(const std::string& bytes);
  static std::uint32_t fromUTF16LE(const char** cursor, std::uint64_t available);
  static std::uint32_t fromUTF16BE(const std::string& bytes);
  static std::uint32_t fromUTF16BE(const char** cursor, std::uint64_t available);

  // Length of the UTF-8 sequence that lead starts: its count of leading 1 bits when its two
  // top bits are set (2 to 8), else 1.
  static std::uint32_t getNumUTF8Bytes(unsigned char lead);
  // 4 when the unit (as read from memory, bytes in the named order) is a surrogate, else 2.
  static std::uint32_t getNumUTF16LEBytes(std::uint16_t unit);
  static std::uint32_t getNumUTF16BEBytes(std::uint16_t unit);

  // Code points from offset to the end, counted from lead bytes and units alone (no
  // validation). A sequence cut short by the end counts one. The UTF-16 counts give 0 when an
  // odd byte is left over.
  static std::uint64_t getUTF8Length(const std::string& bytes, std::uint64_t offset);
  static std::uint64_t getUTF16LELength(const std::string& bytes, std::uint64_t offset);
  static std::uint64_t getUTF16BELength(const std::string& bytes, std::uint64_t offset);

  static std::uint16_t swapBytes(std::uint16_t value);
  // The value's two bytes in the host's memory order.
  static std::string toBytes(std::uint16_t value);
  // The unit's value for two bytes read from memory that were stored in the named order.
  static std::uint16_t getBytePairFromLE(std::uint16_t value);
  static std::uint16_t getBytePairFromBE(std::uint16_t value);

  // Byte-order marks: EF BB BF (UTF8), FF FE (UTF16LE), FE FF (UTF16BE).
  static void initBom();
  // The mark of the encoding; empty for Undetermined and Plain.
  static std::string getBom(UnicodeEncoding encoding);
  // Every mark that begins with head (all three for an empty head).
  static std::map<std::string, UnicodeEncoding> getPotentialEncodings(const std::string& head);

  // Mark bytes to encoding; std::string orders its bytes as unsigned, so the marks are visited
  // EF BB BF, FE FF, FF FE.
  static std::map<std::string, UnicodeEncoding> BomValues;

 private:
  std::vector<std::uint32_t> codePoints_;
};

}  // namespace ZorvatCorelib
