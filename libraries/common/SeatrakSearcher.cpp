#include "common/SeatrakSearcher.h"

namespace Zorvat {

std::size_t SeatrakSearcher::skipSeparators(const std::string& s, int& count, std::size_t start,
                                            std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  std::size_t i = start;
  while (i < end && isGap(s[i])) ++i;
  count = static_cast<int>(i - start);
  return afterSeparators(s, i);
}

std::size_t SeatrakSearcher::findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                                          std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  if (start >= end) return std::string::npos;
  const char first = s[start];
  if (isGap(first)) {
    isWord = false;
    std::size_t i = start + 1;
    while (i < end && s[i] == first) ++i;
    return i;
  }
  isWord = true;
  if (isSeparator(first)) return start + 1;
  if (isQuote(first)) return quotedEnd(s, start, end);
  std::size_t i = start + 1;
  while (i < end && !isGap(s[i]) && !isSeparator(s[i]) && !isQuote(s[i])) ++i;
  return i;
}

std::size_t SeatrakSearcher::quotedEnd(const std::string& s, std::size_t start,
                                       std::size_t end) const {
  // The last byte that decides whether a line feed continues the string: escaped bytes,
  // spaces, tabs and carriage returns do not count.
  char lastPlain = s[start];
  std::size_t i = start + 1;
  while (i < end) {
    const char c = s[i];
    if (c == '\\') {
      lastPlain = c;
      i += 2;  // the escaped byte, whatever it is, belongs to the string
      continue;
    }
    if (isQuote(c)) return i + 1;
    if (c == '\n') {
      if (lastPlain != '\\') return i;
      lastPlain = c;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      lastPlain = c;
    }
    ++i;
  }
  return end;
}

}  // namespace Zorvat
