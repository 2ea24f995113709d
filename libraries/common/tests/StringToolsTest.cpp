/*
 * Checks the byte-level string helpers in StringTools: counting, trimming, case changes, quoting,
 * replacing, aligning, splitting, escaping, number conversion, comparing, hashing and key/value
 * parsing. Each test feeds fixed inputs and compares results byte for byte, usually from a table
 * of cases traced through SCOPED_TRACE. Many helpers come as an in-place form that edits a
 * std::string and a copying "get" form, and several tests run both on the same case so the two
 * stay in step. Bytes at or above 0x80 show up often, because most helpers treat them as ordinary
 * text rather than as blanks or letters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/StringTools.h"

namespace {

using Zorvat::StringTools;
using Strings = std::vector<std::string>;
// Shorthand for the library's "to the end" position; the count, countDownTo, reverse and subMatch
// tests pass it as a length or start.
constexpr std::size_t npos = StringTools::npos;
// Passed as the max of the split forms to mean "as many pieces as the text holds".
constexpr int kNoLimit = INT_MAX;

// In "banana" the 'a's sit at 1, 3 and 5. (2,2) covers 2..3 and finds one; (3,npos) finds 3 and 5.
// A zero length, a start at the end (6) or beyond it (10) all count nothing and do not throw.
TEST(StringToolsCount, CountsInsideTheRangeOnly) {
  struct Case {
    std::size_t pos, len, expected;
  };
  const Case cases[] = {{0, npos, 3}, {2, 2, 1}, {3, npos, 2}, {1, 0, 0}, {6, 1, 0}, {10, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos << "," << c.len);
    EXPECT_EQ(c.expected, StringTools::count('a', "banana", c.pos, c.len));
  }
}

// In "banana,aa" the comma is at 6. Counting from 0 stops there after three 'a's. Starting on the
// comma gives 0. Starting at 7 runs to the end because no later comma exists, and a start past the
// end gives 0.
TEST(StringToolsCount, CountUpToStopsBeforeStopByte) {
  const std::string text = "banana,aa";
  EXPECT_EQ(3u, StringTools::countUpTo('a', text, 0, ','));
  EXPECT_EQ(0u, StringTools::countUpTo('a', text, 6, ','));
  EXPECT_EQ(2u, StringTools::countUpTo('a', text, 7, ','));
  EXPECT_EQ(0u, StringTools::countUpTo('a', text, 99, ','));
}

// In "aa,banana" counting backwards from 8 sees 8, 6 and 4, then stops at the comma at 2. Starting
// on the comma gives 0; starting at 1 counts both leading 'a's. npos and 99 are outside the text
// and give 0 rather than being clamped to the last byte.
TEST(StringToolsCount, CountDownToStopsAfterStopByteAndIgnoresPositionsOutside) {
  const std::string text = "aa,banana";
  EXPECT_EQ(3u, StringTools::countDownTo('a', text, 8, ','));
  EXPECT_EQ(0u, StringTools::countDownTo('a', text, 2, ','));
  EXPECT_EQ(2u, StringTools::countDownTo('a', text, 1, ','));
  EXPECT_EQ(0u, StringTools::countDownTo('a', text, npos, ','));
  EXPECT_EQ(0u, StringTools::countDownTo('a', text, 99, ','));
}

// trim returns how many bytes it removed. Here three blanks come off each end, so 6: control byte,
// tab and space on the left; space, LF and a control byte on the right. trimLeft and trimRight
// each count only their own side.
TEST(StringToolsTrim, ControlsAndSpaceAreBlank) {
  std::string text = "\x01\t abc \n\x1f";
  EXPECT_EQ(6u, StringTools::trim(text));
  EXPECT_EQ("abc", text);

  std::string blanks = "  ";
  EXPECT_EQ(2u, StringTools::trim(blanks));
  EXPECT_EQ("", blanks);

  std::string left = " \tx\r ";
  EXPECT_EQ(2u, StringTools::trimLeft(left));
  EXPECT_EQ("x\r ", left);
  EXPECT_EQ(2u, StringTools::trimRight(left));
  EXPECT_EQ("x", left);
}

// A UTF-8 user or host name lost its last letter when high bytes counted as blank.
TEST(StringToolsTrim, HighBytesAreTextSoUtf8NamesSurvive) {
  // Each case gives the input, the expected result and the number of bytes trim removes. The
  // copying getTrimmed must produce the same result.
  struct Case {
    const char* text;
    const char* trimmed;
    std::size_t removed;
  };
  const Case cases[] = {
      {"Jos\xc3\xa9 ", "Jos\xc3\xa9", 1},
      {"\t\xc3\x89mile\n", "\xc3\x89mile", 2},
      {"\x80", "\x80", 0},
      {" \xff ", "\xff", 2},
      {"caf\xe9", "caf\xe9", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(c.removed, StringTools::trim(text));
    EXPECT_EQ(c.trimmed, text);
    EXPECT_EQ(c.trimmed, StringTools::getTrimmed(c.text));
  }
}

// The literal is split into two pieces because "\x7fa" would be read as one longer hex escape.
// Only the space and the LF go; the 0x7f byte counts as text.
TEST(StringToolsTrim, DeleteByteIsNotBlank) {
  EXPECT_EQ(
      "\x7f"
      "a",
      StringTools::getTrimmed(" \x7f"
                              "a\n"));
}

// Report names lost the control bytes at their ends ("u\x01" read as "u"): trimming a name
// takes only the space, the tab, CR and LF.
TEST(StringToolsTrim, NameTrimKeepsControlBytesOtherThanBlanks) {
  using namespace std::string_literals;
  // left and right are the bytes trimSpaceLeft and trimSpaceRight remove on their own. trimSpace
  // removes both at once.
  struct Case {
    const char* name;
    std::string text;
    std::string trimmed;
    std::size_t left;
    std::size_t right;
  };
  // The NUL case is built with the s suffix so that the std::string keeps the embedded "\0"
  // instead of ending there.
  const Case cases[] = {
      {"blanks of both kinds", " \t\r\nann \r\n", "ann", 4, 3},
      {"controls at both ends", "\x01u\x1F", "\x01u\x1F", 0, 0},
      {"NUL, VT, FF, ESC and DEL", "\0\v\f\x1Bu\x7F"s, "\0\v\f\x1Bu\x7F"s, 0, 0},
      {"blanks outside a control byte", "  \x01pc\x01 \t", "\x01pc\x01", 2, 2},
      {"backslash before a control byte", "bs\\\x01\n", "bs\\\x01", 0, 1},
      {"only blanks", " \t\n", "", 3, 3},
      {"high bytes are text", " Jos\xc3\xa9 ", "Jos\xc3\xa9", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.trimmed, StringTools::getSpaceTrimmed(c.text));
    std::string both = c.text;
    // For an all-blank text both sides claim every byte, so the sum is capped at the size. " \t\n"
    // has left 3 and right 3, but trimSpace removes 3, not 6.
    EXPECT_EQ(std::min(c.text.size(), c.left + c.right), StringTools::trimSpace(both));
    EXPECT_EQ(c.trimmed, both);
    std::string left = c.text;
    EXPECT_EQ(c.left, StringTools::trimSpaceLeft(left));
    EXPECT_EQ(c.text.substr(c.left), left);
    std::string right = c.text;
    EXPECT_EQ(c.right, StringTools::trimSpaceRight(right));
    EXPECT_EQ(c.text.substr(0, c.text.size() - c.right), right);
  }
}

// chomp removes any run of CR and LF at the end, in any order: "\r\n\r" gives 3. It leaves a space
// before the line end and any line ends inside the text.
TEST(StringToolsTrim, ChompRemovesEveryTrailingLineEnd) {
  std::string text = "line\r\n\r";
  EXPECT_EQ(3u, StringTools::chomp(text));
  EXPECT_EQ("line", text);
  std::string inner = "a\nb \n";
  EXPECT_EQ(1u, StringTools::chomp(inner));
  EXPECT_EQ("a\nb ", inner);
}

// Only the three-byte mark exactly at the start is removed, and only once. Two of its bytes, or
// the mark later in the text, stay as they are.
TEST(StringToolsTrim, OnlyAWholeLeadingByteOrderMarkIsDropped) {
  struct Case {
    const char* name;
    const char* text;
    const char* rest;
  };
  const Case cases[] = {
      {"mark", "\xEF\xBB\xBF*:x exclude", "*:x exclude"},
      {"mark alone", "\xEF\xBB\xBF", ""},
      {"second mark stays",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       "\xEF\xBB\xBF"
       "a"},
      {"cut mark",
       "\xEF\xBB"
       "a",
       "\xEF\xBB"
       "a"},
      {"mark later on", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // dropUtf8Bom must report true exactly when the text changed, so the expected flag comes from
    // comparing the input with the expected rest.
    const bool dropped = text != c.rest;
    EXPECT_EQ(dropped, StringTools::dropUtf8Bom(text));
    EXPECT_EQ(c.rest, text);
  }
}

// Only ASCII letters change; the two high bytes pass through both getLower and getUpper untouched.
TEST(StringToolsCase, OnlyAsciiLettersChange) {
  EXPECT_EQ("abc-\xc4\xe4z", StringTools::getLower("ABc-\xc4\xe4Z"));
  EXPECT_EQ("ABC-\xc4\xe4Z", StringTools::getUpper("abc-\xc4\xe4z"));
  std::string text = "MiXeD";
  StringTools::makeLower(text);
  EXPECT_EQ("mixed", text);
  StringTools::makeUpper(text);
  EXPECT_EQ("MIXED", text);
}

// A word starts at the beginning or after a space, tab, LF or CR. Its first letter goes up and the
// rest go down ("hELLO" becomes "Hello"). '-' and '_' do not start a word, and a leading high byte
// stays as it is.
TEST(StringToolsCase, CapitalizeStartsWordsAfterBlanksOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"hELLO wORLD", "Hello World"},
      {"  two\t\twords\nx\ry", "  Two\t\tWords\nX\rY"},
      {"a-b c_d", "A-b C_d"},
      {"\xe4pfel", "\xe4pfel"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    StringTools::capitalize(text);
    EXPECT_EQ(c.expected, text);
  }
}

// Only a matching pair of the same quote kind at both ends is removed. A lone quote counts as both
// ends and leaves "", quotes inside stay, and mixed ends leave the text unchanged. getUnQuoted and
// unQuote must agree on every case.
TEST(StringToolsQuotes, UnQuoteNeedsMatchingQuotes) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"\"abc\"", "abc"}, {"'abc'", "abc"}, {"\"abc'", "\"abc'"}, {"\"", ""}, {"''", ""},
      {"abc", "abc"},     {"", ""},         {"\"a\"b\"", "a\"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, StringTools::getUnQuoted(c.text));
    std::string inPlace = c.text;
    StringTools::unQuote(inPlace);
    EXPECT_EQ(c.expected, inPlace);
  }
}

// splitQuote returns the leading quoted part with its quotes and removes it from the text. With
// escapes on, a backslash keeps the next quote from closing. With them off, the quote after the
// backslash closes the part. An unclosed quote, or a text not starting with one, returns "" and
// leaves the text whole. The other quote kind counts as text inside the part.
TEST(StringToolsQuotes, SplitQuoteCutsLeadingQuotedPart) {
  struct Case {
    const char* text;
    bool escapes;
    const char* piece;
    const char* rest;
  };
  const Case cases[] = {
      {"'a\\'b' rest", true, "'a\\'b'", " rest"},
      {"'a\\'b' rest", false, "'a\\'", "b' rest"},
      {"\"abc", true, "", "\"abc"},
      {"x\"a\"", false, "", "x\"a\""},
      {"\"", false, "", "\""},
      {"\"\"tail", false, "\"\"", "tail"},
      {"'a\"b'", false, "'a\"b'", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(c.piece, StringTools::splitQuote(text, c.escapes));
    EXPECT_EQ(c.rest, text);
  }
}

// The search resumes after each inserted replacement, so "a" to "aa" in "aaa" makes 3 replacements
// and 6 bytes instead of looping. Matches do not overlap: "aaaa" with "aa" gives "bb". An empty
// search replaces nothing and returns 0.
TEST(StringToolsReplace, ReplacedTextIsNotSearchedAgain) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
    int count;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", "aaaaaa", 3}, {"aaaa", "aa", "b", "bb", 2}, {"abc", "b", "", "ac", 1},
      {"abc", "x", "y", "abc", 0},     {"abc", "", "x", "abc", 0},   {"", "a", "b", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + std::string("/") + c.search);
    std::string text = c.text;
    EXPECT_EQ(c.count, StringTools::searchAndReplace(text, c.search, c.replacement));
    EXPECT_EQ(c.expected, text);
  }
  std::string path = "a.b.c";
  // The byte overload returns its count too: two dots in "a.b.c".
  EXPECT_EQ(2, StringTools::searchAndReplace(path, '.', '/'));
  EXPECT_EQ("a/b/c", path);
}

// reverse(text, pos, n) reverses n bytes from pos. (1,3) turns "bcd" into "dcb". A length past the
// end is clamped, so (4,10) swaps only "ef". A start past the end changes nothing.
TEST(StringToolsReplace, ReverseStaysInsideTheText) {
  struct Case {
    std::size_t pos, n;
    const char* expected;
  };
  const Case cases[] = {{1, 3, "adcbef"},  {0, 6, "fedcba"},  {2, 1, "abcdef"},
                        {4, 10, "abcdfe"}, {10, 2, "abcdef"}, {0, npos, "fedcba"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos << "," << c.n);
    std::string text = "abcdef";
    StringTools::reverse(text, c.pos, c.n);
    EXPECT_EQ(c.expected, text);
  }
}

// removeChars and getRemoveChars drop every byte in the set, high bytes included. The "Except"
// forms keep only bytes in the set, so an empty set empties the text.
TEST(StringToolsReplace, RemoveBytesBySet) {
  std::string text = "a-b-c";
  StringTools::removeChar(text, '-');
  EXPECT_EQ("abc", text);
  EXPECT_EQ("abc", StringTools::getRemoveChars("a-b_c\x80", "-_\x80"));
  EXPECT_EQ("12\x80", StringTools::getRemoveCharsExcept("a1b2\x80", "12\x80"));
  std::string inPlace = "x1y2";
  StringTools::removeCharsExcept(inPlace, "");
  EXPECT_EQ("", inPlace);
  inPlace = "x1y2";
  StringTools::removeChars(inPlace, "xy");
  EXPECT_EQ("12", inPlace);
}

// The odd extra byte of a centered pad goes to the right: 3 pad bytes give ".ab..". A text already
// wider than the width is left as it is, not cut.
TEST(StringToolsAlign, PadsOnlyWhenWidthIsGreater) {
  std::string left = "ab", right = "ab", center = "ab", wide = "abcdef";
  StringTools::alignLeft(left, 4, '.');
  StringTools::alignRight(right, 4, '.');
  StringTools::alignCenter(center, 5, '.');
  StringTools::alignCenter(wide, 3, '.');
  EXPECT_EQ("ab..", left);
  EXPECT_EQ("..ab", right);
  EXPECT_EQ(".ab..", center);
  EXPECT_EQ("abcdef", wide);
}

// The extra width goes into the gaps between words: "a b c" to 8 adds 3, giving gaps of 3 and 2.
// Blanks at either end are kept but get none of the extra. A text with no inner gap, or made only
// of blanks, stays as it is, as does one already at the width.
TEST(StringToolsAlign, JustifySharesExtraOverInnerGaps) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* expected;
  };
  const Case cases[] = {
      {"a b c", 8, "a   b  c"},
      {"a b c d", 8, "a b  c d"},
      {"a b c d", 9, "a  b  c d"},
      // The rounding would hand out 3 bytes for 2 here; what is left caps each gap.
      {"a b c d e f g h i", 19, "a b  c d e  f g h i"},
      {" a b ", 7, " a   b "},
      {"a b", 3, "a b"},
      {"ab", 5, "ab"},
      {"   ", 6, "   "},
      {"", 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    StringTools::alignJustify(text, c.width, ' ');
    EXPECT_EQ(c.expected, text);
  }
}

// Sweeps 2 to 29 one-letter words over widths up to 39 bytes beyond the text. The result must
// always hit the width exactly and must never gain padding before the first word or after the
// last.
TEST(StringToolsAlign, JustifyReachesExactlyTheWidth) {
  for (std::size_t words = 2; words < 30; ++words) {
    std::string base;
    for (std::size_t w = 0; w < words; ++w) base += w == 0 ? "w" : " w";
    for (std::size_t width = base.size() + 1; width < base.size() + 40; ++width) {
      SCOPED_TRACE(testing::Message() << words << " words, width " << width);
      std::string text = base;
      StringTools::alignJustify(text, width, ' ');
      EXPECT_EQ(width, text.size());
      EXPECT_EQ('w', text.front());
      EXPECT_EQ('w', text.back());
    }
  }
}

// Fitting the 8-byte "abcdefgh" into 5 bytes, so 3 must go. -1 keeps the start and -2 the end. -3
// removes one byte in front and two behind. 2 removes the 3 bytes from index 2 ("cde"). 0 and -4
// leave the text whole. The return is 1 in every case.
TEST(StringToolsAlign, FixCutsAsAsked) {
  struct Case {
    std::int64_t cut;
    const char* expected;
  };
  const Case cases[] = {{-1, "abcde"}, {-2, "defgh"}, {-3, "bcdef"},   {2, "abfgh"},
                        {7, "cdefg"},  {8, "defgh"},  {0, "abcdefgh"}, {-4, "abcdefgh"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    std::string text = "abcdefgh";
    EXPECT_EQ(1, StringTools::alignFix(text, 5, StringTools::alignLeft, c.cut, ' '));
    EXPECT_EQ(c.expected, text);
  }
}

// A text shorter than the width is handed to the given aligner and 0 comes back. The second call
// finds "...ab" already 5 bytes wide and leaves it, even with alignLeft. A cut position beyond the
// 8-byte text throws std::out_of_range.
TEST(StringToolsAlign, FixPadsShortTextsAndRejectsCutBehindTheEnd) {
  std::string text = "ab";
  EXPECT_EQ(0, StringTools::alignFix(text, 5, StringTools::alignRight, -1, '.'));
  EXPECT_EQ("...ab", text);
  EXPECT_EQ(0, StringTools::alignFix(text, 5, StringTools::alignLeft, -1, '.'));
  EXPECT_EQ("...ab", text);
  std::string longer = "abcdefgh";
  EXPECT_THROW(StringTools::alignFix(longer, 5, StringTools::alignLeft, 9, ' '), std::out_of_range);
}

// The separator is consumed, not kept: "a,b,c" yields "a" and leaves "b,c". With no separator the
// whole text is the piece and the rest is empty.
TEST(StringToolsSplit, FirstPieceAtByte) {
  struct Case {
    const char* text;
    const char* piece;
    const char* rest;
  };
  const Case cases[] = {{"a,b,c", "a", "b,c"}, {"abc", "abc", ""}, {"", "", ""}, {",a", "", "a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(c.piece, StringTools::split(text, ','));
    EXPECT_EQ(c.rest, text);
  }
}

// An empty separator yields an empty piece and leaves the text untouched, rather than splitting at
// every byte.
TEST(StringToolsSplit, FirstPieceAtSeparatorText) {
  struct Case {
    const char* text;
    const char* separator;
    const char* piece;
    const char* rest;
  };
  const Case cases[] = {{"a::b::c", "::", "a", "b::c"},
                        {"ab", "::", "ab", ""},
                        {"a::b", "", "", "a::b"},
                        {"", "::", "", ""},
                        {"::b", "::", "", "b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(c.piece, StringTools::split(text, std::string(c.separator)));
    EXPECT_EQ(c.rest, text);
  }
}

// The list starts as {"old"} to show that split replaces its contents. A trailing separator adds
// no empty piece ("a," gives {"a"}), but "," alone gives one empty piece. max 2 puts the unsplit
// rest into the last piece, max 1 keeps the whole text, and 0 or any negative max means no limit.
TEST(StringToolsSplit, ByteFormDropsTrailingEmptyPiece) {
  struct Case {
    const char* text;
    int max;
    bool skipEmpty;
    Strings expected;
  };
  const Case cases[] = {
      {"a,,b,", kNoLimit, false, {"a", "", "b"}},
      {"a,,b,", kNoLimit, true, {"a", "b"}},
      {"a,b,c", 2, false, {"a", "b,c"}},
      {",a", kNoLimit, false, {"", "a"}},
      {"a,", kNoLimit, false, {"a"}},
      {"abc", kNoLimit, false, {"abc"}},
      {"", kNoLimit, false, {}},
      {",", kNoLimit, false, {""}},
      {",", kNoLimit, true, {}},
      {"a,b,c", 1, false, {"a,b,c"}},
      {"a,b,c", 0, false, {"a", "b", "c"}},
      {"a,b,c", -5, false, {"a", "b", "c"}},
      {"a,b,c", INT_MIN, false, {"a", "b", "c"}},
      // Skipped empty pieces do not count towards the limit.
      {",,a,b,c", 3, true, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " max " << c.max << " skip " << c.skipEmpty);
    Strings list = {"old"};
    StringTools::split(c.text, ',', list, c.max, c.skipEmpty);
    EXPECT_EQ(c.expected, list);
  }
}

// Unlike the byte form, a trailing separator here yields a trailing empty piece, and ";" gives
// two. A max of 0 or 1 both give one piece. An empty separator keeps the whole text as the only
// piece.
TEST(StringToolsSplit, SeparatorTextFormKeepsTrailingEmptyPiece) {
  struct Case {
    const char* text;
    const char* separator;
    int max;
    Strings expected;
  };
  const Case cases[] = {
      {"a;b;", ";", kNoLimit, {"a", "b", ""}},
      {"a;;b", ";", kNoLimit, {"a", "", "b"}},
      {"a::b::c", "::", 2, {"a", "b::c"}},
      {"a;b", ";", 1, {"a;b"}},
      {"a;b", ";", 0, {"a;b"}},
      {";", ";", kNoLimit, {"", ""}},
      {"", ";", kNoLimit, {}},
      {"abc", "", kNoLimit, {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.separator << " max " << c.max);
    Strings list = {"old"};
    StringTools::split(c.text, std::string(c.separator), list, c.max);
    EXPECT_EQ(c.expected, list);
  }
}

// Empty or non-numeric pieces become 0: "1,,3,x," gives 1, 0, 3, 0. The trailing empty piece is
// dropped by the byte form but kept as 0 by the text form ("1;2;" gives 1, 2, 0). Each call
// replaces what the vector held before.
TEST(StringToolsSplit, NumericForms) {
  std::vector<long> longs = {99};
  StringTools::split("1,,3,x,", ',', longs, kNoLimit);
  EXPECT_EQ((std::vector<long>{1, 0, 3, 0}), longs);
  // Unlike the text byte form, a max of 0 means one number here.
  StringTools::split("12,3", ',', longs, 0);
  EXPECT_EQ((std::vector<long>{12}), longs);
  StringTools::split("1,2,3", ',', longs, 2);
  EXPECT_EQ((std::vector<long>{1, 2}), longs);

  std::vector<double> doubles;
  StringTools::split("1.5,-2", ',', doubles, kNoLimit);
  EXPECT_EQ((std::vector<double>{1.5, -2.0}), doubles);

  StringTools::split("1;2;", std::string(";"), longs, kNoLimit);
  EXPECT_EQ((std::vector<long>{1, 2, 0}), longs);
  StringTools::split("0.25;x", std::string(";"), doubles, kNoLimit);
  EXPECT_EQ((std::vector<double>{0.25, 0.0}), doubles);
  StringTools::split("", std::string(";"), doubles, kNoLimit);
  EXPECT_TRUE(doubles.empty());
}

TEST(StringToolsEscape, SingleByteFormsRoundTrip) {
  const std::string text = "a,b\\c,";
  const std::string escaped = StringTools::getEscaped(text, ',', 'c', '\\');
  EXPECT_EQ("a\\cb\\\\c\\c", escaped);
  EXPECT_EQ(text, StringTools::getUnescaped(escaped, ',', 'c', '\\'));

  std::string inPlace = text;
  StringTools::escape(inPlace, ',', 'c', '\\');
  EXPECT_EQ(escaped, inPlace);
  StringTools::unescape(inPlace, ',', 'c', '\\');
  EXPECT_EQ(text, inPlace);
}

// An escape followed by a byte with no meaning stays as both bytes, and an escape byte at the very
// end stays too. The table form of unescape keeps a lone trailing escape the same way.
TEST(StringToolsEscape, UnknownPairsAndTrailingEscapeStay) {
  EXPECT_EQ("\\x", StringTools::getUnescaped("\\x", ',', 'c', '\\'));
  EXPECT_EQ("ab\\", StringTools::getUnescaped("ab\\", ',', 'c', '\\'));
  EXPECT_EQ("\\", StringTools::getUnescaped("\\", ',', 'c', '\\'));
  EXPECT_EQ("\\", StringTools::unescape("\\", "c", ",", '\\'));
}

TEST(StringToolsEscape, TableForms) {
  // ';' has no code, so it is copied; the escape byte doubles only when it has one.
  EXPECT_EQ("a\\cb;\\", StringTools::escape("a,b;\\", ",\\;", "c", '\\'));
  // With codes for all three bytes, ',' and ';' take their codes. The escape byte still comes out
  // doubled rather than as its code 'x'.
  EXPECT_EQ("a\\cb\\s\\\\", StringTools::escape("a,b;\\", ",;\\", "csx", '\\'));
  // \c and \s map back to ',' and ';'. A doubled escape becomes one, and the unknown \q is copied
  // as it is.
  EXPECT_EQ(",;\\\\q", StringTools::unescape("\\c\\s\\\\\\q", "cs", ",;", '\\'));
  // The codes come first, even for the escape byte itself.
  EXPECT_EQ("E", StringTools::unescape("\\\\", "\\", "E", '\\'));
  // A code without a value falls back to the pair rules.
  EXPECT_EQ("\\s", StringTools::unescape("\\s", "cs", ",", '\\'));
}

// Checks the extreme values of each integer overload, so the sign and every digit of the widest
// values survive.
TEST(StringToolsNumbers, IntegersToText) {
  // long is 64 bits wide on Linux, 32 on Windows.
#ifdef _WIN32
  EXPECT_EQ("-2147483648", StringTools::toString(LONG_MIN));
  EXPECT_EQ("4294967295", StringTools::toString(ULONG_MAX));
#else
  EXPECT_EQ("-9223372036854775808", StringTools::toString(LONG_MIN));
  EXPECT_EQ("18446744073709551615", StringTools::toString(ULONG_MAX));
#endif
  EXPECT_EQ("-9223372036854775808", StringTools::toString(static_cast<long long>(INT64_MIN)));
  EXPECT_EQ("-5", StringTools::toString(-5LL));
  EXPECT_EQ("0", StringTools::toString(0ULL));
}

// Trailing zeros and a bare trailing point are dropped, and there is no exponent form. -0.0 keeps
// its sign. 1e-13 is still shown, while 1e-14 comes out as "0". Infinity and NaN print as "inf"
// and "nan".
TEST(StringToolsNumbers, DoubleToTextKeepsEveryIntegerDigit) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {2.5, "2.5"},
      {3.0, "3"},
      {0.1, "0.1"},
      {1234567.125, "1234567.125"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-2.25, "-2.25"},
      {1e-13, "0.0000000000001"},
      {1e-14, "0"},
      // More than 19 characters: the cut takes fraction digits, never integer digits.
      {1e19, "10000000000000000000"},
      {1e20, "100000000000000000000"},
      {-1e20, "-100000000000000000000"},
      {123456789.5, "123456789.5"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, StringTools::toString(c.value));
  }
  // The fraction is cut, not rounded, at 19 characters.
  EXPECT_EQ("1234567890.12345671", StringTools::toString(1234567890.1234567));
  // "1234567890.12345671" is exactly 19 characters: ten integer digits, the point and eight
  // fraction digits.
  EXPECT_EQ(19u, StringTools::toString(1234567890.1234567).size());
}

// getULong refuses the whole text when any byte after the digits is not a digit ("12x" gives 0).
// getInt64 and getUInt64 read the leading digits and stop, and getUInt64 refuses a minus sign. All
// three refuse a leading space, a plus sign or a doubled minus, and take leading zeros.
TEST(StringToolsNumbers, TextToNumbers) {
  struct Case {
    const char* text;
    unsigned long asULong;
    std::int64_t asInt64;
    std::uint64_t asUInt64;
  };
  // strtoul works in the width of long: 64 bits on Linux, 32 on Windows, where a larger number
  // gives ULONG_MAX.
  constexpr unsigned long kInt64MaxAsULong =
      sizeof(long) == 8 ? static_cast<unsigned long>(9223372036854775807ULL) : ULONG_MAX;
  const Case cases[] = {
      {"12", 12, 12, 12},
      {"12x", 0, 12, 12},
      {"-12x", 0, -12, 0},
      {"", 0, 0, 0},
      {"-", 0, 0, 0},
      {"x1", 0, 0, 0},
      {" 1", 0, 0, 0},
      {"+1", 0, 0, 0},
      {"--1", 0, 0, 0},
      {"007", 7, 7, 7},
      {"9223372036854775807", kInt64MaxAsULong, INT64_MAX, 9223372036854775807ULL},
      {"-9223372036854775808", 0, INT64_MIN, 0},
      {"18446744073709551615", ULONG_MAX, -1, UINT64_MAX},
      // No overflow check: the arithmetic wraps.
      {"18446744073709551617", ULONG_MAX, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.asULong, StringTools::getULong(c.text));
    EXPECT_EQ(c.asInt64, StringTools::getInt64(c.text));
    EXPECT_EQ(c.asUInt64, StringTools::getUInt64(c.text));
  }
  // The std::string holds three bytes, "1", NUL and "2". The NUL counts as a non-digit after the
  // digits, so getULong gives 0 as it does for "12x".
  EXPECT_EQ(0u, StringTools::getULong(std::string("1\0"
                                                  "2",
                                                  3)));
}

// Only zeros after the last point are dropped, then the point if nothing follows it. An empty
// integer part becomes "0" (".000" gives "0"), but a lone "." stays. Texts without a point ("100")
// or with a letter after the last digits before the point ("1e5.0") stay as they are.
TEST(StringToolsNumbers, TrimNumberDropsFractionZerosOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"12.500", "12.5"}, {"12.000", "12"}, {".000", "0"},    {"0.000", "0"},      {"12.", "12"},
      {"100", "100"},     {".", "."},       {"-.50", "-.5"},  {"1.2.30", "1.2.3"}, {"-0.0", "-0"},
      {"1e5.0", "1e5.0"}, {"", ""},         {"12.5", "12.5"}, {"10.01", "10.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    StringTools::trimNumber(text);
    EXPECT_EQ(c.expected, text);
  }
}

// Letters compare without case. Bytes are read as signed char, so 0x80 and 0xff count as negative
// and sort before 'a'. A longer text with an equal start compares greater.
TEST(StringToolsCompare, ICompareIgnoresCaseAndReadsHighBytesAsNegative) {
  EXPECT_LT(StringTools::iCompare("ABC", "abd"), 0);
  EXPECT_GT(StringTools::iCompare("abc", "ab"), 0);
  EXPECT_EQ(0, StringTools::iCompare("Abc", "aBC"));
  EXPECT_EQ(0, StringTools::iCompare("", ""));
  EXPECT_LT(StringTools::iCompare("\x80", "a"), 0);
  EXPECT_GT(StringTools::iCompare("a", "\xff"), 0);
}

// subMatch(text, part, pos) is true only when the whole part fits inside the text at pos and
// matches. An empty part matches at the end (3) but not past it (4), and npos never matches. Only
// subIMatch ignores case.
TEST(StringToolsCompare, SubMatchNeedsThePartToFit) {
  EXPECT_TRUE(StringTools::subMatch("abc", "", 3));
  EXPECT_FALSE(StringTools::subMatch("abc", "", 4));
  EXPECT_TRUE(StringTools::subMatch("abc", "bc", 1));
  EXPECT_FALSE(StringTools::subMatch("abc", "bc", 2));
  EXPECT_FALSE(StringTools::subMatch("abc", "abcd", 0));
  EXPECT_FALSE(StringTools::subMatch("abc", "c", npos));
  EXPECT_FALSE(StringTools::subMatch("abc", "BC", 1));
  EXPECT_TRUE(StringTools::subIMatch("abc", "BC", 1));
}

// Each step multiplies by 37 and adds the byte as a signed char: "ab" gives 97*37 + 98 = 3687.
// 0xff adds -1, so a one-byte "\xff" wraps to the largest unsigned value. 0x80 subtracts 128.
TEST(StringToolsHash, UsesSignedBytes) {
  EXPECT_EQ(0u, StringTools::hash(""));
  EXPECT_EQ(97u, StringTools::hash("a"));
  EXPECT_EQ(3687u, StringTools::hash("ab"));
  EXPECT_EQ(ULONG_MAX, StringTools::hash("\xff"));
  EXPECT_EQ(97u * 37u - 128u, StringTools::hash("a\x80"));
  EXPECT_EQ(3687u, StringTools::hashLarge("ab"));
  EXPECT_EQ(UINT64_MAX, StringTools::hashLarge("\xff"));
}

// Bytes are XORed pairwise, and the tail of the longer input is copied as it is: 'a'^1 = 0x60,
// 'b'^1 = 0x63, and the third 0x01 passes through. 'a'^'c' = 0x02 and 'b'^'d' = 0x06.
TEST(StringToolsMisc, StringXorKeepsTheLongerTail) {
  EXPECT_EQ(std::string("\x60\x63\x01"), StringTools::stringXOR("ab", "\x01\x01\x01"));
  EXPECT_EQ(std::string("\x60"
                        "bc"),
            StringTools::stringXOR("abc", "\x01"));
  EXPECT_EQ(std::string("\x02\x06"), StringTools::stringXOR("ab", "cd"));
  EXPECT_EQ("", StringTools::stringXOR("", ""));
}

// Accepted: the empty text, tab, CR, LF and every byte from space through 0x7f. Any other control
// byte or any byte from 0x80 up makes the text fail.
TEST(StringToolsMisc, IsWordRejectsHighAndControlBytes) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {{"", true},       {"a\tb\r\n", true}, {" ~\x7f", true}, {"\x80", false},
                        {"a\x01", false}, {"\x1f", false},    {"\xff", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, StringTools::isWord(c.text));
  }
}

// The map is cleared first, so "stale" disappears. A pair with an empty key ("=4") is dropped, a
// key without '=' gets an empty value, and a value keeps any later '=' ("2=3"). When a key
// repeats, the last value wins. An empty text leaves an empty map.
TEST(StringToolsMap, ToMapDropsEmptyKeysAndKeepsLastValue) {
  std::map<std::string, std::string> map = {{"stale", "x"}};
  StringTools::toMap("a=1;b=2=3;=4;c", ';', '=', map);
  EXPECT_EQ((std::map<std::string, std::string>{{"a", "1"}, {"b", "2=3"}, {"c", ""}}), map);

  StringTools::toMap("k=1;k=2", ';', '=', map);
  EXPECT_EQ((std::map<std::string, std::string>{{"k", "2"}}), map);

  // Before its key separator a pair separator belongs to the key.
  StringTools::toMap("x;y=1", ';', '=', map);
  EXPECT_EQ((std::map<std::string, std::string>{{"x;y", "1"}}), map);

  StringTools::toMap("", ';', '=', map);
  EXPECT_TRUE(map.empty());
}

// The two-argument form returns "" for a missing key, so it cannot tell a missing key from an
// empty value. The three-argument form reports that with its bool and leaves the output untouched.
TEST(StringToolsMap, GetMapValLeavesValueAloneWhenAbsent) {
  const std::map<std::string, std::string> map = {{"a", "1"}};
  std::string value = "keep";
  EXPECT_FALSE(StringTools::getMapVal(map, "b", value));
  EXPECT_EQ("keep", value);
  EXPECT_TRUE(StringTools::getMapVal(map, "a", value));
  EXPECT_EQ("1", value);
  EXPECT_EQ("1", StringTools::getMapVal(map, "a"));
  EXPECT_EQ("", StringTools::getMapVal(map, "b"));
}

}  // namespace
