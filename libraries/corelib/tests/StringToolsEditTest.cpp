// Trimming, case, editing, counting, comparison and escapes of ZorvatCorelib::StringTools.

#include <gtest/gtest.h>

#include <string>

#include "corelib/base/StringTools.h"

namespace {

using ZorvatCorelib::StringTools;
constexpr std::size_t npos = std::string::npos;

// whitespace() and whitespaceW() return one shared blank set in a fixed order; the trim and split
// tests rely on it.
TEST(StringToolsWhitespace, HoldsTheSevenBlanksInOrder) {
  EXPECT_EQ(std::string(" \r\n\t\v\b\f"), StringTools::whitespace());
  EXPECT_EQ(std::wstring(L" \r\n\t\v\b\f"), StringTools::whitespaceW());
  // Shared, not rebuilt per call.
  EXPECT_EQ(&StringTools::whitespace(), &StringTools::whitespace());
}

TEST(StringToolsTrim, FlagChoosesBlankSetOrControlRange) {
  // With false, trimming removes characters such as \x01 and \x02 that the blank set lacks, but
  // not \xA0.
  std::string s = "\x01\xA0x\x01";
  EXPECT_EQ("\xA0x\x01", StringTools::trimLeft(s, false));
  s = "\x01\xA0x\x01";
  EXPECT_EQ("\x01\xA0x", StringTools::trimRight(s, false));
  s = "\x01x";
  EXPECT_EQ("\x01x", StringTools::trimLeft(s, true));
  // Trimming edits s in place as well as returning it, so trimRight at 445 starts from the text
  // trimLeft left.
  s = "\b\f x \b\f";
  EXPECT_EQ("x \b\f", StringTools::trimLeft(s, true));
  EXPECT_EQ("x", StringTools::trimRight(s, true));
  s = " \t\n";
  EXPECT_EQ("", StringTools::trimLeft(s, true));
  s = "\x01\x02";
  EXPECT_EQ("", StringTools::trimRight(s, false));
  std::wstring w = L"\t a b \r";
  EXPECT_EQ(L"a b \r", StringTools::trimLeft(w, true));
  EXPECT_EQ(L"a b", StringTools::trimRight(w, false));
}

// capitalize uppercases the first letter after a blank and lowers the rest. A hyphen does not
// start a word, so "known" stays lower.
TEST(StringToolsCase, CapitalizeStartsWordsOnlyAfterBlanks) {
  std::string s = "hELLO wORLD";
  EXPECT_EQ("Hello World", StringTools::capitalize(s));
  s = "well-known\tfact";
  EXPECT_EQ("Well-known\tFact", StringTools::capitalize(s));
  std::wstring w = L"hELLO wORLD";
  EXPECT_EQ(L"Hello World", StringTools::capitalize(w));
}

// capitalizeSentence uppercases the first letter of the text and the first after each '.', even
// with no blank between, and lowers every other letter.
TEST(StringToolsCase, CapitalizeSentenceStartsAfterPoints) {
  std::string s = "one. two.";
  EXPECT_EQ("One. Two.", StringTools::capitalizeSentence(s));
  s = "  ONE TWO.three";
  EXPECT_EQ("  One two.Three", StringTools::capitalizeSentence(s));
  std::wstring w = L"one. two.";
  EXPECT_EQ(L"One. Two.", StringTools::capitalizeSentence(w));
}

TEST(StringToolsCase, UpperAndLowerMapEveryCharacter) {
  std::string s = "aBc1";
  EXPECT_EQ("ABC1", StringTools::upper(s));
  EXPECT_EQ("abc1", StringTools::lower(s));
  std::wstring w = L"aBc";
  EXPECT_EQ(L"ABC", StringTools::upper(w));
  EXPECT_EQ(L'a', StringTools::lower(L'A'));
}

TEST(StringToolsSubstitute, TextIsNeverSearchedAgainAfterInsertion) {
  // Matches are taken left to right without overlap: "aaa" matches "aa" at 0, and the last "a" is
  // left, giving "ba".
  std::string s = "aaa";
  EXPECT_EQ("ba", StringTools::substitute(s, std::string("aa"), std::string("b")));
  s = "abc";
  EXPECT_EQ("abc", StringTools::substitute(s, std::string(""), std::string("x")));
  s = "a.b.c";
  // Each "." becomes ".." and the inserted dots are not searched again, so the text grows only
  // once per match.
  EXPECT_EQ("a..b..c", StringTools::substitute(s, std::string("."), std::string("..")));
  s = "a.b";
  EXPECT_EQ("a:b", StringTools::substitute(s, '.', ':'));
  std::wstring w = L"a.b";
  EXPECT_EQ(L"a:b", StringTools::substitute(w, '.', ':'));
  // The wide character form works with byte values 0-255.
  w = std::wstring(1, wchar_t(0xE9));
  EXPECT_EQ(L"e", StringTools::substitute(w, static_cast<char>(0xE9), 'e'));
  w = L"xyxy";
  EXPECT_EQ(L"zz", StringTools::substitute(w, std::wstring(L"xy"), std::wstring(L"z")));
}

TEST(StringToolsUnQuote, NeedsTheSameQuoteAtBothEnds) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Quotes are removed only when the text has at least two characters and starts and ends with the
  // same quote. A lone quote or mismatched quotes stay.
  const Case cases[] = {{"\"a\"", "a"}, {"'a'", "a"},   {"\"", "\""}, {"\"a'", "\"a'"},
                        {"\"\"", ""},   {"xax", "xax"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string s = c.text;
    EXPECT_EQ(c.expected, StringTools::unQuote(s));
  }
}

TEST(StringToolsReverse, RangeIsClippedToTheText) {
  std::string s = "abcdef";
  // Reverses count characters from start: indices 1..3 "bcd" become "dcb".
  EXPECT_EQ("adcbef", StringTools::reverse(s, 1, 3));
  s = "abcdef";
  EXPECT_EQ("abcdfe", StringTools::reverse(s, 4, npos));
  s = "abcdef";
  // A start at the end, or a range of one character, leaves the text as it is.
  EXPECT_EQ("abcdef", StringTools::reverse(s, 6, 3));
  EXPECT_EQ("abcdef", StringTools::reverse(s, 5, 9));
  EXPECT_EQ("fedcba", StringTools::reverse(s));
  std::wstring w = L"abc";
  EXPECT_EQ(L"cba", StringTools::reverse(w, 0, 100));
}

TEST(StringToolsErase, OnlyInsideTheRange) {
  std::string s = "banana";
  // Range 0..3 is "bana", so only its two 'a's go and the final 'a' stays.
  EXPECT_EQ("bnna", StringTools::erase(s, 'a', 0, 4));
  s = "banana";
  EXPECT_EQ("banana", StringTools::erase(s, std::string(""), 0, npos));
  // A text argument is a set of characters to erase, not a substring: "ax" never appears, yet
  // every 'a' goes.
  EXPECT_EQ("bnn", StringTools::erase(s, std::string("ax"), 0, npos));
  s = "a1b2c3";
  // Only the range 2..3 ("b2") is filtered, so 'b' goes while "a1" and "c3" outside it stay.
  EXPECT_EQ("a12c3", StringTools::eraseAllExcept(s, "0123456789", 2, 2));
  s = "abc";
  // An empty keep set erases every character in the range.
  EXPECT_EQ("", StringTools::eraseAllExcept(s, "", 0, npos));
  s = "abc";
  EXPECT_EQ("abc", StringTools::erase(s, 'a', 3, npos));
  std::wstring w = L"banana";
  EXPECT_EQ(L"bnn", StringTools::erase(w, L'a'));
  w = L"a1b2";
  EXPECT_EQ(L"12", StringTools::eraseAllExcept(w, L"0123456789"));
}

TEST(StringToolsPad, CentreGivesTheOddCharacterToTheRight) {
  std::string s = "ab";
  // The fill is split with the odd character on the right: width 5 minus length 2 gives 3, one on
  // the left and two on the right.
  EXPECT_EQ("*ab**", StringTools::pad(s, 5, '*'));
  s = "7";
  EXPECT_EQ("007", StringTools::padLeft(s, 3, '0'));
  s = "7";
  EXPECT_EQ("7  ", StringTools::padRight(s, 3, ' '));
  s = "long";
  // A width not larger than the text leaves it unchanged.
  EXPECT_EQ("long", StringTools::padLeft(s, 2, '0'));
  EXPECT_EQ("long", StringTools::pad(s, 0, '0'));
  std::wstring w = L"x";
  EXPECT_EQ(std::wstring(1, wchar_t(0xE9)) + L"x",
            StringTools::padLeft(w, 2, static_cast<char>(0xE9)));
}

TEST(StringToolsCount, CharactersAndNonOverlappingTexts) {
  // The range 0..1 is "ba", which holds one 'a'. A start at the end counts nothing.
  EXPECT_EQ(1u, StringTools::count(std::string("banana"), 'a', 0, 2));
  EXPECT_EQ(3u, StringTools::count(std::string("banana"), 'a'));
  EXPECT_EQ(0u, StringTools::count(std::string("banana"), 'a', 6, npos));
  // Text matches do not overlap: "aaaa" holds "aa" twice, not three times.
  EXPECT_EQ(2u, StringTools::count(std::string("aaaa"), std::string("aa")));
  // A range of two characters cannot hold "ana", so the one match counted is the one starting at
  // index 1 inside it.
  EXPECT_EQ(1u, StringTools::count(std::string("banana"), std::string("ana"), 0, 2));
  EXPECT_EQ(0u, StringTools::count(std::string("banana"), std::string("ana"), 0, 0));
  EXPECT_EQ(0u, StringTools::count(std::string("ab"), std::string("abc")));
  EXPECT_EQ(0u, StringTools::count(std::string("ab"), std::string("b"), 5, npos));
  EXPECT_EQ(0u, StringTools::count(std::string("ab"), std::string("")));
  EXPECT_EQ(2u, StringTools::count(std::wstring(L"aaaa"), std::wstring(L"aa")));
}

TEST(StringToolsCount, UpToAndDownToStopCharacters) {
  // countUpTo counts the character from start forward until the stop character: "ba" before the
  // first 'n' gives 1.
  EXPECT_EQ(1u, StringTools::countUpTo(std::string("banana"), 'a', 0, 'n'));
  // countDownTo walks back from start, clipped to the last index, until the stop character:
  // "anana" gives 3.
  EXPECT_EQ(3u, StringTools::countDownTo(std::string("banana"), 'a', npos, 'b'));
  EXPECT_EQ(0u, StringTools::countUpTo(std::string("banana"), 'a', 2, 'n'));
  EXPECT_EQ(0u, StringTools::countUpTo(std::string("banana"), 'a', 6, 'n'));
  EXPECT_EQ(3u, StringTools::countUpTo(std::string("banana"), 'a', 0, 'x'));
  EXPECT_EQ(0u, StringTools::countDownTo(std::string(""), 'a', npos, 'b'));
  // Starting on the stop character counts nothing.
  EXPECT_EQ(0u, StringTools::countDownTo(std::string("ab"), 'a', npos, 'b'));
  EXPECT_EQ(3u, StringTools::countDownTo(std::string("banana"), 'a', 100, 'x'));
  // From index 3 back, indices 3, 2 and 1 hold "ana" before 'b', giving 2.
  EXPECT_EQ(2u, StringTools::countDownTo(std::string("banana"), 'a', 3, 'b'));
  EXPECT_EQ(3u, StringTools::countDownTo(std::wstring(L"banana"), L'a', npos, L'b'));
}

TEST(StringToolsFirstDiff, EndsAndStartsBehindTheText) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t startA;
    std::size_t startB;
    std::size_t expected;
  };
  // The result is an index into a, or npos when both compared tails match to the end. A shorter
  // tail differs at its end, and a start past the end of a returns that start when b still has
  // characters.
  const Case cases[] = {
      {"abc", "abd", 0, 0, 2}, {"abc", "abc", 0, 0, npos}, {"ab", "abc", 0, 0, 2},
      {"abc", "ab", 0, 0, 2},  {"abc", "xbc", 1, 1, npos}, {"abc", "c", 2, 0, npos},
      {"ab", "abc", 5, 1, 5},  {"ab", "ab", 5, 5, npos},   {"ab", "ab", 1, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.expected,
              StringTools::findFirstDiff(std::string(c.a), std::string(c.b), c.startA, c.startB));
  }
  EXPECT_EQ(2u, StringTools::findFirstDiff(std::wstring(L"abc"), std::wstring(L"abd")));
}

TEST(StringToolsSubCompare, OrdersBytesUnsigned) {
  // Only as many characters as the literal holds are compared, so "ello" against "ell" is equal.
  // Running out of text gives -1, as does starting at the end even with an empty literal.
  EXPECT_EQ(0, StringTools::subCompare(std::string("hello"), 1, "ell"));
  EXPECT_EQ(-1, StringTools::subCompare(std::string("hello"), 1, "elz"));
  EXPECT_EQ(1, StringTools::subCompare(std::string("hello"), 1, "eka"));
  EXPECT_EQ(-1, StringTools::subCompare(std::string("hello"), 4, "oz"));
  EXPECT_EQ(-1, StringTools::subCompare(std::string("hello"), 5, ""));
  EXPECT_EQ(0, StringTools::subCompare(std::string("hello"), 4, ""));
  // Bytes are compared unsigned, so 0xE9 sorts after 'a'.
  EXPECT_EQ(1, StringTools::subCompare(std::string("\xE9"), 0, "a"));
  // wchar_t is signed 32-bit on Linux and unsigned 16-bit on Windows.
#ifdef _WIN32
  EXPECT_EQ(1, StringTools::subCompare(std::wstring(1, wchar_t(-1)), 0, L"a"));
#else
  EXPECT_EQ(-1, StringTools::subCompare(std::wstring(1, wchar_t(-1)), 0, L"a"));
#endif
}

TEST(StringToolsEscape, LineFeedAndBackslashRoundTrip) {
  const std::string text = "a\\b\nc";
  // escape turns each line feed into backslash-n and doubles each backslash, so unescape can
  // restore both.
  std::string stored = StringTools::escape(text, '\n', 'n', '\\');
  EXPECT_EQ("a\\\\b\\nc", stored);
  EXPECT_EQ(text, StringTools::unescape(stored, 'n', '\n', '\\'));
  EXPECT_EQ("plain", StringTools::escape(std::string("plain"), '\n', 'n', '\\'));
  // unescape drops a lone trailing escape character and keeps an escape with an unknown code, such
  // as "\q", unchanged.
  EXPECT_EQ("ab", StringTools::unescape(std::string("ab\\"), 'n', '\n', '\\'));
  EXPECT_EQ("\\q", StringTools::unescape(std::string("\\q"), 'n', '\n', '\\'));
  EXPECT_EQ("", StringTools::escape(std::string(), '\n', 'n', '\\'));
  std::wstring wide = L"x\ny\\";
  EXPECT_EQ(wide, StringTools::unescape(StringTools::escape(wide, L'\n', L'n', L'\\'), L'n', L'\n',
                                        L'\\'));
}

TEST(StringToolsEscape, ListsPairCharactersWithCodesByIndex) {
  // ';' has no code: it is copied as it is.
  EXPECT_EQ("\\n\\t;\\\\", StringTools::escape(std::string("\n\t;\\"), "\n\t;", "nt", '\\'));
  // 'x' has a code but no character to turn into, so "\x" stays as written, while "\\" becomes one
  // backslash.
  EXPECT_EQ("\n\t\\x\\", StringTools::unescape(std::string("\\n\\t\\x\\\\"), "ntx", "\n\t", '\\'));
  std::wstring w = L"\n\t";
  EXPECT_EQ(w, StringTools::unescape(StringTools::escape(w, L"\n\t", L"nt", L'\\'), L"nt", L"\n\t",
                                     L'\\'));
}

}  // namespace
