/*
 * Splits narrow and wide text into lists, sets, maps and multimaps. It also cuts a text at one
 * separator, breaks a command line into arguments, and joins containers back into text. Each split
 * builds one SplitRecord, whose advance() moves forward one piece at a time and sets pieceStart
 * and pieceEnd. internalSplitList and internalSplitMap loop over advance() and copy out each piece
 * they accept. The SplitQuoted option replaces the plain searches with findEndEscaping, and a join
 * with SplitQuoted passes each element through internalEncode. The left, right, tLeft and tRight
 * cuts use a single find or rfind instead of a record.
 */
#include "corelib/base/StringSplitter.h"

#include <algorithm>
#include <utility>

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

namespace {

// Trimming treats exactly the characters of whitespace(), or whitespaceW() for wide text, as
// blanks.
bool isBlank(char c) { return StringTools::whitespace().find(c) != std::string::npos; }
bool isBlank(wchar_t c) { return StringTools::whitespaceW().find(c) != std::wstring::npos; }

// SplitChar and SplitFirstOf always consume one character; only SplitString consumes the whole
// separator.
template <class S>
std::size_t separatorLength(StringSplitter::SplitType type, const S& sep) {
  return type == StringSplitter::SplitString ? sep.size() : 1;
}

// Does a separator of this kind stand at text[i], wholly before `end`?
template <class S>
bool separatorAt(StringSplitter::SplitType type, const S& sep, const S& text, std::size_t i,
                 std::size_t end) {
  switch (type) {
    case StringSplitter::SplitChar:
      return text[i] == sep[0];
    case StringSplitter::SplitFirstOf:
      return sep.find(text[i]) != S::npos;
    case StringSplitter::SplitString:
      // The size check keeps a SplitString match from reaching past end, which lies inside the
      // text when findKV searches within a piece.
      return sep.size() <= end - i && text.compare(i, sep.size(), sep) == 0;
  }
  return false;
}

// First separator in [from, end), or `end`, with the plain searches.
template <class S>
std::size_t findSeparator(StringSplitter::SplitType type, const S& sep, const S& text,
                          std::size_t from, std::size_t end) {
  // Searching [from, end) instead of up to the text's end lets findKV look for the pair separator
  // only inside the current piece.
  auto first = text.begin() + static_cast<std::ptrdiff_t>(from);
  auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
  typename S::const_iterator it;
  switch (type) {
    case StringSplitter::SplitChar:
      it = std::find(first, last, sep[0]);
      break;
    case StringSplitter::SplitFirstOf:
      it = std::find_first_of(first, last, sep.begin(), sep.end());
      break;
    case StringSplitter::SplitString:
    default:
      // std::search with an empty separator would match at from; both callers check for an empty
      // separator before calling this.
      it = std::search(first, last, sep.begin(), sep.end());
      break;
  }
  return static_cast<std::size_t>(it - text.begin());
}

}  // namespace

// ------------------------------------------------------------------------------ record

template <class S>
StringSplitter::SplitRecord<S>::SplitRecord(const S& t, SplitType ty, Char sep, std::int32_t opts,
                                            std::uint64_t max)
    : text(t), type(ty), separator(1, sep), options(opts), maxCount(max) {}

template <class S>
StringSplitter::SplitRecord<S>::SplitRecord(const S& t, SplitType ty, const S& sep,
                                            std::int32_t opts, std::uint64_t max)
    : text(t), type(ty), separator(sep), options(opts), maxCount(max) {}

// Map records take no limit, so maxCount is 0.
template <class S>
StringSplitter::SplitRecord<S>::SplitRecord(const S& t, SplitType ty, Char sep, Char pairSep,
                                            std::int32_t opts)
    : text(t), type(ty), separator(1, sep), pairSeparator(1, pairSep), options(opts), maxCount(0) {}

template <class S>
StringSplitter::SplitRecord<S>::SplitRecord(const S& t, SplitType ty, const S& sep,
                                            const S& pairSep, std::int32_t opts)
    : text(t), type(ty), separator(sep), pairSeparator(pairSep), options(opts), maxCount(0) {}

template <class S>
bool StringSplitter::SplitRecord<S>::advance() {
  scanPos = nextPos;
  // A text that ends in a separator gives no empty last piece: for "a," the second call starts at
  // 2 and stops. An empty text gives no piece at all.
  if (scanPos >= text.size()) return false;
  std::size_t pos;
  if (separator.empty()) {
    // An empty separator string or set would never move on; it does not separate.
    pos = text.size();
  } else if (options & SplitQuoted) {
    pos = findEndEscaping(separator, scanPos, text.size());
  } else {
    pos = findSeparator(type, separator, text, scanPos, text.size());
  }
  sepPos = pos;
  pieceStart = scanPos;
  pieceEnd = sepPos;
  // When no separator is found, nextPos goes one past the end so that the next call stops; "a,,b"
  // split on ',' gives "a", "" and "b".
  nextPos = sepPos + (pos == text.size() ? 1 : separatorLength(type, separator));
  // Trimming runs after nextPos is set, so it only narrows the piece and never changes where the
  // next piece starts.
  if (options & SplitTrim) trim();
  return true;
}

// Quote state: one open quote at most; a quote of the other kind replaces it. A backslash only
// keeps the next quote character from opening or closing a quote; it does not protect a
// separator outside quotes.
template <class S>
std::size_t StringSplitter::SplitRecord<S>::findEndEscaping(const S& sep, std::size_t pos,
                                                            std::size_t end) const {
  Char quote = 0;
  bool backslash = false;
  // With ',' and SplitQuoted, a,"b,c",d gives the pieces a, "b,c" and d, and the quote characters
  // stay in the pieces.
  for (std::size_t i = pos; i < end; ++i) {
    // The separator test comes before the character is examined, so a separator that is itself a
    // quote or a backslash still splits while no quote is open.
    if (quote == 0 && separatorAt(type, sep, text, i, end)) return i;
    Char c = text[i];
    if (c == '\'') {
      if (backslash) {
        backslash = false;
      } else {
        // An escaped single quote leaves the quote state alone. An unescaped one opens a single
        // quote, closes it, or replaces an open double quote.
        quote = quote == '\'' ? Char(0) : Char('\'');
      }
    } else if (c == '\\') {
      backslash = !backslash;
    } else if (c == '"' && !backslash) {
      quote = quote == '"' ? Char(0) : Char('"');
    } else {
      backslash = false;
    }
  }
  return end;
}

// Moves pieceStart forward and pieceEnd back past blanks; an all-blank piece ends up empty, with
// both ends at the old pieceEnd.
template <class S>
void StringSplitter::SplitRecord<S>::trim() {
  while (pieceStart < pieceEnd && isBlank(text[pieceStart])) ++pieceStart;
  while (pieceEnd > pieceStart && isBlank(text[pieceEnd - 1])) --pieceEnd;
}

template <class S>
void StringSplitter::SplitRecord<S>::findKV(std::size_t& keyStart, std::size_t& keyEnd,
                                            std::size_t& valueStart, std::size_t& valueEnd) const {
  std::size_t p = pieceEnd;
  if (!pairSeparator.empty()) {
    // With SplitQuoted, a pair separator inside quotes is skipped, so the first unquoted one
    // splits the key from the value.
    p = (options & SplitQuoted) ? findEndEscaping(pairSeparator, pieceStart, pieceEnd)
                                : findSeparator(type, pairSeparator, text, pieceStart, pieceEnd);
  }
  keyStart = pieceStart;
  valueEnd = pieceEnd;
  // Without a pair separator, or when none lies in the piece, the whole piece is the key and the
  // value is empty.
  if (p < pieceEnd) {
    keyEnd = p;
    valueStart = p + separatorLength(type, pairSeparator);
  } else {
    keyEnd = pieceEnd;
    valueStart = pieceEnd;
  }
  // Only the inner ends are trimmed here, because advance() already trimmed the outer ends under
  // the same option; "k = v" with '=' gives key "k" and value "v".
  if (options & SplitTrim) {
    while (keyEnd > keyStart && isBlank(text[keyEnd - 1])) --keyEnd;
    while (valueStart < valueEnd && isBlank(text[valueStart])) ++valueStart;
  }
}

template <class S>
bool StringSplitter::SplitRecord<S>::haveData() const {
  // Without SplitSkipEmpty every piece counts, empty ones included.
  return !(options & SplitSkipEmpty) || pieceStart < pieceEnd;
}

template <class S>
bool StringSplitter::SplitRecord<S>::haveK(std::size_t keyStart, std::size_t keyEnd) const {
  return !(options & SplitSkipEmpty) || keyStart < keyEnd;
}

template <class S>
bool StringSplitter::SplitRecord<S>::haveV(std::size_t valueStart, std::size_t valueEnd) const {
  // Values use their own option, SplitSkipEmptyValue, so a map can keep keys with empty values
  // while still dropping empty keys.
  return !(options & SplitSkipEmptyValue) || valueStart < valueEnd;
}

// ----------------------------------------------------------------------- collecting

template <class S, class C>
void StringSplitter::internalSplitList(SplitRecord<S> data, C& out) {
  // A maxCount of 0 and kNoLimit both mean no limit.
  const bool limited = data.maxCount != 0 && data.maxCount != kNoLimit;
  std::uint64_t taken = 0;
  while (data.advance()) {
    // Empty pieces that are skipped do not count toward maxCount.
    if (!data.haveData()) continue;
    // With maxCount 2, "a,b,c" gives "a" and then "b,c", because the second piece is stretched to
    // the text's end.
    if (limited && taken + 1 == data.maxCount) {
      // The last piece allowed takes the rest of the text.
      data.pieceEnd = data.text.size();
      data.nextPos = data.text.size();
      if (data.options & SplitTrim) data.trim();
    }
    // Insert at the end keeps order and duplicates in lists and vectors, while a set keeps one
    // copy of each value in sorted order.
    out.insert(out.end(), S(data.text, data.pieceStart, data.pieceEnd - data.pieceStart));
    // taken advances only under a limit, and the break ends the loop once the stretched last piece
    // has been added.
    if (limited && ++taken == data.maxCount) break;
  }
}

template <class S, class M>
void StringSplitter::internalSplitMap(SplitRecord<S> data, M& out) {
  while (data.advance()) {
    std::size_t ks, ke, vs, ve;
    data.findKV(ks, ke, vs, ve);
    // Map splitting does not call haveData(); an empty piece has an empty key, so SplitSkipEmpty
    // drops it through haveK().
    if (!data.haveK(ks, ke) || !data.haveV(vs, ve)) continue;
    // A map keeps the first value of a key; a multimap appends behind equal keys.
    out.emplace(S(data.text, ks, ke - ks), S(data.text, vs, ve - vs));
  }
}

// The public forms build one record each and fill the container.
#define ZORVAT_SPLIT_FORMS(Container, Name)                                                       \
  Container<std::string> StringSplitter::Name(const std::string& text, char sep,                  \
                                              std::int32_t options, std::uint64_t maxCount) {     \
    Container<std::string> out;                                                                   \
    internalSplitList(SplitData(text, SplitChar, sep, options, maxCount), out);                   \
    return out;                                                                                   \
  }                                                                                               \
  Container<std::string> StringSplitter::Name(const std::string& text, const std::string& sep,    \
                                              std::int32_t options, std::uint64_t maxCount) {     \
    Container<std::string> out;                                                                   \
    internalSplitList(SplitData(text, SplitString, sep, options, maxCount), out);                 \
    return out;                                                                                   \
  }                                                                                               \
  Container<std::string> StringSplitter::Name##FirstOf(                                           \
      const std::string& text, const std::string& seps, std::int32_t options,                     \
      std::uint64_t maxCount) {                                                                   \
    Container<std::string> out;                                                                   \
    internalSplitList(SplitData(text, SplitFirstOf, seps, options, maxCount), out);               \
    return out;                                                                                   \
  }                                                                                               \
  Container<std::wstring> StringSplitter::Name(const std::wstring& text, wchar_t sep,             \
                                               std::int32_t options, std::uint64_t maxCount) {    \
    Container<std::wstring> out;                                                                  \
    internalSplitList(SplitDataW(text, SplitChar, sep, options, maxCount), out);                  \
    return out;                                                                                   \
  }                                                                                               \
  Container<std::wstring> StringSplitter::Name(const std::wstring& text, const std::wstring& sep, \
                                               std::int32_t options, std::uint64_t maxCount) {    \
    Container<std::wstring> out;                                                                  \
    internalSplitList(SplitDataW(text, SplitString, sep, options, maxCount), out);                \
    return out;                                                                                   \
  }                                                                                               \
  Container<std::wstring> StringSplitter::Name##FirstOf(                                          \
      const std::wstring& text, const std::wstring& seps, std::int32_t options,                   \
      std::uint64_t maxCount) {                                                                   \
    Container<std::wstring> out;                                                                  \
    internalSplitList(SplitDataW(text, SplitFirstOf, seps, options, maxCount), out);              \
    return out;                                                                                   \
  }

// Aliases with one template parameter, so that each container fits the macro's
// Container<std::string> form.
template <class T>
using ListOf = std::list<T>;
template <class T>
using VectorOf = std::vector<T>;
template <class T>
using SetOf = std::set<T>;
template <class T>
using MultiSetOf = std::multiset<T>;

// Each use defines six functions: char, string and first-of separators, each in a narrow and a
// wide form.
ZORVAT_SPLIT_FORMS(ListOf, toList)
ZORVAT_SPLIT_FORMS(VectorOf, toVector)
ZORVAT_SPLIT_FORMS(SetOf, toSet)
ZORVAT_SPLIT_FORMS(MultiSetOf, toMultiSet)

#undef ZORVAT_SPLIT_FORMS

#define ZORVAT_MAP_FORMS(Container, Name)                                                        \
  Container<std::string, std::string> StringSplitter::Name(const std::string& text, char sep,    \
                                                           char pairSep, std::int32_t options) { \
    Container<std::string, std::string> out;                                                     \
    internalSplitMap(SplitData(text, SplitChar, sep, pairSep, options), out);                    \
    return out;                                                                                  \
  }                                                                                              \
  Container<std::string, std::string> StringSplitter::Name(                                      \
      const std::string& text, const std::string& sep, const std::string& pairSep,               \
      std::int32_t options) {                                                                    \
    Container<std::string, std::string> out;                                                     \
    internalSplitMap(SplitData(text, SplitString, sep, pairSep, options), out);                  \
    return out;                                                                                  \
  }                                                                                              \
  Container<std::string, std::string> StringSplitter::Name##FirstOf(                             \
      const std::string& text, const std::string& seps, const std::string& pairSeps,             \
      std::int32_t options) {                                                                    \
    Container<std::string, std::string> out;                                                     \
    internalSplitMap(SplitData(text, SplitFirstOf, seps, pairSeps, options), out);               \
    return out;                                                                                  \
  }                                                                                              \
  Container<std::wstring, std::wstring> StringSplitter::Name(                                    \
      const std::wstring& text, wchar_t sep, wchar_t pairSep, std::int32_t options) {            \
    Container<std::wstring, std::wstring> out;                                                   \
    internalSplitMap(SplitDataW(text, SplitChar, sep, pairSep, options), out);                   \
    return out;                                                                                  \
  }                                                                                              \
  Container<std::wstring, std::wstring> StringSplitter::Name(                                    \
      const std::wstring& text, const std::wstring& sep, const std::wstring& pairSep,            \
      std::int32_t options) {                                                                    \
    Container<std::wstring, std::wstring> out;                                                   \
    internalSplitMap(SplitDataW(text, SplitString, sep, pairSep, options), out);                 \
    return out;                                                                                  \
  }                                                                                              \
  Container<std::wstring, std::wstring> StringSplitter::Name##FirstOf(                           \
      const std::wstring& text, const std::wstring& seps, const std::wstring& pairSeps,          \
      std::int32_t options) {                                                                    \
    Container<std::wstring, std::wstring> out;                                                   \
    internalSplitMap(SplitDataW(text, SplitFirstOf, seps, pairSeps, options), out);              \
    return out;                                                                                  \
  }

template <class K, class V>
using MapOf = std::map<K, V>;
// A multimap keeps every pair, including repeated keys, in key order.
template <class K, class V>
using MultiMapOf = std::multimap<K, V>;

ZORVAT_MAP_FORMS(MapOf, toMap)
ZORVAT_MAP_FORMS(MultiMapOf, toMultiMap)

#undef ZORVAT_MAP_FORMS

// ----------------------------------------------------------------------------- verifyMap

namespace {

// Returns each listed key that has no entry in m, as a sorted set, so a key listed twice is
// reported once.
template <class M, class L>
std::set<typename M::key_type> missingKeys(const M& m, const L& keys) {
  std::set<typename M::key_type> missing;
  for (const auto& key : keys) {
    if (m.find(key) == m.end()) missing.insert(key);
  }
  return missing;
}

// Key lists given as one string are split at ',' with blanks trimmed, empty names dropped and
// quoted commas kept, so "a, b,,c" names a, b and c.
constexpr std::int32_t kKeyListOptions =
    StringSplitter::SplitTrim | StringSplitter::SplitSkipEmpty | StringSplitter::SplitQuoted;

}  // namespace

std::set<std::string> StringSplitter::verifyMap(const std::map<std::string, std::string>& m,
                                                const std::list<std::string>& keys) {
  return missingKeys(m, keys);
}
std::set<std::string> StringSplitter::verifyMap(const std::multimap<std::string, std::string>& m,
                                                const std::list<std::string>& keys) {
  return missingKeys(m, keys);
}
std::set<std::string> StringSplitter::verifyMap(const std::map<std::string, std::string>& m,
                                                const std::string& keys) {
  return missingKeys(m, toList(keys, ',', kKeyListOptions));
}
std::set<std::string> StringSplitter::verifyMap(const std::multimap<std::string, std::string>& m,
                                                const std::string& keys) {
  return missingKeys(m, toList(keys, ',', kKeyListOptions));
}
std::set<std::wstring> StringSplitter::verifyMap(const std::map<std::wstring, std::wstring>& m,
                                                 const std::list<std::wstring>& keys) {
  return missingKeys(m, keys);
}
std::set<std::wstring> StringSplitter::verifyMap(const std::multimap<std::wstring, std::wstring>& m,
                                                 const std::list<std::wstring>& keys) {
  return missingKeys(m, keys);
}
std::set<std::wstring> StringSplitter::verifyMap(const std::map<std::wstring, std::wstring>& m,
                                                 const std::wstring& keys) {
  return missingKeys(m, toList(keys, L',', kKeyListOptions));
}
std::set<std::wstring> StringSplitter::verifyMap(const std::multimap<std::wstring, std::wstring>& m,
                                                 const std::wstring& keys) {
  return missingKeys(m, toList(keys, L',', kKeyListOptions));
}

// ---------------------------------------------------------------------------------- cuts

namespace {

// Cut at `pos` (npos: the separator is missing and counts as standing at the end).
template <class S>
Tuple<S> tupleAt(const S& text, std::size_t pos, std::size_t sepLength) {
  // Without a separator, first is the whole text and second is left as constructed; otherwise the
  // separator itself goes to neither side.
  Tuple<S> t;
  if (pos == S::npos) {
    t.first = text;
  } else {
    t.first = text.substr(0, pos);
    t.second = text.substr(pos + sepLength);
  }
  return t;
}

// Returns the part before the separator and removes that part and the separator from text: "a=b=c"
// with '=' returns "a" and leaves "b=c". Without a separator, the whole text is returned and text
// becomes empty.
template <class S>
S leftAt(S& text, std::size_t pos, std::size_t sepLength) {
  if (pos == S::npos) {
    S piece = std::move(text);
    // clear() after the move leaves text empty, whatever state the move left it in.
    text.clear();
    return piece;
  }
  S piece = text.substr(0, pos);
  text.erase(0, pos + sepLength);
  return piece;
}

// Returns the part after the separator and cuts text back to before it: "a.b.c" with rfind of '.'
// returns "c" and leaves "a.b". Without a separator, nothing is returned and text is unchanged.
template <class S>
S rightAt(S& text, std::size_t pos, std::size_t sepLength) {
  if (pos == S::npos) return S();
  S piece = text.substr(pos + sepLength);
  text.resize(pos);
  return piece;
}

}  // namespace

std::string StringSplitter::left(std::string& text, char sep) {
  // left and leftFirstOf cut at the first separator; an empty separator string is found at 0,
  // which gives an empty result and leaves the text unchanged.
  return leftAt(text, text.find(sep), 1);
}
std::string StringSplitter::left(std::string& text, const std::string& sep) {
  return leftAt(text, text.find(sep), sep.size());
}
std::string StringSplitter::leftFirstOf(std::string& text, const std::string& seps) {
  // An empty set is never found, so the whole text is returned and text is cleared.
  return leftAt(text, text.find_first_of(seps), 1);
}
std::wstring StringSplitter::left(std::wstring& text, wchar_t sep) {
  return leftAt(text, text.find(sep), 1);
}
std::wstring StringSplitter::left(std::wstring& text, const std::wstring& sep) {
  return leftAt(text, text.find(sep), sep.size());
}
std::wstring StringSplitter::leftFirstOf(std::wstring& text, const std::wstring& seps) {
  return leftAt(text, text.find_first_of(seps), 1);
}

// rfind of an empty separator gives the end of the text: the result is empty and the text
// stays as it is.
std::string StringSplitter::right(std::string& text, char sep) {
  return rightAt(text, text.rfind(sep), 1);
}
std::string StringSplitter::right(std::string& text, const std::string& sep) {
  return rightAt(text, text.rfind(sep), sep.size());
}
std::string StringSplitter::rightFirstOf(std::string& text, const std::string& seps) {
  // rightFirstOf cuts at the last character that belongs to seps.
  return rightAt(text, text.find_last_of(seps), 1);
}
std::wstring StringSplitter::right(std::wstring& text, wchar_t sep) {
  return rightAt(text, text.rfind(sep), 1);
}
std::wstring StringSplitter::right(std::wstring& text, const std::wstring& sep) {
  return rightAt(text, text.rfind(sep), sep.size());
}
std::wstring StringSplitter::rightFirstOf(std::wstring& text, const std::wstring& seps) {
  return rightAt(text, text.find_last_of(seps), 1);
}

Tuple<std::string> StringSplitter::tLeft(const std::string& text, char sep) {
  // The t forms leave the text alone and return both sides: tLeft("k=v", '=') gives "k" and "v",
  // and a missing separator gives the whole text as first.
  return tupleAt(text, text.find(sep), 1);
}
Tuple<std::string> StringSplitter::tLeft(const std::string& text, const std::string& sep) {
  return tupleAt(text, text.find(sep), sep.size());
}
Tuple<std::string> StringSplitter::tLeftFirstOf(const std::string& text, const std::string& seps) {
  return tupleAt(text, text.find_first_of(seps), 1);
}
Tuple<std::wstring> StringSplitter::tLeft(const std::wstring& text, wchar_t sep) {
  return tupleAt(text, text.find(sep), 1);
}
Tuple<std::wstring> StringSplitter::tLeft(const std::wstring& text, const std::wstring& sep) {
  return tupleAt(text, text.find(sep), sep.size());
}
Tuple<std::wstring> StringSplitter::tLeftFirstOf(const std::wstring& text,
                                                 const std::wstring& seps) {
  return tupleAt(text, text.find_first_of(seps), 1);
}

Tuple<std::string> StringSplitter::tRight(const std::string& text, char sep) {
  // tRight cuts at the last separator, so tRight("a.b.c", '.') gives "a.b" and "c".
  return tupleAt(text, text.rfind(sep), 1);
}
Tuple<std::string> StringSplitter::tRight(const std::string& text, const std::string& sep) {
  return tupleAt(text, text.rfind(sep), sep.size());
}
Tuple<std::string> StringSplitter::tRightFirstOf(const std::string& text, const std::string& seps) {
  return tupleAt(text, text.find_last_of(seps), 1);
}
Tuple<std::wstring> StringSplitter::tRight(const std::wstring& text, wchar_t sep) {
  return tupleAt(text, text.rfind(sep), 1);
}
Tuple<std::wstring> StringSplitter::tRight(const std::wstring& text, const std::wstring& sep) {
  return tupleAt(text, text.rfind(sep), sep.size());
}
Tuple<std::wstring> StringSplitter::tRightFirstOf(const std::wstring& text,
                                                  const std::wstring& seps) {
  return tupleAt(text, text.find_last_of(seps), 1);
}

// ------------------------------------------------------------------------ argument strings

namespace {

// Appends the character a backslash sequence inside quotes stands for.
void appendUnescaped(std::string& word, char c) {
  // Escaped quotes stand for themselves and \0 adds nothing. The C letter escapes become control
  // characters, and any other pair is kept as written with its backslash, so \x stays \x.
  switch (c) {
    case '"':
    case '\'':
      word.push_back(c);
      break;
    case '0':
      break;
    case 'a':
      word.push_back('\a');
      break;
    case 'b':
      word.push_back('\b');
      break;
    case 'f':
      word.push_back('\f');
      break;
    case 'n':
      word.push_back('\n');
      break;
    case 'r':
      word.push_back('\r');
      break;
    case 't':
      word.push_back('\t');
      break;
    case 'v':
      word.push_back('\v');
      break;
    default:
      word.push_back('\\');
      word.push_back(c);
      break;
  }
}

}  // namespace

std::vector<std::string> StringSplitter::splitArgString(const std::string& commandLine,
                                                        bool unescape) {
  // Example: run "a b" 'c' gives run, a b and c.
  std::vector<std::string> args;
  std::string word;
  char quote = 0;
  bool backslash = false;

  // A word loses its quotes only when it is wholly wrapped in one kind of quote, so x"a b" keeps
  // its quotes. At the end, a word whose quote never closed loses a trailing quote character.
  auto finish = [&](bool atEnd) {
    bool doubleQuoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
    bool singleQuoted = !word.empty() && word.front() == '\'' && word.back() == '\'';
    if (doubleQuoted || singleQuoted) {
      // A lone single quote becomes an empty argument.
      word = word.size() >= 2 ? word.substr(1, word.size() - 2) : std::string();
    } else if (atEnd && quote != 0 && !word.empty() && word.back() == quote) {
      word.pop_back();
    }
    args.push_back(std::move(word));
    word.clear();
  };

  for (char c : commandLine) {
    // Everything after the first line feed is ignored.
    if (c == '\n') break;
    if (quote == 0) {
      // Outside quotes only the space separates words, runs of spaces give no empty words, and a
      // backslash is an ordinary character.
      if (c == ' ') {
        if (!word.empty()) finish(false);
        continue;
      }
      // An opening quote stays in the word, and finish() strips it later if it wraps the whole
      // word.
      if (c == '"' || c == '\'') quote = c;
      word.push_back(c);
    } else if (backslash) {
      if (unescape) {
        appendUnescaped(word, c);
      } else {
        word.push_back(c);
      }
      backslash = false;
    } else if (c == quote) {
      word.push_back(c);
      quote = 0;
    } else if (c == '\\') {
      backslash = true;
      // Without unescape, both the backslash and the next character are kept as written.
      if (!unescape) word.push_back(c);
    } else {
      word.push_back(c);
    }
  }
  // A word is finished only when it is non-empty, so an empty command line gives no arguments,
  // while "" on its own still gives one empty argument.
  if (!word.empty()) finish(true);
  return args;
}

// --------------------------------------------------------------------------------- joining

// Quotes an element so that a SplitQuoted split on `sep` (and `pairSep`) gives it back whole.
std::string StringSplitter::internalEncode(const std::string& element, const std::string& sep,
                                           const std::string& pairSep) {
  bool exclamation = false;
  bool space = false;
  bool doubleQuote = false;
  bool singleQuote = false;
  bool backslash = false;
  // Looks for characters that need quoting; the character after a backslash is not counted unless
  // it is '!', which always counts.
  for (char c : element) {
    if (c == '!') {
      exclamation = true;
      backslash = false;
    } else if (backslash) {
      backslash = false;
    } else if (c == ' ') {
      space = true;
    } else if (c == '"') {
      doubleQuote = true;
    } else if (c == '\'') {
      singleQuote = true;
    } else if (c == '\\') {
      backslash = true;
    }
  }
  auto enclosed = [&element](char q) {
    std::string r;
    r.reserve(element.size() + 2);
    r.push_back(q);
    r += element;
    r.push_back(q);
    return r;
  };
  // With nothing special in it, an element is quoted only when it holds sep or pairSep, so a,b
  // with ',' becomes "a,b".
  if (!exclamation && !space && !doubleQuote && !singleQuote) {
    bool holdsSep = (!sep.empty() && element.find(sep) != std::string::npos) ||
                    (!pairSep.empty() && element.find(pairSep) != std::string::npos);
    return holdsSep ? enclosed('"') : element;
  }
  // Otherwise the quote kind that does not occur is used: a b becomes "a b", and say "hi" becomes
  // 'say "hi"'.
  if (!doubleQuote) return enclosed('"');
  if (!singleQuote) return enclosed('\'');

  // Both quote kinds are present: each double quote becomes '"', each single quote becomes "'",
  // each space becomes ' ', and each separator is wrapped in double quotes, so no quote stays open
  // between pieces.
  std::string result;
  result.reserve(element.size() * 2);
  for (std::size_t i = 0; i < element.size();) {
    const std::string* found = nullptr;
    // At each position, separators are matched before single characters, and sep before pairSep.
    if (!sep.empty() && element.compare(i, sep.size(), sep) == 0) {
      found = &sep;
    } else if (!pairSep.empty() && element.compare(i, pairSep.size(), pairSep) == 0) {
      found = &pairSep;
    }
    if (found != nullptr) {
      result.push_back('"');
      result += *found;
      result.push_back('"');
      i += found->size();
      continue;
    }
    char c = element[i++];
    if (c == '"') {
      result += "'\"'";
    } else if (c == '\'') {
      result += "\"'\"";
    } else if (c == ' ') {
      result += "' '";
    } else {
      result.push_back(c);
    }
  }
  return result;
}

template <class S>
void StringSplitter::internalJoin(std::string& result, const std::string& element, const S& sep,
                                  std::int32_t options) {
  // A separator is added only once result holds text, so leading empty elements add nothing: {"",
  // "a"} with ',' gives "a".
  if (!result.empty()) result += sep;
  if (options & SplitQuoted) {
    // List elements are encoded with an empty pairSep, so only sep can force quoting.
    result += internalEncode(element, sep, std::string());
  } else {
    result += element;
  }
}

void StringSplitter::internalJoin(std::string& result, const std::string& key,
                                  const std::string& value, const std::string& sep,
                                  const std::string& pairSep, std::int32_t options) {
  if (!result.empty()) result += sep;
  if (options & SplitQuoted) {
    // Key and value are encoded against both separators, since findKV splits at the first unquoted
    // pair separator.
    result += internalEncode(key, sep, pairSep);
    result += pairSep;
    result += internalEncode(value, sep, pairSep);
  } else {
    result += key;
    result += pairSep;
    result += value;
  }
}

namespace {

// Takes the joiner as a function pointer so that the four list-like containers share one loop.
template <class C>
std::string joinElements(const C& c, const std::string& sep, std::int32_t options,
                         void (*joinOne)(std::string&, const std::string&, const std::string&,
                                         std::int32_t)) {
  std::string result;
  for (const auto& element : c) joinOne(result, element, sep, options);
  return result;
}

}  // namespace

std::string StringSplitter::join(const std::list<std::string>& c, const std::string& sep,
                                 std::int32_t options) {
  return joinElements(c, sep, options, &internalJoin<std::string>);
}
std::string StringSplitter::join(const std::vector<std::string>& c, const std::string& sep,
                                 std::int32_t options) {
  return joinElements(c, sep, options, &internalJoin<std::string>);
}
std::string StringSplitter::join(const std::set<std::string>& c, const std::string& sep,
                                 std::int32_t options) {
  return joinElements(c, sep, options, &internalJoin<std::string>);
}
std::string StringSplitter::join(const std::multiset<std::string>& c, const std::string& sep,
                                 std::int32_t options) {
  return joinElements(c, sep, options, &internalJoin<std::string>);
}
// The char forms wrap the separator in a one-character string.
std::string StringSplitter::join(const std::list<std::string>& c, char sep, std::int32_t options) {
  return join(c, std::string(1, sep), options);
}
std::string StringSplitter::join(const std::vector<std::string>& c, char sep,
                                 std::int32_t options) {
  return join(c, std::string(1, sep), options);
}
std::string StringSplitter::join(const std::set<std::string>& c, char sep, std::int32_t options) {
  return join(c, std::string(1, sep), options);
}
std::string StringSplitter::join(const std::multiset<std::string>& c, char sep,
                                 std::int32_t options) {
  return join(c, std::string(1, sep), options);
}

std::string StringSplitter::join(const std::map<std::string, std::string>& c,
                                 const std::string& sep, const std::string& pairSep,
                                 std::int32_t options) {
  std::string result;
  // Pairs come out in key order, as the map stores them, and a multimap gives every pair of a
  // repeated key.
  for (const auto& [key, value] : c) internalJoin(result, key, value, sep, pairSep, options);
  return result;
}
std::string StringSplitter::join(const std::multimap<std::string, std::string>& c,
                                 const std::string& sep, const std::string& pairSep,
                                 std::int32_t options) {
  std::string result;
  for (const auto& [key, value] : c) internalJoin(result, key, value, sep, pairSep, options);
  return result;
}
std::string StringSplitter::join(const std::map<std::string, std::string>& c, char sep,
                                 char pairSep, std::int32_t options) {
  return join(c, std::string(1, sep), std::string(1, pairSep), options);
}
std::string StringSplitter::join(const std::multimap<std::string, std::string>& c, char sep,
                                 char pairSep, std::int32_t options) {
  return join(c, std::string(1, sep), std::string(1, pairSep), options);
}

}  // namespace ZorvatCorelib
