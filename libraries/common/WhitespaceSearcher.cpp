/*
 * Implements the blank-separated scans: skipSeparators counts and passes a blank run; findTokenEnd
 * returns either a blank run, with isWord false, or a word whose quoted stretches keep their
 * blanks.
 */
#include "common/WhitespaceSearcher.h"

namespace Zorvat {

std::size_t WhitespaceSearcher::skipSeparators(const std::string& s, int& count, std::size_t start,
                                               std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  std::size_t i = start;
  while (i < end && isBlank(s[i])) ++i;
  count = static_cast<int>(i - start);
  return afterSeparators(s, i);
}

std::size_t WhitespaceSearcher::findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                                             std::size_t n) {
  if (start > s.size()) return std::string::npos;
  const std::size_t end = windowEnd(s, start, n);
  std::size_t i = start;
  if (isBlank(s[start])) {
    isWord = false;
    while (i < end && isBlank(s[i])) ++i;
    return i;
  }
  if (start >= end) return std::string::npos;
  isWord = true;
  bool quoted = false;
  for (; i < end; ++i) {
    // Each quote byte toggles the quoted state and stays in the word; an unclosed quote runs the
    // word to the window end.
    if (isQuote(s[i])) {
      quoted = !quoted;
    } else if (!quoted && isBlank(s[i])) {
      break;
    }
  }
  return i;
}

}  // namespace Zorvat
