/*
 * Tests ZorvatCorelib::String: range-limited replace and toLower, reading leading digits as an
 * unsigned 64-bit number, and the three modes of a String built over an outside std::string.
 * Depending on its two flags, such a String edits the outside text in place, copies it on the
 * first write, or throws CannotModifyConstRefLock on any write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "corelib/base/String.h"

namespace {

using ZorvatCorelib::String;
// Largest uint32 count, which the tables use to mean "up to the end".
constexpr std::uint32_t kAll = UINT32_MAX;

struct ReplaceCase {
  const char* name;
  const char* text;
  const char* from;
  const char* to;
  std::uint32_t start;
  std::uint32_t count;
  const char* expected;
};

// Each row replaces from with to inside count characters from start. Text inserted by a
// replacement is not searched again, so "aa" becomes "aaaa", not an endless loop.
const ReplaceCase kReplaces[] = {
    {"AdjacentBlanksBothReplaced", "Windows  10", " ", "_", 0, 0, "Windows__10"},
    {"RepeatedWordRemovedTwice", "Microsoft Microsoft Windows", "Microsoft ", "", 0, 0, "Windows"},
    {"InsertedTextNotScannedAgain", "aa", "a", "aa", 0, 0, "aaaa"},
    {"EmptyFromChangesNothing", "abc", "", "x", 0, 0, "abc"},
    {"OnlyInsideTheRange", "a-a-a", "a", "b", 1, 3, "a-b-a"},
    {"MatchCrossingRangeEndIsLeft", "abcabc", "bc", "X", 0, 5, "aXabc"},
    {"LargestCountMeansToTheEnd", "x.x.x", ".", "", 1, kAll, "xxx"},
    {"StartPastTheEndChangesNothing", "abc", "a", "b", 7, 0, "abc"},
    {"LongerReplacementMovesTheEnd", "a b c", " ", "--", 0, 4, "a--b--c"},
};

TEST(StringReplace, FollowsTheRangeAndTheScanRules) {
  for (const auto& c : kReplaces) {
    SCOPED_TRACE(c.name);
    String s(c.text);
    s.replace(c.from, c.to, c.start, c.count);
    EXPECT_EQ(c.expected, s.constText());
  }
}

struct LowerCase {
  const char* name;
  std::uint32_t start;
  std::uint32_t count;
  const char* expected;
};

const LowerCase kLowers[] = {
    {"ZeroCountIsWholeText", 0, 0, "windows 10 pro"},
    {"LargestCountIsWholeText", 0, kAll, "windows 10 pro"},
    {"MiddleRange", 11, 2, "WINDOWS 10 prO"},
    {"CountPastTheEnd", 11, 100, "WINDOWS 10 pro"},
    {"StartAtTheEndChangesNothing", 14, 0, "WINDOWS 10 PRO"},
};

TEST(StringToLower, LowersOnlyTheRange) {
  for (const auto& c : kLowers) {
    SCOPED_TRACE(c.name);
    String s("WINDOWS 10 PRO");
    s.toLower(c.start, c.count);
    EXPECT_EQ(c.expected, s.constText());
  }
}

TEST(StringToUInt64, ReadsOnlyLeadingDigits) {
  EXPECT_EQ(12u, String("12ab").toUInt64());
  EXPECT_EQ(0u, String("ab12").toUInt64());
  EXPECT_EQ(0u, String("").toUInt64());
  // A leading minus is not a digit, so reading stops at once and gives 0. The last case is the
  // largest uint64, read without overflow.
  EXPECT_EQ(0u, String("-5").toUInt64());
  EXPECT_EQ(18446744073709551615u, String("18446744073709551615").toUInt64());
}

TEST(StringReference, UnlockedReferenceIsEditedInPlace) {
  std::string outside = "A B";
  // Second flag off: the String writes straight into outside and stays a reference.
  String s(&outside, false, false);
  s.replace(" ", "_");
  EXPECT_EQ("A_B", outside);
  EXPECT_TRUE(s.isReference());
}

TEST(StringReference, LockedReferenceIsCopiedOnFirstWrite) {
  std::string outside = "A B";
  // Locked but not constant: reads see outside, and the first write detaches to a private copy, so
  // later changes to outside no longer show.
  String s(&outside, true, false);
  EXPECT_EQ("A B", s.constText());
  s.toLower();
  EXPECT_EQ("A B", outside);
  EXPECT_EQ("a b", s.constText());
  EXPECT_FALSE(s.isReference());
  outside = "changed";
  EXPECT_EQ("a b", s.constText());
}

TEST(StringReference, ConstantLockedReferenceRefusesEveryWrite) {
  std::string outside = "A B";
  // Locked and constant: every write throws, even text(), which hands out writable access.
  String s(&outside, true, true);
  EXPECT_THROW(s.toLower(), String::CannotModifyConstRefLock);
  EXPECT_THROW(s.text(), String::CannotModifyConstRefLock);
  try {
    s.replace("A", "b");
    FAIL() << "no exception";
  } catch (String::CannotModifyConstRefLock& e) {
    EXPECT_EQ("CannotModifyConstRefLock: Trying to modify a const reference string",
              e.getFullMessage(true));
  }
  EXPECT_EQ("A B", outside);
  // Reading never detaches.
  EXPECT_EQ("A B", s.constText());
  EXPECT_EQ(0u, s.toUInt64());
}

TEST(StringReference, ReplaceWithoutMatchDoesNotDetach) {
  std::string outside = "abc";
  String s(&outside, true, true);
  EXPECT_NO_THROW(s.replace("x", "y"));
  EXPECT_TRUE(s.isReference());
}

}  // namespace
