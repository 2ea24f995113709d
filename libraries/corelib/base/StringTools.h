#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZorvatCorelib {

// Static text operations of the core library: conversion between narrow and wide text, numbers
// to and from text, trimming, case, editing, comparison, escapes, splitting and joining, plus
// the searchers and the quote-aware iterators. Narrow forms work on std::string and read bytes
// as unsigned values 0-255; wide forms work on std::wstring. Positions and lengths are size_t
// and std::string::npos stands for "no position" or "up to the end". Never instantiated; no
// operation keeps state, apart from the shared blank sets, which are built once.
class StringTools {
 public:
  StringTools() = delete;

  // ---------------------------------------------------------------- conversions and numbers

  // Narrow to wide: throws a plain std::exception for a byte of 0x80 or above, or when the
  // locale cannot convert a byte.
  static wchar_t convert(char c);
  static std::wstring convert(const std::string& s);
  // Wide to narrow: a character the locale rejects becomes its low byte. Never throws.
  static std::string convert(wchar_t c);
  static std::string convert(const std::wstring& s);

  // Protected form: a 7-bit carrier for wide text, "#<decimal code>;" for every character
  // outside 32-127 (and for '#') unless it is listed in `keep`. Reading it back throws
  // std::exception for a byte of 0x80 or above.
  static std::wstring pconvert(const std::string& s);
  static std::string pconvert(const std::wstring& s, const std::wstring& keep);

  // One character as four bytes in machine order, the rest of the buffer zero-filled.
  // False when size < 4.
  static bool encode(wchar_t c, char* buffer, std::uint16_t size);
  static bool decode(wchar_t& c, const char* buffer, std::uint16_t size);
  // Every character as `width` bytes, least significant first; a width below 4 gives "".
  static std::string encode(const std::wstring& s, std::uint16_t width);
  static std::wstring decode(const std::string& s, std::uint16_t width);

  static std::string toString(bool v);
  static std::string toString(signed char v);
  static std::string toString(unsigned char v);
  static std::string toString(short v);
  static std::string toString(unsigned short v);
  static std::string toString(int v);
  static std::string toString(unsigned int v);
  // long and unsigned long (int64_t and size_t on LP64) forward to the long long forms;
  // without them those common types would be ambiguous.
  static std::string toString(long v);
  static std::string toString(unsigned long v);
  static std::string toString(long long v);
  static std::string toString(unsigned long long v);
  static std::string toString(double v);

  static std::wstring toWString(bool v);
  static std::wstring toWString(signed char v);
  static std::wstring toWString(unsigned char v);
  static std::wstring toWString(short v);
  static std::wstring toWString(unsigned short v);
  static std::wstring toWString(int v);
  static std::wstring toWString(unsigned int v);
  static std::wstring toWString(long v);
  static std::wstring toWString(unsigned long v);
  static std::wstring toWString(long long v);
  static std::wstring toWString(unsigned long long v);
  static std::wstring toWString(double v);

  // False only for "" and "0".
  static bool toBool(const std::string& s);
  static bool toBool(const std::wstring& s);

  // strtol/strtoul semantics, cut to the width by keeping the low bits.
  static std::int8_t toInt8(const std::string& s);
  static std::uint8_t toUInt8(const std::string& s);
  static std::int16_t toInt16(const std::string& s);
  static std::uint16_t toUInt16(const std::string& s);
  static std::int32_t toInt32(const std::string& s);
  static std::uint32_t toUInt32(const std::string& s);
  // An optional '-' at the very start, then digits up to the first other character,
  // accumulated modulo 2^64.
  static std::int64_t toInt64(const std::string& s);
  // 0 unless the text starts with a digit; digits accumulated modulo 2^64.
  static std::uint64_t toUInt64(const std::string& s);
  // strtod; results above the largest finite double are capped to it.
  static double toDouble(const std::string& s);

  static std::int8_t toInt8(const std::wstring& s);
  static std::uint8_t toUInt8(const std::wstring& s);
  static std::int16_t toInt16(const std::wstring& s);
  static std::uint16_t toUInt16(const std::wstring& s);
  static std::int32_t toInt32(const std::wstring& s);
  static std::uint32_t toUInt32(const std::wstring& s);
  static std::int64_t toInt64(const std::wstring& s);
  static std::uint64_t toUInt64(const std::wstring& s);
  // Not capped: 1e999 gives infinity.
  static double toDouble(const std::wstring& s);

  // Rounds (half up) or, with `pad`, zero-fills a decimal text to `decimals` places in place.
  // Texts it does not accept are left unchanged. "12.7" with 0 decimals gives "13.".
  static std::string& roundNumber(std::string& number, std::size_t decimals, bool pad);

  // Drops needless zeros of a decimal text in place: "007.500" gives "7.5". The narrow form
  // also strips leading zeros ("0.5" gives ".5"); the wide form keeps them.
  static std::string& trimNumber(std::string& number);
  static std::wstring& trimNumber(std::wstring& number);

  // value = value * 37 + code over the text, with wrap-around.
  static std::int16_t hashInt16(const std::string& s);
  static std::uint16_t hashUInt16(const std::string& s);
  static std::int32_t hashInt32(const std::string& s);
  static std::uint32_t hashUInt32(const std::string& s);
  static std::int64_t hashInt64(const std::string& s);
  static std::uint64_t hashUInt64(const std::string& s);
  static std::int32_t hashInt32(const std::wstring& s);
  static std::uint32_t hashUInt32(const std::wstring& s);
  static std::int64_t hashInt64(const std::wstring& s);
  static std::uint64_t hashUInt64(const std::wstring& s);

  // ------------------------------------------------------------- editing and comparison

  // Space, CR, LF, tab, vertical tab, backspace, form feed; shared for the process' lifetime.
  static const std::string& whitespace();
  static const std::wstring& whitespaceW();

  // With `whitespaceOnly` the characters of whitespace() are removed, otherwise every
  // character of code 32 or below (bytes read unsigned, so 0x80-0xFF stay).
  static std::string& trimLeft(std::string& s, bool whitespaceOnly);
  static std::string& trimRight(std::string& s, bool whitespaceOnly);
  static std::wstring& trimLeft(std::wstring& s, bool whitespaceOnly);
  static std::wstring& trimRight(std::wstring& s, bool whitespaceOnly);

  static wchar_t upper(wchar_t c);
  static wchar_t lower(wchar_t c);
  static std::string& upper(std::string& s);
  static std::string& lower(std::string& s);
  static std::wstring& upper(std::wstring& s);
  static std::wstring& lower(std::wstring& s);
  // First letter of every word upper case, the rest lower case; words end at space, tab, LF
  // and CR only.
  static std::string& capitalize(std::string& s);
  static std::wstring& capitalize(std::wstring& s);
  // First letter of the text and after every '.' upper case, the rest lower case.
  static std::string& capitalizeSentence(std::string& s);
  static std::wstring& capitalizeSentence(std::wstring& s);

  static std::string& substitute(std::string& s, char from, char to);
  // The wide form compares with and writes the byte values (0-255) of `from` and `to`.
  static std::wstring& substitute(std::wstring& s, char from, char to);
  // Inserted text is never searched again; an empty `from` changes nothing.
  static std::string& substitute(std::string& s, const std::string& from, const std::string& to);
  static std::wstring& substitute(std::wstring& s, const std::wstring& from,
                                  const std::wstring& to);

  // Removes one pair of equal single or double quotes around the text.
  static std::string& unQuote(std::string& s);
  static std::wstring& unQuote(std::wstring& s);

  static std::string& reverse(std::string& s, std::size_t start = 0,
                              std::size_t length = std::string::npos);
  static std::wstring& reverse(std::wstring& s, std::size_t start = 0,
                               std::size_t length = std::wstring::npos);

  // Within the range, remove every `c` / every character of `chars` / every character not in
  // `keep`.
  static std::string& erase(std::string& s, char c, std::size_t start = 0,
                            std::size_t length = std::string::npos);
  static std::string& erase(std::string& s, const std::string& chars, std::size_t start = 0,
                            std::size_t length = std::string::npos);
  static std::string& eraseAllExcept(std::string& s, const std::string& keep, std::size_t start = 0,
                                     std::size_t length = std::string::npos);
  static std::wstring& erase(std::wstring& s, wchar_t c, std::size_t start = 0,
                             std::size_t length = std::wstring::npos);
  static std::wstring& erase(std::wstring& s, const std::wstring& chars, std::size_t start = 0,
                             std::size_t length = std::wstring::npos);
  static std::wstring& eraseAllExcept(std::wstring& s, const std::wstring& keep,
                                      std::size_t start = 0,
                                      std::size_t length = std::wstring::npos);

  // Fill to `width`; `pad` centres the text, an odd extra fill character going right. The wide
  // forms fill with the byte value (0-255) of `fill`.
  static std::string& pad(std::string& s, std::size_t width, char fill);
  static std::string& padLeft(std::string& s, std::size_t width, char fill);
  static std::string& padRight(std::string& s, std::size_t width, char fill);
  static std::wstring& pad(std::wstring& s, std::size_t width, char fill);
  static std::wstring& padLeft(std::wstring& s, std::size_t width, char fill);
  static std::wstring& padRight(std::wstring& s, std::size_t width, char fill);

  // Occurrences within the range; text matches never overlap. An empty sub-text counts 0.
  static std::uint32_t count(const std::string& s, char c, std::size_t start = 0,
                             std::size_t length = std::string::npos);
  static std::uint32_t count(const std::string& s, const std::string& sub, std::size_t start = 0,
                             std::size_t length = std::string::npos);
  static std::uint32_t count(const std::wstring& s, wchar_t c, std::size_t start = 0,
                             std::size_t length = std::wstring::npos);
  static std::uint32_t count(const std::wstring& s, const std::wstring& sub, std::size_t start = 0,
                             std::size_t length = std::wstring::npos);
  // Occurrences of `c` from `start` rightwards (leftwards) up to the first `stop`.
  static std::uint32_t countUpTo(const std::string& s, char c, std::size_t start, char stop);
  static std::uint32_t countDownTo(const std::string& s, char c, std::size_t start, char stop);
  static std::uint32_t countUpTo(const std::wstring& s, wchar_t c, std::size_t start, wchar_t stop);
  static std::uint32_t countDownTo(const std::wstring& s, wchar_t c, std::size_t start,
                                   wchar_t stop);

  // Position in `a` of the first difference, npos when both end together.
  static std::size_t findFirstDiff(const std::string& a, const std::string& b,
                                   std::size_t startA = 0, std::size_t startB = 0);
  static std::size_t findFirstDiff(const std::wstring& a, const std::wstring& b,
                                   std::size_t startA = 0, std::size_t startB = 0);

  // -1, 0 or 1 comparing s from `pos` with `sub`; -1 when `pos` is at or after the end.
  static int subCompare(const std::string& s, std::size_t pos, const std::string& sub);
  static int subCompare(const std::wstring& s, std::size_t pos, const std::wstring& sub);

  // `c` becomes `esc` + `code` and `esc` becomes `esc` `esc`. The element streams use
  // escape(s, '\n', 'n', '\\'): "a\\b<LF>" is stored as "a\\\\b\\n".
  static std::string escape(const std::string& s, char c, char code, char esc);
  static std::string escape(const std::string& s, const std::string& chars,
                            const std::string& codes, char esc);
  static std::wstring escape(const std::wstring& s, wchar_t c, wchar_t code, wchar_t esc);
  static std::wstring escape(const std::wstring& s, const std::wstring& chars,
                             const std::wstring& codes, wchar_t esc);
  // The reverse; an unknown pair is kept as it is, a lone `esc` at the end is dropped.
  static std::string unescape(const std::string& s, char code, char c, char esc);
  static std::string unescape(const std::string& s, const std::string& codes,
                              const std::string& chars, char esc);
  static std::wstring unescape(const std::wstring& s, wchar_t code, wchar_t c, wchar_t esc);
  static std::wstring unescape(const std::wstring& s, const std::wstring& codes,
                               const std::wstring& chars, wchar_t esc);

  // -------------------------------------------------------------- splitting and joining

  // The piece before the first separator (character, any character of a set, or whole text),
  // removed from `s` with the separator; without one all of `s`, which becomes empty.
  static std::string split(std::string& s, char sep);
  static std::string split(std::string& s, const std::string& sepSet);
  static std::string splitSubstr(std::string& s, const std::string& sep);
  static std::wstring split(std::wstring& s, wchar_t sep);
  static std::wstring split(std::wstring& s, const std::wstring& sepSet);
  static std::wstring splitSubstr(std::wstring& s, const std::wstring& sep);

  // The piece after the last separator; `s` keeps what lies before it.
  static std::string rsplit(std::string& s, char sep);
  static std::string rsplit(std::string& s, const std::string& sepSet);
  static std::wstring rsplit(std::wstring& s, wchar_t sep);
  static std::wstring rsplit(std::wstring& s, const std::wstring& sepSet);
  // Swapped: returns the piece before the last separator text, `s` keeps what follows it.
  static std::string rsplitSubstr(std::string& s, const std::string& sep);
  static std::wstring rsplitSubstr(std::wstring& s, const std::wstring& sep);

  // All pieces. `max` pieces at most (0 and npos: no limit), the last holding the rest.
  static std::list<std::string> splitList(const std::string& s, char sep, std::size_t max,
                                          bool skipEmpty);
  static std::list<std::string> splitList(const std::string& s, const std::string& sepSet,
                                          std::size_t max, bool skipEmpty);
  static std::list<std::string> splitSubstrList(const std::string& s, const std::string& sep,
                                                std::size_t max, bool skipEmpty);
  static std::list<std::wstring> splitList(const std::wstring& s, wchar_t sep, std::size_t max,
                                           bool skipEmpty);
  static std::list<std::wstring> splitList(const std::wstring& s, const std::wstring& sepSet,
                                           std::size_t max, bool skipEmpty);
  static std::list<std::wstring> splitSubstrList(const std::wstring& s, const std::wstring& sep,
                                                 std::size_t max, bool skipEmpty);

  static std::vector<std::string> splitVector(const std::string& s, char sep, std::size_t max,
                                              bool skipEmpty);
  static std::vector<std::string> splitVector(const std::string& s, const std::string& sepSet,
                                              std::size_t max, bool skipEmpty);
  static std::vector<std::string> splitSubstrVector(const std::string& s, const std::string& sep,
                                                    std::size_t max, bool skipEmpty);
  static std::vector<std::wstring> splitVector(const std::wstring& s, wchar_t sep, std::size_t max,
                                               bool skipEmpty);
  static std::vector<std::wstring> splitVector(const std::wstring& s, const std::wstring& sepSet,
                                               std::size_t max, bool skipEmpty);
  static std::vector<std::wstring> splitSubstrVector(const std::wstring& s, const std::wstring& sep,
                                                     std::size_t max, bool skipEmpty);

  static std::multiset<std::string> splitSet(const std::string& s, char sep, std::size_t max,
                                             bool skipEmpty, bool unique);
  static std::multiset<std::string> splitSet(const std::string& s, const std::string& sepSet,
                                             std::size_t max, bool skipEmpty, bool unique);
  static std::multiset<std::string> splitSubstrSet(const std::string& s, const std::string& sep,
                                                   std::size_t max, bool skipEmpty, bool unique);
  static std::multiset<std::wstring> splitSet(const std::wstring& s, wchar_t sep, std::size_t max,
                                              bool skipEmpty, bool unique);
  static std::multiset<std::wstring> splitSet(const std::wstring& s, const std::wstring& sepSet,
                                              std::size_t max, bool skipEmpty, bool unique);
  static std::multiset<std::wstring> splitSubstrSet(const std::wstring& s, const std::wstring& sep,
                                                    std::size_t max, bool skipEmpty, bool unique);

  // "key<kvSep>value<pairSep>key<kvSep>value..." into a multimap.
  static std::multimap<std::string, std::string> splitMap(const std::string& s, char pairSep,
                                                          char kvSep, bool skipEmpty, bool unique);
  static std::multimap<std::string, std::string> splitMap(const std::string& s,
                                                          const std::string& pairSepSet,
                                                          const std::string& kvSepSet,
                                                          bool skipEmpty, bool unique);
  static std::multimap<std::string, std::string> splitSubstrMap(const std::string& s,
                                                                const std::string& pairSep,
                                                                const std::string& kvSep,
                                                                bool skipEmpty, bool unique);
  static std::multimap<std::wstring, std::wstring> splitMap(const std::wstring& s, wchar_t pairSep,
                                                            wchar_t kvSep, bool skipEmpty,
                                                            bool unique);
  static std::multimap<std::wstring, std::wstring> splitMap(const std::wstring& s,
                                                            const std::wstring& pairSepSet,
                                                            const std::wstring& kvSepSet,
                                                            bool skipEmpty, bool unique);
  static std::multimap<std::wstring, std::wstring> splitSubstrMap(const std::wstring& s,
                                                                  const std::wstring& pairSep,
                                                                  const std::wstring& kvSep,
                                                                  bool skipEmpty, bool unique);

  static std::multiset<std::string> convert(const std::set<std::string>& c);
  static std::set<std::string> convert(const std::multiset<std::string>& c);
  static std::multimap<std::string, std::string> convert(
      const std::map<std::string, std::string>& c);
  // Keeps the first pair of every key.
  static std::map<std::string, std::string> convert(
      const std::multimap<std::string, std::string>& c);
  static std::multiset<std::wstring> convert(const std::set<std::wstring>& c);
  static std::set<std::wstring> convert(const std::multiset<std::wstring>& c);
  static std::multimap<std::wstring, std::wstring> convert(
      const std::map<std::wstring, std::wstring>& c);
  static std::map<std::wstring, std::wstring> convert(
      const std::multimap<std::wstring, std::wstring>& c);

  // The separator goes before an item only once the result is not empty, so leading empty
  // items vanish.
  static std::string join(const std::list<std::string>& c, const std::string& sep);
  static std::string join(const std::vector<std::string>& c, const std::string& sep);
  static std::string join(const std::set<std::string>& c, const std::string& sep);
  static std::string join(const std::multiset<std::string>& c, const std::string& sep);
  static std::string join(const std::map<std::string, std::string>& c, const std::string& pairSep,
                          const std::string& kvSep);
  static std::string join(const std::multimap<std::string, std::string>& c,
                          const std::string& pairSep, const std::string& kvSep);
  static std::wstring join(const std::list<std::wstring>& c, const std::wstring& sep);
  static std::wstring join(const std::vector<std::wstring>& c, const std::wstring& sep);
  static std::wstring join(const std::set<std::wstring>& c, const std::wstring& sep);
  static std::wstring join(const std::multiset<std::wstring>& c, const std::wstring& sep);
  static std::wstring join(const std::map<std::wstring, std::wstring>& c,
                           const std::wstring& pairSep, const std::wstring& kvSep);
  static std::wstring join(const std::multimap<std::wstring, std::wstring>& c,
                           const std::wstring& pairSep, const std::wstring& kvSep);

  // ------------------------------------------------------------------------ searchers

  // A function object that finds the next separator in text[start, start + count): true with
  // its position and length, false when there is none. A cutter calls it repeatedly, the next
  // search starting at position + length. Searchers are held by value by their users.
  class StringSearcher {
   public:
    virtual ~StringSearcher() = default;
    virtual bool operator()(std::size_t& position, std::size_t& length, const std::string& text,
                            std::size_t start, std::size_t count) const = 0;
    virtual bool operator()(std::size_t& position, std::size_t& length, const std::wstring& text,
                            std::size_t start, std::size_t count) const = 0;

    // False when `start` is at or after the end; otherwise clips `count` to the text.
    static bool validateParameters(const std::string& text, std::size_t start, std::size_t& count);
    static bool validateParameters(const std::wstring& text, std::size_t start, std::size_t& count);
  };

  // Finds any character of a set. Each width searches with its own field.
  class CharSearcher : public StringSearcher {
   public:
    CharSearcher() = default;
    // Sets both fields; the wide set holds the byte values of `separators`.
    explicit CharSearcher(const std::string& separators);
    CharSearcher(const std::string& separators, const std::wstring& separatorsW);

    bool operator()(std::size_t& position, std::size_t& length, const std::string& text,
                    std::size_t start, std::size_t count) const override;
    bool operator()(std::size_t& position, std::size_t& length, const std::wstring& text,
                    std::size_t start, std::size_t count) const override;

    std::string chars;
    std::wstring charsW;
  };

  // As CharSearcher, but separators inside single or double quotes do not count.
  class CharSearcherUnquoted : public CharSearcher {
   public:
    using CharSearcher::CharSearcher;
    bool operator()(std::size_t& position, std::size_t& length, const std::string& text,
                    std::size_t start, std::size_t count) const override;
    bool operator()(std::size_t& position, std::size_t& length, const std::wstring& text,
                    std::size_t start, std::size_t count) const override;
  };

  // The first match of a glob pattern (GlobMatcher::find).
  class GlobSearcher : public StringSearcher {
   public:
    GlobSearcher() = default;
    // Sets both fields; the wide pattern holds the byte values of `glob`.
    explicit GlobSearcher(const std::string& glob);
    GlobSearcher(const std::string& glob, const std::wstring& globW);

    bool operator()(std::size_t& position, std::size_t& length, const std::string& text,
                    std::size_t start, std::size_t count) const override;
    bool operator()(std::size_t& position, std::size_t& length, const std::wstring& text,
                    std::size_t start, std::size_t count) const override;

    std::string pattern;
    std::wstring patternW;
  };

  // Where to break a text into lines of at most maxLength characters: at a blank (dropped),
  // behind another break character, at a line feed, or hard at the limit.
  class LineSizeSearcher : public StringSearcher {
   public:
    // Break characters: whitespace() followed by "-/.,:;&+*%".
    explicit LineSizeSearcher(std::uint32_t maxLen);

    bool operator()(std::size_t& position, std::size_t& length, const std::string& text,
                    std::size_t start, std::size_t count) const override;
    bool operator()(std::size_t& position, std::size_t& length, const std::wstring& text,
                    std::size_t start, std::size_t count) const override;

    std::uint32_t maxLength;
    std::string breakChars;
    std::wstring breakCharsW;
  };

  // Reads a text character by character and tracks quotes, backslash escapes and open
  // brackets. The fields are public for the users' reading; the iterator does not own the text.
  template <class CharT>
  class BasicStringIterator {
   public:
    using String = std::basic_string<CharT>;

    explicit BasicStringIterator(std::size_t start = 0) : position(start) {}

    // Reads the character at `position`; false (and clear()) at the end of the text.
    bool next(const String& text);
    // Position 0, every flag clear; the bracket counts stay.
    void clear();
    std::uint32_t getOpenParenthesis(CharT bracket) const;
    void incParenthesis(CharT bracket);
    void decParenthesis(CharT bracket);

    std::size_t position;
    std::map<CharT, std::uint32_t> openBrackets;
    bool inDoubleQuotes = false;
    bool inSingleQuotes = false;
    bool escaped = false;
    bool escapeQuotesOnly = false;
    bool noEscapes = false;
    CharT current = 0;
    std::size_t currentPosition = std::basic_string<CharT>::npos;
  };
  using StringIterator = BasicStringIterator<char>;
  using WStringIterator = BasicStringIterator<wchar_t>;

  // First position of `c` (or `sub`) outside quotes at or after `start`; npos when none. With a
  // non-zero `limit` the search gives up after that many unquoted non-matching characters.
  static std::size_t findNotQuoted(const std::string& s, char c, std::size_t start = 0,
                                   std::size_t limit = 0);
  static std::size_t findNotQuoted(const std::string& s, const std::string& sub,
                                   std::size_t start = 0, std::size_t limit = 0);
  static std::size_t findNotQuoted(const std::wstring& s, wchar_t c, std::size_t start = 0,
                                   std::size_t limit = 0);
  static std::size_t findNotQuoted(const std::wstring& s, const std::wstring& sub,
                                   std::size_t start = 0, std::size_t limit = 0);
};

extern template class StringTools::BasicStringIterator<char>;
extern template class StringTools::BasicStringIterator<wchar_t>;

}  // namespace ZorvatCorelib
