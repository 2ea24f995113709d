/*
 * Tests two splitting helpers. StringSplit cuts a text at the first separator, giving two empty
 * parts when no separator is present. CharScanner finds the first or last separator in a range
 * that it clips to the text, and returns nullopt when it finds none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "corelib/base/Splitter.h"

namespace {

using ZorvatCorelib::CharScanner;
using ZorvatCorelib::StringSplit;

struct SplitCase {
  const char* text;
  char separator;
  const char* before;
  const char* after;
};

const SplitCase kSplits[] = {
    {"6.3", '.', "6", "3"}, {"6", '.', "", ""}, {"10.0.1", '.', "10", "0.1"}, {".5", '.', "", "5"},
    {"5.", '.', "5", ""},   {"", '.', "", ""},  {"a\\b", '\\', "a", "b"},
};

TEST(StringSplitParts, CutsAtTheFirstSeparator) {
  for (const auto& c : kSplits) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    StringSplit split(text, c.separator);
    EXPECT_EQ(c.before, split.before());
    EXPECT_EQ(c.after, split.after());
  }
}

// The split reads the text again on each call instead of keeping the parts it saw at construction:
// after the text becomes "1.2" the parts follow it, and "12", with no separator, gives two empty
// parts.
TEST(StringSplitParts, TextShortenedAfterConstructionIsNotReadPastItsEnd) {
  std::string text = "1.2345";
  StringSplit split(text, '.');
  text = "1.2";
  EXPECT_EQ("1", split.before());
  EXPECT_EQ("2", split.after());
  text = "12";
  EXPECT_EQ("", split.before());
  EXPECT_EQ("", split.after());
}

struct ScanCase {
  const char* name;
  std::size_t start;
  std::size_t count;
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
};

// Separators of "a.b.c.d" lie at 1, 3 and 5.
const ScanCase kScans[] = {
    {"WholeText", 0, SIZE_MAX, 1, 5},
    {"InnerRange", 2, 3, 3, 3},
    {"RangeEndingBeforeASeparator", 2, 1, std::nullopt, std::nullopt},
    {"CountPastTheEnd", 4, 100, 5, 5},
    {"ZeroCount", 0, 0, std::nullopt, std::nullopt},
    {"StartAtTheEnd", 7, 1, std::nullopt, std::nullopt},
    {"StartOnASeparator", 3, 1, 3, 3},
};

// The range is [start, start + count) clipped to the text: InnerRange covers positions 2 to 4 and
// holds only the separator at 3, and a start of 7 lies at the end of the text.
TEST(CharScannerFind, StaysInsideRangeAndText) {
  const std::string text = "a.b.c.d";
  CharScanner scanner(&text, '.');
  for (const auto& c : kScans) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.first, scanner.findFirst(c.start, c.count));
    EXPECT_EQ(c.last, scanner.findLast(c.start, c.count));
  }
}

// With no text at all, both searches return nullopt, whatever the range.
TEST(CharScannerFind, NoTextFindsNothing) {
  CharScanner scanner(nullptr, '.');
  EXPECT_EQ(std::nullopt, scanner.findFirst(0, 10));
  EXPECT_EQ(std::nullopt, scanner.findLast(0, 10));
}

}  // namespace
