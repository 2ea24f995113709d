/*
 * Tests GlobMatcher, where '*' takes any run of characters and '?' takes exactly one. Other
 * characters, '[' and the backslash included, match only themselves, case-sensitively. match()
 * tells whether the whole range [pos, pos+len) fits the glob. find() gives the first fitting
 * (start, length) pair, or throws Find_NotFound or Find_OutOfBounds. Table cases are checked on
 * both narrow and wide strings. A long-text case guards the search time, and random cases are
 * checked against a simple dynamic-programming matcher.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "corelib/base/GlobMatcher.h"

namespace {

using ZorvatCorelib::GlobMatcher;
// As a length, this means "to the end of the text".
constexpr std::uint64_t kAll = UINT64_MAX;

struct MatchCase {
  const char* text;
  const char* glob;
  std::uint64_t pos;
  std::uint64_t len;
  bool expected;
};

// A start at or past the end gives an empty range, which "" and "*" match. An empty glob matches
// only an empty range.
const MatchCase kMatches[] = {
    {"abc", "a*c", 0, kAll, true},
    {"abc", "?b?", 0, kAll, true},
    {"abc", "**", 0, kAll, true},
    {"abc", "?*", 0, kAll, true},
    {"abc", "*?", 0, kAll, true},
    {"abc", "*b", 0, kAll, false},
    {"abc", "", 0, kAll, false},
    {"ABC", "abc", 0, kAll, false},
    {"[a]", "[a]", 0, kAll, true},
    {"a\\b", "a\\b", 0, kAll, true},
    {"", "", 0, kAll, true},
    {"", "*", 0, kAll, true},
    {"", "**", 0, kAll, false},
    {"", "?*", 0, kAll, false},
    {"abc", "", 3, kAll, true},
    {"abc", "*", 3, kAll, true},
    {"abc", "?", 3, kAll, false},
    {"abc", "*", 0, 0, false},
    {"abc", "ab", 0, 2, true},
    {"abc", "a", 0, 2, false},
    {"abc", "bc", 1, kAll, true},
    {"abc", "*", 99, kAll, true},
    // Only the latest star is retried, which is enough for a whole-range test.
    {"abcbcd", "a*bc*d", 0, kAll, true},
    {"aXbXc", "a*b*c", 0, kAll, true},
    {"aXbXcY", "a*b*c", 0, kAll, false},
    {"mississippi", "m*iss*ppi", 0, kAll, true},
    {"mississippi", "m*iss*ppx", 0, kAll, false},
    {"ab", "ab*", 0, kAll, true},
    {"ab", "abc", 0, kAll, false},
    {"abc", "ab", 0, kAll, false},
    {"+01:00", "+??:??", 0, kAll, true},
    {"-0100x", "-????*", 0, kAll, true},
    {"/", "/?*", 0, kAll, false},
    {"/tmp", "/?*", 0, kAll, true},
};

TEST(GlobMatcherMatch, Table) {
  for (const auto& c : kMatches) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.glob + " @" + std::to_string(c.pos));
    // Each case is run again on wide strings, made by widening every character.
    EXPECT_EQ(c.expected, GlobMatcher::match(std::string(c.text), c.glob, c.pos, c.len));
    std::string t(c.text), g(c.glob);
    EXPECT_EQ(c.expected, GlobMatcher::match(std::wstring(t.begin(), t.end()),
                                             std::wstring(g.begin(), g.end()), c.pos, c.len));
  }
}

TEST(GlobMatcherMatch, IgnoreCaseLowersTextAndGlob) {
  EXPECT_TRUE(GlobMatcher::matchIgnoreCase(std::string("ABC"), "a?c"));
  EXPECT_TRUE(GlobMatcher::matchIgnoreCase(std::string("abc"), "A*"));
  EXPECT_FALSE(GlobMatcher::matchIgnoreCase(std::string("ABC"), "a?d"));
  EXPECT_TRUE(GlobMatcher::matchIgnoreCase(std::wstring(L"ABC"), L"a?c"));
}

TEST(GlobMatcherMatch, ProcessGlobCollapsesStarRuns) {
  // Runs of stars shrink to one star, and other characters are kept.
  EXPECT_EQ("a*b*", GlobMatcher::processGlob(std::string("a***b**")));
  EXPECT_EQ(L"*?*", GlobMatcher::processGlob(std::wstring(L"**?**")));
}

struct FindCase {
  const char* text;
  const char* glob;
  std::uint64_t pos;
  std::uint64_t len;
  std::uint64_t foundAt;
  std::uint64_t foundLength;
};

// After a start is found, the shortest end is taken: "a1b2b" with "a*b" gives length 3, not 5. A
// trailing star reaches the range's end: "c*" with range length 4 gives (2, 2).
const FindCase kFinds[] = {
    {"abcabc", "b*c", 0, kAll, 1, 2}, {"a1b2b", "a*b", 0, kAll, 0, 3},
    {"xaYbZ", "a*", 0, kAll, 1, 4},   {"abc", "*c", 0, kAll, 0, 3},
    {"abcabc", "c", 3, kAll, 5, 1},   {"abcdef", "d*", 2, kAll, 3, 3},
    {"abcdef", "c*", 0, 4, 2, 2},     {"abc", "*", 1, kAll, 1, 2},
    {"abc", "?*", 0, kAll, 0, 3},     {"xxabab", "ab", 0, kAll, 2, 2},
    {"aab", "ab", 0, kAll, 1, 2},     {"xa1a2b", "a?b", 0, kAll, 3, 3},
    {"abc", "b", 0, kAll, 1, 1},
};

TEST(GlobMatcherFind, PositionsAndLengths) {
  for (const auto& c : kFinds) {
    SCOPED_TRACE(std::string(c.glob) + " in " + c.text);
    auto found = GlobMatcher::find(std::string(c.text), c.glob, c.pos, c.len);
    EXPECT_EQ(c.foundAt, found.first);
    EXPECT_EQ(c.foundLength, found.second);
    std::string t(c.text), g(c.glob);
    auto wide = GlobMatcher::find(std::wstring(t.begin(), t.end()),
                                  std::wstring(g.begin(), g.end()), c.pos, c.len);
    EXPECT_EQ(found, wide);
  }
}

TEST(GlobMatcherFind, NoMatchThrowsNotFound) {
  EXPECT_THROW(GlobMatcher::find(std::string("ab"), "b?"), GlobMatcher::Find_NotFound);
  EXPECT_THROW(GlobMatcher::find(std::string("abc"), "x"), GlobMatcher::Find_NotFound);
  EXPECT_THROW(GlobMatcher::find(std::string("abc"), ""), GlobMatcher::Find_NotFound);
  EXPECT_THROW(GlobMatcher::find(std::string("abc"), "a*x"), GlobMatcher::Find_NotFound);
  // The range "ab" holds no 'c', although the text beyond it does.
  EXPECT_THROW(GlobMatcher::find(std::string("abcd"), "c*", 0, 2), GlobMatcher::Find_NotFound);
  EXPECT_THROW(GlobMatcher::find(std::wstring(L"ab"), L"b?"), GlobMatcher::Find_NotFound);
}

TEST(GlobMatcherFind, RangeOutsideTheTextThrowsOutOfBounds) {
  // Out of bounds covers a start at or past the end, a zero length, an empty text and a start of
  // UINT64_MAX.
  EXPECT_THROW(GlobMatcher::find(std::string("abc"), "a", 3), GlobMatcher::Find_OutOfBounds);
  EXPECT_THROW(GlobMatcher::find(std::string("abc"), "a", 0, 0), GlobMatcher::Find_OutOfBounds);
  EXPECT_THROW(GlobMatcher::find(std::string(""), "*"), GlobMatcher::Find_OutOfBounds);
  EXPECT_THROW(GlobMatcher::find(std::wstring(L"abc"), L"a", kAll), GlobMatcher::Find_OutOfBounds);
}

TEST(GlobMatcherFind, ExceptionsCarryOnlyTheirName) {
  try {
    GlobMatcher::find(std::string("abc"), "x");
    FAIL() << "no exception";
  } catch (ZorvatCorelib::Exception& e) {
    EXPECT_EQ("Find_NotFound", e.getName());
    EXPECT_EQ("", e.getMessage());
    EXPECT_EQ("", e.getLocations());
  }
  try {
    GlobMatcher::find(std::string("abc"), "x", 5);
    FAIL() << "no exception";
  } catch (ZorvatCorelib::Exception& e) {
    EXPECT_EQ("Find_OutOfBounds", e.getName());
  }
}

// Many stars over a long text without the last letter: every start position would rescan the
// rest of the text if a failed star attempt did not end the search.
TEST(GlobMatcherFind, ManyStarsOnLongTextEndWithoutBacktrackingBlowUp) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "abcde";
  ASSERT_EQ(10000u, text.size());
  EXPECT_THROW(GlobMatcher::find(text, "*a*b*c*d*e*z"), GlobMatcher::Find_NotFound);
  EXPECT_THROW(GlobMatcher::find(text, "a*b*c*d*e*z"), GlobMatcher::Find_NotFound);
  EXPECT_FALSE(GlobMatcher::match(text, "*a*b*c*d*e*z"));
  // With a 'z' appended, the match starts at 0 and covers all 10001 characters.
  auto found = GlobMatcher::find(text + "z", "*a*b*c*d*e*z");
  EXPECT_EQ(0u, found.first);
  EXPECT_EQ(10001u, found.second);
  EXPECT_TRUE(GlobMatcher::match(text + "z", "*a*b*c*d*e*z"));
}

// A plain table-driven matcher to check the single-retry algorithm against.
bool referenceMatch(const std::string& text, std::size_t from, std::size_t to,
                    const std::string& glob) {
  const std::size_t n = to - from;
  // ok[g][t] is true when the first g glob characters match the first t characters of the range.
  // Only the empty glob matches the empty prefix.
  std::vector<std::vector<char>> ok(glob.size() + 1, std::vector<char>(n + 1, 0));
  ok[0][0] = 1;
  for (std::size_t g = 1; g <= glob.size(); ++g) {
    for (std::size_t t = 0; t <= n; ++t) {
      char gc = glob[g - 1];
      if (gc == '*') {
        // A star either matches nothing, taking ok[g-1][t], or takes one more character, taking
        // ok[g][t-1]. For example, "a*" against "ab": ok[1][1] is 1, so ok[2][1] is 1, and so
        // ok[2][2] is 1.
        ok[g][t] = ok[g - 1][t] || (t > 0 && ok[g][t - 1]);
      } else if (t > 0) {
        ok[g][t] = ok[g - 1][t - 1] && (gc == '?' || gc == text[from + t - 1]);
      }
    }
  }
  return ok[glob.size()][n];
}

TEST(GlobMatcherRandom, AgreesWithAReferenceMatcher) {
  // A fixed seed makes every failure repeat, with its text and glob in the trace.
  std::mt19937 rng(20261213);
  auto randomText = [&rng](const char* alphabet, std::size_t alphabetSize, std::size_t maxLen) {
    std::string s(rng() % (maxLen + 1), ' ');
    for (auto& c : s) c = alphabet[rng() % alphabetSize];
    return s;
  };
  // Small alphabets and short lengths (text up to 9 characters, glob up to 6) make stars, question
  // marks and repeated letters meet often.
  for (int round = 0; round < 4000; ++round) {
    std::string text = randomText("ab", 2, 9);
    std::string glob = randomText("ab*?", 4, 6);
    SCOPED_TRACE("text " + text + " glob " + glob);
    bool expected = referenceMatch(text, 0, text.size(), glob);
    // An empty text is matched only by "" or "*", as the table shows, even where the reference
    // accepts more stars.
    if (text.empty()) expected = glob.empty() || glob == "*";
    ASSERT_EQ(expected, GlobMatcher::match(text, glob));

    if (text.empty()) continue;
    std::uint64_t pos = rng() % text.size();
    // First start with a match, shortest end there; a trailing star takes the whole range.
    bool any = false;
    std::pair<std::uint64_t, std::uint64_t> want;
    std::string normalised = GlobMatcher::processGlob(glob);
    // An empty normalised glob expects no match, just as find with "" throws Find_NotFound. The
    // search uses the glob after processGlob, as find does.
    for (std::size_t s = pos; s < text.size() && !any && !normalised.empty(); ++s) {
      for (std::size_t e = s; e <= text.size(); ++e) {
        if (referenceMatch(text, s, e, normalised)) {
          any = true;
          bool trailingStar = normalised.back() == '*';
          want = {s, trailingStar ? text.size() - s : e - s};
          break;
        }
      }
    }
    if (any) {
      ASSERT_EQ(want, GlobMatcher::find(text, glob, pos)) << "from " << pos;
    } else {
      ASSERT_THROW(GlobMatcher::find(text, glob, pos), GlobMatcher::Find_NotFound)
          << "from " << pos;
    }
  }
}

}  // namespace
