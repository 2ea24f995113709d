/*
 * Implements both scans over the window that windowEnd gives from start: skipSeparators passes a
 * run of stop bytes and counts it, findTokenEnd stops at the first unescaped one.
 */
#include "common/UnescapedCharSearcher.h"

namespace Zorvat {

std::size_t UnescapedCharSearcher::skipSeparators(const std::string& s, int& count,
                                                  std::size_t start, std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  std::size_t i = start;
  while (i < end && isStop(s[i])) ++i;
  count = static_cast<int>(i - start);
  return afterSeparators(s, i);
}

std::size_t UnescapedCharSearcher::findTokenEnd(const std::string& s, bool& /*isWord*/,
                                                std::size_t start, std::size_t n) {
  const std::size_t end = windowEnd(s, start, n);
  if (start >= end) return std::string::npos;
  for (std::size_t i = start; i < end; ++i) {
    if (s[i] == escape_) {
      // The escaped byte is stepped over, so "a\,b" stays one token.
      ++i;
    } else if (isStop(s[i])) {
      return i;
    }
  }
  return end;
}

}  // namespace Zorvat
