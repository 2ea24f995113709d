/*
 * Stores text as code points and converts them to and from UTF-8, UTF-16LE and UTF-16BE byte
 * strings. Decoding uses cursor decoders that read one code point and move a pointer past its
 * bytes; decodeAll calls them until the input is used up. Encoding appends the bytes of each code
 * point in turn. UTF-16 byte order is handled by swapping units against the host's order, which is
 * asked once, and the same swap serves reading and writing. Failures throw Unicode_Invalid through
 * throwInvalid, and BomValues is filled on first use by initBom.
 */
#include "corelib/base/Unicode.h"

#include <algorithm>
#include <compare>
#include <cstring>
#include <utility>

#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "corelib/system/SystemTools.h"

namespace ZorvatCorelib {

// Empty until initBom runs; getBom and getPotentialEncodings call it before they read the map.
std::map<std::string, Unicode::UnicodeEncoding> Unicode::BomValues;

namespace {

const char kInvalidTemplate[] = "@unicode.invalid{Invalid unicode (%)};";

// The detail becomes the template's one value, and the location is built from this file and the
// caller's line, so each check reports where it failed.
[[noreturn]] void throwInvalid(const std::string& detail, unsigned int line) {
  ParamStream values;
  values << detail;
  throw Unicode::Unicode_Invalid(kInvalidTemplate, Logger::formatSource(__FILE__, line), values);
}

// Asked once: every later conversion depends on the same answer.
bool hostIsLittleEndian() {
  // A function-local static is initialised only once, even when several threads make the first
  // call at the same time.
  static const bool little = SystemTools::isLittleEndian();
  return little;
}

// Byte classes and transitions of the table-driven UTF-8 automaton (state 0 accepts, 1
// rejects).
unsigned char utf8Class(unsigned char b) {
  if (b < 0x80) return 0;
  if (b < 0x90) return 1;
  if (b < 0xA0) return 9;
  if (b < 0xC0) return 7;
  if (b < 0xC2) return 8;
  if (b < 0xE0) return 2;
  if (b == 0xE0) return 10;
  if (b == 0xED) return 4;
  if (b < 0xF0) return 3;
  if (b == 0xF0) return 11;
  if (b < 0xF4) return 6;
  if (b == 0xF4) return 5;
  return 8;
}

const unsigned char kUtf8Transitions[9][16] = {
    {0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1},
    {1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1},
    {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

bool isSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

std::uint16_t rawUnit(const char* bytes) {
  // memcpy reads the two bytes in host memory order whatever their alignment inside the string.
  std::uint16_t raw;
  std::memcpy(&raw, bytes, sizeof raw);
  return raw;
}

// The unit stored at bytes in the given byte order.
std::uint16_t readUnit(const char* bytes, bool bigEndian) {
  const std::uint16_t raw = rawUnit(bytes);
  // Swapping is its own inverse, so the same pair functions serve reading here and writing in
  // appendUnit.
  return bigEndian ? Unicode::getBytePairFromBE(raw) : Unicode::getBytePairFromLE(raw);
}

void appendUnit(std::string& out, std::uint16_t unit, bool bigEndian) {
  // Example: unit 0x00E9 written big-endian on a little-endian host is swapped to 0xE900, whose
  // memory bytes are 00 E9.
  out += Unicode::toBytes(bigEndian ? Unicode::getBytePairFromBE(unit)
                                    : Unicode::getBytePairFromLE(unit));
}

std::string toUTF16(std::uint32_t codePoint, bool bigEndian) {
  std::string out;
  // UTF-16 ends at U+10FFFF: a larger value would wrap into a wrong pair, so it gives nothing,
  // as values that UTF-8 cannot take do.
  if (codePoint > 0x10FFFF) return out;
  // Surrogate values also take this branch and are written as a single unit.
  if (codePoint <= 0xFFFF) {
    appendUnit(out, static_cast<std::uint16_t>(codePoint), bigEndian);
  } else {
    // Example: U+1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low
    // unit is 0xDC00 + 0x200 = 0xDE00.
    const std::uint32_t v = codePoint - 0x10000;
    appendUnit(out, static_cast<std::uint16_t>(0xD800 + ((v >> 10) & 0x3FF)), bigEndian);
    appendUnit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)), bigEndian);
  }
  return out;
}

std::uint32_t fromUTF16(const char** cursor, std::uint64_t available, bool bigEndian) {
  const char* suffix = bigEndian ? "utf16be" : "utf16le";
  const char* typoSuffix = bigEndian ? "uft16be" : "uft16le";
  if (cursor == nullptr || *cursor == nullptr || available == 0) {
    throwInvalid(std::string("void ") + suffix, __LINE__);
  }
  // An odd count throws before anything is read, so setUTF16LE and setUTF16BE on odd-length input
  // fail at the first code point.
  if (available % 2 != 0) throwInvalid(std::string("uneven ") + suffix, __LINE__);
  // From here on *cursor has already moved past the first unit, even when a later check throws.
  const std::uint16_t first = readUnit(*cursor, bigEndian);
  *cursor += 2;
  if (!isSurrogate(first)) return first;
  // A low surrogate cannot begin a pair.
  if (first > 0xDBFF) throwInvalid(std::string("illegal value ") + typoSuffix, __LINE__);
  // A high surrogate needs a second unit, so fewer than four bytes cannot complete it.
  if (available < 4) throwInvalid(std::string("too short ") + typoSuffix, __LINE__);
  const std::uint16_t second = readUnit(*cursor, bigEndian);
  // A high surrogate must be followed by a low one; anything else would decode to a code point
  // the bytes never meant.
  if (second < 0xDC00 || second > 0xDFFF) {
    throwInvalid(std::string("illegal value ") + typoSuffix, __LINE__);
  }
  *cursor += 2;
  // Example: D83D DE00 gives (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
  return ((static_cast<std::uint32_t>(first & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000;
}

std::uint32_t fromUTF16String(const std::string& bytes, bool bigEndian) {
  const char* cursor = bytes.data();
  return fromUTF16(&cursor, bytes.size(), bigEndian);
}

std::uint64_t utf16Length(const std::string& bytes, std::uint64_t offset, bool bigEndian) {
  const std::uint64_t size = bytes.size();
  // Returns 0 when offset is at or past the end, when fewer than two bytes are left, or when the
  // remainder is odd.
  if (offset >= size || size - offset < 2 || (size - offset) % 2 != 0) return 0;
  std::uint64_t count = 0;
  std::uint64_t pos = offset;
  while (pos + 2 <= size) {
    ++count;
    // A surrogate of either kind steps four bytes. A surrogate in the last unit steps past the end
    // and still counts as one.
    pos += isSurrogate(readUnit(bytes.data() + pos, bigEndian)) ? 4 : 2;
  }
  return count;
}

// Decodes all of bytes with decode (a cursor form), appending to codePoints.
template <typename Decode>
void decodeAll(const std::string& bytes, std::vector<std::uint32_t>& codePoints, Decode decode) {
  // Each decoder call consumes at least one byte or throws, so remaining falls on every pass and
  // the loop ends. After a throw, the code points pushed so far stay in the vector.
  const char* cursor = bytes.data();
  std::uint64_t remaining = bytes.size();
  while (remaining > 0) {
    const char* before = cursor;
    codePoints.push_back(decode(&cursor, remaining));
    remaining -= static_cast<std::uint64_t>(cursor - before);
  }
}

}  // namespace

Unicode::Unicode_Invalid::Unicode_Invalid(const std::string& message, const std::string& location,
                                          ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Unicode_Invalid";
}

Unicode::Unicode_Invalid::~Unicode_Invalid() = default;

Unicode::IndexOutOfBounds::IndexOutOfBounds() : Exception() { name_ = "IndexOutOfBounds"; }

Unicode::IndexOutOfBounds::~IndexOutOfBounds() = default;

Unicode::Unicode() = default;

Unicode::Unicode(const std::vector<std::uint32_t>& codePoints) : codePoints_(codePoints) {}

Unicode::Unicode(const Unicode& other) = default;

Unicode& Unicode::operator=(const Unicode& other) = default;

Unicode::~Unicode() = default;

std::uint32_t& Unicode::operator[](std::uint64_t index) { return at(index); }

std::uint32_t& Unicode::at(std::uint64_t index) {
  // operator[] goes through here as well, so both accessors check the index.
  if (index >= codePoints_.size()) throw IndexOutOfBounds();
  return codePoints_[index];
}

std::uint32_t Unicode::at(std::uint64_t index) const {
  if (index >= codePoints_.size()) throw IndexOutOfBounds();
  return codePoints_[index];
}

void Unicode::push_back(std::uint32_t codePoint) { codePoints_.push_back(codePoint); }

void Unicode::push_back(const Unicode& text) {
  codePoints_.insert(codePoints_.end(), text.codePoints_.begin(), text.codePoints_.end());
}

void Unicode::push_front(std::uint32_t codePoint) {
  codePoints_.insert(codePoints_.begin(), codePoint);
}

void Unicode::push_front(const Unicode& text) {
  codePoints_.insert(codePoints_.begin(), text.codePoints_.begin(), text.codePoints_.end());
}

void Unicode::insert(std::uint64_t position, std::uint32_t codePoint) {
  // A position at or past the end appends, so a large position is never an error.
  if (position >= codePoints_.size()) {
    codePoints_.push_back(codePoint);
  } else {
    codePoints_.insert(codePoints_.begin() + static_cast<std::ptrdiff_t>(position), codePoint);
  }
}

void Unicode::insert(std::uint64_t position, const Unicode& text) {
  const auto at = position >= codePoints_.size()
                      ? codePoints_.end()
                      : codePoints_.begin() + static_cast<std::ptrdiff_t>(position);
  codePoints_.insert(at, text.codePoints_.begin(), text.codePoints_.end());
}

int Unicode::compare(const Unicode& other) const {
  // Example: {0x41} against {0x41, 0x42} gives -1, because the shorter sequence is a prefix of the
  // longer one.
  const auto result = std::lexicographical_compare_three_way(
      codePoints_.begin(), codePoints_.end(), other.codePoints_.begin(), other.codePoints_.end());
  if (result < 0) return -1;
  if (result > 0) return 1;
  return 0;
}

void Unicode::setUTF8(const std::string& bytes) {
  // The old content is cleared first, so only the newly decoded code points remain.
  codePoints_.clear();
  decodeAll(bytes, codePoints_,
            [](const char** cursor, std::uint64_t n) { return fromUTF8(cursor, n); });
}

void Unicode::setUTF16LE(const std::string& bytes) {
  codePoints_.clear();
  decodeAll(bytes, codePoints_,
            [](const char** cursor, std::uint64_t n) { return fromUTF16LE(cursor, n); });
}

void Unicode::setUTF16BE(const std::string& bytes) {
  codePoints_.clear();
  decodeAll(bytes, codePoints_,
            [](const char** cursor, std::uint64_t n) { return fromUTF16BE(cursor, n); });
}

std::string Unicode::getUTF8() const {
  std::string out;
  // Reserves one byte per code point, which is the least any encoding takes.
  out.reserve(codePoints_.size());
  for (std::uint32_t c : codePoints_) out += toUTF8(c);
  return out;
}

std::string Unicode::getUTF16LE() const {
  std::string out;
  // Reserves two bytes per code point, the least UTF-16 takes.
  out.reserve(codePoints_.size() * 2);
  for (std::uint32_t c : codePoints_) out += toUTF16LE(c);
  return out;
}

std::string Unicode::getUTF16BE() const {
  std::string out;
  out.reserve(codePoints_.size() * 2);
  for (std::uint32_t c : codePoints_) out += toUTF16BE(c);
  return out;
}

Unicode Unicode::getSub(std::uint64_t /*start*/, std::uint64_t /*count*/) const {
  return Unicode();
}

std::string Unicode::toUTF8(std::uint32_t c) {
  std::string out;
  // Surrogates give no bytes. Values of 0x200000 and above fall through every branch below and
  // also give nothing.
  if (c >= 0xD800 && c <= 0xDFFF) return out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Example: 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x200000) {
    // Example: 0x1F600 gives F0 9F 98 80.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Unicode::toUTF16LE(std::uint32_t codePoint) { return toUTF16(codePoint, false); }

std::string Unicode::toUTF16BE(std::uint32_t codePoint) { return toUTF16(codePoint, true); }

std::uint32_t Unicode::fromUTF8(const std::string& bytes) {
  // Rejects empty input before taking a pointer into it.
  if (bytes.empty()) throwInvalid("void utf8", __LINE__);
  const char* cursor = bytes.data();
  return fromUTF8(&cursor, bytes.size());
}

std::uint32_t Unicode::fromUTF8(const char** cursor, std::uint64_t available) {
  if (cursor == nullptr || *cursor == nullptr || available == 0) {
    throwInvalid("void utf8", __LINE__);
  }
  // Reading the bytes as unsigned keeps 0x80 to 0xFF as large values for the class lookups and
  // masks.
  const auto* bytes = reinterpret_cast<const unsigned char*>(*cursor);
  // A 00 byte is the code point U+0000 and is consumed like any other, so a caller decoding
  // until the bytes are used up always moves on.
  if (bytes[0] == 0) {
    ++*cursor;
    return 0;
  }
  // The announced length can be larger than four or larger than available; the loop below handles
  // both cases.
  const std::uint64_t expected = getNumUTF8Bytes(bytes[0]);
  std::uint32_t codePoint = 0;
  unsigned char state = 0;
  std::uint64_t consumed = 0;
  for (;;) {
    // A lead byte that announces more than four bytes is rejected after four. The cursor is moved
    // first, so a caller continues after those bytes.
    if (consumed == 4) {
      *cursor += consumed;
      throwInvalid("> 4 bytes", __LINE__);
    }
    const unsigned char b = bytes[consumed];
    const unsigned char type = utf8Class(b);
    // On the lead byte, the class also serves as a shift for the mask that keeps its payload bits;
    // each later byte adds six bits. Example: for C3 A9, C3 has class 2, so 0xC3 & 0x3F = 0x03;
    // then (0xA9 & 0x3F) | 0x03 << 6 = 0xE9.
    codePoint = state != 0 ? (b & 0x3Fu) | (codePoint << 6) : (0xFFu >> type) & b;
    ++consumed;
    state = kUtf8Transitions[state][type];
    // The loop stops at the announced length, at the end of the available bytes, or before a 00
    // byte, which the next call reads as U+0000.
    if (consumed == expected || consumed == available || bytes[consumed] == 0) break;
  }
  *cursor += consumed;
  // Any end state other than the accepting one throws, including a sequence cut short.
  if (state != 0) throwInvalid("invalid utf8", __LINE__);
  return codePoint;
}

std::uint32_t Unicode::fromUTF16LE(const std::string& bytes) {
  return fromUTF16String(bytes, false);
}

std::uint32_t Unicode::fromUTF16LE(const char** cursor, std::uint64_t available) {
  return fromUTF16(cursor, available, false);
}

std::uint32_t Unicode::fromUTF16BE(const std::string& bytes) {
  return fromUTF16String(bytes, true);
}

std::uint32_t Unicode::fromUTF16BE(const char** cursor, std::uint64_t available) {
  return fromUTF16(cursor, available, true);
}

std::uint32_t Unicode::getNumUTF8Bytes(unsigned char lead) {
  // Bytes that are not lead bytes, such as ASCII or continuation bytes like 0x80, count as length
  // 1.
  if ((lead & 0xC0) != 0xC0) return 1;
  std::uint32_t ones = 0;
  // Counts the leading 1 bits. Example: 0xE2 (1110 0010) gives 3, and 0xFF gives 8.
  for (unsigned mask = 0x80; mask != 0 && (lead & mask) != 0; mask >>= 1) ++ones;
  return ones;
}

std::uint32_t Unicode::getNumUTF16LEBytes(std::uint16_t unit) {
  // The unit arrives as raw memory and is put into host order before the surrogate test.
  return isSurrogate(getBytePairFromLE(unit)) ? 4 : 2;
}

std::uint32_t Unicode::getNumUTF16BEBytes(std::uint16_t unit) {
  return isSurrogate(getBytePairFromBE(unit)) ? 4 : 2;
}

std::uint64_t Unicode::getUTF8Length(const std::string& bytes, std::uint64_t offset) {
  std::uint64_t count = 0;
  // Example: "A\xC3\xA9" from offset 0 counts A, then skips two bytes for C3, giving 2. An offset
  // at or past the end gives 0.
  for (std::uint64_t pos = offset; pos < bytes.size();
       pos += getNumUTF8Bytes(static_cast<unsigned char>(bytes[pos]))) {
    ++count;
  }
  return count;
}

std::uint64_t Unicode::getUTF16LELength(const std::string& bytes, std::uint64_t offset) {
  return utf16Length(bytes, offset, false);
}

std::uint64_t Unicode::getUTF16BELength(const std::string& bytes, std::uint64_t offset) {
  return utf16Length(bytes, offset, true);
}

std::uint16_t Unicode::swapBytes(std::uint16_t value) {
  // Example: 0x1234 becomes 0x3412. The shift happens in int, and the cast drops the bits above
  // sixteen.
  return static_cast<std::uint16_t>((value << 8) | (value >> 8));
}

std::string Unicode::toBytes(std::uint16_t value) {
  // Copies the value's bytes in host memory order.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint16_t Unicode::getBytePairFromLE(std::uint16_t value) {
  // On a little-endian host, the value read from memory already is the unit.
  return hostIsLittleEndian() ? value : swapBytes(value);
}

std::uint16_t Unicode::getBytePairFromBE(std::uint16_t value) {
  return hostIsLittleEndian() ? swapBytes(value) : value;
}

void Unicode::initBom() {
  // Once any mark is present, the map counts as filled and is not refilled.
  if (!BomValues.empty()) return;
  BomValues[std::string("\xEF\xBB\xBF", 3)] = UTF8;
  BomValues[std::string("\xFF\xFE", 2)] = UTF16LE;
  BomValues[std::string("\xFE\xFF", 2)] = UTF16BE;
}

std::string Unicode::getBom(UnicodeEncoding encoding) {
  initBom();
  // Linear search by value. Undetermined and Plain have no entry, so they reach the empty result.
  for (const auto& [mark, markEncoding] : BomValues) {
    if (markEncoding == encoding) return mark;
  }
  return std::string();
}

std::map<std::string, Unicode::UnicodeEncoding> Unicode::getPotentialEncodings(
    const std::string& head) {
  initBom();
  std::map<std::string, UnicodeEncoding> result;
  for (const auto& [mark, encoding] : BomValues) {
    if (StringTools::subCompare(mark, 0, head) == 0) result.emplace(mark, encoding);
  }
  return result;
}

}  // namespace ZorvatCorelib
