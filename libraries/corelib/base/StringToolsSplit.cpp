// Splitting texts at separators and joining containers of texts.

#include <utility>

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

namespace {

// The three separator kinds. find() gives the position of the next separator at or after
// `from` (npos when none) and size() its length.
template <class S>
struct CharSep {
  // The one separator character; the callers build the struct by aggregate initialisation, as in
  // {sep}.
  typename S::value_type c;
  std::size_t find(const S& s, std::size_t from) const { return s.find(c, from); }
  std::size_t size() const { return 1; }
  bool empty() const { return false; }
};

template <class S>
struct SetSep {
  // A reference to the caller's set, so the set must outlive the SetSep; every caller passes its
  // own argument or a local that lives through the whole split.
  const S& chars;
  // Any one character of the set ends a piece, which is why size() is 1 whatever the set's length.
  std::size_t find(const S& s, std::size_t from) const { return s.find_first_of(chars, from); }
  std::size_t size() const { return 1; }
  // An empty set matches nothing; splitTo and splitSetImpl test this and return an empty container
  // before splitting.
  bool empty() const { return chars.empty(); }
};

template <class S>
struct TextSep {
  const S& text;
  std::size_t find(const S& s, std::size_t from) const { return s.find(text, from); }
  // Multi-character separator: splitInto steps past all of it, e.g. with "::" in "a::b" find gives
  // 1 and the next piece starts at 3.
  std::size_t size() const { return text.size(); }
  // splitTo and splitSetImpl return empty containers for an empty text, since it would be found at
  // every position with length zero and the cursor would not move.
  bool empty() const { return text.empty(); }
};

// Hands over the whole text and leaves `s` empty; used when no separator is found.
template <class S>
S takeAll(S& s) {
  S piece = std::move(s);
  // A moved-from string is only in a valid but unspecified state, so clear() makes the caller's
  // text reliably empty.
  s.clear();
  return piece;
}

// The piece before the separator at `pos` (npos: none), removed from `s` with the separator.
template <class S>
S cutFront(S& s, std::size_t pos, std::size_t sepLength) {
  // No separator: the whole text becomes the piece and `s` ends up empty.
  if (pos == S::npos) return takeAll(s);
  S piece = s.substr(0, pos);
  // Example: s = "key=val", pos 3, length 1 gives the piece "key", and erasing 4 characters leaves
  // s = "val".
  s.erase(0, pos + sepLength);
  return piece;
}

// The piece after the separator at `pos`; `s` keeps what lies before it.
template <class S>
S cutBack(S& s, std::size_t pos, std::size_t sepLength) {
  // Same no-separator rule as cutFront.
  if (pos == S::npos) return takeAll(s);
  S piece = s.substr(pos + sepLength);
  // Example: s = "a/b/c", rfind gives 3, so the piece is "c" and resize(3) leaves s = "a/b".
  s.resize(pos);
  return piece;
}

template <class S>
S rsplitSubstrImpl(S& s, const S& sep) {
  std::size_t pos = s.rfind(sep);
  if (pos == S::npos) return takeAll(s);
  S piece = s.substr(0, pos);
  s.erase(0, pos + sep.size());
  return piece;
}

// Cuts `s` into `out`. `setForm` selects the rules of the character-set form for the rest
// after the last separator (see the header). `max` - 1 wraps for 0, which so sets no limit.
template <class S, class Sep, class C>
void splitInto(C& out, const S& s, const Sep& sep, std::size_t max, bool skipEmpty, bool setForm,
               bool unique) {
  if (s.empty()) return;
  // Every piece goes through add, so the duplicate test covers the pieces before the limit and the
  // rest alike.
  auto add = [&](S&& piece) {
    // Only containers with a find member, the multisets, can test for duplicates; for lists and
    // vectors the branch is compiled out and `unique` has no effect.
    if constexpr (requires { out.find(piece); }) {
      if (unique && out.find(piece) != out.end()) return;
    }
    out.insert(out.end(), std::move(piece));
  };
  // Example: max 2 gives limit 1, so once one piece is stored the rest is taken whole; max 1 gives
  // limit 0 and the whole text becomes one piece.
  const std::size_t limit = max - 1;
  std::size_t cur = 0;
  for (;;) {
    // The limit counts stored pieces, so skipped empty or duplicate pieces do not use it up.
    bool atLimit = out.size() == limit;
    // At the limit the search is skipped and the rest, separators included, becomes the last
    // piece: "a,b,c" with ',' and max 2 gives "a" and "b,c".
    std::size_t pos = atLimit ? S::npos : sep.find(s, cur);
    if (pos == S::npos) {
      S rest = s.substr(cur);
      // The character and text forms never keep an empty rest, so "a," gives only "a" even when
      // skipEmpty is false; the set form keeps it unless skipEmpty is set, and at the limit it
      // always keeps it.
      bool keep = setForm ? (atLimit || !rest.empty() || !skipEmpty) : !rest.empty();
      if (keep) add(std::move(rest));
      return;
    }
    // Adjacent separators give an empty piece here: "a,,b" yields "a", "", "b", or just "a", "b"
    // with skipEmpty.
    if (pos > cur || !skipEmpty) add(s.substr(cur, pos - cur));
    cur = pos + sep.size();
  }
}

template <class S, class Sep, class C>
C splitTo(const S& s, const Sep& sep, std::size_t max, bool skipEmpty, bool setForm) {
  C out;
  // A CharSep is never empty, so this only stops empty sets and texts.
  if (sep.empty()) return out;
  splitInto(out, s, sep, max, skipEmpty, setForm, false);
  return out;
}

// Same as splitTo but with a multiset result; this is the only path on which `unique` reaches
// splitInto.
template <class S, class Sep>
std::multiset<S> splitSetImpl(const S& s, const Sep& sep, std::size_t max, bool skipEmpty,
                              bool unique, bool setForm) {
  std::multiset<S> out;
  if (sep.empty()) return out;
  splitInto(out, s, sep, max, skipEmpty, setForm, unique);
  return out;
}

// "key<kv>value<pair>key<kv>value". A piece without a key-value separator that is followed by
// another pair becomes part of that pair's key; a last one is ignored. In the set form a zero
// character also ends a value.
template <class S, class PairSep, class KvSep>
std::multimap<S, S> splitMapImpl(const S& s, const PairSep& pairSep, const KvSep& kvSep,
                                 bool skipEmpty, bool unique) {
  // Scanning goes pair by pair from `cur`; each step first finds the key-value separator, then the
  // pair separator after it.
  std::multimap<S, S> out;
  std::size_t cur = 0;
  while (cur < s.size()) {
    // With no key-value separator left the scan ends, so a trailing piece without one adds
    // nothing.
    std::size_t kv = kvSep.find(s, cur);
    if (kv == S::npos) break;
    std::size_t valueStart = kv + kvSep.size();
    std::size_t end = valueStart <= s.size() ? pairSep.find(s, valueStart) : S::npos;
    std::size_t valueEnd = end == S::npos ? s.size() : end;
    // The key runs from cur to the key-value separator and may span earlier pair separators, which
    // is how a piece without a key-value separator joins the next key: "x;a=1" with ';' and '='
    // gives the key "x;a".
    S key = s.substr(cur, kv - cur);
    // skipEmpty drops only empty keys, and empty values are kept. With unique, a later pair whose
    // key is already stored is dropped, so the first value wins.
    bool skip = (skipEmpty && key.empty()) || (unique && out.find(key) != out.end());
    if (!skip) out.emplace(std::move(key), s.substr(valueStart, valueEnd - valueStart));
    // A value with no pair separator after it runs to the end of the text and closes the scan.
    if (end == S::npos) break;
    // Example: for "a=1;b=2" the first pair ends at 3 and cur becomes 4; the second pair finds no
    // pair separator and takes "2" up to the end.
    cur = end + pairSep.size();
  }
  return out;
}

// Pair separators of the set form: the set plus the zero character.
template <class S>
S withZero(const S& set) {
  // A copy, so the caller's set is unchanged.
  S chars = set;
  chars.push_back(typename S::value_type(0));
  return chars;
}

// The container's value_type is the string type, which is also the type of the result.
template <class C>
auto joinImpl(const C& c, const typename C::value_type& sep) {
  typename C::value_type result;
  for (const auto& item : c) {
    // The separator is added only once the result holds text, so leading empty items add nothing:
    // {"", "b"} joined with "," gives "b", while {"a", "b"} gives "a,b".
    if (!result.empty()) result += sep;
    result += item;
  }
  return result;
}

template <class M>
auto joinMapImpl(const M& m, const typename M::key_type& pairSep,
                 const typename M::key_type& kvSep) {
  typename M::key_type result;
  for (const auto& [key, value] : m) {
    // Each pair adds key, kvSep and value in the map's key order: {a:1, b:2} with ";" and "="
    // gives "a=1;b=2".
    if (!result.empty()) result += pairSep;
    result += key;
    result += kvSep;
    result += value;
  }
  return result;
}

template <class M>
std::map<typename M::key_type, typename M::mapped_type> firstOfEachKey(const M& m) {
  // map::insert keeps an existing key, so the first pair in the multimap's order wins.
  std::map<typename M::key_type, typename M::mapped_type> out;
  for (const auto& item : m) out.insert(item);
  return out;
}

}  // namespace

// ----------------------------------------------------------------------- single pieces

std::string StringTools::split(std::string& s, char sep) { return cutFront(s, s.find(sep), 1); }
// Splits at the first character found in the set; an empty set matches nothing, so the whole text
// is returned and `s` is cleared.
std::string StringTools::split(std::string& s, const std::string& sepSet) {
  return cutFront(s, s.find_first_of(sepSet), 1);
}
std::string StringTools::splitSubstr(std::string& s, const std::string& sep) {
  // An empty separator returns an empty piece and leaves `s` untouched.
  if (sep.empty()) return std::string();
  return cutFront(s, s.find(sep), sep.size());
}
std::wstring StringTools::split(std::wstring& s, wchar_t sep) {
  return cutFront(s, s.find(sep), 1);
}
std::wstring StringTools::split(std::wstring& s, const std::wstring& sepSet) {
  return cutFront(s, s.find_first_of(sepSet), 1);
}
std::wstring StringTools::splitSubstr(std::wstring& s, const std::wstring& sep) {
  if (sep.empty()) return std::wstring();
  return cutFront(s, s.find(sep), sep.size());
}

// Splits at the last occurrence; without one the whole text is returned and `s` becomes empty.
std::string StringTools::rsplit(std::string& s, char sep) { return cutBack(s, s.rfind(sep), 1); }
std::string StringTools::rsplit(std::string& s, const std::string& sepSet) {
  return cutBack(s, s.find_last_of(sepSet), 1);
}
std::wstring StringTools::rsplit(std::wstring& s, wchar_t sep) {
  return cutBack(s, s.rfind(sep), 1);
}
std::wstring StringTools::rsplit(std::wstring& s, const std::wstring& sepSet) {
  return cutBack(s, s.find_last_of(sepSet), 1);
}

std::string StringTools::rsplitSubstr(std::string& s, const std::string& sep) {
  if (sep.empty()) return std::string();
  return rsplitSubstrImpl(s, sep);
}
std::wstring StringTools::rsplitSubstr(std::wstring& s, const std::wstring& sep) {
  if (sep.empty()) return takeAll(s);
  return rsplitSubstrImpl(s, sep);
}

// ------------------------------------------------------------------------ whole texts

using WS = std::wstring;
using NS = std::string;

// Character form: the rest after the last separator is kept only when it is not empty.
std::list<NS> StringTools::splitList(const NS& s, char sep, std::size_t max, bool skipEmpty) {
  return splitTo<NS, CharSep<NS>, std::list<NS>>(s, {sep}, max, skipEmpty, false);
}
std::list<NS> StringTools::splitList(const NS& s, const NS& sepSet, std::size_t max,
                                     bool skipEmpty) {
  // The set form passes setForm true, so a trailing empty piece follows skipEmpty.
  return splitTo<NS, SetSep<NS>, std::list<NS>>(s, {sepSet}, max, skipEmpty, true);
}
std::list<NS> StringTools::splitSubstrList(const NS& s, const NS& sep, std::size_t max,
                                           bool skipEmpty) {
  // Text form: an empty separator returns an empty list.
  return splitTo<NS, TextSep<NS>, std::list<NS>>(s, {sep}, max, skipEmpty, false);
}
std::list<WS> StringTools::splitList(const WS& s, wchar_t sep, std::size_t max, bool skipEmpty) {
  return splitTo<WS, CharSep<WS>, std::list<WS>>(s, {sep}, max, skipEmpty, false);
}
std::list<WS> StringTools::splitList(const WS& s, const WS& sepSet, std::size_t max,
                                     bool skipEmpty) {
  return splitTo<WS, SetSep<WS>, std::list<WS>>(s, {sepSet}, max, skipEmpty, true);
}
std::list<WS> StringTools::splitSubstrList(const WS& s, const WS& sep, std::size_t max,
                                           bool skipEmpty) {
  return splitTo<WS, TextSep<WS>, std::list<WS>>(s, {sep}, max, skipEmpty, false);
}

// The vector overloads follow the list ones exactly; only the container differs.
std::vector<NS> StringTools::splitVector(const NS& s, char sep, std::size_t max, bool skipEmpty) {
  return splitTo<NS, CharSep<NS>, std::vector<NS>>(s, {sep}, max, skipEmpty, false);
}
std::vector<NS> StringTools::splitVector(const NS& s, const NS& sepSet, std::size_t max,
                                         bool skipEmpty) {
  return splitTo<NS, SetSep<NS>, std::vector<NS>>(s, {sepSet}, max, skipEmpty, true);
}
std::vector<NS> StringTools::splitSubstrVector(const NS& s, const NS& sep, std::size_t max,
                                               bool skipEmpty) {
  return splitTo<NS, TextSep<NS>, std::vector<NS>>(s, {sep}, max, skipEmpty, false);
}
std::vector<WS> StringTools::splitVector(const WS& s, wchar_t sep, std::size_t max,
                                         bool skipEmpty) {
  return splitTo<WS, CharSep<WS>, std::vector<WS>>(s, {sep}, max, skipEmpty, false);
}
std::vector<WS> StringTools::splitVector(const WS& s, const WS& sepSet, std::size_t max,
                                         bool skipEmpty) {
  return splitTo<WS, SetSep<WS>, std::vector<WS>>(s, {sepSet}, max, skipEmpty, true);
}
std::vector<WS> StringTools::splitSubstrVector(const WS& s, const WS& sep, std::size_t max,
                                               bool skipEmpty) {
  return splitTo<WS, TextSep<WS>, std::vector<WS>>(s, {sep}, max, skipEmpty, false);
}

// Multiset results come back sorted; with `unique`, a repeated piece is stored once.
std::multiset<NS> StringTools::splitSet(const NS& s, char sep, std::size_t max, bool skipEmpty,
                                        bool unique) {
  return splitSetImpl<NS>(s, CharSep<NS>{sep}, max, skipEmpty, unique, false);
}
std::multiset<NS> StringTools::splitSet(const NS& s, const NS& sepSet, std::size_t max,
                                        bool skipEmpty, bool unique) {
  return splitSetImpl<NS>(s, SetSep<NS>{sepSet}, max, skipEmpty, unique, true);
}
std::multiset<NS> StringTools::splitSubstrSet(const NS& s, const NS& sep, std::size_t max,
                                              bool skipEmpty, bool unique) {
  return splitSetImpl<NS>(s, TextSep<NS>{sep}, max, skipEmpty, unique, false);
}
std::multiset<WS> StringTools::splitSet(const WS& s, wchar_t sep, std::size_t max, bool skipEmpty,
                                        bool unique) {
  return splitSetImpl<WS>(s, CharSep<WS>{sep}, max, skipEmpty, unique, false);
}
std::multiset<WS> StringTools::splitSet(const WS& s, const WS& sepSet, std::size_t max,
                                        bool skipEmpty, bool unique) {
  return splitSetImpl<WS>(s, SetSep<WS>{sepSet}, max, skipEmpty, unique, true);
}
std::multiset<WS> StringTools::splitSubstrSet(const WS& s, const WS& sep, std::size_t max,
                                              bool skipEmpty, bool unique) {
  return splitSetImpl<WS>(s, TextSep<WS>{sep}, max, skipEmpty, unique, false);
}

// A character separator cannot be empty, so no empty-separator test is done here.
std::multimap<NS, NS> StringTools::splitMap(const NS& s, char pairSep, char kvSep, bool skipEmpty,
                                            bool unique) {
  return splitMapImpl(s, CharSep<NS>{pairSep}, CharSep<NS>{kvSep}, skipEmpty, unique);
}
// A key-value set with no characters matches nothing, so the result is then an empty map.
std::multimap<NS, NS> StringTools::splitMap(const NS& s, const NS& pairSepSet, const NS& kvSepSet,
                                            bool skipEmpty, bool unique) {
  // Without this test the pair set would hold only the zero character.
  if (pairSepSet.empty()) return {};
  // Kept in a local because SetSep stores only a reference, which must stay valid for the whole
  // scan.
  NS pairChars = withZero(pairSepSet);
  return splitMapImpl(s, SetSep<NS>{pairChars}, SetSep<NS>{kvSepSet}, skipEmpty, unique);
}
std::multimap<NS, NS> StringTools::splitSubstrMap(const NS& s, const NS& pairSep, const NS& kvSep,
                                                  bool skipEmpty, bool unique) {
  // An empty pair separator gives an empty map.
  if (pairSep.empty()) return {};
  return splitMapImpl(s, TextSep<NS>{pairSep}, TextSep<NS>{kvSep}, skipEmpty, unique);
}
std::multimap<WS, WS> StringTools::splitMap(const WS& s, wchar_t pairSep, wchar_t kvSep,
                                            bool skipEmpty, bool unique) {
  return splitMapImpl(s, CharSep<WS>{pairSep}, CharSep<WS>{kvSep}, skipEmpty, unique);
}
std::multimap<WS, WS> StringTools::splitMap(const WS& s, const WS& pairSepSet, const WS& kvSepSet,
                                            bool skipEmpty, bool unique) {
  if (pairSepSet.empty()) return {};
  WS pairChars = withZero(pairSepSet);
  return splitMapImpl(s, SetSep<WS>{pairChars}, SetSep<WS>{kvSepSet}, skipEmpty, unique);
}
std::multimap<WS, WS> StringTools::splitSubstrMap(const WS& s, const WS& pairSep, const WS& kvSep,
                                                  bool skipEmpty, bool unique) {
  if (pairSep.empty()) return {};
  return splitMapImpl(s, TextSep<WS>{pairSep}, TextSep<WS>{kvSep}, skipEmpty, unique);
}

// ---------------------------------------------------------------------- conversions

std::multiset<NS> StringTools::convert(const std::set<NS>& c) { return {c.begin(), c.end()}; }
// Repeated texts collapse into one, as std::set keeps each value once.
std::set<NS> StringTools::convert(const std::multiset<NS>& c) { return {c.begin(), c.end()}; }
// Every pair is copied; a map has no repeated keys, so nothing is lost.
std::multimap<NS, NS> StringTools::convert(const std::map<NS, NS>& c) {
  return {c.begin(), c.end()};
}
std::map<NS, NS> StringTools::convert(const std::multimap<NS, NS>& c) { return firstOfEachKey(c); }
std::multiset<WS> StringTools::convert(const std::set<WS>& c) { return {c.begin(), c.end()}; }
std::set<WS> StringTools::convert(const std::multiset<WS>& c) { return {c.begin(), c.end()}; }
std::multimap<WS, WS> StringTools::convert(const std::map<WS, WS>& c) {
  return {c.begin(), c.end()};
}
std::map<WS, WS> StringTools::convert(const std::multimap<WS, WS>& c) { return firstOfEachKey(c); }

// ---------------------------------------------------------------------------- joining

NS StringTools::join(const std::list<NS>& c, const NS& sep) { return joinImpl(c, sep); }
// Every join overload visits items in the container's iteration order, so set and map results come
// out sorted.
NS StringTools::join(const std::vector<NS>& c, const NS& sep) { return joinImpl(c, sep); }
NS StringTools::join(const std::set<NS>& c, const NS& sep) { return joinImpl(c, sep); }
NS StringTools::join(const std::multiset<NS>& c, const NS& sep) { return joinImpl(c, sep); }
// Map form: key and value are joined by kvSep, and the pairs by pairSep.
NS StringTools::join(const std::map<NS, NS>& c, const NS& pairSep, const NS& kvSep) {
  return joinMapImpl(c, pairSep, kvSep);
}
NS StringTools::join(const std::multimap<NS, NS>& c, const NS& pairSep, const NS& kvSep) {
  return joinMapImpl(c, pairSep, kvSep);
}
WS StringTools::join(const std::list<WS>& c, const WS& sep) { return joinImpl(c, sep); }
WS StringTools::join(const std::vector<WS>& c, const WS& sep) { return joinImpl(c, sep); }
WS StringTools::join(const std::set<WS>& c, const WS& sep) { return joinImpl(c, sep); }
WS StringTools::join(const std::multiset<WS>& c, const WS& sep) { return joinImpl(c, sep); }
WS StringTools::join(const std::map<WS, WS>& c, const WS& pairSep, const WS& kvSep) {
  return joinMapImpl(c, pairSep, kvSep);
}
WS StringTools::join(const std::multimap<WS, WS>& c, const WS& pairSep, const WS& kvSep) {
  return joinMapImpl(c, pairSep, kvSep);
}

}  // namespace ZorvatCorelib
