/*
 * Finds token boundaries within the window that windowEnd gives for start and n: skipSeparators
 * counts the blank run at start, and findTokenEnd returns where the blank run or word beginning at
 * start ends.
 */
#include "common/PredefCharSearcher.h"

namespace Zorvat {

std::size_t PredefCharSearcher::skipSeparators(const std::string& s, int& count, std::size_t start,
                                               std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  std::size_t i = start;
  while (i < end && isBlank(s[i])) ++i;
  count = static_cast<int>(i - start);
  return afterSeparators(s, i);
}

std::size_t PredefCharSearcher::findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                                             std::size_t n) {
  if (start > s.size()) return std::string::npos;
  const std::size_t end = windowEnd(s, start, n);
  if (isBlank(s[start])) {
    isWord = false;
    std::size_t i = start;
    while (i < end && isBlank(s[i])) ++i;
    return i;
  }
  if (start >= end) return std::string::npos;
  isWord = true;
  bool quoted = false;
  std::size_t i = start;
  for (; i < end; ++i) {
    const char c = s[i];
    // A quote byte is checked before punctuation, so it toggles quoting even when it is in the
    // set; inside quotes, blanks and punctuation belong to the word.
    if (isQuote(c)) {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (isBlank(c)) {
      break;
    } else if (isPunctuation(c)) {
      // Punctuation at start is a one-byte word, so "(a" ends at start + 1; later punctuation ends
      // the word before it.
      if (i == start) ++i;
      break;
    }
  }
  return i;
}

}  // namespace Zorvat
