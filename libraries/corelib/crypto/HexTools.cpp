/*
 * Encodes bytes as upper-case hex and decodes it back. toHex and byteToHex look each nibble up in
 * kDigits. fromHex checks the length, then hands each pair to hexToByte, which throws
 * Hex_NotProperHex at the first digit that digitValue refuses.
 */
#include "corelib/crypto/HexTools.h"

namespace ZorvatCorelib {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of one upper-case hex digit, or -1.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

HexTools::Hex_NotProperHex::Hex_NotProperHex() { name_ = "Hex_NotProperHex"; }
HexTools::Hex_NotProperHex::~Hex_NotProperHex() = default;

std::string HexTools::byteToHex(unsigned char byte) {
  // High nibble first: 0xA7 gives kDigits[10] 'A' then kDigits[7] '7', so "A7".
  return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string HexTools::toHex(const std::string& data) {
  std::string hex(data.size() * 2, '\0');
  std::size_t out = 0;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    hex[out++] = kDigits[byte >> 4];
    hex[out++] = kDigits[byte & 0x0F];
  }
  return hex;
}

unsigned char HexTools::hexToByte(const char* pair) {
  const int high = digitValue(pair[0]);
  if (high < 0) throw Hex_NotProperHex();
  const int low = digitValue(pair[1]);
  if (low < 0) throw Hex_NotProperHex();
  // Example: "3F" gives 3 << 4 | 15 = 63.
  return static_cast<unsigned char>(high << 4 | low);
}

std::string HexTools::fromHex(const std::string& text) {
  if (text.size() % 2 != 0) throw Hex_NotProperHex();
  std::string bytes(text.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(hexToByte(text.data() + 2 * i));
  }
  return bytes;
}

}  // namespace ZorvatCorelib
