/*
 * Tests StringTools wildcard matching with '*' and '?', which walks the text in one pass with a
 * limited retry and so refuses some texts a backtracking glob would accept; the tables pin down
 * those exact results. patternIMatch folds ASCII letters only, and the capture overload appends
 * one string per run of adjacent wildcards, only on success. Random inputs are checked against a
 * backtracking reference and by rebuilding the text from the captures. The last tests split
 * strings through a StringSearcher subclass that separates at one byte and honours its quote
 * character.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "common/StringSearcher.h"
#include "common/StringTools.h"

namespace {

using Zorvat::StringTools;
using Strings = std::vector<std::string>;
// Passed as split's maximum piece count when the count should not limit the result.
constexpr int kNoLimit = INT_MAX;

struct MatchCase {
  const char* pattern;
  const char* text;
  bool expected;
};

// The matcher makes one pass with a limited retry; report parsers rely on exactly which
// lines it accepts, including the ones a backtracking glob would accept and it refuses.
const MatchCase kSinglePass[] = {
    {"*ab", "aab", true},    {"*a", "aba", true},     {"*abc", "ababc", true},
    {"a*c", "abbc", true},   {"*x*y", "axbxy", true}, {"*aa", "aaa", false},
    {"*aab", "aaab", false}, {"a*?", "a", true},      {"?**", "a", false},
    {"**", "", false},       {"*", "", true},         {"*.conf", "a.conf.bak", false},
};

// An empty pattern never matches, not even an empty text; '?' needs exactly one byte and "?*" at
// least one.
const MatchCase kSpecialPatterns[] = {
    {"?*", "", false},
    {"?*", "x", true},
    {"?", "ab", false},
    {"?", "a", true},
    {"?", "", false},
    {"a", "", false},
    {"a", "a", true},
    {"a", "A", false},
    {"", "", false},
    {"", "a", false},
    {"*", "anything", true},
    {"a*", "a", true},
    {"*?*", "", false},
    {"*?*", "a", true},
    {"?*?", "ab", true},
    {"?*?", "a", false},
    {"abc", "abc", true},
    {"abc", "abcd", false},
    {"abcd", "abc", false},
    {"Users of *", "Users of feature", true},
    {"Users of *", "Users of", false},
    {"*.conf", "a.conf", true},
    // Simplified before the walk: "a*?b" is "a*b", "a**b*?*" is "a*b*"; "?**" stays.
    {"a*?b", "ab", true},
    {"a**b*?*", "axbyz", true},
    {"a**b*?*", "axyz", false},
    {"?**", "ab", true},
    {"?*?*", "a", false},
};

// Bytes 0x80-0xFF match only themselves; case folding never touches them.
const MatchCase kHighBytes[] = {
    {"\xe4*", "\xe4x", true},  {"?", "\xff", true},
    {"*\x80", "ab\x80", true}, {"\x80?\xff", "\x80\x7f\xff", true},
    {"\xc4", "\xe4", false},   {"*\xff*", "abc", false},
};

// SCOPED_TRACE labels any failure with the pattern and text of the case.
void checkMatches(const MatchCase* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"");
    EXPECT_EQ(c.expected, StringTools::patternMatch(c.pattern, c.text));
  }
}

TEST(PatternMatch, SinglePassResultsHold) { checkMatches(kSinglePass, std::size(kSinglePass)); }

TEST(PatternMatch, SpecialPatternsAndEmptyText) {
  checkMatches(kSpecialPatterns, std::size(kSpecialPatterns));
}

TEST(PatternMatch, HighBytesAreOrdinaryBytes) {
  checkMatches(kHighBytes, std::size(kHighBytes));
  // Case folding does not turn 0xC4 into 0xE4, so the two high bytes stay different.
  EXPECT_FALSE(StringTools::patternIMatch("\xc4", "\xe4"));
}

TEST(PatternMatch, IMatchFoldsAsciiOnly) {
  EXPECT_TRUE(StringTools::patternIMatch("a", "A"));
  EXPECT_TRUE(StringTools::patternIMatch("*STATUS of*", "license status Of server"));
  // Folding does not change the single-pass refusal: "*aa" against "AAA" fails just as "*aa"
  // against "aaa" does.
  EXPECT_FALSE(StringTools::patternIMatch("*aa", "AAA"));
}

TEST(PatternMatch, ReportLinePatterns) {
  // Each "?*" needs at least one byte, so the shorter line below, which lacks the " on host:"
  // part, fails.
  const std::string usage =
      "*internal Id: ?* granted since: ?* last used at: ?* by user: ?* on host: ?* (?*)*";
  EXPECT_TRUE(StringTools::patternMatch(
      usage,
      "  internal Id: 12 granted since: Mon 1 last used at: Mon 2 by user: bob on host: h1 "
      "(pid 3)"));
  EXPECT_FALSE(StringTools::patternMatch(
      usage, "  internal Id: 12 granted since: Mon 1 last used at: Mon 2 by user: bob"));
  EXPECT_TRUE(StringTools::patternMatch("*Status of license server*",
                                        "   Status of license server on host alpha:"));
  EXPECT_TRUE(StringTools::patternMatch("?* pricing?*", "Feature pricing model"));
  // After "pricing" there is no byte for the trailing "?*", and in the next text there is no byte
  // before " pricing".
  EXPECT_FALSE(StringTools::patternMatch("?* pricing?*", "Feature pricing"));
  EXPECT_FALSE(StringTools::patternMatch("?* pricing?*", " pricing x"));
}

// A backtracking glob over '*' and literal bytes, to check that the single pass never
// accepts a text that does not match.
bool globMatches(const std::string& p, std::size_t pi, const std::string& t, std::size_t ti) {
  // An exhausted pattern matches only an exhausted text; '*' tries every split point from ti to
  // the end, and '?' or a literal consumes one byte. The cost is exponential, which the short
  // random inputs keep small.
  if (pi == p.size()) return ti == t.size();
  if (p[pi] == '*') {
    for (std::size_t k = ti; k <= t.size(); ++k) {
      if (globMatches(p, pi + 1, t, k)) return true;
    }
    return false;
  }
  return ti < t.size() && (p[pi] == '?' || p[pi] == t[ti]) && globMatches(p, pi + 1, t, ti + 1);
}

std::string randomText(std::mt19937& rng, const char* alphabet, std::size_t alphabetSize,
                       std::size_t maxLength) {
  // The length is drawn from 0 to maxLength inclusive, and each byte from the first alphabetSize
  // entries of the alphabet.
  std::string text(rng() % (maxLength + 1), ' ');
  for (char& c : text) c = alphabet[rng() % alphabetSize];
  return text;
}

// The fixed seed makes the run repeatable. Only accepted texts are checked, because the single
// pass refuses some texts that the glob accepts.
TEST(PatternMatch, NeverAcceptsAMismatchOrRunsAway) {
  std::mt19937 rng(1234);
  // Patterns use '*', literal bytes and a high byte, but no '?'.
  const char patternBytes[] = {'a', 'b', '*', '\x80'};
  const char textBytes[] = {'a', 'b', '\x80'};
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = randomText(rng, patternBytes, 4, 7);
    const std::string text = randomText(rng, textBytes, 3, 9);
    const bool matched = StringTools::patternMatch(pattern, text);
    if (matched) {
      SCOPED_TRACE("pattern \"" + pattern + "\" text \"" + text + "\"");
      EXPECT_TRUE(globMatches(pattern, 0, text, 0));
    }
  }
}

TEST(PatternMatch, LongTextsFinish) {
  const std::string text(100000, 'a');
  // A long text must still be matched within the test's run.
  EXPECT_TRUE(StringTools::patternMatch("*", text));
  EXPECT_TRUE(StringTools::patternMatch("?*a", text));
  EXPECT_FALSE(StringTools::patternMatch("*b", text));
  // The retry after a partial match moves two bytes at a time here, so the result turns on
  // the parity of the run of 'a's, as with "*aab" and "aaab".
  EXPECT_TRUE(StringTools::patternMatch("*aab", text + "b"));
  EXPECT_FALSE(StringTools::patternMatch("*aab", text.substr(1) + "b"));
}

struct CaptureCase {
  const char* pattern;
  const char* text;
  bool expected;
  Strings captures;
};

const CaptureCase kCaptures[] = {
    {"", "", true, {}},
    {"", "a", false, {}},
    {"*", "", true, {""}},
    {"**", "abc", true, {"abc"}},
    {"?", "a", true, {"a"}},
    {"?", "ab", false, {}},
    {"?", "", false, {}},
    {"?*", "", false, {}},
    {"*?", "xyz", true, {"xyz"}},
    {"*.conf", "a.conf", true, {"a"}},
    {"*.conf", ".conf", true, {""}},
    {"*.conf", "conf", false, {}},
    {"data*", "database", true, {"base"}},
    {".conf*", "a.conf", false, {}},
    {"a*b*c", "aXbYc", true, {"X", "Y"}},
    {"a*b*c", "aXbYd", false, {}},
    {"a?c*", "abcdef", true, {"b", "def"}},
    {"a?c", "abc", true, {"b"}},
    {"a*?", "abc", true, {"bc"}},
    {"a*??b", "axyzb", true, {"xyz"}},
    {"a*?", "a", false, {}},
    {"x*", "x", true, {""}},
    {"*x*y", "axbxy", true, {"a", "bx"}},
    {"k=*;v=*", "k=1;v=2", true, {"1", "2"}},
    {"\x80*\xff", "\x80\xfe\xff", true, {"\xfe"}},
};

TEST(PatternCapture, CapturesEachWildcardRun) {
  for (const auto& c : kCaptures) {
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"");
    Strings captures;
    EXPECT_EQ(c.expected, StringTools::patternMatch(c.pattern, c.text, captures));
    EXPECT_EQ(c.captures, captures);
  }
}

TEST(PatternCapture, AppendsWithoutClearingAndOnlyOnSuccess) {
  // Captures are appended to the list's existing contents, and the two failed calls add nothing,
  // so only "a" follows "earlier".
  Strings captures = {"earlier"};
  EXPECT_TRUE(StringTools::patternMatch("*.conf", "a.conf", captures));
  EXPECT_FALSE(StringTools::patternMatch("*.conf.long", "a.conf", captures));
  EXPECT_FALSE(StringTools::patternMatch("a*b*c", "aXbYd", captures));
  EXPECT_EQ((Strings{"earlier", "a"}), captures);
}

// Every byte of the run restarts the walk behind the star after a partial match; a capture
// copied at each restart would make this quadratic.
TEST(PatternCapture, RetriesOverLongTextsStayLinear) {
  // The star captures the run minus its last 'b', 199999 bytes, and "?" captures "x"; the failed
  // call on text without 'c' leaves the two earlier captures unchanged.
  const std::string run(200000, 'b');
  Strings captures;
  EXPECT_TRUE(StringTools::patternMatch("a*bc?", "a" + run + "cx", captures));
  EXPECT_EQ((Strings{run.substr(1), "x"}), captures);
  EXPECT_FALSE(StringTools::patternMatch("a*bc?", "a" + run, captures));
  EXPECT_EQ(2u, captures.size());
}

TEST(PatternCapture, IMatchCapturesLowerCase) {
  Strings captures;
  // Under patternIMatch the capture comes back lower-cased, "bc" for "BC".
  EXPECT_TRUE(StringTools::patternIMatch("A*", "ABC", captures));
  EXPECT_EQ((Strings{"bc"}), captures);
}

// Splits a pattern into its literal bytes and wildcard runs, and puts the captures back in
// place of the runs: the result must be the text itself.
std::string reassemble(const std::string& pattern, const Strings& captures, bool& countOk) {
  // For "a*b?" with captures {"x", "y"} the result is "axby"; countOk reports whether the number
  // of wildcard runs equals the number of captures.
  std::string text;
  std::size_t next = 0;
  bool inRun = false;
  for (char c : pattern) {
    const bool wildcard = c == '*' || c == '?';
    // Only the first wildcard of a run takes a capture; inRun keeps the rest of the run from
    // taking more.
    if (wildcard && !inRun) {
      if (next < captures.size()) text += captures[next];
      ++next;
    }
    inRun = wildcard;
    if (!wildcard) text += c;
  }
  countOk = next == captures.size();
  return text;
}

TEST(PatternCapture, CapturesRebuildTheTextAndNeverRunAway) {
  // With seed 99, a failed match must leave captures empty and a successful one must rebuild the
  // text exactly.
  std::mt19937 rng(99);
  const char patternBytes[] = {'a', 'b', '*', '?', '\xf0'};
  const char textBytes[] = {'a', 'b', '\xf0'};
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = randomText(rng, patternBytes, 5, 7);
    const std::string text = randomText(rng, textBytes, 3, 9);
    Strings captures;
    if (!StringTools::patternMatch(pattern, text, captures)) {
      EXPECT_TRUE(captures.empty());
      continue;
    }
    SCOPED_TRACE("pattern \"" + pattern + "\" text \"" + text + "\"");
    bool countOk = false;
    EXPECT_EQ(text, reassemble(pattern, captures, countOk));
    EXPECT_TRUE(countOk);
  }
}

// Separators are one byte; the quote character opens and closes parts in which that byte
// does not separate.
class ByteSearcher : public Zorvat::StringSearcher {
 public:
  // split calls the two overrides below to step over separators and to find where each piece ends.
  explicit ByteSearcher(char separator) : separator_(separator) {}

  // Counts separator bytes from start within the window and returns where they stop, or npos once
  // that reaches the string's end; for ",,a" from 0, count is 2 and the result is 2.
  std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                             std::size_t n) override {
    const std::size_t end = windowEnd(s, start, n);
    std::size_t i = start;
    while (i < end && s[i] == separator_) ++i;
    count = static_cast<int>(i - start);
    return i >= s.size() ? std::string::npos : i;
  }

  std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                           std::size_t n) override {
    // A token starting at a separator is the whole separator run, with isWord false. Otherwise the
    // word runs to the next separator outside quotes, each quote byte toggling quoted. A start at
    // or past the window's end gives npos.
    const std::size_t end = windowEnd(s, start, n);
    if (start >= end) return std::string::npos;
    std::size_t i = start;
    isWord = s[start] != separator_;
    if (!isWord) {
      while (i < end && s[i] == separator_) ++i;
      return i;
    }
    bool quoted = false;
    for (; i < end; ++i) {
      if (s[i] == getQuoteCharacter()) {
        quoted = !quoted;
      } else if (!quoted && s[i] == separator_) {
        break;
      }
    }
    return i;
  }

 private:
  // Comparing n with the room left, instead of adding start + n, keeps a very large n from
  // overflowing.
  static std::size_t windowEnd(const std::string& s, std::size_t start, std::size_t n) {
    if (start >= s.size()) return s.size();
    return n > s.size() - start ? s.size() : start + n;
  }

  char separator_;
};

TEST(SearcherSplit, RunsOfSeparatorsGiveEmptyPieces) {
  struct Case {
    const char* text;
    int max;
    Strings expected;
  };
  // A run of k separators before a word gives k-1 empty pieces, while trailing separators give
  // none. With a maximum, the last piece keeps the rest: "a,b,c" with 2 gives "a" and "b,c", and
  // both 1 and 0 give the text after the leading separators. Quotes stay in the pieces.
  const Case cases[] = {
      {",,a", kNoLimit, {"", "a"}},
      {",a", kNoLimit, {"a"}},
      {"a,,b", kNoLimit, {"a", "", "b"}},
      {"a,b,", kNoLimit, {"a", "b"}},
      {"a,,,b,,", kNoLimit, {"a", "", "", "b"}},
      {"", kNoLimit, {}},
      {",,,", kNoLimit, {}},
      {"abc", kNoLimit, {"abc"}},
      {"a,b,c", 2, {"a", "b,c"}},
      {"a,b,c", 3, {"a", "b", "c"}},
      {",,a,b", 1, {"a,b"}},
      {",,a,b", 0, {"a,b"}},
      {"\"a,b\",c", kNoLimit, {"\"a,b\"", "c"}},
      {"\xe4,\xff", kNoLimit, {"\xe4", "\xff"}},
  };
  ByteSearcher comma(',');
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " max " << c.max);
    // The list starts with "old", which the expected result lacks, so split replaces the list's
    // contents.
    Strings list = {"old"};
    StringTools::split(c.text, comma, list, c.max);
    EXPECT_EQ(c.expected, list);
  }
}

TEST(SearcherSplit, QuoteCharacterIsTheSearchersOwn) {
  ByteSearcher comma(',');
  // The quote character defaults to '"'; after switching to '\'', double quotes no longer protect
  // commas.
  EXPECT_EQ('"', comma.getQuoteCharacter());
  comma.setQuoteCharacter('\'');
  Strings list;
  StringTools::split("'a,b',\"c,d\"", comma, list, kNoLimit);
  EXPECT_EQ((Strings{"'a,b'", "\"c", "d\""}), list);
  comma.setQuoteCharacter('\xa7');
  EXPECT_EQ('\xa7', comma.getQuoteCharacter());
}

TEST(SearcherSplit, OnePieceCutsSeparatorRunsAndWordsInTurn) {
  ByteSearcher comma(',');
  std::string text = ",,a,b";
  // Each one-piece split returns the next token, whether a separator run or a word, and removes it
  // from text; an empty text yields "".
  EXPECT_EQ(",,", StringTools::split(text, comma));
  EXPECT_EQ("a,b", text);
  EXPECT_EQ("a", StringTools::split(text, comma));
  EXPECT_EQ(",b", text);
  EXPECT_EQ(",", StringTools::split(text, comma));
  EXPECT_EQ("b", StringTools::split(text, comma));
  EXPECT_EQ("", text);
  EXPECT_EQ("", StringTools::split(text, comma));

  std::string trailing = "x,,";
  EXPECT_EQ("x", StringTools::split(trailing, comma));
  EXPECT_EQ(",,", StringTools::split(trailing, comma));
  EXPECT_EQ("", trailing);
}

}  // namespace
