// Searchers, the quote-aware iterators and findNotQuoted.

#include <algorithm>

#include "corelib/base/Exception.h"
#include "corelib/base/GlobMatcher.h"
#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

namespace {

// Each byte becomes one wide character of the same value read as unsigned, so bytes above 127 map
// to 128 through 255 instead of being decoded as multibyte sequences.
template <class S>
S widenBytes(const std::string& s) {
  S result;
  result.reserve(s.size());
  for (char c : s) result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return result;
}

// Fails when start is not inside the text, which always happens on an empty text. Otherwise it
// shortens count so the range ends at the text's end: size 10, start 7, count 5 becomes 3.
template <class S>
bool validateRange(const S& text, std::size_t start, std::size_t& count) {
  if (start >= text.size()) return false;
  if (count > text.size() - start) count = text.size() - start;
  return true;
}

template <class S>
bool charSearch(const S& chars, std::size_t& position, std::size_t& length, const S& text,
                std::size_t start, std::size_t count) {
  // An empty set never matches, and every match is one character long.
  if (chars.empty()) return false;
  length = 1;
  if (!validateRange(text, start, count)) return false;
  for (std::size_t i = start; i < start + count; ++i) {
    if (chars.find(text[i]) != S::npos) {
      position = i;
      return true;
    }
  }
  return false;
}

template <class S>
bool charSearchUnquoted(const S& chars, std::size_t& position, std::size_t& length, const S& text,
                        std::size_t start, std::size_t count) {
  if (chars.empty()) return false;
  length = 1;
  if (!validateRange(text, start, count)) return false;
  // The iterator starts at start, so quotes opened before the range are not seen and do not hide
  // separators inside it.
  StringTools::BasicStringIterator<typename S::value_type> it(start);
  while (it.position < start + count && it.next(text)) {
    // The flags are read after next() has processed the character, so an opening quote is skipped
    // but a closing one is tested like any other character.
    if (it.inDoubleQuotes || it.inSingleQuotes) continue;
    if (chars.find(it.current) != S::npos) {
      position = it.currentPosition;
      return true;
    }
  }
  return false;
}

template <class S>
bool globSearch(const S& pattern, std::size_t& position, std::size_t& length, const S& text,
                std::size_t start, std::size_t count) {
  // An empty pattern or a zero count fails before GlobMatcher runs, and an Exception thrown by it
  // also counts as no match.
  if (pattern.empty() || count == 0) return false;
  if (!validateRange(text, start, count)) return false;
  try {
    auto found = GlobMatcher::find(text, pattern, start, count);
    position = static_cast<std::size_t>(found.first);
    length = static_cast<std::size_t>(found.second);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// First line feed in [from, end), or `end`. Bounded so that wrapping a long text line by line
// does not rescan the rest of the text for every line.
template <class S>
std::size_t findLineFeed(const S& text, std::size_t from, std::size_t end) {
  auto first = text.begin() + static_cast<std::ptrdiff_t>(from);
  auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
  return static_cast<std::size_t>(std::find(first, last, '\n') - text.begin());
}

// Finds where a line starting at s ends when it may hold at most maxLength characters. The line is
// [s, position), and length characters after it are dropped before the next line starts. A
// maxLength of 0, or a start outside the text, finds nothing.
template <class S>
bool lineSizeSearch(std::uint32_t maxLength, const S& breakChars, const S& blanks,
                    std::size_t& position, std::size_t& length, const S& text, std::size_t s,
                    std::size_t c) {
  if (maxLength == 0) return false;
  if (!validateRange(text, s, c)) return false;
  const std::size_t m = maxLength;
  // A line feed at the very start forms a one-character line with nothing dropped.
  if (text[s] == '\n') {
    // A piece of that line feed alone.
    position = s + 1;
    length = 0;
    return true;
  }
  // The rest fits: the line ends at the first line feed after s, or at the range end, and one
  // character there is dropped, which is the line feed when there is one.
  if (c <= m) {
    position = findLineFeed(text, s + 1, s + c);
    length = 1;
    return true;
  }
  // c > m, so e lies inside the range.
  const std::size_t e = s + m;
  const std::size_t p = findLineFeed(text, s + 1, e);
  // When a line feed follows exactly maxLength characters, the line ends at the first line feed
  // found and that line feed is dropped.
  if (text[e] == '\n') {
    position = p;
    length = 1;
    return true;
  }
  // Walks back from p to the nearest break character after s; text[s] is never a break point. With
  // maxLength 8, "well-known" has p = 8 and '-' at 4, so the line is "well-" if '-' is not a
  // blank.
  for (std::size_t b = p; b > s; --b) {
    if (breakChars.find(text[b]) == S::npos) continue;
    if (blanks.find(text[b]) != S::npos) {
      position = b;  // the blank is dropped
      length = 1;
    } else {
      position = b + 1;  // the break character ends the line
      length = 0;
    }
    return true;
  }
  position = p;  // no place to break: cut hard
  length = 0;
  return true;
}

// Only unquoted positions are tried as match starts, though a match may run on into quoted text.
// Quote state before start is not seen. limit caps how many unquoted positions may fail, and 0
// means no cap.
template <class S>
std::size_t findNotQuotedImpl(const S& text, const S& sub, std::size_t start, std::size_t limit) {
  StringTools::BasicStringIterator<typename S::value_type> it(start);
  std::size_t misses = 0;
  while (it.next(text)) {
    if (it.inDoubleQuotes || it.inSingleQuotes) continue;
    std::size_t p = it.currentPosition;
    if (sub.size() <= text.size() - p && text.compare(p, sub.size(), sub) == 0) return p;
    if (limit != 0 && ++misses >= limit) break;
  }
  return S::npos;
}

}  // namespace

// ------------------------------------------------------------------------------ iterator

template <class CharT>
bool StringTools::BasicStringIterator<CharT>::next(const String& text) {
  // Running past the end calls clear(), which resets position to 0 and also turns off
  // escapeQuotesOnly and noEscapes, so another next() starts again at the beginning with default
  // settings.
  if (position >= text.size()) {
    clear();
    return false;
  }
  current = text[position];
  currentPosition = position;
  ++position;
  // The character after a backslash is returned without changing quote or bracket state. With
  // escapeQuotesOnly, only a quote or a backslash is protected this way, and any other character
  // is processed normally.
  if (escaped) {
    escaped = false;
    if (!noEscapes) {
      if (!escapeQuotesOnly) return true;
      if (current == '"' || current == '\'' || current == '\\') return true;
    }
  }
  switch (current) {
    case '"':
      // Each quote kind has its own flag and toggles on its own, so a single quote inside double
      // quotes still flips inSingleQuotes.
      inDoubleQuotes = !inDoubleQuotes;
      break;
    case '\'':
      inSingleQuotes = !inSingleQuotes;
      break;
    case '(':
    case '<':
    case '[':
    case '{':
      // Brackets are counted per opening character, and each closing character decrements only its
      // own kind; '<' and '>' count as brackets too.
      incParenthesis(current);
      break;
    case ')':
      decParenthesis('(');
      break;
    case '>':
      decParenthesis('<');
      break;
    case ']':
      decParenthesis('[');
      break;
    case '}':
      decParenthesis('{');
      break;
    case '\\':
      if (!noEscapes) escaped = true;
      break;
    default:
      break;
  }
  return true;
}

template <class CharT>
void StringTools::BasicStringIterator<CharT>::clear() {
  position = 0;
  inDoubleQuotes = false;
  inSingleQuotes = false;
  escaped = false;
  escapeQuotesOnly = false;
  noEscapes = false;
  current = 0;
  currentPosition = String::npos;
}

template <class CharT>
std::uint32_t StringTools::BasicStringIterator<CharT>::getOpenParenthesis(CharT bracket) const {
  auto it = openBrackets.find(bracket);
  return it == openBrackets.end() ? 0 : it->second;
}

template <class CharT>
void StringTools::BasicStringIterator<CharT>::incParenthesis(CharT bracket) {
  ++openBrackets[bracket];
}

template <class CharT>
void StringTools::BasicStringIterator<CharT>::decParenthesis(CharT bracket) {
  auto it = openBrackets.find(bracket);
  // A closing bracket with no open one is ignored, and a count that reaches 0 is erased, so
  // openBrackets holds only kinds that are still open.
  if (it == openBrackets.end()) return;
  if (--it->second == 0) openBrackets.erase(it);
}

// Explicit instantiations for the narrow and wide forms that the searchers use.
template class StringTools::BasicStringIterator<char>;
template class StringTools::BasicStringIterator<wchar_t>;

// ----------------------------------------------------------------------------- searchers

bool StringTools::StringSearcher::validateParameters(const std::string& text, std::size_t start,
                                                     std::size_t& count) {
  return validateRange(text, start, count);
}
bool StringTools::StringSearcher::validateParameters(const std::wstring& text, std::size_t start,
                                                     std::size_t& count) {
  return validateRange(text, start, count);
}

StringTools::CharSearcher::CharSearcher(const std::string& separators)
    : chars(separators), charsW(widenBytes<std::wstring>(separators)) {}
StringTools::CharSearcher::CharSearcher(const std::string& separators,
                                        const std::wstring& separatorsW)
    : chars(separators), charsW(separatorsW) {}

bool StringTools::CharSearcher::operator()(std::size_t& position, std::size_t& length,
                                           const std::string& text, std::size_t start,
                                           std::size_t count) const {
  return charSearch(chars, position, length, text, start, count);
}
bool StringTools::CharSearcher::operator()(std::size_t& position, std::size_t& length,
                                           const std::wstring& text, std::size_t start,
                                           std::size_t count) const {
  return charSearch(charsW, position, length, text, start, count);
}

bool StringTools::CharSearcherUnquoted::operator()(std::size_t& position, std::size_t& length,
                                                   const std::string& text, std::size_t start,
                                                   std::size_t count) const {
  return charSearchUnquoted(chars, position, length, text, start, count);
}
bool StringTools::CharSearcherUnquoted::operator()(std::size_t& position, std::size_t& length,
                                                   const std::wstring& text, std::size_t start,
                                                   std::size_t count) const {
  return charSearchUnquoted(charsW, position, length, text, start, count);
}

StringTools::GlobSearcher::GlobSearcher(const std::string& glob)
    : pattern(glob), patternW(widenBytes<std::wstring>(glob)) {}
StringTools::GlobSearcher::GlobSearcher(const std::string& glob, const std::wstring& globW)
    : pattern(glob), patternW(globW) {}

bool StringTools::GlobSearcher::operator()(std::size_t& position, std::size_t& length,
                                           const std::string& text, std::size_t start,
                                           std::size_t count) const {
  return globSearch(pattern, position, length, text, start, count);
}
bool StringTools::GlobSearcher::operator()(std::size_t& position, std::size_t& length,
                                           const std::wstring& text, std::size_t start,
                                           std::size_t count) const {
  return globSearch(patternW, position, length, text, start, count);
}

StringTools::LineSizeSearcher::LineSizeSearcher(std::uint32_t maxLen)
    : maxLength(maxLen),
      breakChars(whitespace() + "-/.,:;&+*%"),
      breakCharsW(whitespaceW() + L"-/.,:;&+*%") {}

bool StringTools::LineSizeSearcher::operator()(std::size_t& position, std::size_t& length,
                                               const std::string& text, std::size_t start,
                                               std::size_t count) const {
  // whitespace() is also the blank set, so a break at whitespace drops that character, while any
  // other break character stays at the end of the line.
  return lineSizeSearch(maxLength, breakChars, whitespace(), position, length, text, start, count);
}
bool StringTools::LineSizeSearcher::operator()(std::size_t& position, std::size_t& length,
                                               const std::wstring& text, std::size_t start,
                                               std::size_t count) const {
  return lineSizeSearch(maxLength, breakCharsW, whitespaceW(), position, length, text, start,
                        count);
}

// ------------------------------------------------------------------------- findNotQuoted

std::size_t StringTools::findNotQuoted(const std::string& s, char c, std::size_t start,
                                       std::size_t limit) {
  // A single character is searched as a one-character substring.
  return findNotQuotedImpl(s, std::string(1, c), start, limit);
}
std::size_t StringTools::findNotQuoted(const std::string& s, const std::string& sub,
                                       std::size_t start, std::size_t limit) {
  return findNotQuotedImpl(s, sub, start, limit);
}
std::size_t StringTools::findNotQuoted(const std::wstring& s, wchar_t c, std::size_t start,
                                       std::size_t limit) {
  return findNotQuotedImpl(s, std::wstring(1, c), start, limit);
}
std::size_t StringTools::findNotQuoted(const std::wstring& s, const std::wstring& sub,
                                       std::size_t start, std::size_t limit) {
  return findNotQuotedImpl(s, sub, start, limit);
}

}  // namespace ZorvatCorelib
