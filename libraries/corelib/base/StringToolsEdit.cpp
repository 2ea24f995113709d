// Trimming, case, editing, counting, comparison and escapes.

#include <algorithm>
#include <cctype>
#include <cwctype>

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

namespace {

// Only space, tab, LF and CR count as word breaks here, which is narrower than the set from
// blankSet: a vertical tab, backspace or form feed counts as part of a word when capitalizing.
template <class C>
bool isWordSeparator(C c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The byte goes through unsigned char so that bytes above 127 reach std::toupper as values it
// accepts rather than as negative ints. The result follows the current C locale, one byte at a
// time.
char upperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
wchar_t upperChar(wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); }
wchar_t lowerChar(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }

// Code of a character as this library compares it: bytes unsigned, wide characters signed.
inline long code(char c) { return static_cast<unsigned char>(c); }
// Wide characters go through a signed 32-bit value, so any code with the top bit set compares
// below zero. In trimming such characters count as blanks, and in subCompare they sort before
// ASCII.
inline long code(wchar_t c) { return static_cast<long>(static_cast<std::int32_t>(c)); }

// Picks the narrow or wide blank set to match the string type, so the trim templates can serve
// both string kinds.
template <class S>
const S& blankSet();
template <>
const std::string& blankSet<std::string>() {
  return StringTools::whitespace();
}
template <>
const std::wstring& blankSet<std::wstring>() {
  return StringTools::whitespaceW();
}

template <class S>
S& trimLeftImpl(S& s, bool whitespaceOnly) {
  // With whitespaceOnly the blanks are exactly those in blankSet. Otherwise every character whose
  // code is 32 or less is dropped, which covers all control characters. For example, "\x01 ab"
  // stays unchanged with true and becomes "ab" with false.
  std::size_t first;
  if (whitespaceOnly) {
    first = s.find_first_not_of(blankSet<S>());
  } else {
    auto it = std::find_if(s.begin(), s.end(), [](auto c) { return code(c) > 32; });
    first = it == s.end() ? S::npos : static_cast<std::size_t>(it - s.begin());
  }
  // npos means the text is all blanks, so nothing is left.
  if (first == S::npos) {
    s.clear();
  } else {
    s.erase(0, first);
  }
  return s;
}

template <class S>
S& trimRightImpl(S& s, bool whitespaceOnly) {
  std::size_t last;
  if (whitespaceOnly) {
    last = s.find_last_not_of(blankSet<S>());
  } else {
    auto it = std::find_if(s.rbegin(), s.rend(), [](auto c) { return code(c) > 32; });
    // Turns the reverse iterator into a forward index. For "ab  " the match is at 'b', two steps
    // past rbegin, so rend - it is 2 and the index is 1. The resize to 2 then gives "ab".
    last = it == s.rend() ? S::npos : static_cast<std::size_t>(s.rend() - it - 1);
  }
  if (last == S::npos) {
    s.clear();
  } else {
    s.resize(last + 1);
  }
  return s;
}

// The first character after any separator is upper-cased and every other character is lower-cased.
// Punctuation does not start a word, so "hELLO jEAN-LUC" becomes "Hello Jean-luc".
template <class S>
S& capitalizeImpl(S& s) {
  bool startOfWord = true;
  for (auto& c : s) {
    if (isWordSeparator(c)) {
      startOfWord = true;
    } else if (startOfWord) {
      c = upperChar(c);
      startOfWord = false;
    } else {
      c = lowerChar(c);
    }
  }
  return s;
}

template <class S>
S& capitalizeSentenceImpl(S& s) {
  bool startOfSentence = true;
  for (auto& c : s) {
    // Separators neither change case nor clear the flag, so the first letter after ". " is still
    // raised.
    if (isWordSeparator(c)) continue;
    // Only '.' starts a new sentence; '?' and '!' are lowered like any other character. For
    // example, "hi. THERE" becomes "Hi. There".
    if (c == '.') {
      startOfSentence = true;
    } else if (startOfSentence) {
      c = upperChar(c);
      startOfSentence = false;
    } else {
      c = lowerChar(c);
    }
  }
  return s;
}

template <class S>
S& substituteTextImpl(S& s, const S& from, const S& to) {
  // An empty pattern would match at every offset and never advance, so the text is returned as it
  // is.
  if (from.empty()) return s;
  std::size_t pos = s.find(from);
  if (pos == S::npos) return s;
  // Built in one pass so that many replacements stay linear.
  S result;
  result.reserve(s.size());
  std::size_t copied = 0;
  while (pos != S::npos) {
    result.append(s, copied, pos - copied);
    result += to;
    // The search resumes after the replaced text, so matches are taken left to right without
    // overlap and inserted text is never searched again. For example, "aaa" with "aa" replaced by
    // "b" gives "ba".
    copied = pos + from.size();
    pos = s.find(from, copied);
  }
  result.append(s, copied, S::npos);
  s.swap(result);
  return s;
}

template <class S>
S& unQuoteImpl(S& s) {
  // Only one matching pair of single or double quotes is removed. A lone quote, or mixed ends such
  // as "a', stays, and two quotes alone become empty.
  if (s.size() >= 2 && s.front() == s.back() && (s.front() == '\'' || s.front() == '"')) {
    s.pop_back();
    s.erase(0, 1);
  }
  return s;
}

// End (exclusive) of the range [start, start + length) clipped to the text.
template <class S>
std::size_t rangeEnd(const S& s, std::size_t start, std::size_t length) {
  // This needs start <= s.size(). Comparing length with the remaining size avoids overflowing
  // start + length when length is npos. For a size of 10 and start 3, a length of 4 gives 7 and a
  // length of 20 gives 10.
  return length >= s.size() - start ? s.size() : start + length;
}

template <class S>
S& reverseImpl(S& s, std::size_t start, std::size_t length) {
  // A start past the end changes nothing, and this also keeps the precondition of rangeEnd.
  if (start >= s.size()) return s;
  std::size_t end = rangeEnd(s, start, length);
  // A range with fewer than two characters is already its own reverse.
  if (end - start < 2) return s;
  std::reverse(s.begin() + static_cast<std::ptrdiff_t>(start),
               s.begin() + static_cast<std::ptrdiff_t>(end));
  return s;
}

template <class S, class Pred>
S& eraseIf(S& s, std::size_t start, std::size_t length, Pred drop) {
  if (start >= s.size()) return s;
  auto first = s.begin() + static_cast<std::ptrdiff_t>(start);
  auto last = s.begin() + static_cast<std::ptrdiff_t>(rangeEnd(s, start, length));
  // remove_if packs the kept characters to the front of the range in order, and erase then closes
  // the gap, so the text after the range moves left.
  s.erase(std::remove_if(first, last, drop), last);
  return s;
}

template <class S>
S& padImpl(S& s, std::size_t width, char fill, bool left, bool right) {
  // The text is never cut when it is already as wide as, or wider than, width.
  if (width <= s.size()) return s;
  std::size_t missing = width - s.size();
  // The fill byte is widened through unsigned char, so bytes above 127 become wide codes 128 to
  // 255 rather than negative values.
  auto f = static_cast<typename S::value_type>(static_cast<unsigned char>(fill));
  // When centering, the odd extra character goes on the right. "ab" padded to 5 puts one fill
  // before and two after.
  std::size_t before = left && right ? missing / 2 : (left ? missing : 0);
  s.insert(0, before, f);
  s.append(missing - before, f);
  return s;
}

template <class S>
std::uint32_t countCharImpl(const S& s, typename S::value_type c, std::size_t start,
                            std::size_t length) {
  if (start >= s.size()) return 0;
  auto first = s.begin() + static_cast<std::ptrdiff_t>(start);
  auto last = s.begin() + static_cast<std::ptrdiff_t>(rangeEnd(s, start, length));
  return static_cast<std::uint32_t>(std::count(first, last, c));
}

template <class S>
std::uint32_t countTextImpl(const S& s, const S& sub, std::size_t start, std::size_t length) {
  // These checks make sure lastFit - start below cannot wrap below zero, and an empty sub counts
  // as zero matches.
  if (sub.empty() || start > s.size() || sub.size() > s.size() - start) return 0;
  // Offsets run up to start + length, or to the last one at which `sub` still fits.
  std::size_t lastFit = s.size() - sub.size();
  // The last allowed start offset is included. In "abababab" with "ab", start 0 and length 3, last
  // is 3, so the matches at 0 and 2 count and the one at 4 does not, giving 2.
  std::size_t last = length > lastFit - start ? lastFit : start + length;
  std::uint32_t n = 0;
  std::size_t pos = s.find(sub, start);
  while (pos != S::npos && pos <= last) {
    ++n;
    // The search skips past each match, so matches do not overlap: "aaaa" holds "aa" twice.
    pos = s.find(sub, pos + sub.size());
  }
  return n;
}

template <class S>
std::uint32_t countUpToImpl(const S& s, typename S::value_type c, std::size_t start,
                            typename S::value_type stop) {
  std::uint32_t n = 0;
  // stop is tested before c, so if c equals stop the result is 0. A start at or past the end also
  // gives 0.
  for (std::size_t i = start; i < s.size() && s[i] != stop; ++i) {
    if (s[i] == c) ++n;
  }
  return n;
}

template <class S>
std::uint32_t countDownToImpl(const S& s, typename S::value_type c, std::size_t start,
                              typename S::value_type stop) {
  if (s.empty()) return 0;
  // A start past the end is pulled back to the last index. The scan then walks down to index 0,
  // and stop itself is not counted.
  std::size_t i = start >= s.size() ? s.size() - 1 : start;
  std::uint32_t n = 0;
  for (;; --i) {
    if (s[i] == stop) break;
    if (s[i] == c) ++n;
    // The test on 0 comes after processing, so index 0 is counted while the unsigned --i never
    // wraps.
    if (i == 0) break;
  }
  return n;
}

template <class S>
std::size_t findFirstDiffImpl(const S& a, const S& b, std::size_t startA, std::size_t startB) {
  // The result is an index into a. When a's tail is empty and b's is not, that index is startA,
  // which can be at or past a.size().
  if (startA >= a.size()) return startB < b.size() ? startA : S::npos;
  if (startB >= b.size()) return startA;
  std::size_t i = startA;
  std::size_t j = startB;
  for (; i < a.size() && j < b.size(); ++i, ++j) {
    if (a[i] != b[j]) return i;
  }
  // When one tail ends first, the index where the shorter one ended counts as the difference. For
  // a="abc" and b="ab" the result is 2, and npos is returned only when both tails match in full.
  return i == a.size() && j == b.size() ? S::npos : i;
}

template <class S>
int subCompareImpl(const S& s, std::size_t pos, const S& sub) {
  // A pos past the end gives -1 even when sub is empty.
  if (pos >= s.size()) return -1;
  for (std::size_t k = 0; k < sub.size(); ++k) {
    // Running out of s before sub ends counts as less. Only sub.size() characters are compared, so
    // s may go on past the end of sub. For example, "hello" at 1 against "elm" compares 'l' with
    // 'm' and gives -1.
    if (pos + k >= s.size()) return -1;
    long x = code(s[pos + k]);
    long y = code(sub[k]);
    if (x < y) return -1;
    if (x > y) return 1;
  }
  return 0;
}

// Escape with lists: chars[k] becomes esc + codes[k] (when there is such a code), esc doubles.
template <class S>
S escapeImpl(const S& s, const S& chars, const S& codes, typename S::value_type esc) {
  // A lookup in chars comes before the test for esc, so an esc that also appears in chars with a
  // code is written as esc plus that code rather than doubled.
  auto affected = [&](typename S::value_type c) { return c == esc || chars.find(c) != S::npos; };
  auto firstIt = std::find_if(s.begin(), s.end(), affected);
  // When no character needs escaping, a copy of the input is returned.
  if (firstIt == s.end()) return s;
  S result;
  result.reserve(s.size() + 1 + s.size() / 5);
  result.append(s.begin(), firstIt);
  for (auto it = firstIt; it != s.end(); ++it) {
    auto c = *it;
    std::size_t k = chars.find(c);
    // A character listed in chars that has no matching code, because codes is shorter, is copied
    // unchanged. With chars "\n\t", codes "nt" and esc '\\', "a\tb\\" becomes "a\\tb\\\\".
    if (k != S::npos && k < codes.size()) {
      result.push_back(esc);
      result.push_back(codes[k]);
    } else if (c == esc) {
      result.push_back(esc);
      result.push_back(esc);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

// Unescape with lists: esc + codes[k] gives chars[k], esc esc gives esc, any other pair stays,
// a lone esc at the end is dropped.
template <class S>
S unescapeImpl(const S& s, const S& codes, const S& chars, typename S::value_type esc) {
  // Plain code characters also trigger the slow path, although the loop below acts only on esc.
  auto affected = [&](typename S::value_type c) { return c == esc || codes.find(c) != S::npos; };
  auto firstIt = std::find_if(s.begin(), s.end(), affected);
  if (firstIt == s.end()) return s;
  S result;
  result.reserve(s.size() + 1);
  std::size_t first = static_cast<std::size_t>(firstIt - s.begin());
  result.append(s, 0, first);
  for (std::size_t i = first; i < s.size(); ++i) {
    auto c = s[i];
    if (c != esc) {
      result.push_back(c);
      continue;
    }
    if (i + 1 == s.size()) break;
    // The pre-increment consumes the code character, so it is not seen again as text. With codes
    // "n" and chars "\n", "a\\nb" gives "a\nb".
    auto next = s[++i];
    std::size_t k = codes.find(next);
    if (k != S::npos && k < chars.size()) {
      result.push_back(chars[k]);
    } else if (next == esc) {
      result.push_back(esc);
    } else {
      result.push_back(esc);
      result.push_back(next);
    }
  }
  return result;
}

}  // namespace

const std::string& StringTools::whitespace() {
  // A function-local static is built once, on the first call. Besides the usual blanks the set
  // includes backspace.
  static const std::string blanks(" \r\n\t\v\b\f");
  return blanks;
}

const std::wstring& StringTools::whitespaceW() {
  static const std::wstring blanks(L" \r\n\t\v\b\f");
  return blanks;
}

std::string& StringTools::trimLeft(std::string& s, bool whitespaceOnly) {
  return trimLeftImpl(s, whitespaceOnly);
}
std::string& StringTools::trimRight(std::string& s, bool whitespaceOnly) {
  return trimRightImpl(s, whitespaceOnly);
}
std::wstring& StringTools::trimLeft(std::wstring& s, bool whitespaceOnly) {
  return trimLeftImpl(s, whitespaceOnly);
}
std::wstring& StringTools::trimRight(std::wstring& s, bool whitespaceOnly) {
  return trimRightImpl(s, whitespaceOnly);
}

// Case mapping follows the current C locale through towupper and towlower.
wchar_t StringTools::upper(wchar_t c) { return upperChar(c); }
wchar_t StringTools::lower(wchar_t c) { return lowerChar(c); }

// Each byte is mapped on its own by upperChar, so a character stored across several bytes is not
// changed as a unit.
std::string& StringTools::upper(std::string& s) {
  for (auto& c : s) c = upperChar(c);
  return s;
}
std::string& StringTools::lower(std::string& s) {
  for (auto& c : s) c = lowerChar(c);
  return s;
}
std::wstring& StringTools::upper(std::wstring& s) {
  for (auto& c : s) c = upperChar(c);
  return s;
}
std::wstring& StringTools::lower(std::wstring& s) {
  for (auto& c : s) c = lowerChar(c);
  return s;
}

std::string& StringTools::capitalize(std::string& s) { return capitalizeImpl(s); }
std::wstring& StringTools::capitalize(std::wstring& s) { return capitalizeImpl(s); }
std::string& StringTools::capitalizeSentence(std::string& s) { return capitalizeSentenceImpl(s); }
std::wstring& StringTools::capitalizeSentence(std::wstring& s) { return capitalizeSentenceImpl(s); }

// Every occurrence of from is replaced.
std::string& StringTools::substitute(std::string& s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}
std::wstring& StringTools::substitute(std::wstring& s, char from, char to) {
  // The bytes are widened through unsigned char, as in padImpl, so 0x80 to 0xFF match wide codes
  // 128 to 255.
  std::replace(s.begin(), s.end(), static_cast<wchar_t>(static_cast<unsigned char>(from)),
               static_cast<wchar_t>(static_cast<unsigned char>(to)));
  return s;
}
std::string& StringTools::substitute(std::string& s, const std::string& from,
                                     const std::string& to) {
  return substituteTextImpl(s, from, to);
}
std::wstring& StringTools::substitute(std::wstring& s, const std::wstring& from,
                                      const std::wstring& to) {
  return substituteTextImpl(s, from, to);
}

std::string& StringTools::unQuote(std::string& s) { return unQuoteImpl(s); }
std::wstring& StringTools::unQuote(std::wstring& s) { return unQuoteImpl(s); }

std::string& StringTools::reverse(std::string& s, std::size_t start, std::size_t length) {
  return reverseImpl(s, start, length);
}
std::wstring& StringTools::reverse(std::wstring& s, std::size_t start, std::size_t length) {
  return reverseImpl(s, start, length);
}

std::string& StringTools::erase(std::string& s, char c, std::size_t start, std::size_t length) {
  return eraseIf(s, start, length, [c](char x) { return x == c; });
}
std::string& StringTools::erase(std::string& s, const std::string& chars, std::size_t start,
                                std::size_t length) {
  // An empty list would match nothing, so the text returns as it is.
  if (chars.empty()) return s;
  return eraseIf(s, start, length, [&chars](char x) { return chars.find(x) != std::string::npos; });
}
std::string& StringTools::eraseAllExcept(std::string& s, const std::string& keep, std::size_t start,
                                         std::size_t length) {
  // An empty keep list erases the whole range.
  return eraseIf(s, start, length, [&keep](char x) { return keep.find(x) == std::string::npos; });
}
std::wstring& StringTools::erase(std::wstring& s, wchar_t c, std::size_t start,
                                 std::size_t length) {
  return eraseIf(s, start, length, [c](wchar_t x) { return x == c; });
}
std::wstring& StringTools::erase(std::wstring& s, const std::wstring& chars, std::size_t start,
                                 std::size_t length) {
  if (chars.empty()) return s;
  return eraseIf(s, start, length,
                 [&chars](wchar_t x) { return chars.find(x) != std::wstring::npos; });
}
std::wstring& StringTools::eraseAllExcept(std::wstring& s, const std::wstring& keep,
                                          std::size_t start, std::size_t length) {
  return eraseIf(s, start, length,
                 [&keep](wchar_t x) { return keep.find(x) == std::wstring::npos; });
}

std::string& StringTools::pad(std::string& s, std::size_t width, char fill) {
  // pad centers the text, padLeft fills in front so the text ends up right-aligned, and padRight
  // fills after it.
  return padImpl(s, width, fill, true, true);
}
std::string& StringTools::padLeft(std::string& s, std::size_t width, char fill) {
  return padImpl(s, width, fill, true, false);
}
std::string& StringTools::padRight(std::string& s, std::size_t width, char fill) {
  return padImpl(s, width, fill, false, true);
}
std::wstring& StringTools::pad(std::wstring& s, std::size_t width, char fill) {
  return padImpl(s, width, fill, true, true);
}
std::wstring& StringTools::padLeft(std::wstring& s, std::size_t width, char fill) {
  return padImpl(s, width, fill, true, false);
}
std::wstring& StringTools::padRight(std::wstring& s, std::size_t width, char fill) {
  return padImpl(s, width, fill, false, true);
}

// Counts only within [start, start + length), clipped to the text.
std::uint32_t StringTools::count(const std::string& s, char c, std::size_t start,
                                 std::size_t length) {
  return countCharImpl(s, c, start, length);
}
std::uint32_t StringTools::count(const std::string& s, const std::string& sub, std::size_t start,
                                 std::size_t length) {
  return countTextImpl(s, sub, start, length);
}
std::uint32_t StringTools::count(const std::wstring& s, wchar_t c, std::size_t start,
                                 std::size_t length) {
  return countCharImpl(s, c, start, length);
}
std::uint32_t StringTools::count(const std::wstring& s, const std::wstring& sub, std::size_t start,
                                 std::size_t length) {
  return countTextImpl(s, sub, start, length);
}

// Counts upward from start and stops before the first stop character.
std::uint32_t StringTools::countUpTo(const std::string& s, char c, std::size_t start, char stop) {
  return countUpToImpl(s, c, start, stop);
}
// Counts downward from start and stops before the first stop character met.
std::uint32_t StringTools::countDownTo(const std::string& s, char c, std::size_t start, char stop) {
  return countDownToImpl(s, c, start, stop);
}
std::uint32_t StringTools::countUpTo(const std::wstring& s, wchar_t c, std::size_t start,
                                     wchar_t stop) {
  return countUpToImpl(s, c, start, stop);
}
std::uint32_t StringTools::countDownTo(const std::wstring& s, wchar_t c, std::size_t start,
                                       wchar_t stop) {
  return countDownToImpl(s, c, start, stop);
}

std::size_t StringTools::findFirstDiff(const std::string& a, const std::string& b,
                                       std::size_t startA, std::size_t startB) {
  return findFirstDiffImpl(a, b, startA, startB);
}
std::size_t StringTools::findFirstDiff(const std::wstring& a, const std::wstring& b,
                                       std::size_t startA, std::size_t startB) {
  return findFirstDiffImpl(a, b, startA, startB);
}

int StringTools::subCompare(const std::string& s, std::size_t pos, const std::string& sub) {
  return subCompareImpl(s, pos, sub);
}
int StringTools::subCompare(const std::wstring& s, std::size_t pos, const std::wstring& sub) {
  return subCompareImpl(s, pos, sub);
}

std::string StringTools::escape(const std::string& s, char c, char code, char esc) {
  // The single character and its code become one-item lists for the shared escape code.
  return escapeImpl(s, std::string(1, c), std::string(1, code), esc);
}
std::string StringTools::escape(const std::string& s, const std::string& chars,
                                const std::string& codes, char esc) {
  return escapeImpl(s, chars, codes, esc);
}
std::wstring StringTools::escape(const std::wstring& s, wchar_t c, wchar_t code, wchar_t esc) {
  return escapeImpl(s, std::wstring(1, c), std::wstring(1, code), esc);
}
std::wstring StringTools::escape(const std::wstring& s, const std::wstring& chars,
                                 const std::wstring& codes, wchar_t esc) {
  return escapeImpl(s, chars, codes, esc);
}

std::string StringTools::unescape(const std::string& s, char code, char c, char esc) {
  // The argument order here is code, then character, the reverse of escape. Each is wrapped as a
  // one-item list.
  return unescapeImpl(s, std::string(1, code), std::string(1, c), esc);
}
std::string StringTools::unescape(const std::string& s, const std::string& codes,
                                  const std::string& chars, char esc) {
  return unescapeImpl(s, codes, chars, esc);
}
std::wstring StringTools::unescape(const std::wstring& s, wchar_t code, wchar_t c, wchar_t esc) {
  return unescapeImpl(s, std::wstring(1, code), std::wstring(1, c), esc);
}
std::wstring StringTools::unescape(const std::wstring& s, const std::wstring& codes,
                                   const std::wstring& chars, wchar_t esc) {
  return unescapeImpl(s, codes, chars, esc);
}

}  // namespace ZorvatCorelib
