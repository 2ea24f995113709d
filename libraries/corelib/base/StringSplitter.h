/*
 * Declares StringSplitter, a class of static functions that cut std::string and std::wstring texts
 * into pieces, cut off their front or back, split command lines and join containers back into
 * text, and the two-field Tuple that the tLeft and tRight forms return. Splitting state lives in
 * the private SplitRecord, which borrows the text, and each call builds its own record. The
 * private internalSplitList and internalSplitMap templates take a record by value plus an output
 * container of any type, so one loop can fill lists, vectors, sets, multisets, maps and multimaps
 * alike. Joining works on narrow strings only.
 */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

// Both parts of a text cut at a separator (StringSplitter::tLeft and tRight).
template <class S>
class Tuple {
 public:
  S first;   // before the separator
  S second;  // after the separator
};

namespace ZorvatCorelib {

// Cuts texts into pieces at a separator character, any character of a set (the FirstOf forms)
// or a whole separator string, and collects the pieces into containers, optionally trimmed,
// without empty ones and with quotes protecting separators; plus cuts off the front or back,
// command-line splitting and joining. Static operations only; each call keeps its state in a
// record on its own stack, and the caller's text must not change during the call.
class StringSplitter {
 public:
  // Deleting the default constructor keeps `StringSplitter s;` from compiling, so everything is
  // reached as StringSplitter::name.
  StringSplitter() = delete;

  // Tells a SplitRecord how to match `separator`: as one character, as any one character of a set,
  // or as the whole string. These are the three overload families below: the char forms, the
  // FirstOf forms and the string forms.
  enum SplitType { SplitChar = 0, SplitFirstOf = 1, SplitString = 2 };

  // Option bits.
  static constexpr std::int32_t SplitTrim = 1;            // strip whitespace() of pieces
  // The bits combine with |. For example, 1 | 4 | 16 = 21 trims pieces, drops empty ones and lets
  // quotes protect separators; 21 is the value verifyMap uses for its key lists.
  static constexpr std::int32_t SplitSkipEmpty = 4;       // drop empty pieces / empty keys
  // Only the map forms split pieces into key and value, so this bit matters only to toMap,
  // toMultiMap and the map joins.
  static constexpr std::int32_t SplitSkipEmptyValue = 8;  // drop pairs with an empty value
  static constexpr std::int32_t SplitQuoted = 16;         // quotes protect separators
  // maxCount that sets no limit.
  static constexpr std::uint64_t kNoLimit = UINT64_MAX;

  // ------------------------------------------------------------------- into containers
  // A maxCount below kNoLimit stops at that many pieces, the last one running to the end of
  // the text; 0 sets no limit.

  static std::list<std::string> toList(const std::string& text, char sep, std::int32_t options,
                                       std::uint64_t maxCount = kNoLimit);
  // Here the separator is matched as a whole string. For example, "a::b" cut at "::" gives "a" and
  // "b". Under the maxCount rule above, "a,b,c" cut at ',' with maxCount 2 gives "a" and "b,c".
  static std::list<std::string> toList(const std::string& text, const std::string& sep,
                                       std::int32_t options, std::uint64_t maxCount = kNoLimit);
  // Each character of `seps` is a separator on its own. For example, "a;b,c" with seps ",;" gives
  // "a", "b" and "c".
  static std::list<std::string> toListFirstOf(const std::string& text, const std::string& seps,
                                              std::int32_t options,
                                              std::uint64_t maxCount = kNoLimit);
  // The wide forms follow the same options and maxCount rules as the narrow ones, with wchar_t
  // separators.
  static std::list<std::wstring> toList(const std::wstring& text, wchar_t sep, std::int32_t options,
                                        std::uint64_t maxCount = kNoLimit);
  static std::list<std::wstring> toList(const std::wstring& text, const std::wstring& sep,
                                        std::int32_t options, std::uint64_t maxCount = kNoLimit);
  static std::list<std::wstring> toListFirstOf(const std::wstring& text, const std::wstring& seps,
                                               std::int32_t options,
                                               std::uint64_t maxCount = kNoLimit);

  // Same pieces as toList, held in a vector in text order, duplicates included.
  static std::vector<std::string> toVector(const std::string& text, char sep, std::int32_t options,
                                           std::uint64_t maxCount = kNoLimit);
  static std::vector<std::string> toVector(const std::string& text, const std::string& sep,
                                           std::int32_t options, std::uint64_t maxCount = kNoLimit);
  static std::vector<std::string> toVectorFirstOf(const std::string& text, const std::string& seps,
                                                  std::int32_t options,
                                                  std::uint64_t maxCount = kNoLimit);
  static std::vector<std::wstring> toVector(const std::wstring& text, wchar_t sep,
                                            std::int32_t options,
                                            std::uint64_t maxCount = kNoLimit);
  static std::vector<std::wstring> toVector(const std::wstring& text, const std::wstring& sep,
                                            std::int32_t options,
                                            std::uint64_t maxCount = kNoLimit);
  static std::vector<std::wstring> toVectorFirstOf(const std::wstring& text,
                                                   const std::wstring& seps, std::int32_t options,
                                                   std::uint64_t maxCount = kNoLimit);

  // Because the result is a std::set, duplicate pieces collapse into one and the order is sorted,
  // not the order of the text.
  static std::set<std::string> toSet(const std::string& text, char sep, std::int32_t options,
                                     std::uint64_t maxCount = kNoLimit);
  static std::set<std::string> toSet(const std::string& text, const std::string& sep,
                                     std::int32_t options, std::uint64_t maxCount = kNoLimit);
  static std::set<std::string> toSetFirstOf(const std::string& text, const std::string& seps,
                                            std::int32_t options,
                                            std::uint64_t maxCount = kNoLimit);
  static std::set<std::wstring> toSet(const std::wstring& text, wchar_t sep, std::int32_t options,
                                      std::uint64_t maxCount = kNoLimit);
  static std::set<std::wstring> toSet(const std::wstring& text, const std::wstring& sep,
                                      std::int32_t options, std::uint64_t maxCount = kNoLimit);
  static std::set<std::wstring> toSetFirstOf(const std::wstring& text, const std::wstring& seps,
                                             std::int32_t options,
                                             std::uint64_t maxCount = kNoLimit);

  // Keeps duplicate pieces, unlike toSet, but still in sorted order rather than text order.
  static std::multiset<std::string> toMultiSet(const std::string& text, char sep,
                                               std::int32_t options,
                                               std::uint64_t maxCount = kNoLimit);
  static std::multiset<std::string> toMultiSet(const std::string& text, const std::string& sep,
                                               std::int32_t options,
                                               std::uint64_t maxCount = kNoLimit);
  static std::multiset<std::string> toMultiSetFirstOf(const std::string& text,
                                                      const std::string& seps, std::int32_t options,
                                                      std::uint64_t maxCount = kNoLimit);
  static std::multiset<std::wstring> toMultiSet(const std::wstring& text, wchar_t sep,
                                                std::int32_t options,
                                                std::uint64_t maxCount = kNoLimit);
  static std::multiset<std::wstring> toMultiSet(const std::wstring& text, const std::wstring& sep,
                                                std::int32_t options,
                                                std::uint64_t maxCount = kNoLimit);
  static std::multiset<std::wstring> toMultiSetFirstOf(const std::wstring& text,
                                                       const std::wstring& seps,
                                                       std::int32_t options,
                                                       std::uint64_t maxCount = kNoLimit);

  // Pieces split once more at the pair separator into key and value; the first piece of a key
  // wins in a map, a multimap keeps all in text order.
  static std::map<std::string, std::string> toMap(const std::string& text, char sep, char pairSep,
                                                  std::int32_t options);
  // Both the piece separator and the pair separator are matched as whole strings. No maxCount is
  // taken, so every pair in the text is read.
  static std::map<std::string, std::string> toMap(const std::string& text, const std::string& sep,
                                                  const std::string& pairSep, std::int32_t options);
  // The FirstOf form cuts pieces at any character of `seps`.
  static std::map<std::string, std::string> toMapFirstOf(const std::string& text,
                                                         const std::string& seps,
                                                         const std::string& pairSeps,
                                                         std::int32_t options);
  static std::map<std::wstring, std::wstring> toMap(const std::wstring& text, wchar_t sep,
                                                    wchar_t pairSep, std::int32_t options);
  static std::map<std::wstring, std::wstring> toMap(const std::wstring& text,
                                                    const std::wstring& sep,
                                                    const std::wstring& pairSep,
                                                    std::int32_t options);
  static std::map<std::wstring, std::wstring> toMapFirstOf(const std::wstring& text,
                                                           const std::wstring& seps,
                                                           const std::wstring& pairSeps,
                                                           std::int32_t options);

  // For example, "a=1,a=2" with ',' and '=' keeps both ("a","1") and ("a","2"), where toMap keeps
  // only ("a","1").
  static std::multimap<std::string, std::string> toMultiMap(const std::string& text, char sep,
                                                            char pairSep, std::int32_t options);
  static std::multimap<std::string, std::string> toMultiMap(const std::string& text,
                                                            const std::string& sep,
                                                            const std::string& pairSep,
                                                            std::int32_t options);
  static std::multimap<std::string, std::string> toMultiMapFirstOf(const std::string& text,
                                                                   const std::string& seps,
                                                                   const std::string& pairSeps,
                                                                   std::int32_t options);
  static std::multimap<std::wstring, std::wstring> toMultiMap(const std::wstring& text, wchar_t sep,
                                                              wchar_t pairSep,
                                                              std::int32_t options);
  static std::multimap<std::wstring, std::wstring> toMultiMap(const std::wstring& text,
                                                              const std::wstring& sep,
                                                              const std::wstring& pairSep,
                                                              std::int32_t options);
  static std::multimap<std::wstring, std::wstring> toMultiMapFirstOf(const std::wstring& text,
                                                                     const std::wstring& seps,
                                                                     const std::wstring& pairSeps,
                                                                     std::int32_t options);

  // The required keys the map lacks. The text forms take the keys from a comma list
  // (toList with options 21).
  static std::set<std::string> verifyMap(const std::map<std::string, std::string>& m,
                                         const std::list<std::string>& keys);
  // An empty result means every required key is present. Works on a multimap as on a map, only
  // asking whether a key is there.
  static std::set<std::string> verifyMap(const std::multimap<std::string, std::string>& m,
                                         const std::list<std::string>& keys);
  // With options 21 the key list "host, port,,user" gives the keys host, port and user: pieces are
  // trimmed, the empty one is dropped, and a quoted key may contain a comma.
  static std::set<std::string> verifyMap(const std::map<std::string, std::string>& m,
                                         const std::string& keys);
  static std::set<std::string> verifyMap(const std::multimap<std::string, std::string>& m,
                                         const std::string& keys);
  static std::set<std::wstring> verifyMap(const std::map<std::wstring, std::wstring>& m,
                                          const std::list<std::wstring>& keys);
  static std::set<std::wstring> verifyMap(const std::multimap<std::wstring, std::wstring>& m,
                                          const std::list<std::wstring>& keys);
  static std::set<std::wstring> verifyMap(const std::map<std::wstring, std::wstring>& m,
                                          const std::wstring& keys);
  static std::set<std::wstring> verifyMap(const std::multimap<std::wstring, std::wstring>& m,
                                          const std::wstring& keys);

  // ------------------------------------------------------------------------------ cuts
  // A missing separator counts as standing at the end of the text.

  // The text before the first separator, removed from `text` with the separator.
  static std::string left(std::string& text, char sep);
  // The separator is matched as a whole string and removed in full. For example, text "a::b::c"
  // with "::" returns "a" and leaves "b::c".
  static std::string left(std::string& text, const std::string& sep);
  // Stops at the first character that belongs to `seps` and removes just that one character.
  static std::string leftFirstOf(std::string& text, const std::string& seps);
  // Same as the narrow form, for example text L"k=v" with L'=' returns L"k" and leaves L"v".
  // Without a separator the whole text is returned and `text` becomes empty.
  static std::wstring left(std::wstring& text, wchar_t sep);
  static std::wstring left(std::wstring& text, const std::wstring& sep);
  static std::wstring leftFirstOf(std::wstring& text, const std::wstring& seps);

  // The text after the last separator; `text` keeps what lies before it. Without a separator
  // the result is "" and `text` is unchanged.
  static std::string right(std::string& text, char sep);
  // For example, text "a::b::c" with "::" returns "c" and leaves "a::b".
  static std::string right(std::string& text, const std::string& sep);
  // Searches for the last character that belongs to `seps`.
  static std::string rightFirstOf(std::string& text, const std::string& seps);
  static std::wstring right(std::wstring& text, wchar_t sep);
  static std::wstring right(std::wstring& text, const std::wstring& sep);
  static std::wstring rightFirstOf(std::wstring& text, const std::wstring& seps);

  // Leaves `text` untouched and returns both parts. For example, "a=b=c" with '=' gives first "a"
  // and second "b=c". Without a separator, first is the whole text and second is "".
  static Tuple<std::string> tLeft(const std::string& text, char sep);
  static Tuple<std::string> tLeft(const std::string& text, const std::string& sep);
  static Tuple<std::string> tLeftFirstOf(const std::string& text, const std::string& seps);
  static Tuple<std::wstring> tLeft(const std::wstring& text, wchar_t sep);
  static Tuple<std::wstring> tLeft(const std::wstring& text, const std::wstring& sep);
  static Tuple<std::wstring> tLeftFirstOf(const std::wstring& text, const std::wstring& seps);

  // Cuts at the last separator. For example, "a=b=c" with '=' gives first "a=b" and second "c".
  // Without a separator, first is the whole text and second is "".
  static Tuple<std::string> tRight(const std::string& text, char sep);
  static Tuple<std::string> tRight(const std::string& text, const std::string& sep);
  static Tuple<std::string> tRightFirstOf(const std::string& text, const std::string& seps);
  static Tuple<std::wstring> tRight(const std::wstring& text, wchar_t sep);
  static Tuple<std::wstring> tRight(const std::wstring& text, const std::wstring& sep);
  // Wide counterpart of tRightFirstOf, cutting at the last character that belongs to `seps`.
  static Tuple<std::wstring> tRightFirstOf(const std::wstring& text, const std::wstring& seps);

  // A command line into arguments: blanks separate outside quotes, a line feed ends the line,
  // and with `unescape` backslash sequences inside quotes are translated ("\t" a tab).
  static std::vector<std::string> splitArgString(const std::string& commandLine, bool unescape);

  // --------------------------------------------------------------------------- joining
  // With SplitQuoted an element is quoted so that a quoted split gives it back whole.

  static std::string join(const std::list<std::string>& c, const std::string& sep,
                          std::int32_t options);
  // Gives back the elements in container order with `sep` between them. For sets and multisets
  // that order is sorted.
  static std::string join(const std::vector<std::string>& c, const std::string& sep,
                          std::int32_t options);
  static std::string join(const std::set<std::string>& c, const std::string& sep,
                          std::int32_t options);
  static std::string join(const std::multiset<std::string>& c, const std::string& sep,
                          std::int32_t options);
  // The char-separator forms take the same options as the string-separator forms above.
  static std::string join(const std::list<std::string>& c, char sep, std::int32_t options);
  static std::string join(const std::vector<std::string>& c, char sep, std::int32_t options);
  static std::string join(const std::set<std::string>& c, char sep, std::int32_t options);
  static std::string join(const std::multiset<std::string>& c, char sep, std::int32_t options);
  // Each pair is written as key, pairSep, value, and the pairs are separated by `sep`. The map is
  // walked in key order.
  static std::string join(const std::map<std::string, std::string>& c, const std::string& sep,
                          const std::string& pairSep, std::int32_t options);
  static std::string join(const std::multimap<std::string, std::string>& c, const std::string& sep,
                          const std::string& pairSep, std::int32_t options);
  static std::string join(const std::map<std::string, std::string>& c, char sep, char pairSep,
                          std::int32_t options);
  static std::string join(const std::multimap<std::string, std::string>& c, char sep, char pairSep,
                          std::int32_t options);

 private:
  // The state of one splitting run over `text` (not owned).
  template <class S>
  struct SplitRecord {
    using Char = typename S::value_type;

    // Keeps the text by reference and the options and maximum as given. A single-character
    // separator is stored as a one-character string, since `separator` is of type S.
    SplitRecord(const S& t, SplitType ty, Char sep, std::int32_t opts, std::uint64_t max);
    SplitRecord(const S& t, SplitType ty, const S& sep, std::int32_t opts, std::uint64_t max);
    // The pair constructors take a pair separator and no maximum; they serve the map splits.
    SplitRecord(const S& t, SplitType ty, Char sep, Char pairSep, std::int32_t opts);
    SplitRecord(const S& t, SplitType ty, const S& sep, const S& pairSep, std::int32_t opts);

    // Finds the next piece; false when none is left.
    bool advance();
    // First separator outside quotes in [pos, end), or `end`.
    std::size_t findEndEscaping(const S& sep, std::size_t pos, std::size_t end) const;
    void trim();
    // The four results are passed back through references, marking where the key and the value of
    // the current piece lie.
    void findKV(std::size_t& keyStart, std::size_t& keyEnd, std::size_t& valueStart,
                std::size_t& valueEnd) const;
    bool haveData() const;
    bool haveK(std::size_t keyStart, std::size_t keyEnd) const;
    bool haveV(std::size_t valueStart, std::size_t valueEnd) const;

    // A reference member, so a copied record (such as the one internalSplitList receives) still
    // reads the caller's text, and the text must outlive the record.
    const S& text;
    SplitType type;
    S separator;
    // Left unused by the list constructors; only the pair constructors receive a value for it.
    S pairSeparator;
    std::int32_t options;
    std::uint64_t maxCount;
    std::uint64_t nextPos = 0;
    std::uint64_t scanPos = 0;
    std::uint64_t sepPos = 0;
    std::uint64_t pieceStart = 0;
    std::uint64_t pieceEnd = 0;
  };
  using SplitData = SplitRecord<std::string>;
  using SplitDataW = SplitRecord<std::wstring>;

  // Takes the record by value, so the run advances its own copy. C can be any of the list, vector,
  // set or multiset types the public forms return.
  template <class S, class C>
  static void internalSplitList(SplitRecord<S> data, C& out);
  // M is a map or multimap, which is where the two differ on duplicate keys as described at toMap.
  template <class S, class M>
  static void internalSplitMap(SplitRecord<S> data, M& out);

  // Appends `element` to `result` in place. S lets char and string separators share one body.
  template <class S>
  static void internalJoin(std::string& result, const std::string& element, const S& sep,
                           std::int32_t options);
  // Appends one key–value pair to `result` in place, with the pair separator between key and value
  // and `sep` between pairs.
  static void internalJoin(std::string& result, const std::string& key, const std::string& value,
                           const std::string& sep, const std::string& pairSep,
                           std::int32_t options);
  // Receives both separators, so whether an element must be encoded can depend on either one
  // appearing in it.
  static std::string internalEncode(const std::string& element, const std::string& sep,
                                    const std::string& pairSep);
};

}  // namespace ZorvatCorelib
