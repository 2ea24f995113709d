/*
 * Splits configuration text into tokens inside a window of n bytes from start: findTokenEnd
 * classifies the byte at start and returns where its token ends, setting isWord false only for
 * blank runs, while skipSeparators counts the blanks it passes and hands the stop position to
 * afterSeparators.
 */
#include "logconf/ConfSearcher.h"

#include <cstring>

namespace Zorvat {

bool ConfSearcher::isSeparator(char c) {
  // std::strchr also matches the terminating null, so '\0' is excluded or it would count as a
  // separator.
  return c != '\0' && std::strchr(kSeparators, c) != nullptr;
}

bool ConfSearcher::isComment(const std::string& token) {
  if (token.empty()) return false;
  if (token[0] == '#') return true;
  return token.size() >= 2 && token[0] == '/' && (token[1] == '/' || token[1] == '*');
}

std::size_t ConfSearcher::skipSeparators(const std::string& text, int& count, std::size_t start,
                                         std::size_t n) {
  const std::size_t end = windowEnd(text, start, n);
  std::size_t i = start;
  while (i < end && isConfBlank(text[i])) ++i;
  count = static_cast<int>(i - start);
  return afterSeparators(text, i);
}

std::size_t ConfSearcher::findTokenEnd(const std::string& text, bool& isWord, std::size_t start,
                                       std::size_t n) {
  const std::size_t end = windowEnd(text, start, n);
  if (start >= end) return std::string::npos;
  const char first = text[start];

  // A blank run continues only with the same byte, so " \t" yields two tokens.
  if (isConfBlank(first)) {
    isWord = false;
    std::size_t i = start + 1;
    while (i < end && text[i] == first) ++i;
    return i;
  }
  isWord = true;
  if (first == '#') {
    const std::size_t lineEnd = text.find('\n', start);
    // The '#' comment stops before the line feed, which is then returned as its own separator
    // token.
    return lineEnd == std::string::npos || lineEnd > end ? end : lineEnd;
  }
  if (first == '"' || first == '\'') {
    for (std::size_t i = start + 1; i < end; ++i) {
      // The byte after a backslash is skipped, so \" does not close a string.
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == first) {
        return i + 1;
      }
    }
    return end;
  }
  if (first == '/' && start + 1 < end && (text[start + 1] == '/' || text[start + 1] == '*')) {
    if (text[start + 1] == '/') {
      std::size_t lineEnd = text.find('\n', start);
      if (lineEnd == std::string::npos || lineEnd > end) return end;
      // For "//x\r\n" the token is "//x", without the carriage return.
      if (lineEnd > start + 2 && text[lineEnd - 1] == '\r') --lineEnd;
      return lineEnd;
    }
    const std::size_t close = text.find("*/", start + 2);
    return close == std::string::npos || close + 2 > end ? end : close + 2;
  }
  if (isSeparator(first)) return start + 1;

  std::size_t i = start + 1;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'' || isConfBlank(c) || isSeparator(c)) break;
    if (c == '/' && i + 1 < end && (text[i + 1] == '/' || text[i + 1] == '*')) break;
  }
  return i;
}

}  // namespace Zorvat
