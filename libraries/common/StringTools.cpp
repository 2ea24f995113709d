/*
 * Byte-level string helpers for the library: counting, trimming, case, quotes, replacing,
 * alignment, splitting, escaping, number text and comparing, hashing and key/value maps. Each
 * works on raw bytes with C-locale ASCII rules, so the program's locale never changes a result.
 * The list splits share one cut walk per separator kind (splitAtByte, splitAtText), which hands
 * each piece to a callback that either stores the text or converts it to a number. The trims share
 * templates that take the blank test as a parameter, so the isBlank and isSpace families differ
 * only in which bytes they drop.
 */
#include "common/StringTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace Zorvat {

namespace {

// The common library compares and hashes bytes as signed values; 0x80-0xFF are negative.
inline int signedValue(char c) { return static_cast<signed char>(c); }

// Only the control bytes and the space are blank: bytes from 0x80 up belong to UTF-8 text,
// so names such as "José" keep their last letter.
inline bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// ASCII digits only, so getULong, getInt64 and getUInt64 never accept locale digits or signs here.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// tolower/toupper of the C locale, independent of whatever locale the program set.
inline char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char upperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

using ByteSet = std::array<bool, 256>;

// Indexed by the unsigned byte value, so bytes 0x80-0xFF land in 128-255 rather than at negative
// indices; a byte listed twice just sets its entry again.
ByteSet makeSet(const std::string& bytes) {
  ByteSet set{};
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Calls emit(begin, end) for each piece of the byte-form split. limit is max - 1 read as
// unsigned, so a max of 0 or below never stops the walk.
template <typename Emit>
void splitAtByte(const std::string& text, char separator, std::uint64_t limit, bool skipEmpty,
                 Emit emit) {
  // Example with ',' and no limit: "a,,b," gives "a", "", "b" and then an empty rest; with
  // skipEmpty it gives "a", "b". A text made only of separators with skipEmpty gives nothing at
  // all.
  std::size_t cut = 0;
  std::uint64_t pieces = 0;
  // Only emitted pieces count against the limit, so skipped empty pieces never use it up: ",a,b"
  // with skipEmpty and a limit of 1 gives "a" and then the rest "b".
  while (pieces < limit) {
    const std::size_t at = text.find(separator, cut);
    if (at == std::string::npos) break;
    if (at > cut || !skipEmpty) {
      emit(cut, at);
      ++pieces;
    }
    cut = at + 1;
  }
  // A trailing separator leaves an empty rest, which adds nothing.
  if (cut < text.size()) emit(cut, text.size());
}

// Calls emit(begin, end) for each piece of the separator-text split. The rest after the
// last cut is always a piece, even when empty.
template <typename Emit>
void splitAtText(const std::string& text, const std::string& separator, int max, Emit emit) {
  // Computed in 64 bits so that a max of INT_MIN cannot overflow; a max of 1 or below leaves the
  // limit at 0 or below, the loop never runs and the whole text is one piece. The byte form reads
  // max 0 the other way, as no limit.
  const std::int64_t limit = static_cast<std::int64_t>(max) - 1;
  std::size_t cut = 0;
  // An empty separator would match at every position without moving on; it cuts nothing.
  if (!separator.empty()) {
    std::int64_t pieces = 0;
    while (pieces < limit) {
      const std::size_t at = text.find(separator, cut);
      if (at == std::string::npos) break;
      emit(cut, at);
      ++pieces;
      cut = at + separator.size();
    }
  }
  // Example with "::": "a::b::" gives "a", "b", ""; with a max of 2 it gives "a" and "b::".
  emit(cut, text.size());
}

// strtol needs a terminated string, hence the copy; it skips leading white space, stops at the
// first byte it cannot use and gives 0 for a piece without digits.
long toLong(const std::string& text, std::size_t begin, std::size_t end) {
  const std::string piece = text.substr(begin, end - begin);
  return std::strtol(piece.c_str(), nullptr, 10);
}

double toDouble(const std::string& text, std::size_t begin, std::size_t end) {
  const std::string piece = text.substr(begin, end - begin);
  return std::strtod(piece.c_str(), nullptr);
}

// The numeric byte forms: one number for a max of 1 or below, otherwise the pieces of the
// byte form with empty pieces kept.
template <typename T, typename Convert>
void splitNumbersAtByte(const std::string& text, char separator, std::vector<T>& list, int max,
                        Convert convert) {
  // Unlike the text split, a max of 0 is not unlimited here: any max of 1 or below converts the
  // whole text as one number, so "12,34" gives [12].
  list.clear();
  if (text.empty()) return;
  if (max <= 1) {
    list.push_back(convert(text, 0, text.size()));
    return;
  }
  // max is at least 2 here, so the limit is never 0. Empty pieces become 0 ("1,,3" gives 1, 0, 3),
  // but a trailing separator adds no number ("1,2," gives 1, 2).
  splitAtByte(text, separator, static_cast<std::uint64_t>(max - 1), false,
              [&](std::size_t b, std::size_t e) { list.push_back(convert(text, b, e)); });
}

template <typename T, typename Convert>
void splitNumbersAtText(const std::string& text, const std::string& separator, std::vector<T>& list,
                        int max, Convert convert) {
  // The rest after the last cut always counts: "1;;2;;" split at ";;" gives 1, 2 and a 0 for the
  // empty rest.
  list.clear();
  if (text.empty()) return;
  splitAtText(text, separator, max,
              [&](std::size_t b, std::size_t e) { list.push_back(convert(text, b, e)); });
}

}  // namespace

// ---- Counting

std::size_t StringTools::count(char c, const std::string& text, std::size_t pos, std::size_t len) {
  // The window is clipped to the text by comparing len with what remains after pos, so a len of
  // npos cannot overflow pos + len.
  if (pos >= text.size()) return 0;
  const std::size_t end = len > text.size() - pos ? text.size() : pos + len;
  return static_cast<std::size_t>(std::count(text.begin() + pos, text.begin() + end, c));
}

// Counts from pos forward and stops before the first stop byte; when c equals stop the answer is
// 0, and a pos at or behind the end gives 0.
std::size_t StringTools::countUpTo(char c, const std::string& text, std::size_t pos, char stop) {
  std::size_t n = 0;
  for (std::size_t i = pos; i < text.size() && text[i] != stop; ++i) {
    if (text[i] == c) ++n;
  }
  return n;
}

std::size_t StringTools::countDownTo(char c, const std::string& text, std::size_t pos, char stop) {
  if (pos >= text.size()) return 0;
  std::size_t n = 0;
  // Walks from pos down to index 0 inclusive; the i-- > 0 test keeps the unsigned index from
  // wrapping. Example: "a,b,a", pos 4, c 'a', stop ',' counts text[4] and stops at text[3], giving
  // 1.
  for (std::size_t i = pos + 1; i-- > 0 && text[i] != stop;) {
    if (text[i] == c) ++n;
  }
  return n;
}

// ---- Trimming and line ends

namespace {

// The two trims differ only in what counts as blank.
template <typename Blank>
std::size_t trimLeftWhere(std::string& text, Blank blank) {
  // Returns the number of bytes removed; erasing 0 bytes leaves the text as it was.
  std::size_t n = 0;
  while (n < text.size() && blank(text[n])) ++n;
  text.erase(0, n);
  return n;
}

template <typename Blank>
std::size_t trimRightWhere(std::string& text, Blank blank) {
  std::size_t keep = text.size();
  while (keep > 0 && blank(text[keep - 1])) --keep;
  const std::size_t n = text.size() - keep;
  text.resize(keep);
  return n;
}

// Copies only what stays, instead of the whole text followed by erasing.
template <typename Blank>
std::string trimmedWhere(const std::string& text, Blank blank) {
  std::size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// isBlank drops every control byte and the space; the trimSpace family below uses
// StringTools::isSpace instead.
std::size_t StringTools::trimLeft(std::string& text) { return trimLeftWhere(text, isBlank); }

std::size_t StringTools::trimRight(std::string& text) { return trimRightWhere(text, isBlank); }

// Left first, so an all-blank text is emptied by trimLeft and trimRight adds 0 to the count.
std::size_t StringTools::trim(std::string& text) {
  const std::size_t n = trimLeft(text);
  return n + trimRight(text);
}

std::string StringTools::getTrimmed(const std::string& text) { return trimmedWhere(text, isBlank); }

std::size_t StringTools::trimSpaceLeft(std::string& text) { return trimLeftWhere(text, isSpace); }

std::size_t StringTools::trimSpaceRight(std::string& text) { return trimRightWhere(text, isSpace); }

std::size_t StringTools::trimSpace(std::string& text) {
  const std::size_t n = trimSpaceLeft(text);
  return n + trimSpaceRight(text);
}

std::string StringTools::getSpaceTrimmed(const std::string& text) {
  return trimmedWhere(text, isSpace);
}

// Removes every trailing CR and LF, not just one line end: "a\r\n\n" becomes "a" and 3 is
// returned.
std::size_t StringTools::chomp(std::string& text) {
  std::size_t n = 0;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
    ++n;
  }
  return n;
}

// substr on the view clamps at the end, so a text shorter than the mark simply compares unequal
// and gives 0; otherwise the answer is 3.
std::size_t StringTools::utf8BomLength(std::string_view text) {
  static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

bool StringTools::dropUtf8Bom(std::string& text) {
  const std::size_t length = utf8BomLength(text);
  text.erase(0, length);
  return length != 0;
}

// ---- Case

void StringTools::makeLower(std::string& text) {
  // Only 'A' to 'Z' change; bytes from 0x80 up and all other bytes are kept as they are.
  for (char& c : text) c = lowerByte(c);
}

std::string StringTools::getLower(const std::string& text) {
  std::string copy = text;
  makeLower(copy);
  return copy;
}

void StringTools::makeUpper(std::string& text) {
  for (char& c : text) c = upperByte(c);
}

std::string StringTools::getUpper(const std::string& text) {
  std::string copy = text;
  makeUpper(copy);
  return copy;
}

// Words are split only at space, tab, LF and CR, and the rest of each word is lowered: "hELLO
// wORLD" becomes "Hello World", and "o'neil" becomes "O'neil".
void StringTools::capitalize(std::string& text) {
  bool wordStart = true;
  for (char& c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      wordStart = true;
    } else {
      c = wordStart ? upperByte(c) : lowerByte(c);
      wordStart = false;
    }
  }
}

// ---- Quotes

void StringTools::unQuote(std::string& text) {
  // A lone quote byte counts as both ends: pop_back empties it and the erase is skipped, so "\""
  // becomes "". Mismatched ends such as 'a" stay unchanged.
  if (text.empty()) return;
  const char first = text.front();
  const char last = text.back();
  if (first != last || (first != '"' && first != '\'')) return;
  text.pop_back();
  if (!text.empty()) text.erase(0, 1);
}

std::string StringTools::getUnQuoted(const std::string& text) {
  std::string copy = text;
  unQuote(copy);
  return copy;
}

// Returns the leading quoted part with its quotes and removes it from text: "\"ab\" rest" gives
// "\"ab\"" and leaves " rest". No opening quote at the front or no closing quote returns "" and
// leaves text untouched.
std::string StringTools::splitQuote(std::string& text, bool backslashEscapes) {
  if (text.size() < 2) return "";
  const char quote = text[0];
  if (quote != '"' && quote != '\'') return "";
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != quote) continue;
    // With escapes on, a quote right after a backslash does not close; only the single byte before
    // it is looked at.
    if (backslashEscapes && text[i - 1] == '\\') continue;
    std::string piece = text.substr(0, i + 1);
    text.erase(0, i + 1);
    return piece;
  }
  return "";
}

// ---- Replacing, removing, reversing

int StringTools::searchAndReplace(std::string& text, char from, char to) {
  int n = 0;
  for (char& c : text) {
    if (c == from) {
      c = to;
      ++n;
    }
  }
  return n;
}

int StringTools::searchAndReplace(std::string& text, const std::string& search,
                                  const std::string& replacement) {
  // An empty search would match everywhere, so it replaces nothing and returns 0.
  if (search.empty()) return 0;
  std::size_t at = text.find(search);
  if (at == std::string::npos) return 0;
  // Built in one pass, so that the search never looks into replaced text again.
  std::string result;
  result.reserve(text.size());
  std::size_t cut = 0;
  int n = 0;
  // Each search resumes behind the previous match, so overlapping matches are not counted: "aaa"
  // with "aa" replaced by "X" gives "Xa" and 1.
  for (; at != std::string::npos; at = text.find(search, cut)) {
    result.append(text, cut, at - cut);
    result += replacement;
    cut = at + search.size();
    ++n;
  }
  result.append(text, cut, std::string::npos);
  text.swap(result);
  return n;
}

// Reverses the window from pos over n bytes, clipped at the end: "abcdef", pos 2, n 10 gives
// "abfedc". n of 0 or 1, or a pos past the end, changes nothing.
void StringTools::reverse(std::string& text, std::size_t pos, std::size_t n) {
  if (n <= 1 || pos >= text.size()) return;
  const std::size_t end = n > text.size() - pos ? text.size() : pos + n;
  std::reverse(text.begin() + pos, text.begin() + end);
}

void StringTools::removeChar(std::string& text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

// The set is turned into a 256-entry table once, so each byte of text costs one lookup whatever
// the length of set.
void StringTools::removeChars(std::string& text, const std::string& set) {
  const ByteSet inSet = makeSet(set);
  text.erase(std::remove_if(text.begin(), text.end(),
                            [&](char c) { return inSet[static_cast<unsigned char>(c)]; }),
             text.end());
}

std::string StringTools::getRemoveChars(const std::string& text, const std::string& set) {
  std::string copy = text;
  removeChars(copy, set);
  return copy;
}

void StringTools::removeCharsExcept(std::string& text, const std::string& set) {
  const ByteSet inSet = makeSet(set);
  text.erase(std::remove_if(text.begin(), text.end(),
                            [&](char c) { return !inSet[static_cast<unsigned char>(c)]; }),
             text.end());
}

std::string StringTools::getRemoveCharsExcept(const std::string& text, const std::string& set) {
  std::string copy = text;
  removeCharsExcept(copy, set);
  return copy;
}

// ---- Alignment

void StringTools::alignLeft(std::string& text, std::size_t width, char fill) {
  // Pads on the right only; a text already at or over width is never cut here (alignFix does
  // that).
  if (width > text.size()) text.append(width - text.size(), fill);
}

void StringTools::alignRight(std::string& text, std::size_t width, char fill) {
  if (width > text.size()) text.insert(0, width - text.size(), fill);
}

// An odd shortfall puts the extra fill byte on the right: "ab" at width 5 gets 1 byte in front and
// 2 behind.
void StringTools::alignCenter(std::string& text, std::size_t width, char fill) {
  if (width <= text.size()) return;
  const std::size_t missing = width - text.size();
  text.insert(0, missing / 2, fill);
  text.append(missing - missing / 2, fill);
}

// Gaps are the fill bytes between the first and last non-fill byte, each byte of a run counting as
// its own gap; leading and trailing fill stays as it is. Example: "a b c d" at width 8 has extra 1
// and 3 gaps; x starts at 0.83 (nothing), grows to 1.17 (1 byte), then 0.5 (nothing), giving "a b
// c d".
void StringTools::alignJustify(std::string& text, std::size_t width, char fill) {
  if (width <= text.size()) return;
  const std::size_t first = text.find_first_not_of(fill);
  if (first == std::string::npos) return;
  const std::size_t last = text.find_last_not_of(fill);
  const std::size_t gaps =
      static_cast<std::size_t>(std::count(text.begin() + first, text.begin() + last, fill));
  if (gaps == 0) return;

  // Share the extra bytes over the gaps, rounding as we go and spreading what is left over
  // the gaps still to come once a gap got something.
  const std::size_t extra = width - text.size();
  const double avg = static_cast<double>(extra) / static_cast<double>(gaps);
  double x = avg + 0.5;
  std::size_t sum = 0;
  std::vector<std::size_t> add(gaps);
  for (std::size_t k = 0; k < gaps; ++k) {
    const double rounded = std::floor(x);
    // Never more than is left, so that the text cannot outgrow the width.
    add[k] = rounded <= 0 ? 0 : std::min(static_cast<std::size_t>(rounded), extra - sum);
    sum += add[k];
    if (add[k] != 0) {
      if (k + 1 < gaps) {
        x = static_cast<double>(extra - sum) / static_cast<double>(gaps - k - 1) + 0.5;
      }
    } else {
      x += avg;
    }
  }

  std::string result;
  result.reserve(text.size() + sum);
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The range first < i < last matches the one counted above, so k never runs past the gaps
    // counted, and each fill byte in it gets its share before the byte itself.
    if (i > first && i < last && text[i] == fill) result.append(add[k++], fill);
    result += text[i];
  }
  text.swap(result);
}

// Returns 0 when the text already fit (padded by align when that is given) and 1 when it was
// longer than width. cut -1 keeps the front, -2 keeps the end, -3 cuts from both sides, and a
// positive cut removes the excess at that position.
int StringTools::alignFix(std::string& text, std::size_t width, AlignFunction align,
                          std::int64_t cut, char fill) {
  const std::size_t length = text.size();
  if (length == width) return 0;
  if (length < width) {
    if (align != nullptr) align(text, width, fill);
    return 0;
  }
  const std::size_t excess = length - width;
  if (cut == -1) {
    text.resize(width);
  } else if (cut == -2) {
    text.erase(0, excess);
  } else if (cut == -3) {
    // The odd byte of the excess comes off the end: "abcdefg" at width 4 loses "a" in front and
    // then "fg", giving "bcde".
    text.erase(0, excess / 2);
    text.resize(width);
  } else if (cut > 0) {
    if (static_cast<std::uint64_t>(cut) > length) {
      throw std::out_of_range("StringTools::alignFix: cut position behind the end of the text");
    }
    const std::size_t pos = static_cast<std::size_t>(cut);
    // Example "abcdefgh" at width 5 (excess 3) with cut 2 gives "abfgh". With cut 7 only one byte
    // follows, so the tail goes and two come off the front, giving "cdefg".
    if (length - pos >= excess) {
      text.erase(pos, excess);
    } else {
      // Not enough behind the position: take the rest from the front.
      text.erase(pos);
      // pos is above width here, because length - pos < excess means pos > width, so this count
      // cannot wrap.
      text.erase(0, pos - width);
    }
  }
  return 1;
}

// ---- Splitting off the first piece

std::string StringTools::split(std::string& text, char separator) {
  // Without the separator the whole text is returned and text is left empty; otherwise the
  // separator itself is removed along with the piece.
  const std::size_t at = text.find(separator);
  std::string piece;
  if (at == std::string::npos) {
    piece.swap(text);
  } else {
    piece = text.substr(0, at);
    text.erase(0, at + 1);
  }
  return piece;
}

std::string StringTools::split(std::string& text, const std::string& separator) {
  // Unlike the byte form, an empty text or an empty separator returns "" and leaves text as it
  // was.
  if (text.empty() || separator.empty()) return "";
  const std::size_t at = text.find(separator);
  std::string piece;
  if (at == std::string::npos) {
    piece.swap(text);
  } else {
    piece = text.substr(0, at);
    text.erase(0, at + separator.size());
  }
  return piece;
}

// ---- Splitting into a list

void StringTools::split(const std::string& text, char separator, std::vector<std::string>& list,
                        int max, bool skipEmpty) {
  list.clear();
  if (text.empty()) return;
  // max - 1 read as unsigned: a max of 1 gives 0 and one whole piece, while 0 or a negative max
  // wraps to a huge limit, meaning no limit.
  const auto limit = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - 1);
  auto emit = [&](std::size_t b, std::size_t e) { list.push_back(text.substr(b, e - b)); };
  // A text without the separator is one piece even with skipEmpty set.
  if (limit == 0 || text.find(separator) == std::string::npos) {
    list.push_back(text);
    return;
  }
  splitAtByte(text, separator, limit, skipEmpty, emit);
}

void StringTools::split(const std::string& text, const std::string& separator,
                        std::vector<std::string>& list, int max) {
  list.clear();
  if (text.empty()) return;
  splitAtText(text, separator, max,
              [&](std::size_t b, std::size_t e) { list.push_back(text.substr(b, e - b)); });
}

// The numeric forms treat max differently from the string forms: here any max of 1 or below yields
// a single number.
void StringTools::split(const std::string& text, char separator, std::vector<long>& list, int max) {
  splitNumbersAtByte(text, separator, list, max, toLong);
}

void StringTools::split(const std::string& text, char separator, std::vector<double>& list,
                        int max) {
  splitNumbersAtByte(text, separator, list, max, toDouble);
}

void StringTools::split(const std::string& text, const std::string& separator,
                        std::vector<long>& list, int max) {
  splitNumbersAtText(text, separator, list, max, toLong);
}

void StringTools::split(const std::string& text, const std::string& separator,
                        std::vector<double>& list, int max) {
  splitNumbersAtText(text, separator, list, max, toDouble);
}

// ---- Escaping

std::string StringTools::getEscaped(const std::string& text, char special, char code,
                                    char escapeByte) {
  // special becomes escapeByte followed by code, and escapeByte itself is doubled. With '\n', 'n'
  // and '\\', "a\nb\\" becomes "a\\nb\\\\"; getUnescaped with the same bytes reverses this.
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == special) {
      result += escapeByte;
      result += code;
    } else if (c == escapeByte) {
      result += escapeByte;
      result += escapeByte;
    } else {
      result += c;
    }
  }
  return result;
}

void StringTools::escape(std::string& text, char special, char code, char escapeByte) {
  text = getEscaped(text, special, code, escapeByte);
}

std::string StringTools::getUnescaped(const std::string& text, char special, char code,
                                      char escapeByte) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escape byte at the very end has nothing to encode and stays as it is.
    if (c != escapeByte || i + 1 == text.size()) {
      result += c;
      continue;
    }
    // An escape followed by a byte that is neither code nor escapeByte keeps both bytes.
    const char next = text[++i];
    if (next == escapeByte) {
      result += escapeByte;
    } else if (next == code) {
      result += special;
    } else {
      result += c;
      result += next;
    }
  }
  return result;
}

void StringTools::unescape(std::string& text, char special, char code, char escapeByte) {
  text = getUnescaped(text, special, code, escapeByte);
}

std::string StringTools::escape(const std::string& text, const std::string& specials,
                                const std::string& codes, char escapeByte) {
  // The first index of each byte in specials, or -1.
  std::array<int, 256> index;
  index.fill(-1);
  // Filled from the back, so a byte listed more than once in specials takes its first index. A
  // byte whose index has no matching entry in codes passes unescaped.
  for (std::size_t i = specials.size(); i-- > 0;) {
    index[static_cast<unsigned char>(specials[i])] = static_cast<int>(i);
  }
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const int i = index[static_cast<unsigned char>(c)];
    if (i < 0 || static_cast<std::size_t>(i) >= codes.size()) {
      result += c;
    } else {
      result += escapeByte;
      // escapeByte in specials is always written doubled, whatever code stands for it, so that
      // unescape's doubling rule can read it back.
      result += c == escapeByte ? escapeByte : codes[static_cast<std::size_t>(i)];
    }
  }
  return result;
}

std::string StringTools::unescape(const std::string& text, const std::string& codes,
                                  const std::string& values, char escapeByte) {
  std::array<int, 256> index;
  index.fill(-1);
  // The code lookup comes before the doubled-escape test, so when codes holds escapeByte its value
  // wins over the plain escape byte.
  for (std::size_t i = codes.size(); i-- > 0;) {
    index[static_cast<unsigned char>(codes[i])] = static_cast<int>(i);
  }
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != escapeByte || i + 1 == text.size()) {
      result += c;
      continue;
    }
    const char next = text[++i];
    const int at = index[static_cast<unsigned char>(next)];
    if (at >= 0 && static_cast<std::size_t>(at) < values.size()) {
      result += values[static_cast<std::size_t>(at)];
    } else if (next == escapeByte) {
      result += escapeByte;
    } else {
      result += c;
      result += next;
    }
  }
  return result;
}

// ---- Numbers to text and back

std::string StringTools::toString(long value) { return std::to_string(value); }

std::string StringTools::toString(unsigned long value) { return std::to_string(value); }

std::string StringTools::toString(long long value) { return std::to_string(value); }

std::string StringTools::toString(unsigned long long value) { return std::to_string(value); }

// Measured first with a null buffer; the second call writes into length + 1 bytes for the
// terminator, which the resize then drops. %.13f always prints 13 fraction digits.
std::string StringTools::toString(double value) {
  const int length = std::snprintf(nullptr, 0, "%.13f", value);
  if (length <= 0) return "";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.13f", value);
  text.resize(static_cast<std::size_t>(length));
  // At most 19 characters, but the cut only ever takes fraction digits: integer digits
  // carry the magnitude.
  const std::size_t dot = text.find('.');
  // Example: 123456789.123 prints 23 bytes and is cut to 19, "123456789.123000000", which
  // trimNumber makes "123456789.123". For 1e20 the dot stands at 21, so the cut keeps all 21
  // integer digits and drops the dot.
  if (dot != std::string::npos) text.resize(std::min(text.size(), std::max<std::size_t>(19, dot)));
  trimNumber(text);
  return text;
}

// Strict: the first byte must be a digit (no sign, no blank) and every byte must be used, so "12a"
// and " 12" give 0. On overflow strtoul gives ULONG_MAX.
unsigned long StringTools::getULong(const std::string& text) {
  if (text.empty() || !isDigit(text[0])) return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size()) return 0;
  return value;
}

// Reads digits after an optional '-' up to the first other byte: "12ab" gives 12 and "-" gives 0.
// "-5" becomes 2^64 - 5 before the cast, which reads back as -5.
std::int64_t StringTools::getInt64(const std::string& text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  // Unsigned arithmetic, so that an overlong number wraps instead of overflowing.
  std::uint64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  if (negative) value = 0 - value;
  return static_cast<std::int64_t>(value);
}

// No sign is read: "+1" and "-1" give 0.
std::uint64_t StringTools::getUInt64(const std::string& text) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return value;
}

// Only texts made of digits, '.' and '-' are changed; zeros are trimmed after the last dot.
// "1.500" becomes "1.5", "2." becomes "2", "3.000" becomes "3" and ".000" becomes "0"; "100" has
// no dot and stays as it is.
void StringTools::trimNumber(std::string& text) {
  if (text.find_first_not_of("0123456789.-") != std::string::npos || text == ".") return;
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) return;
  if (dot + 1 == text.size()) {
    text.pop_back();
    return;
  }
  const std::size_t lastNonZero = text.find_last_not_of('0');
  if (lastNonZero + 1 == text.size()) return;
  if (lastNonZero == dot) {
    if (dot == 0) {
      text = "0";
    } else {
      text.erase(dot);
    }
  } else {
    text.erase(lastNonZero + 1);
  }
}

// ---- Comparing, hashing, maps

int StringTools::iCompare(std::string a, std::string b) {
  // The parameters are copies, so lowering them leaves the caller's strings alone. Bytes compare
  // as signed values, so bytes from 0x80 up sort before ASCII; "abc" against "ABD" gives 'c' - 'd'
  // = -1.
  makeLower(a);
  makeLower(b);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return signedValue(a[i]) - signedValue(b[i]);
  }
  const std::int64_t difference =
      static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size());
  // A length difference beyond the int range is clamped rather than truncated, so its sign always
  // survives.
  return static_cast<int>(std::clamp<std::int64_t>(difference, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

bool StringTools::subMatch(const std::string& text, const std::string& part, std::size_t pos) {
  // A pos past the end gives false; an empty part at pos equal to the length matches.
  if (pos > text.size() || part.size() > text.size() - pos) return false;
  return text.compare(pos, part.size(), part) == 0;
}

bool StringTools::subIMatch(std::string text, std::string part, std::size_t pos) {
  makeLower(text);
  makeLower(part);
  return subMatch(text, part, pos);
}

unsigned long StringTools::hash(const std::string& text) {
  unsigned long h = 0;
  // Each step multiplies by 37 and adds the signed byte, wrapping modulo the width of unsigned
  // long: "ab" gives 97 * 37 + 98 = 3687, and a byte 0xFF adds -1 through the wrap.
  for (char c : text) h = h * 37 + static_cast<unsigned long>(static_cast<long>(signedValue(c)));
  return h;
}

// The same walk in 64 bits, so it agrees with hash wherever unsigned long has 64 bits.
std::uint64_t StringTools::hashLarge(const std::string& text) {
  std::uint64_t h = 0;
  for (char c : text) {
    h = h * 37 + static_cast<std::uint64_t>(static_cast<std::int64_t>(signedValue(c)));
  }
  return h;
}

std::string StringTools::stringXOR(std::string a, std::string b) {
  // The result takes the longer length, bytes beyond the shorter text unchanged; on equal lengths
  // b is the one changed, which gives the same bytes. "abc" with "  " gives "ABc".
  std::string& longer = a.size() > b.size() ? a : b;
  const std::string& shorter = a.size() > b.size() ? b : a;
  for (std::size_t i = 0; i < shorter.size(); ++i) {
    longer[i] = static_cast<char>(longer[i] ^ shorter[i]);
  }
  return std::move(longer);
}

bool StringTools::isWord(const std::string& text) {
  for (char c : text) {
    // TAB, LF and CR are allowed; any other byte up to 31 fails. Because bytes are read as signed,
    // bytes from 0x80 up are negative and fail too, while DEL (127) passes.
    if (c != '\t' && c != '\n' && c != '\r' && signedValue(c) <= 31) return false;
  }
  return true;
}

// Bytes before the first keySeparator of a pair form the key (a pairSeparator among them
// included); later keySeparators belong to the value. "a=1;b=x=y;=3;c" gives a->1, b->x=y and
// c->"", and drops the pair with the empty key; a repeated key keeps its last value.
void StringTools::toMap(const std::string& text, char pairSeparator, char keySeparator,
                        std::map<std::string, std::string>& map) {
  map.clear();
  std::string key;
  std::string value;
  bool inValue = false;
  auto store = [&]() {
    if (!key.empty()) map[key] = value;
    key.clear();
    value.clear();
    inValue = false;
  };
  for (char c : text) {
    if (!inValue) {
      if (c == keySeparator) {
        inValue = true;
      } else {
        key += c;
      }
    } else if (c == pairSeparator) {
      store();
    } else {
      value += c;
    }
  }
  store();
}

// value is left untouched when the key is missing.
bool StringTools::getMapVal(const std::map<std::string, std::string>& map, const std::string& key,
                            std::string& value) {
  const auto it = map.find(key);
  if (it == map.end()) return false;
  value = it->second;
  return true;
}

// An empty answer does not tell a missing key from one stored with an empty value; the bool form
// above does.
std::string StringTools::getMapVal(const std::map<std::string, std::string>& map,
                                   const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}

}  // namespace Zorvat
