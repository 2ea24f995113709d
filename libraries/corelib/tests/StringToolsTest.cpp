// Conversions, numbers and hashes of ZorvatCorelib::StringTools.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "corelib/base/StringTools.h"
#include "corelib/base/ToString.h"

namespace {

using ZorvatCorelib::StringTools;
using ZorvatCorelib::ToString;

// Conversion goes character by character, so an embedded zero is kept as a character and not
// treated as an end.
TEST(StringToolsConvert, AsciiRoundTripsBetweenNarrowAndWide) {
  EXPECT_EQ(L"abc", StringTools::convert(std::string("abc")));
  EXPECT_EQ("abc", StringTools::convert(std::wstring(L"abc")));
  EXPECT_EQ(std::wstring(1, L'\0'), StringTools::convert(std::string(1, '\0')));
  EXPECT_EQ(L"", StringTools::convert(std::string()));
}

// Any narrow byte of 0x80 or above throws, whether it stands alone or sits inside a string.
TEST(StringToolsConvert, NarrowByteFrom0x80Throws) {
  EXPECT_THROW(StringTools::convert(static_cast<char>(0xE9)), std::exception);
  EXPECT_THROW(StringTools::convert(std::string("ab\xE9")), std::exception);
  EXPECT_THROW(StringTools::convert(static_cast<char>(0x80)), std::exception);
}

TEST(StringToolsConvert, WideCharacterWithoutMultibyteFormKeepsItsLowByte) {
  // The test runs in the "C" locale, which has no multibyte form for 0xE9 or 0x4142.
  EXPECT_EQ(std::string(1, static_cast<char>(0xE9)), StringTools::convert(wchar_t(0xE9)));
  // 0x4142 has no multibyte form here, so only its low byte 0x42, 'B', is kept.
  EXPECT_EQ(std::string(1, 'B'), StringTools::convert(wchar_t(0x4142)));
}

// pconvert writes '#' and non-printable characters as "#code;" in decimal. For "a#é", 'a' stays,
// '#' becomes "#35;" and 233 becomes "#233;".
TEST(StringToolsProtectedForm, WritesNonPrintableAndHashAsCodes) {
  std::wstring text = L"a#";
  text.push_back(wchar_t(233));
  EXPECT_EQ("a#35;#233;", StringTools::pconvert(text, L""));
  // Listed characters are kept as their low byte.
  EXPECT_EQ("a#", StringTools::pconvert(std::wstring(L"a#"), L"#"));
  // wchar_t is signed 32-bit on Linux and unsigned 16-bit on Windows.
#ifdef _WIN32
  EXPECT_EQ("#10;#65535;", StringTools::pconvert(std::wstring{L'\n', wchar_t(-1)}, L""));
#else
  // The code is the signed value of wchar_t, so -1 prints with its sign.
  EXPECT_EQ("#10;#-1;", StringTools::pconvert(std::wstring{L'\n', wchar_t(-1)}, L""));
#endif
}

// "#digits;" reads back as that character, and "#;" gives code 0. An escape that is broken by
// another character, or not closed by ';', is kept as written, and scanning goes on after it:
// "#6x#65;" gives "#6x" then "A".
TEST(StringToolsProtectedForm, ReadsCodesAndKeepsBrokenEscapes) {
  struct Case {
    const char* text;
    std::wstring expected;
  };
  const Case cases[] = {
      {"#65;#66;", L"AB"},
      {"#;", std::wstring(1, L'\0')},
      {"#6x", L"#6x"},
      {"#12", L"#12"},
      {"x#", L"x#"},
      {"a#35;#233;b",
       L"a#\xE9"
       L"b"},
      {"#6x#65;", L"#6xA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case is read from a narrow copy of its text and compared with the wide result.
    EXPECT_EQ(c.expected, StringTools::pconvert(std::string(c.text)));
  }
}

TEST(StringToolsProtectedForm, HighByteOutsideEscapeThrows) {
  EXPECT_THROW(StringTools::pconvert(std::string("a\xE9")), std::exception);
  // The broken escape "#1" is kept as written, and the byte after it still throws.
  EXPECT_THROW(StringTools::pconvert(std::string("#1\xE9")), std::exception);
}

// The character is written in machine byte order and the rest of the width is zero-filled. A width
// of 3 is refused and leaves the buffer untouched, while decode accepts 4 bytes.
TEST(StringToolsBytes, CharacterEncodesInMachineOrderAndZeroFills) {
  char buffer[6];
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_FALSE(StringTools::encode(L'A', buffer, 3));
  EXPECT_EQ('x', buffer[0]);
  ASSERT_TRUE(StringTools::encode(L'A', buffer, 6));
  EXPECT_EQ(std::string("A\0\0\0\0\0", 6), std::string(buffer, 6));
  wchar_t c = 0;
  EXPECT_FALSE(StringTools::decode(c, buffer, 3));
  ASSERT_TRUE(StringTools::decode(c, buffer, 4));
  EXPECT_EQ(L'A', c);
}

// Each character takes exactly width bytes, so one character at width 6 makes 6 bytes. Width 3
// gives empty results both ways.
TEST(StringToolsBytes, TextRoundTripsWithWidth) {
  std::string bytes = StringTools::encode(std::wstring(L"A"), 6);
  EXPECT_EQ(std::string("\x41\0\0\0\0\0", 6), bytes);
  EXPECT_EQ(L"A", StringTools::decode(bytes, 6));
  std::wstring text{L'x', wchar_t(0x1F600), wchar_t(-2)};
  // A value above 16 bits and a negative code both survive a round trip at width 4.
  EXPECT_EQ(text, StringTools::decode(StringTools::encode(text, 4), 4));
  EXPECT_EQ("", StringTools::encode(std::wstring(L"A"), 3));
  EXPECT_EQ(L"", StringTools::decode(bytes, 3));
}

TEST(StringToolsBytes, ShortLastPieceDoesNotReadPastTheText) {
  // Two bytes left for the second character: it is made of those, the rest zero.
  std::string bytes("A\0\0\0B\0", 6);
  // The 6 bytes hold one full 4-byte piece and a 2-byte remainder. The remainder "B\0" is padded
  // with zeros, giving 'B'.
  EXPECT_EQ(L"AB", StringTools::decode(bytes, 4));
}

// Character-sized types print as numbers and bool as 1 or 0. The minimum values print all their
// digits.
TEST(StringToolsIntegers, PrintWithSignAndWithoutLeadingZeros) {
  EXPECT_EQ("-5", StringTools::toString(static_cast<signed char>(-5)));
  EXPECT_EQ("200", StringTools::toString(static_cast<unsigned char>(200)));
  EXPECT_EQ("-9223372036854775808", StringTools::toString(LLONG_MIN));
  EXPECT_EQ("18446744073709551615", StringTools::toString(ULLONG_MAX));
  EXPECT_EQ("0", StringTools::toString(0));
  EXPECT_EQ("-32768", StringTools::toString(static_cast<short>(-32768)));
  EXPECT_EQ("4294967295", StringTools::toString(UINT_MAX));
  EXPECT_EQ("1", StringTools::toString(true));
  EXPECT_EQ("0", StringTools::toString(false));
  EXPECT_EQ(L"-2147483648", StringTools::toWString(INT_MIN));
  EXPECT_EQ(L"4294967295", StringTools::toWString(UINT_MAX));
  EXPECT_EQ(L"-9223372036854775808", StringTools::toWString(LLONG_MIN));
  EXPECT_EQ(L"200", StringTools::toWString(static_cast<unsigned char>(200)));
  EXPECT_EQ(L"1", StringTools::toWString(true));
}

// Each case has the name shown by SCOPED_TRACE, the value, and the narrow text toString must
// return.
struct DoubleCase {
  const char* name;
  double value;
  const char* narrow;
};

// Fixed form has up to 14 decimals with trailing zeros dropped. Between 1e15 and 2e15 the output
// switches to an exponent with 15 decimals, as does 1e-16. -1e-15 rounds to "-0", but -0.0 itself
// prints as "0".
const DoubleCase kDoubles[] = {
    {"half", 0.5, "0.5"},
    {"hundred", 100, "100"},
    {"third", 1.0 / 3, "0.33333333333333"},
    {"1e15 stays fixed", 1e15, "1000000000000000"},
    {"2e15 takes the exponent", 2e15, "2.000000000000000e+15"},
    {"1e16", 1e16, "1.000000000000000e+16"},
    {"1e20", 1e20, "1.000000000000000e+20"},
    {"1e-15 rounds to zero", 1e-15, "0"},
    {"-1e-15 keeps its sign", -1e-15, "-0"},
    {"-2e15", -2e15, "-2.000000000000000e+15"},
    {"tiny takes the exponent", 1e-16, "1.000000000000000e-16"},
    {"negative zero", -0.0, "0"},
    {"infinity", std::numeric_limits<double>::infinity(), "inf"},
    {"negative", -2.5, "-2.5"},
};

TEST(StringToolsDouble, NarrowTextTable) {
  for (const auto& c : kDoubles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.narrow, StringTools::toString(c.value));
  }
}

// The wide form keeps 15 decimals, where the narrow form keeps 14 for 1/3.
TEST(StringToolsDouble, WideTextHasFifteenDecimals) {
  EXPECT_EQ(L"0.25", StringTools::toWString(0.25));
  EXPECT_EQ(L"0.333333333333333", StringTools::toWString(1.0 / 3));
  EXPECT_EQ(L"2.000000000000000e+15", StringTools::toWString(2e15));
  EXPECT_EQ(L"0", StringTools::toWString(-0.0));
}

// Parsing skips leading spaces and stops at the first non-digit, then cuts the result to the
// target width. "300" becomes 300 mod 256 = 44, "65535" as 16 bits becomes -1, and "-1" unsigned
// becomes all ones.
TEST(StringToolsParse, NarrowIntegersCutToTheirWidth) {
  EXPECT_EQ(44, StringTools::toInt8("300"));
  EXPECT_EQ(UINT32_MAX, StringTools::toUInt32("-1"));
  EXPECT_EQ(42, StringTools::toInt32("  42abc"));
  EXPECT_EQ(0, StringTools::toInt32("abc"));
  EXPECT_EQ(-1, StringTools::toInt16("65535"));
  EXPECT_EQ(255, StringTools::toUInt8("-1"));
  // Beyond the 64-bit range strtoll gives its limit, whose low 32 bits are all ones.
  EXPECT_EQ(-1, StringTools::toInt32("99999999999999999999"));
  // The wide parsers cut the same way as the narrow ones.
  EXPECT_EQ(44, StringTools::toInt8(L"300"));
  EXPECT_EQ(UINT32_MAX, StringTools::toUInt32(L"-1"));
  EXPECT_EQ(42, StringTools::toInt32(L"  42abc"));
}

// Only a digit or '-' may come first. A leading space or '+' gives 0.
TEST(StringToolsParse, Int64NeedsDigitsRightAtTheStart) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"-123x", -123},
      {" 5", 0},
      {"+5", 0},
      {"-", 0},
      {"", 0},
      {"-x", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      // No overflow detection: 2^63 wraps to the smallest value.
      {"9223372036854775808", INT64_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, StringTools::toInt64(std::string(c.text)));
    // The wide text is built byte by byte, which is enough for these ASCII-only cases.
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(c.value, StringTools::toInt64(wide));
  }
}

// 2^64 wraps to 0. A sign or a leading space gives 0, and reading stops at the first non-digit, so
// "12:30" gives 12.
TEST(StringToolsParse, UInt64WrapsAndRejectsSigns) {
  EXPECT_EQ(0u, StringTools::toUInt64("18446744073709551616"));
  EXPECT_EQ(UINT64_MAX, StringTools::toUInt64("18446744073709551615"));
  EXPECT_EQ(0u, StringTools::toUInt64("-1"));
  EXPECT_EQ(0u, StringTools::toUInt64(" 1"));
  EXPECT_EQ(12u, StringTools::toUInt64("12:30"));
  EXPECT_EQ(0u, StringTools::toUInt64(L"18446744073709551616"));
}

TEST(StringToolsParse, NarrowDoubleIsCappedWideIsNot) {
  // Narrow positive overflow is capped at DBL_MAX, while the wide form and negative narrow
  // overflow give infinity.
  EXPECT_EQ(DBL_MAX, StringTools::toDouble("1e999"));
  EXPECT_TRUE(std::isinf(StringTools::toDouble(L"1e999")));
  EXPECT_TRUE(std::isinf(StringTools::toDouble("-1e999")));
  EXPECT_LT(StringTools::toDouble("-1e999"), 0);
  EXPECT_EQ(2.5, StringTools::toDouble("  2.5xyz"));
  EXPECT_EQ(0.0, StringTools::toDouble("abc"));
}

// Only the empty text and exactly "0" are false, so "00" is true.
TEST(StringToolsParse, OnlyEmptyAndZeroAreFalse) {
  EXPECT_FALSE(StringTools::toBool(""));
  EXPECT_FALSE(StringTools::toBool("0"));
  EXPECT_TRUE(StringTools::toBool("no"));
  EXPECT_TRUE(StringTools::toBool("false"));
  EXPECT_TRUE(StringTools::toBool("00"));
  EXPECT_FALSE(StringTools::toBool(L"0"));
  EXPECT_TRUE(StringTools::toBool(L"false"));
}

// Each case has the text, the number of decimals, whether to pad with zeros, and the rounded
// result.
struct RoundCase {
  const char* text;
  std::size_t decimals;
  bool pad;
  const char* expected;
};

// Rounding rewrites the decimal text in place. For "2.345" with 2 decimals, the digit after is 5,
// giving "2.35". For "9.995", the carry runs to "10.00". With 0 decimals the point stays, as in
// "13.". Padding adds zeros up to the count. Text with a second point or a non-digit is left as it
// was.
const RoundCase kRounds[] = {
    {"2.345", 2, false, "2.35"},
    {"9.995", 2, false, "10.00"},
    {"-9.96", 1, false, "-10.0"},
    {"12.7", 0, false, "13."},
    {"5", 2, true, "5.00"},
    {"5.1", 3, false, "5.1"},
    {"5.1", 3, true, "5.100"},
    {".5", 0, false, ".5"},
    {"1.2.3", 1, false, "1.2.3"},
    {"1.96", 1, false, "2.0"},
    {"99", 0, false, "99"},
    {"2.344", 2, false, "2.34"},
    {"", 2, true, ""},
    {".", 2, true, "."},
    {"-", 2, true, "-"},
    {"-1a.5", 0, false, "-1a.5"},
    {"0.05", 1, false, "0.1"},
    {"-0.04", 1, false, "-0.0"},
    {"999", 0, false, "999"},
    {"9.9", 0, false, "10."},
};

TEST(StringToolsRound, Table) {
  for (const auto& c : kRounds) {
    SCOPED_TRACE(std::string(c.text) + " decimals " + std::to_string(c.decimals));
    std::string s = c.text;
    // Both the returned text and the rewritten input are compared.
    EXPECT_EQ(c.expected, StringTools::roundNumber(s, c.decimals, c.pad));
    EXPECT_EQ(c.expected, s);
  }
}

// Trailing decimal zeros and a bare point are dropped, and so are zeros before the point while a
// digit or the point follows. "0.5" becomes ".5", but "0.000" becomes "0". Text without a point,
// such as "000" or "1e5", is left alone.
TEST(StringToolsTrimNumber, NarrowTable) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"007.500", "7.5"},
      {"0.5", ".5"},
      {"12.000", "12"},
      {"0.000", "0"},
      {"5.", "5"},
      {"-0.50", "-0.5"},
      {"abc", "abc"},
      {".", "."},
      {"100", "100"},
      {"-", "-"},
      {"000", "000"},
      {"1e5", "1e5"},
      {"", ""},
      // The zeros in front of a final point are no decimals.
      {"10.", "10"},
      {"0.", "0"},
      {"100.00", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string s = c.text;
    EXPECT_EQ(c.expected, StringTools::trimNumber(s));
  }
}

// The wide form drops only trailing decimal zeros and the point, never leading zeros.
TEST(StringToolsTrimNumber, WideKeepsLeadingZeros) {
  std::wstring s = L"0.5";
  EXPECT_EQ(L"0.5", StringTools::trimNumber(s));
  s = L"0.000";
  EXPECT_EQ(L"0", StringTools::trimNumber(s));
  s = L"007.500";
  EXPECT_EQ(L"007.5", StringTools::trimNumber(s));
  s = L"10.";
  EXPECT_EQ(L"10", StringTools::trimNumber(s));
}

// The hash is h = h * 37 + code, starting at 0. "ab" gives 97 * 37 + 98. Narrower types are casts
// of the wider result, and wide 'z' hashes like narrow 'z'.
TEST(StringToolsHash, MultipliesBy37AndAddsUnsignedBytes) {
  EXPECT_EQ(97u * 37 + 98, StringTools::hashUInt32("ab"));
  EXPECT_EQ(0u, StringTools::hashUInt32(""));
  EXPECT_EQ(0u, StringTools::hashUInt64(L""));
  // Bytes count 0-255, not as negative chars.
  EXPECT_EQ(0xE9u, StringTools::hashUInt32("\xE9"));
  std::string longText(40, 'z');
  std::uint32_t h32 = StringTools::hashUInt32(longText);
  EXPECT_EQ(static_cast<std::uint16_t>(h32), StringTools::hashUInt16(longText));
  EXPECT_EQ(static_cast<std::int16_t>(h32), StringTools::hashInt16(longText));
  EXPECT_EQ(static_cast<std::int32_t>(h32), StringTools::hashInt32(longText));
  EXPECT_EQ(static_cast<std::uint64_t>(StringTools::hashInt64(longText)),
            StringTools::hashUInt64(longText));
  EXPECT_EQ(h32, StringTools::hashUInt32(std::wstring(40, L'z')));
  // Wide characters count as their codes: signed 32-bit on Linux, unsigned 16-bit on Windows.
#ifdef _WIN32
  EXPECT_EQ(0xFFFFu, StringTools::hashUInt32(std::wstring(1, wchar_t(-1))));
  EXPECT_EQ(0xFFFFu, StringTools::hashUInt64(std::wstring(1, wchar_t(-1))));
#else
  // On Linux wchar_t(-1) counts as the signed code -1, so the sums come out as all ones.
  EXPECT_EQ(static_cast<std::uint32_t>(-1), StringTools::hashUInt32(std::wstring(1, wchar_t(-1))));
  EXPECT_EQ(UINT64_MAX, StringTools::hashUInt64(std::wstring(1, wchar_t(-1))));
#endif
}

// fromErrno writes "errno=N: " followed by strerror's text.
TEST(ToStringHelpers, FromIntAndFromErrno) {
  EXPECT_EQ("-9223372036854775808", ToString::fromInt(INT64_MIN));
  EXPECT_EQ("42", ToString::fromInt(42));
  EXPECT_EQ(std::string("errno=2: ") + std::strerror(2), ToString::fromErrno(2));
  std::string unknown = ToString::fromErrno(99999);
  // rfind at position 0 checks that the text starts with the prefix. The next line checks that
  // text follows it even for an unknown code.
  EXPECT_EQ(0u, unknown.rfind("errno=99999: ", 0));
  EXPECT_GT(unknown.size(), std::string("errno=99999: ").size());
}

}  // namespace
