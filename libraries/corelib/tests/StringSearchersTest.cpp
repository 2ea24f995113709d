// Searchers, quote-aware iterators and findNotQuoted of ZorvatCorelib::StringTools.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "corelib/base/StringTools.h"

namespace {

using ZorvatCorelib::StringTools;
constexpr std::size_t npos = std::string::npos;

// Equality ignores position and length when nothing was found, so kNone matches any miss.
struct Hit {
  bool found;
  std::size_t position;
  std::size_t length;
  bool operator==(const Hit& o) const {
    return found == o.found && (!found || (position == o.position && length == o.length));
  }
};

std::ostream& operator<<(std::ostream& os, const Hit& h) {
  if (!h.found) return os << "none";
  return os << "(" << h.position << ", " << h.length << ")";
}

template <class S>
Hit search(const StringTools::StringSearcher& searcher, const S& text, std::size_t start,
           std::size_t count = npos) {
  Hit h{false, 0, 0};
  // A searcher fills the position and length of its match through its first two arguments and
  // returns whether it found one.
  h.found = searcher(h.position, h.length, text, start, count);
  return h;
}

const Hit kNone{false, 0, 0};

// validateParameters clips count to what remains after start: in "abc" from 1 an unbounded count
// becomes 2. It fails when start is at or past the end, which includes any start in an empty text.
TEST(StringSearcherRange, StartBehindTheTextFailsAndCountIsClipped) {
  std::size_t count = npos;
  EXPECT_TRUE(StringTools::StringSearcher::validateParameters(std::string("abc"), 1, count));
  EXPECT_EQ(2u, count);
  count = 1;
  EXPECT_TRUE(StringTools::StringSearcher::validateParameters(std::wstring(L"abc"), 0, count));
  EXPECT_EQ(1u, count);
  EXPECT_FALSE(StringTools::StringSearcher::validateParameters(std::string("abc"), 3, count));
  EXPECT_FALSE(StringTools::StringSearcher::validateParameters(std::string(), 0, count));
}

TEST(CharSearcher, FindsAnyCharacterOfTheSetInsideTheRange) {
  StringTools::CharSearcher s(",;");
  EXPECT_EQ((Hit{true, 1, 1}), search(s, std::string("a;b"), 0));
  // From 2 the ';' at 1 lies behind the start, and with count 1 only 'a' is searched, so both
  // calls miss.
  EXPECT_EQ(kNone, search(s, std::string("a;b"), 2));
  EXPECT_EQ(kNone, search(s, std::string("a;b"), 0, 1));
  EXPECT_EQ(kNone, search(s, std::string("a;b"), 7));
  EXPECT_EQ((Hit{true, 1, 1}), search(s, std::wstring(L"a;b"), 0));
  StringTools::CharSearcher empty;
  EXPECT_EQ(kNone, search(empty, std::string("a;b"), 0));
  // Each width reads its own field.
  StringTools::CharSearcher split("x", L";");
  EXPECT_EQ(kNone, search(split, std::string("a;b"), 0));
  EXPECT_EQ((Hit{true, 1, 1}), search(split, std::wstring(L"a;b"), 0));
}

TEST(CharSearcherUnquoted, SkipsSeparatorsInsideQuotes) {
  StringTools::CharSearcherUnquoted s(",");
  const std::string text = "x,\"a,b\",y";
  ASSERT_EQ(9u, text.size());
  EXPECT_EQ((Hit{true, 1, 1}), search(s, text, 0));
  // From 2 the ',' inside "a,b" is skipped, so the next match is the one at 7, after the closing
  // quote.
  EXPECT_EQ((Hit{true, 7, 1}), search(s, text, 2));
  // An escaped double quote does not close the quote.
  EXPECT_EQ((Hit{true, 7, 1}), search(s, std::string("\"a\\\",b\",c"), 0));
  // The count bounds quoted characters too.
  EXPECT_EQ(kNone, search(s, text, 2, 5));
  EXPECT_EQ((Hit{true, 7, 1}), search(s, std::wstring(L"x,\"a,b\",y"), 2));
  // A single quote that never closes leaves the rest of the text quoted, so nothing is found.
  EXPECT_EQ(kNone, search(s, std::string("'a,b"), 0));
}

TEST(GlobSearcher, ReportsTheGlobMatchOrNothing) {
  StringTools::GlobSearcher s("b*c");
  // The match is the shortest one: "b*c" matches "bc" at 1 with length 2, not the longer "bcabc".
  EXPECT_EQ((Hit{true, 1, 2}), search(s, std::string("abcabc"), 0));
  EXPECT_EQ((Hit{true, 4, 2}), search(s, std::string("abcabc"), 2));
  // From 5 only "c" is left, which cannot match "b*c".
  EXPECT_EQ(kNone, search(s, std::string("abcabc"), 5));
  EXPECT_EQ(kNone, search(s, std::string("abcabc"), 6));
  EXPECT_EQ(kNone, search(s, std::string("abcabc"), 0, 0));
  EXPECT_EQ((Hit{true, 1, 2}), search(s, std::wstring(L"abcabc"), 0));
  StringTools::GlobSearcher empty;
  EXPECT_EQ(kNone, search(empty, std::string("abc"), 0));
}

struct LineCase {
  const char* name;
  std::uint32_t max;
  const char* text;
  std::size_t start;
  Hit expected;
};

// Position is where the line ends, and length is the break characters consumed: 1 for a blank or
// line feed, 0 for a hard cut or a break after a hyphen. For "alpha beta gamma" with at most 10,
// "alpha beta" fills exactly 10 characters, so the blank at 10 is consumed.
const LineCase kLines[] = {
    {"blank before the word that does not fit", 10, "alpha beta gamma", 0, {true, 10, 1}},
    {"blank, not behind the last letter", 6, "abc def\nxyz", 0, {true, 3, 1}},
    {"no break character cuts hard", 5, "abcdefgh", 0, {true, 5, 0}},
    {"hyphen stays on the line", 5, "ab-cdefg", 0, {true, 3, 0}},
    {"start on a line feed", 5, "ab\ncd", 2, {true, 3, 0}},
    {"rest that fits ends at its line feed", 20, "ab\ncd", 0, {true, 2, 1}},
    {"rest that fits runs to the end", 20, "abcd", 1, {true, 4, 1}},
    {"line feed inside the long line", 5, "ab\ncdefgh", 0, {true, 2, 1}},
    {"line feed just behind the limit", 3, "abc\ndef", 0, {true, 3, 1}},
    {"break character at the limit gives one more", 3, "abc-def", 0, {true, 4, 0}},
    {"zero maximum", 0, "abc", 0, {false, 0, 0}},
    {"start behind the text", 5, "abc", 3, {false, 0, 0}},
};

TEST(LineSizeSearcher, BreakPositions) {
  for (const auto& c : kLines) {
    SCOPED_TRACE(c.name);
    StringTools::LineSizeSearcher s(c.max);
    std::string narrow(c.text);
    EXPECT_EQ(c.expected, search(s, narrow, c.start));
    // The same case must give the same break in a wide copy of the text.
    EXPECT_EQ(c.expected, search(s, std::wstring(narrow.begin(), narrow.end()), c.start));
  }
}

TEST(LineSizeSearcher, WrapsAWholeTextIntoShortLines) {
  StringTools::LineSizeSearcher s(10);
  const std::string text = "alpha beta gamma-delta epsilon\nzeta";
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t pos = 0, len = 0;
  // Each line is text[start, pos), and the next line starts behind the consumed break characters;
  // a line such as "gamma-" keeps its hyphen because that break consumes nothing.
  while (start < text.size() && s(pos, len, text, start, npos)) {
    // The check stops the loop if a break would not advance start, which would otherwise loop
    // forever.
    ASSERT_GT(pos + len, start) << "no progress at " << start;
    lines.push_back(text.substr(start, pos - start));
    start = pos + len;
  }
  EXPECT_EQ((std::vector<std::string>{"alpha beta", "gamma-", "delta", "epsilon", "zeta"}), lines);
}

TEST(StringIterator, CountsBracketsAndQuotes) {
  StringTools::StringIterator it;
  const std::string text = "a(b[c)d";
  // next() returns false at the end of the text, which also resets the iterator.
  while (it.next(text)) {
  }
  // The ')' closes the '(' although a '[' was opened after it, so only the '[' stays open.
  EXPECT_EQ(1u, it.getOpenParenthesis('['));
  EXPECT_EQ(0u, it.getOpenParenthesis('('));
  EXPECT_EQ(1u, it.openBrackets.size());
  // The end of the text reset the rest of the state.
  EXPECT_EQ(0u, it.position);
  // After the end, position returns to 0 and currentPosition to npos, while the open brackets are
  // kept.
  EXPECT_EQ(npos, it.currentPosition);

  StringTools::StringIterator closing;
  const std::string stray = ")x";
  while (closing.next(stray)) {
  }
  // A ')' with nothing open leaves no bracket behind.
  EXPECT_TRUE(closing.openBrackets.empty());

  StringTools::WStringIterator quotes;
  const std::wstring wide = L"'a\"";
  ASSERT_TRUE(quotes.next(wide));
  EXPECT_TRUE(quotes.inSingleQuotes);
  ASSERT_TRUE(quotes.next(wide));
  ASSERT_TRUE(quotes.next(wide));
  // A double quote inside single quotes still sets inDoubleQuotes, and inSingleQuotes stays set.
  EXPECT_TRUE(quotes.inDoubleQuotes);
  EXPECT_TRUE(quotes.inSingleQuotes);
  EXPECT_EQ(L'"', quotes.current);
  // currentPosition is the index of current, here the '"' at 2.
  EXPECT_EQ(2u, quotes.currentPosition);
}

TEST(StringIterator, EscapeModes) {
  const std::string text = "\\\"\\(";
  StringTools::StringIterator plain;
  // Stopping once position reaches the size keeps the final call, which would reset the state,
  // from running. By default, backslash escapes both the quote and the '('.
  while (plain.next(text) && plain.position < text.size()) {
  }
  EXPECT_FALSE(plain.inDoubleQuotes);
  EXPECT_EQ(0u, plain.getOpenParenthesis('('));

  StringTools::StringIterator quotesOnly;
  quotesOnly.escapeQuotesOnly = true;
  while (quotesOnly.position < text.size() && quotesOnly.next(text)) {
  }
  EXPECT_FALSE(quotesOnly.inDoubleQuotes);
  // With escapeQuotesOnly, the backslash still hides the quote but not the '(', so the '(' counts
  // as open.
  EXPECT_EQ(1u, quotesOnly.getOpenParenthesis('('));

  StringTools::StringIterator none;
  none.noEscapes = true;
  while (none.position < text.size() && none.next(text)) {
  }
  // With noEscapes, the '"' opens a quote, and the '(' after it is still counted.
  EXPECT_TRUE(none.inDoubleQuotes);
  EXPECT_EQ(1u, none.getOpenParenthesis('('));
}

TEST(FindNotQuoted, SkipsQuotedMatchesAndHonoursTheLimit) {
  EXPECT_EQ(5u, StringTools::findNotQuoted(std::string("\"a,b\",c"), ','));
  // The fourth argument bounds the search: a limit of 1 covers only 'x', while 2 reaches the ','
  // at 1.
  EXPECT_EQ(npos, StringTools::findNotQuoted(std::string("x,y"), ',', 0, 1));
  EXPECT_EQ(1u, StringTools::findNotQuoted(std::string("x,y"), ',', 0, 2));
  EXPECT_EQ(3u, StringTools::findNotQuoted(std::string("x,y,"), ',', 2));
  EXPECT_EQ(npos, StringTools::findNotQuoted(std::string("'a,b"), ','));
  EXPECT_EQ(npos, StringTools::findNotQuoted(std::string("ab"), ',', 9));
  EXPECT_EQ(5u, StringTools::findNotQuoted(std::wstring(L"\"a,b\",c"), L','));
  // The "::" inside single quotes is skipped, so the match is the one at 5.
  EXPECT_EQ(5u, StringTools::findNotQuoted(std::string("'::' ::"), std::string("::")));
  // The sub-text must fit inside the text.
  EXPECT_EQ(npos, StringTools::findNotQuoted(std::string("a:"), std::string("::")));
  // An empty sub-text is found at the start position.
  EXPECT_EQ(0u, StringTools::findNotQuoted(std::string("ab"), std::string("")));
  EXPECT_EQ(2u, StringTools::findNotQuoted(std::wstring(L"ab=="), std::wstring(L"==")));
}

// Random texts and ranges through every searcher and the StringTools splitters: each call must
// end and stay inside the text (checked by the sanitizer build), and a found separator must lie
// inside the searched range.
TEST(StringSearchersRandom, FoundSeparatorsLieInsideTheRange) {
  // The fixed seed makes each run repeat the same 3000 texts, so a failure can be reproduced.
  std::mt19937 rng(11);
  // The alphabet mixes separators, both quote kinds, the backslash, a blank, a hyphen, a line feed
  // and glob characters; sizeof minus 1 leaves out the terminating NUL.
  const char alphabet[] = ",;'\"\\ a-\n*?";
  StringTools::CharSearcher chars(",;");
  StringTools::CharSearcherUnquoted unquoted(",;");
  StringTools::GlobSearcher glob("a*-");
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 14, ' ');
    for (auto& c : text) c = alphabet[rng() % (sizeof(alphabet) - 1)];
    SCOPED_TRACE(text);
    // Start may lie one or two past the end, and count is unbounded in about a third of rounds and
    // may run past the end, so the clipping is exercised as well.
    std::size_t start = rng() % (text.size() + 2);
    std::size_t count = rng() % 3 == 0 ? npos : rng() % (text.size() + 2);
    // A line maximum from 0 to 5 includes zero, which finds nothing.
    StringTools::LineSizeSearcher lines(static_cast<std::uint32_t>(rng() % 6));
    for (const StringTools::StringSearcher* s :
         std::initializer_list<const StringTools::StringSearcher*>{&chars, &unquoted, &glob}) {
      Hit h = search(*s, text, start, count);
      if (h.found) {
        ASSERT_GE(h.position, start);
        ASSERT_LE(h.position + h.length, text.size());
      }
    }
    Hit h = search(lines, text, start, count);
    if (h.found) {
      // A line break may end exactly at the text size, so the line searcher is held only to
      // advancing past start and ending inside the text.
      ASSERT_GT(h.position + h.length, start);
      ASSERT_LE(h.position, text.size());
    }
    // The results of these calls are discarded: each only has to return while staying inside the
    // text.
    StringTools::findNotQuoted(text, ',', start, rng() % 3);
    StringTools::findNotQuoted(text, std::string(",,"), start);
    StringTools::splitList(text, std::string(",;"), rng() % 4, rng() % 2 == 0);
    StringTools::splitSubstrSet(text, ",,", rng() % 4, false, true);
    StringTools::splitMap(text, ',', ';', false, false);
    StringTools::splitMap(text, std::string(",\n"), std::string(";"), true, true);
    StringTools::splitSubstrMap(text, ",", "", false, false);
    StringTools::count(text, std::string("a-"), start, count);
    std::string edit = text;
    StringTools::reverse(edit, start, count);
    StringTools::erase(edit, std::string(",;"), start, count);
    StringTools::unescape(StringTools::escape(text, '\n', 'n', '\\'), 'n', '\n', '\\');
  }
}

}  // namespace
