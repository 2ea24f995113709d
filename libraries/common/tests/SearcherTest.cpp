/*
 * Tests for five string searchers that cut text into tokens, each token being a word or a run of
 * separators. The `cut` helper walks a whole text the way the tokenizer does, calling findTokenEnd
 * again and again from position 0, and expectCuts compares the resulting (text, isWord) list case
 * by case. The remaining tests call findTokenEnd(text, isWord, start, n) and skipSeparators(text,
 * count, start, n) directly. They pin the edge results: npos, the window end, start itself, and
 * the count left behind. Each test builds its own searcher, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/CharSearcher.h"
#include "common/PredefCharSearcher.h"
#include "common/SeatrakSearcher.h"
#include "common/StringTools.h"
#include "common/UnescapedCharSearcher.h"
#include "common/WhitespaceSearcher.h"

namespace {

using Zorvat::CharSearcher;
using Zorvat::PredefCharSearcher;
using Zorvat::SeatrakSearcher;
using Zorvat::StringSearcher;
using Zorvat::UnescapedCharSearcher;
using Zorvat::WhitespaceSearcher;

// Passed as the window length n, it means "to the end of the text"; the window test further down
// shows that start + n overflowing still stops at the text's end.
constexpr std::size_t npos = std::string::npos;
// W and S are the expected isWord flags, which keeps the case tables short.
constexpr bool W = true;   // a word
constexpr bool S = false;  // a run of separators

using Tokens = std::vector<std::pair<std::string, bool>>;

// Cuts the whole text the way the tokenizer does: token after token from position 0.
Tokens cut(StringSearcher& searcher, const std::string& text) {
  Tokens tokens;
  std::size_t p = 0;
  while (p < text.size()) {
    bool isWord = false;
    const std::size_t end = searcher.findTokenEnd(text, isWord, p, npos);
    // The loop stops on npos or on a result that does not pass p, so a searcher that returns its
    // start (as UnescapedCharSearcher does on a stop byte) ends the cut instead of looping
    // forever.
    if (end == npos || end <= p) break;
    tokens.emplace_back(text.substr(p, end - p), isWord);
    p = end;
  }
  return tokens;
}

// name labels the failure through SCOPED_TRACE, and tokens is the full expected cut of text.
struct CutCase {
  const char* name;
  std::string text;
  Tokens tokens;
};

void expectCuts(StringSearcher& searcher, const std::vector<CutCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so every case runs and reports even after one fails.
    EXPECT_EQ(c.tokens, cut(searcher, c.text));
  }
}

TEST(SeatrakSearcher, CutsReportWordsSeparatorsAndQuotedStrings) {
  SeatrakSearcher searcher;
  // Default set: separator bytes, the line feed among them, come out as one-byte words. Blanks
  // form separator runs of a single byte value, so "  \t " gives three runs. A quote opens a word
  // that ends at the next unescaped quote, at a bare line feed, or at the end. A backslash before
  // the line end carries the string over one line feed.
  expectCuts(
      searcher,
      {
          {"separators are words",
           "a=b, c",
           {{"a", W}, {"=", W}, {"b", W}, {",", W}, {" ", S}, {"c", W}}},
          {"line feed is a word", "a\nb@c", {{"a", W}, {"\n", W}, {"b", W}, {"@", W}, {"c", W}}},
          {"each blank byte its own run", "  \t x", {{"  ", S}, {"\t", S}, {" ", S}, {"x", W}}},
          {"quote ends a plain word", "x\"y z\"", {{"x", W}, {"\"y z\"", W}}},
          {"escaped quote does not close",
           "\"x \\\" y\" z",
           {{"\"x \\\" y\"", W}, {" ", S}, {"z", W}}},
          {"unclosed quote runs to the end", "\"abc", {{"\"abc", W}}},
          {"line feed ends a quoted string",
           "\"ab \ncd\"",
           {{"\"ab ", W}, {"\n", W}, {"cd", W}, {"\"", W}}},
          {"backslash continues the line",
           "\"ab\\\ncd\" x",
           {{"\"ab\\\ncd\"", W}, {" ", S}, {"x", W}}},
          {"blanks may follow the backslash", "\"ab\\ \t\r\ncd\"", {{"\"ab\\ \t\r\ncd\"", W}}},
          {"escaped byte at the line end continues", "\"ab\\\"\ncd\"", {{"\"ab\\\"\ncd\"", W}}},
          {"continuation covers one line feed only",
           "\"a\\ \n\nb\"",
           {{"\"a\\ \n", W}, {"\n", W}, {"b", W}, {"\"", W}}},
          {"escaped line feed, then a bare one", "\"a\\\n\nb\"", {{"\"a\\\n\nb\"", W}}},
          {"escape at the very end", "\"ab\\", {{"\"ab\\", W}}},
      });
}

// Bytes from 0x80 up counted as blanks, so UTF-8 names lost letters and split in two.
TEST(SeatrakSearcher, HighBytesAreText) {
  // Bytes from 0x80 up are word text, whether they are Latin-1 or UTF-8, including a high byte
  // that starts a word.
  SeatrakSearcher searcher;
  expectCuts(searcher,
             {
                 {"latin-1", "caf\xe9 x", {{"caf\xe9", W}, {" ", S}, {"x", W}}},
                 {"utf-8 user", "Jos\xc3\xa9@host", {{"Jos\xc3\xa9", W}, {"@", W}, {"host", W}}},
                 {"leading high byte", "\xc3\x89mile", {{"\xc3\x89mile", W}}},
             });
}

TEST(SeatrakSearcher, SkipSeparatorsStopsAtLineFeedAndHighBytes) {
  SeatrakSearcher searcher;
  int count = -1;
  // skipSeparators returns the first position after the separators and sets count to the bytes
  // skipped: " \t\nx" gives 2, because the line feed is a word here and not a gap.
  EXPECT_EQ(2u, searcher.skipSeparators(" \t\nx", count, 0, npos));
  EXPECT_EQ(2, count);
  EXPECT_EQ(1u, searcher.skipSeparators(" \xe9", count, 0, npos));
  EXPECT_EQ(1, count);
  // When the separators run to the end, the result is npos, but count is still set (2 here).
  EXPECT_EQ(npos, searcher.skipSeparators("a  ", count, 1, npos));
  EXPECT_EQ(2, count);
  // A word byte at start gives start back and a count of 0.
  EXPECT_EQ(0u, searcher.skipSeparators("x ", count, 0, npos));
  EXPECT_EQ(0, count);
}

TEST(SeatrakSearcher, WindowBoundsEveryToken) {
  SeatrakSearcher searcher;
  bool isWord = false;
  // Start 1 with n = 2 cuts "bc" and ends at 3; at 403 a quoted string is cut at the window end
  // too, before its closing quote.
  EXPECT_EQ(3u, searcher.findTokenEnd("abcdef", isWord, 1, 2));
  EXPECT_EQ(4u, searcher.findTokenEnd("\"abcdef\"", isWord, 0, 4));
  // An empty window, or a start at or past the end (405, 406), yields npos.
  EXPECT_EQ(npos, searcher.findTokenEnd("abc", isWord, 1, 0));
  EXPECT_EQ(npos, searcher.findTokenEnd("abc", isWord, 3, npos));
  EXPECT_EQ(npos, searcher.findTokenEnd(" ", isWord, 1, npos));
  // start + n overflows: the window reaches the end of the text.
  EXPECT_EQ(6u, searcher.findTokenEnd("abcdef", isWord, 2, npos - 1));
}

TEST(SeatrakSearcher, SetWithoutLineFeedTreatsItAsBlank) {
  // With "," as the whole set, the line feed is no longer a separator word; it counts as a blank,
  // so "\n\n" forms one run.
  SeatrakSearcher searcher(",");
  EXPECT_EQ(",", searcher.getSeparators());
  expectCuts(
      searcher,
      {{"line feed is a gap", "a\n\nb,c", {{"a", W}, {"\n\n", S}, {"b", W}, {",", W}, {"c", W}}}});
  int count = 0;
  EXPECT_EQ(2u, searcher.skipSeparators("\n\nx", count, 0, npos));
}

TEST(SeatrakSearcher, OtherQuoteCharacter) {
  SeatrakSearcher searcher;
  // After setQuoteCharacter, the double quote is a plain byte, so "\"c" becomes an ordinary word.
  searcher.setQuoteCharacter('\'');
  expectCuts(searcher, {{"single quotes", "'a b'\"c", {{"'a b'", W}, {"\"c", W}}}});
}

// A NUL or another control byte in a user's name cut it into words, and the parser took the
// host for the user: only the space and the white-space controls part words.
TEST(SeatrakSearcher, ControlBytesOtherThanWhiteSpaceStayInTheirWord) {
  using namespace std::string_literals;
  // Only the space, tab and carriage return part words here. NUL, \x01, \x1F, \x7F, the vertical
  // tab and the form feed stay inside their word, while the line feed is still a one-byte word.
  SeatrakSearcher searcher;
  expectCuts(searcher, {
                           {"NUL and other controls",
                            "a\0b\x01"
                            "c\x1F d"s,
                            {{"a\0b\x01"
                              "c\x1F"s,
                              W},
                             {" ", S},
                             {"d", W}}},
                           // A name that begins or ends with one kept only its other bytes.
                           {"vertical tab, form feed and controls at a word's ends",
                            "\va\f \x01"
                            "b\x7F\tc\r\nd"s,
                            {{"\va\f", W},
                             {" ", S},
                             {"\x01"
                              "b\x7F",
                              W},
                             {"\t", S},
                             {"c", W},
                             {"\r", S},
                             {"\n", W},
                             {"d", W}}},
                       });
}

TEST(PredefCharSearcher, CutsPunctuationIntoOneByteWords) {
  // Punctuation bytes are one-byte words, a double quote opens a quoted part even in mid-word, and
  // the single quote is punctuation. Unlike SeatrakSearcher, different blank bytes join one run.
  // The byte 0xA3 alone is punctuation, yet the UTF-8 pair C3 A9 stays in its word.
  PredefCharSearcher searcher;
  expectCuts(searcher,
             {
                 {"expression",
                  "f(x)=1;",
                  {{"f", W}, {"(", W}, {"x", W}, {")", W}, {"=", W}, {"1", W}, {";", W}}},
                 {"double quote quotes, single quote is punctuation",
                  "say \"a (b)\" 'c'",
                  {{"say", W}, {" ", S}, {"\"a (b)\"", W}, {" ", S}, {"'", W}, {"c", W}, {"'", W}}},
                 {"blank runs mix", "a \t\n b", {{"a", W}, {" \t\n ", S}, {"b", W}}},
                 {"quote inside a word", "a\"b c\"d.e", {{"a\"b c\"d", W}, {".", W}, {"e", W}}},
                 {"pound sign is punctuation",
                  "\xa3"
                  "5",
                  {{"\xa3", W}, {"5", W}}},
                 {"utf-8 stays in the word", "caf\xc3\xa9.", {{"caf\xc3\xa9", W}, {".", W}}},
             });
}

TEST(PredefCharSearcher, OwnSetAndBlankRuleWinsOverTheSet) {
  // The space in this own set still cuts as a blank run (S), not as a word. Set to "" (492), only
  // blanks part the text.
  PredefCharSearcher searcher(". -/");
  EXPECT_EQ(". -/", searcher.getSeparators());
  expectCuts(searcher, {{"date",
                         "24.12.2024 x/y",
                         {{"24", W},
                          {".", W},
                          {"12", W},
                          {".", W},
                          {"2024", W},
                          {" ", S},
                          {"x", W},
                          {"/", W},
                          {"y", W}}}});
  searcher.setSeparators("");
  expectCuts(searcher, {{"no set", "a.b c", {{"a.b", W}, {" ", S}, {"c", W}}}});
}

TEST(PredefCharSearcher, EmptyWindowGivesAnEmptyBlankRunOrNothing) {
  PredefCharSearcher searcher;
  bool isWord = true;
  // A start at the text's end with an open window returns start with isWord false, an empty blank
  // run; an empty window (501) returns npos instead.
  EXPECT_EQ(2u, searcher.findTokenEnd("ab", isWord, 2, npos));
  EXPECT_FALSE(isWord);
  EXPECT_EQ(npos, searcher.findTokenEnd("ab", isWord, 0, 0));
  int count = -1;
  // From 1 in "a \n", the blank run reaches the end: npos, count 2.
  EXPECT_EQ(npos, searcher.skipSeparators("a \n", count, 1, npos));
  EXPECT_EQ(2, count);
}

TEST(CharSearcher, SeparatorsOutsideQuotesEndWords) {
  // CharSearcher has one separator byte: runs of it are S tokens, blanks and tabs are word text,
  // and a double quote shields the separator. The default separator is the space (519).
  CharSearcher comma(',');
  EXPECT_EQ(',', comma.getSeparator());
  expectCuts(comma, {
                        {"quoted separator", "a,\"b,c\"", {{"a", W}, {",", S}, {"\"b,c\"", W}}},
                        {"run of separators", "a,,b,", {{"a", W}, {",,", S}, {"b", W}, {",", S}}},
                        {"blanks are text", " a b ,c", {{" a b ", W}, {",", S}, {"c", W}}},
                    });
  CharSearcher lines('\n');
  // Quoting works across line feeds, so an unclosed quote inside a line joins the following lines
  // into one word.
  expectCuts(lines, {{"unclosed quote runs over lines",
                      "l1\nl2 \"x\ny\"\n\nl3",
                      {{"l1", W}, {"\n", S}, {"l2 \"x\ny\"", W}, {"\n\n", S}, {"l3", W}}}});
  CharSearcher blank;
  EXPECT_EQ(' ', blank.getSeparator());
  expectCuts(blank, {{"default separator", "a  b\tc", {{"a", W}, {"  ", S}, {"b\tc", W}}}});
}

// A line reader whose quote was a byte "reports never hold" (0xFF) ran on over the next
// line ends when a report held that byte, and the user of the next line was lost. Without a
// quote character no byte joins lines.
TEST(CharSearcher, WithoutQuoteCharacterNoByteJoinsLines) {
  CharSearcher lines('\n');
  // With the quote cleared, every byte, " and 0xFF included, is plain text, so only the separator
  // ends a token; SeatrakSearcher gives the same result (533).
  lines.clearQuoteCharacter();
  expectCuts(lines, {{"every byte",
                      "a\xFF\"b\nc\"\xFF\nd",
                      {{"a\xFF\"b", W}, {"\n", S}, {"c\"\xFF", W}, {"\n", S}, {"d", W}}}});
  SeatrakSearcher words;
  words.clearQuoteCharacter();
  expectCuts(words, {{"quotes are plain bytes", "\"a b\"", {{"\"a", W}, {" ", S}, {"b\"", W}}}});
}

TEST(CharSearcher, WindowBoundsWordsAndRuns) {
  CharSearcher comma(',');
  bool isWord = false;
  // Start 0 with n = 2 cuts the word "ab"; at 543 a separator run from 1 is cut off at 4 by the
  // window, with isWord false.
  EXPECT_EQ(2u, comma.findTokenEnd("abc,d", isWord, 0, 2));
  EXPECT_TRUE(isWord);
  EXPECT_EQ(4u, comma.findTokenEnd("a,,,b", isWord, 1, 3));
  EXPECT_FALSE(isWord);
  EXPECT_EQ(npos, comma.findTokenEnd(",", isWord, 0, 0));
  int count = 0;
  EXPECT_EQ(3u, comma.skipSeparators(",,,x", count, 0, npos));
  EXPECT_EQ(3, count);
  // With n = 2, the skip stops at the window end, 2, although a third comma follows.
  EXPECT_EQ(2u, comma.skipSeparators(",,,x", count, 0, 2));
  EXPECT_EQ(npos, comma.skipSeparators("x,,", count, 1, npos));
}

TEST(UnescapedCharSearcher, EscapedStopBytesStayInTheToken) {
  UnescapedCharSearcher searcher;
  bool isWord = true;
  // The text is a\"b"c, where the backslash shields the first quote, so the first stop is the bare
  // quote at 4.
  const std::string text = "a\\\"b\"c";
  EXPECT_EQ(4u, searcher.findTokenEnd(text, isWord, 0, npos));
  // This searcher never writes isWord; it keeps whatever the caller put there.
  EXPECT_TRUE(isWord);  // left as it was
  isWord = false;
  // A stop byte at start gives start back, which is an empty token; from 5 the end is the text's
  // end, 6.
  EXPECT_EQ(4u, searcher.findTokenEnd(text, isWord, 4, npos));  // a stop byte at start
  EXPECT_FALSE(isWord);
  EXPECT_EQ(6u, searcher.findTokenEnd(text, isWord, 5, npos));
  // A trailing backslash escapes nothing and the token runs to the end (3); a start at the end
  // gives npos (564).
  EXPECT_EQ(3u, searcher.findTokenEnd("ab\\", isWord, 0, npos));
  EXPECT_EQ(npos, searcher.findTokenEnd("ab", isWord, 2, npos));
  // The window of 2 ends the token before the escaped tab.
  EXPECT_EQ(2u, searcher.findTokenEnd("a\\\tb", isWord, 0, 2));
}

TEST(UnescapedCharSearcher, SplitsAtUnescapedCommas) {
  UnescapedCharSearcher searcher(",");
  std::vector<std::string> pieces;
  Zorvat::StringTools::split("a\\,b,c,,d", searcher, pieces, 2147483647);
  // An unescaped comma splits, an escaped one stays with its backslash, and two commas in a row
  // give an empty piece.
  EXPECT_EQ((std::vector<std::string>{"a\\,b", "c", "", "d"}), pieces);
  int count = 0;
  EXPECT_EQ(2u, searcher.skipSeparators(",,x", count, 0, npos));
  EXPECT_EQ(2, count);
  EXPECT_EQ(npos, searcher.skipSeparators(",,", count, 0, npos));
  // An empty window returns start with a count of 0, not npos as findTokenEnd does for an empty
  // window.
  EXPECT_EQ(1u, searcher.skipSeparators("x,", count, 1, 0));
  EXPECT_EQ(0, count);
}

TEST(UnescapedCharSearcher, DefaultStopsAreControlsAndQuotes) {
  UnescapedCharSearcher searcher;
  const std::string stops = "\n\t\v\b\r\f\a\"'";
  for (char stop : stops) {
    SCOPED_TRACE(static_cast<int>(stop));
    bool isWord = false;
    EXPECT_EQ(2u, searcher.findTokenEnd(std::string("ab") + stop + "c", isWord, 0, npos));
    // Escaped, each stop byte stays in the token, which then runs to the text's end, 5.
    EXPECT_EQ(5u, searcher.findTokenEnd(std::string("ab\\") + stop + "c", isWord, 0, npos));
  }
  bool isWord = false;
  // The space and the comma are not default stops, so the whole text is one token.
  EXPECT_EQ(4u, searcher.findTokenEnd("a b,", isWord, 0, npos));
}

TEST(WhitespaceSearcher, BlankSeparatedWordsWithQuotes) {
  WhitespaceSearcher searcher;
  // Any mix of blanks forms one run, \r\n included; quotes shield blanks, and an unclosed quote
  // runs to the end.
  expectCuts(searcher, {
                           {"quoted blanks",
                            "a \"b c\" d",
                            {{"a", W}, {" ", S}, {"\"b c\"", W}, {" ", S}, {"d", W}}},
                           {"mixed blanks", "\t a\r\n", {{"\t ", S}, {"a", W}, {"\r\n", S}}},
                           {"utf-8 word",
                            "Jos\xc3\xa9 h\xc3\xb6st",
                            {{"Jos\xc3\xa9", W}, {" ", S}, {"h\xc3\xb6st", W}}},
                           {"unclosed quote", "a\"b c", {{"a\"b c", W}}},
                       });
  bool isWord = true;
  // As with PredefCharSearcher, a start at the end returns an empty blank run: 1, with isWord
  // false.
  EXPECT_EQ(1u, searcher.findTokenEnd("a", isWord, 1, npos));
  EXPECT_FALSE(isWord);
  int count = 0;
  EXPECT_EQ(npos, searcher.skipSeparators("a  ", count, 1, npos));
  EXPECT_EQ(2, count);
}

}  // namespace
