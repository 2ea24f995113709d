/*
 * Splits text into words and separator runs at one settable byte, keeping quoted parts of a word
 * intact.
 */
#include "common/CharSearcher.h"

namespace Zorvat {

// Counts the separators from start inside the window that windowEnd bounds.
std::size_t CharSearcher::skipSeparators(const std::string& s, int& count, std::size_t start,
                                         std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  std::size_t i = start;
  while (i < end && s[i] == separator_) ++i;
  count = static_cast<int>(i - start);
  return afterSeparators(s, i);
}

std::size_t CharSearcher::findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                                       std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  if (start >= end) return std::string::npos;
  if (s[start] == separator_) {
    isWord = false;
    std::size_t i = start;
    while (i < end && s[i] == separator_) ++i;
    return i;
  }
  isWord = true;
  bool quoted = false;
  std::size_t i = start;
  // A quote toggles quoting and stays in the word, so a separator inside quotes does not end it:
  // with ' ', a"b c" d yields a"b c".
  for (; i < end; ++i) {
    const char c = s[i];
    if (isQuote(c)) {
      quoted = !quoted;
    } else if (c == separator_ && !quoted) {
      break;
    }
  }
  return i;
}

}  // namespace Zorvat
