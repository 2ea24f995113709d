/*
 * Checks the text ParamStream builds: each value becomes a type letter, its text and a 0x1A
 * separator; doubles keep six significant digits; and append() places the other stream's entries
 * after its own.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "common/TimeSpan.h"
#include "logconf/ParamStream.h"

namespace {

using Zorvat::ParamStream;

TEST(ParamStream, EncodesEachTypeWithItsLetterAndSeparator) {
  ParamStream params;
  params << "abc" << 42 << -7L << 3000000000ULL << Zorvat::DateTime(int64_t{1700000000})
         << Zorvat::TimeSpan(int64_t{90});
  EXPECT_EQ(
      "sabc\x1An42\x1An-7\x1An3000000000\x1A"
      "e1700000000\x1Ap90\x1A",
      params.getText());
}

TEST(ParamStream, DoublesUseSixSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case kCases[] = {{0.1, "n0.1\x1A"}, {1e20, "n1e+20\x1A"}, {2.0 / 3.0, "n0.666667\x1A"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ParamStream params;
    params << c.value;
    EXPECT_EQ(c.text, params.getText());
  }
}

TEST(ParamStream, TextEndingInSeparatorGetsNoSecondOne) {
  ParamStream params;
  // An empty string still gets its letter and separator. The second string already ends in 0x1A,
  // so that byte serves as its separator.
  params << std::string() << std::string("x\x1A");
  EXPECT_EQ("s\x1Asx\x1A", params.getText());
}

TEST(ParamStream, AppendKeepsTheOrderOfBothLists) {
  ParamStream first;
  first << "a";
  ParamStream second;
  second << 1;
  first.append(second);
  EXPECT_EQ("sa\x1An1\x1A", first.getText());
}

}  // namespace
