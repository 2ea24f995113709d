#pragma once

// Layouts of the lines under a feature's "Users of ..." and "floating license" lines, shared by
// the report tests of every parser that reads them. lmstat writes a blank line under each; a
// shortened report may leave either out, and the line there is then the next one of the report.

namespace SeatrakTest {

struct LmstatLayout {
  const char* name;
  const char* afterUsersOf;   // between the "Users of" line and the description
  const char* afterFloating;  // between "floating license" and the first user
};

inline constexpr LmstatLayout kLmstatLayouts[] = {
    {"blank lines", "\n", "\n"},
    {"blank lines of spaces, a tab and a carriage return", "   \t\n", " \r\n"},
    {"no blank line under floating license", "\n", ""},
    {"no blank line under Users of", "", "\n"},
    {"no blank line at all", "", ""},
};

}  // namespace SeatrakTest
