// Conversions between narrow and wide text, numbers to and from text, and text hashes.

#include "corelib/base/StringTools.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

namespace ZorvatCorelib {

namespace {

// Decimal digits of v, most significant first.
template <class S>
S unsignedDigits(unsigned long long v) {
  // The 24 places hold the 20 digits of the largest 64-bit value. Digits are written from the
  // back, so i ends on the most significant one and only the filled tail is copied.
  typename S::value_type buffer[24];
  std::size_t n = sizeof(buffer) / sizeof(buffer[0]);
  std::size_t i = n;
  // A do-while so that 0 still writes one digit and gives "0".
  do {
    buffer[--i] = static_cast<typename S::value_type>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return S(buffer + i, n - i);
}

template <class S>
S signedDigits(long long v) {
  if (v >= 0) return unsignedDigits<S>(static_cast<unsigned long long>(v));
  // Negate in unsigned arithmetic so that the smallest value has a magnitude too.
  S result(1, '-');
  // For v = -5 the cast gives 2^64 - 5, and 0 minus that wraps to 5, so the result is "-5".
  result += unsignedDigits<S>(0ULL - static_cast<unsigned long long>(v));
  return result;
}

// The exponent form is kept for magnitudes above 1e15 or below 1e-15; NaN fails both tests
// and takes the fixed form.
bool useExponentForm(double v) {
  // 2e15 and 5e-16 take the exponent form; 0.5 and 1e15 itself stay fixed.
  if (v > 0) return v > 1e15 || v < 1e-15;
  if (v < 0) return v < -1e15 || v > -1e-15;
  // Only zero and NaN reach this line, since NaN compares false both ways.
  return false;
}

// Drops trailing zeros of a fixed-form number, then a '.' left last.
template <class S>
void stripFraction(S& s) {
  // A text without a point, such as an integer or "inf", keeps every zero because they are
  // significant.
  if (s.find('.') == S::npos) return;
  // "2.500000" keeps up to the '5' and becomes "2.5"; "3.000" keeps up to the '.', which the next
  // step then drops.
  std::size_t end = s.find_last_not_of('0');
  s.resize(end + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
}

template <class S>
std::uint64_t accumulateDigits(const S& s, std::size_t i) {
  std::uint64_t value = 0;
  // Stops at the first non-digit, so "12a3" from 0 gives 12. Unsigned arithmetic wraps the value
  // modulo 2^64.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
  }
  return value;
}

template <class S>
std::int64_t parseInt64(const S& s) {
  if (s.empty()) return 0;
  // Only a '-' is taken as a sign. A '+' or a leading blank fails the digit test below and gives
  // 0.
  std::size_t i = s[0] == '-' ? 1 : 0;
  // A lone "-" and a '-' followed by a non-digit also give 0.
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return 0;
  std::uint64_t value = accumulateDigits(s, i);
  // Negates in unsigned arithmetic: "-7" becomes 2^64 - 7, which the cast turns back into -7.
  if (i == 1) value = 0 - value;
  return static_cast<std::int64_t>(value);
}

template <class S>
std::uint64_t parseUInt64(const S& s) {
  // A leading '-' is not a digit, so "-1" gives 0.
  if (s.empty() || s[0] < '0' || s[0] > '9') return 0;
  return accumulateDigits(s, 0);
}

template <class T, class S>
T hashText(const S& s) {
  // The empty text hashes to 0. For "ab": 97 * 37 + 98 = 3687.
  T value = 0;
  for (auto c : s) {
    T code;
    // Narrow characters are read as unsigned bytes, so 0xE9 counts as 233, not as a negative
    // value.
    if constexpr (sizeof(c) == 1) {
      code = static_cast<T>(static_cast<unsigned char>(c));
    } else {
      code = static_cast<T>(static_cast<std::int32_t>(c));
    }
    value = static_cast<T>(value * 37 + code);
  }
  return value;
}

template <class S>
S& trimNumberImpl(S& s, bool stripLeadingZeros) {
  // A lone "." is returned as it is; it is never turned into "0".
  if (s.size() == 1 && s[0] == '.') return s;
  for (auto c : s) {
    // Any character other than a digit, '.' or '-' leaves the whole text unchanged.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return s;
  }
  if (stripLeadingZeros) {
    // An all-zero text such as "000" has no other character and stays as it is. "-007" also stays,
    // because '-' is the first character that is not '0'.
    std::size_t first = s.find_first_not_of('0');
    if (first != S::npos) s.erase(0, first);
  }
  // A text without a point keeps its trailing zeros: "100" stays "100".
  if (s.find('.') == S::npos) return s;
  if (s.back() == '.') {
    // "10." is 10: the zeros before the point are no decimals. A text that held only zeros
    // and the point ("0.", reduced to "." above) is zero.
    s.pop_back();
    if (s.empty()) s.assign(1, '0');
    return s;
  }
  if (s.back() != '0') return s;
  // "7.500" is cut after the '5' and becomes "7.5".
  s.resize(s.find_last_not_of('0') + 1);
  if (s.back() == '.') {
    s.pop_back();
    // Narrow "0.00" loses its leading zero, giving ".00", is cut to ".", and ends here as "0".
    if (s.empty()) s.assign(1, '0');
  }
  return s;
}

}  // namespace

// ------------------------------------------------------------------ narrow and wide text

wchar_t StringTools::convert(char c) {
  // Bytes of 0x80 and above are rejected before the locale is asked at all.
  if (static_cast<unsigned char>(c) >= 0x80) throw std::exception();
  // A fresh state for each call means each byte is converted on its own, never as part of a
  // multibyte sequence.
  std::mbstate_t state{};
  wchar_t result = 0;
  std::size_t rc = std::mbrtowc(&result, &c, 1, &state);
  // -1 marks an invalid byte and -2 an incomplete one. A NUL byte gives 0 and converts to L'\0'.
  if (rc == static_cast<std::size_t>(-1) || rc == static_cast<std::size_t>(-2)) {
    throw std::exception();
  }
  return result;
}

std::wstring StringTools::convert(const std::string& s) {
  std::wstring result;
  result.reserve(s.size());
  // The first rejected byte throws out of the loop, and the partly built result is discarded.
  for (char c : s) result.push_back(convert(c));
  return result;
}

std::string StringTools::convert(wchar_t c) {
  // MB_LEN_MAX bytes hold the longest sequence wcrtomb can write for one character.
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t n = std::wcrtomb(buffer, c, &state);
  if (n == static_cast<std::size_t>(-1)) {
    // For 0x20AC the fallback keeps the byte 0xAC.
    return std::string(1, static_cast<char>(static_cast<std::uint32_t>(c) & 0xFF));
  }
  return std::string(buffer, n);
}

std::string StringTools::convert(const std::wstring& s) {
  std::string result;
  result.reserve(s.size());
  // reserve gives only a lower bound; characters that need several bytes grow the result.
  for (wchar_t c : s) result += convert(c);
  return result;
}

// For "A#233;b" the result is 'A', the character with code 233, then 'b'.
std::wstring StringTools::pconvert(const std::string& s) {
  std::wstring result;
  result.reserve(s.size());
  bool inEscape = false;
  std::string digits;
  for (char c : s) {
    if (!inEscape) {
      if (c == '#') {
        inEscape = true;
        digits.clear();
      } else {
        result.push_back(convert(c));
      }
    } else if (c == ';') {
      // Digits beyond 32 bits wrap: the code is cut to the character's width anyway.
      std::uint64_t code = accumulateDigits(digits, 0);
      // "#;" has no digits and gives the character with code 0.
      result.push_back(static_cast<wchar_t>(static_cast<std::int32_t>(code)));
      inEscape = false;
    } else {
      digits.push_back(c);
      // A non-digit ends the escape, and everything read is copied back after a '#': "#1x" becomes
      // L"#1x".
      if (c < '0' || c > '9') {
        result.push_back(L'#');
        result += convert(digits);
        inEscape = false;
      }
    }
  }
  // An escape that is still open at the end, such as "#12", is restored as written.
  if (inEscape) {
    result.push_back(L'#');
    result += convert(digits);
  }
  return result;
}

std::string StringTools::pconvert(const std::wstring& s, const std::wstring& keep) {
  std::string result;
  result.reserve(s.size());
  for (wchar_t c : s) {
    // Characters listed in keep are checked first, so they pass even outside 32-127. '#' is
    // escaped so that reading the text back cannot mistake it for an escape. L"é" (code 233) with
    // an empty keep gives "#233;".
    if (keep.find(c) != std::wstring::npos || (c >= 32 && c <= 127 && c != L'#')) {
      result.push_back(static_cast<char>(c));
    } else {
      result.push_back('#');
      result += toString(static_cast<int>(c));
      result.push_back(';');
    }
  }
  return result;
}

bool StringTools::encode(wchar_t c, char* buffer, std::uint16_t size) {
  if (size < 4) return false;
  std::int32_t code = static_cast<std::int32_t>(c);
  // The bytes are copied in machine order. On a little-endian machine they match the
  // least-significant-first layout of the string form of encode.
  std::memcpy(buffer, &code, 4);
  // size is at least 4 at this point, so size - 4 cannot wrap.
  std::memset(buffer + 4, 0, size - 4u);
  return true;
}

bool StringTools::decode(wchar_t& c, const char* buffer, std::uint16_t size) {
  if (size < 4) return false;
  std::int32_t code;
  // Only the first four bytes are read. On a false return c is left untouched.
  std::memcpy(&code, buffer, 4);
  c = static_cast<wchar_t>(code);
  return true;
}

std::string StringTools::encode(const std::wstring& s, std::uint16_t width) {
  std::string result;
  if (s.empty() || width < 4) return result;
  result.reserve(s.size() * width);
  for (wchar_t c : s) {
    std::uint32_t code = static_cast<std::uint32_t>(c);
    // With width 6, 'A' gives the bytes 41 00 00 00 followed by two zero bytes.
    for (int i = 0; i < 4; ++i) result.push_back(static_cast<char>((code >> (8 * i)) & 0xFF));
    result.append(width - 4u, '\0');
  }
  return result;
}

std::wstring StringTools::decode(const std::string& s, std::uint16_t width) {
  std::wstring result;
  if (s.empty() || width < 4) return result;
  result.reserve(s.size() / width + 1);
  // Each piece starts width bytes after the previous one, and only its first four bytes are read.
  // A 10-byte text with width 4 has pieces at 0, 4 and 8.
  for (std::size_t piece = 0; piece < s.size(); piece += width) {
    // A short last piece gives the character of the bytes it has, the missing ones zero.
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4 && piece + i < s.size(); ++i) {
      code |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[piece + i])) << (8 * i);
    }
    result.push_back(static_cast<wchar_t>(static_cast<std::int32_t>(code)));
  }
  return result;
}

// ----------------------------------------------------------------------- numbers to text

std::string StringTools::toString(bool v) { return v ? "1" : "0"; }
// The narrower types convert to long long or unsigned long long without loss.
std::string StringTools::toString(signed char v) { return signedDigits<std::string>(v); }
std::string StringTools::toString(unsigned char v) { return unsignedDigits<std::string>(v); }
std::string StringTools::toString(short v) { return signedDigits<std::string>(v); }
std::string StringTools::toString(unsigned short v) { return unsignedDigits<std::string>(v); }
std::string StringTools::toString(int v) { return signedDigits<std::string>(v); }
std::string StringTools::toString(unsigned int v) { return unsignedDigits<std::string>(v); }
std::string StringTools::toString(long v) { return signedDigits<std::string>(v); }
std::string StringTools::toString(unsigned long v) { return unsignedDigits<std::string>(v); }
std::string StringTools::toString(long long v) { return signedDigits<std::string>(v); }
std::string StringTools::toString(unsigned long long v) { return unsignedDigits<std::string>(v); }

std::string StringTools::toString(double v) {
  // Also catches -0.0, so it gives "0" rather than "-0".
  if (v == 0) return "0";
  char buffer[512];
  if (useExponentForm(v)) {
    // Sixteen significant digits, never stripped: 2e15 gives "2.000000000000000e+15".
    std::snprintf(buffer, sizeof(buffer), "%.15e", v);
    return buffer;
  }
  // The fixed form only sees magnitudes up to 1e15, so 512 bytes are ample. For 1.5 it writes
  // "1.50000000000000", which is stripped to "1.5".
  std::snprintf(buffer, sizeof(buffer), "%.14f", v);
  std::string result(buffer);
  stripFraction(result);
  return result;
}

namespace {

std::wstring formatWide(const wchar_t* format, long long v) {
  wchar_t buffer[15];
  // Only the signed char, short and int overloads call this, so the int cast keeps the value.
  // "-2147483648" needs 11 places plus the terminator, which fits in 15.
  std::swprintf(buffer, 15, format, static_cast<int>(v));
  return buffer;
}

std::wstring formatWideUnsigned(unsigned long long v) {
  wchar_t buffer[15];
  // Its callers pass unsigned char, short or int, whose largest text has 10 digits.
  std::swprintf(buffer, 15, L"%u", static_cast<unsigned int>(v));
  return buffer;
}

}  // namespace

std::wstring StringTools::toWString(bool v) { return v ? L"1" : L"0"; }
std::wstring StringTools::toWString(signed char v) { return formatWide(L"%d", v); }
std::wstring StringTools::toWString(unsigned char v) { return formatWideUnsigned(v); }
std::wstring StringTools::toWString(short v) { return formatWide(L"%d", v); }
std::wstring StringTools::toWString(unsigned short v) { return formatWideUnsigned(v); }
std::wstring StringTools::toWString(int v) { return formatWide(L"%d", v); }
std::wstring StringTools::toWString(unsigned int v) { return formatWideUnsigned(v); }
// long and long long use the digit builder, not swprintf.
std::wstring StringTools::toWString(long v) { return signedDigits<std::wstring>(v); }
std::wstring StringTools::toWString(unsigned long v) { return unsignedDigits<std::wstring>(v); }
std::wstring StringTools::toWString(long long v) { return signedDigits<std::wstring>(v); }
std::wstring StringTools::toWString(unsigned long long v) {
  return unsignedDigits<std::wstring>(v);
}

std::wstring StringTools::toWString(double v) {
  if (v == 0) return L"0";
  wchar_t buffer[512];
  if (useExponentForm(v)) {
    std::swprintf(buffer, 512, L"%.15e", v);
    return buffer;
  }
  // This keeps 15 decimals where toString(double) keeps 14, so the two texts of one value can
  // differ in their last places.
  std::swprintf(buffer, 512, L"%.15f", v);
  std::wstring result(buffer);
  stripFraction(result);
  return result;
}

// ----------------------------------------------------------------------- text to numbers

bool StringTools::toBool(const std::string& s) { return !(s.empty() || s == "0"); }
// " 0", "00" and "false" all give true.
bool StringTools::toBool(const std::wstring& s) { return !(s.empty() || s == L"0"); }

std::int8_t StringTools::toInt8(const std::string& s) {
  // strtoll skips leading blanks and accepts a sign. The cast keeps the low bits: "300" gives 44
  // (300 - 256), and text that is not a number gives 0.
  return static_cast<std::int8_t>(std::strtoll(s.c_str(), nullptr, 10));
}
std::uint8_t StringTools::toUInt8(const std::string& s) {
  // strtoull negates a '-' text, so "-1" becomes ULLONG_MAX and then 255.
  return static_cast<std::uint8_t>(std::strtoull(s.c_str(), nullptr, 10));
}
std::int16_t StringTools::toInt16(const std::string& s) {
  return static_cast<std::int16_t>(std::strtoll(s.c_str(), nullptr, 10));
}
std::uint16_t StringTools::toUInt16(const std::string& s) {
  return static_cast<std::uint16_t>(std::strtoull(s.c_str(), nullptr, 10));
}
std::int32_t StringTools::toInt32(const std::string& s) {
  return static_cast<std::int32_t>(std::strtoll(s.c_str(), nullptr, 10));
}
std::uint32_t StringTools::toUInt32(const std::string& s) {
  return static_cast<std::uint32_t>(std::strtoull(s.c_str(), nullptr, 10));
}
// Unlike the strtoll forms, leading blanks give 0 here and overflow wraps.
std::int64_t StringTools::toInt64(const std::string& s) { return parseInt64(s); }
std::uint64_t StringTools::toUInt64(const std::string& s) { return parseUInt64(s); }

double StringTools::toDouble(const std::string& s) {
  double v = std::strtod(s.c_str(), nullptr);
  // strtod gives infinity on overflow; +inf is mapped to DBL_MAX. -inf passes unchanged, and so
  // does NaN, which fails the comparison.
  return v > DBL_MAX ? DBL_MAX : v;
}

std::int8_t StringTools::toInt8(const std::wstring& s) {
  return static_cast<std::int8_t>(std::wcstoll(s.c_str(), nullptr, 10));
}
std::uint8_t StringTools::toUInt8(const std::wstring& s) {
  return static_cast<std::uint8_t>(std::wcstoull(s.c_str(), nullptr, 10));
}
std::int16_t StringTools::toInt16(const std::wstring& s) {
  return static_cast<std::int16_t>(std::wcstoll(s.c_str(), nullptr, 10));
}
std::uint16_t StringTools::toUInt16(const std::wstring& s) {
  return static_cast<std::uint16_t>(std::wcstoull(s.c_str(), nullptr, 10));
}
std::int32_t StringTools::toInt32(const std::wstring& s) {
  return static_cast<std::int32_t>(std::wcstoll(s.c_str(), nullptr, 10));
}
std::uint32_t StringTools::toUInt32(const std::wstring& s) {
  return static_cast<std::uint32_t>(std::wcstoull(s.c_str(), nullptr, 10));
}
std::int64_t StringTools::toInt64(const std::wstring& s) { return parseInt64(s); }
std::uint64_t StringTools::toUInt64(const std::wstring& s) { return parseUInt64(s); }

double StringTools::toDouble(const std::wstring& s) {
  // The text is narrowed by convert first, so characters the locale rejects reach strtod as their
  // low byte.
  return std::strtod(convert(s).c_str(), nullptr);
}

// --------------------------------------------------------------------- decimal texts

std::string& StringTools::roundNumber(std::string& number, std::size_t decimals, bool pad) {
  std::string& s = number;
  // Empty, ".", "-" and texts that start with '.' are returned unchanged.
  if (s.empty() || s == "." || s == "-" || s[0] == '.') return s;
  // A text starting with '-' must continue with digits and points only.
  if (s[0] == '-' && s.find_first_not_of("0123456789.", 1) != std::string::npos) return s;
  std::size_t dot = s.find('.');
  // A second point leaves the text unchanged.
  if (dot != std::string::npos && s.find('.', dot + 1) != std::string::npos) return s;

  // f is the index of the first decimal, or the end of the text; n is the number of decimals. For
  // "3.14159", f = 2 and n = 5.
  std::size_t f = dot == std::string::npos ? s.size() : dot + 1;
  std::size_t n = dot == std::string::npos ? 0 : s.size() - dot - 1;
  if (decimals == n) return s;

  if (decimals > n) {
    // With pad, "12" to 2 places becomes "12.00": the point is added first.
    if (!pad) return s;
    if (dot == std::string::npos) s.push_back('.');
    s.append(decimals - n, '0');
    return s;
  }

  // Only the first dropped digit decides: "2.449" to 1 place drops '4' and gives "2.4".
  char dropped = s[f + decimals];
  s.resize(f + decimals);
  if (dropped < '5' || dropped > '9') return s;
  // Carry leftwards over the point; a carry out of the leading digit inserts a '1' before it
  // (behind a sign).
  for (std::size_t i = s.size(); i-- > 0;) {
    char& c = s[i];
    if (c == '.') continue;
    if (c >= '0' && c < '9') {
      ++c;
      return s;
    }
    if (c == '9') {
      c = '0';
      continue;
    }
    // A non-digit, here the sign, stops the carry: "-9.5" to 0 places gives "-9.", the 9 turns to
    // 0, and the '1' goes after the '-', giving "-10.".
    s.insert(i + 1, 1, '1');
    return s;
  }
  // Every digit was 9: "9.96" to 1 place becomes "0.0" and then "10.0".
  s.insert(0, 1, '1');
  return s;
}

std::string& StringTools::trimNumber(std::string& number) { return trimNumberImpl(number, true); }
std::wstring& StringTools::trimNumber(std::wstring& number) {
  return trimNumberImpl(number, false);
}

// -------------------------------------------------------------------------------- hashes

std::int16_t StringTools::hashInt16(const std::string& s) {
  // The 16-bit forms keep the low 16 bits of the 32-bit hash.
  return static_cast<std::int16_t>(hashText<std::uint32_t>(s));
}
std::uint16_t StringTools::hashUInt16(const std::string& s) {
  return static_cast<std::uint16_t>(hashText<std::uint32_t>(s));
}
std::int32_t StringTools::hashInt32(const std::string& s) {
  return static_cast<std::int32_t>(hashText<std::uint32_t>(s));
}
std::uint32_t StringTools::hashUInt32(const std::string& s) { return hashText<std::uint32_t>(s); }
std::int64_t StringTools::hashInt64(const std::string& s) {
  return static_cast<std::int64_t>(hashText<std::uint64_t>(s));
}
std::uint64_t StringTools::hashUInt64(const std::string& s) { return hashText<std::uint64_t>(s); }
// Wide characters above 255 add their full code, so the wide hash of a text can differ from the
// narrow hash of its conversion.
std::int32_t StringTools::hashInt32(const std::wstring& s) {
  return static_cast<std::int32_t>(hashText<std::uint32_t>(s));
}
std::uint32_t StringTools::hashUInt32(const std::wstring& s) { return hashText<std::uint32_t>(s); }
std::int64_t StringTools::hashInt64(const std::wstring& s) {
  return static_cast<std::int64_t>(hashText<std::uint64_t>(s));
}
std::uint64_t StringTools::hashUInt64(const std::wstring& s) { return hashText<std::uint64_t>(s); }

}  // namespace ZorvatCorelib
