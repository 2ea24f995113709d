#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Zorvat {

class StringSearcher;

// Byte-string operations of the common library; no instances, no state.
//
// Rules all operations share:
// - A name beginning with "get" returns a changed copy; the name without "get" changes its
//   argument in place.
// - Bytes are compared as signed 8-bit values, so 0x80 to 0xFF sort below every ASCII byte.
// - Blank means a byte from 0 to 32 (control bytes and the space); 0x80 to 0xFF are text.
// - Case changes touch only A-Z and a-z (C locale).
// - npos as a length reaches the end of the text; as a result it means "not found".
class StringTools {
 public:
  static constexpr std::size_t npos = std::string::npos;

  // One of alignLeft, alignRight, alignCenter, alignJustify, for alignFix.
  using AlignFunction = void (*)(std::string& text, std::size_t width, char fill);

  StringTools() = delete;

  // ---- Counting
  // Bytes equal to c in text[pos, pos + len), cut at the end of the text.
  static std::size_t count(char c, const std::string& text, std::size_t pos, std::size_t len);
  // Bytes equal to c from pos up to (not including) the next stop byte or the end.
  static std::size_t countUpTo(char c, const std::string& text, std::size_t pos, char stop);
  // Bytes equal to c from pos down to (not including) the nearest stop byte before it, or
  // the start. 0 when pos is not inside the text or holds the stop byte.
  static std::size_t countDownTo(char c, const std::string& text, std::size_t pos, char stop);

  // ---- Trimming and line ends (blank: byte value 0 to 32)
  static std::size_t trimLeft(std::string& text);
  static std::size_t trimRight(std::string& text);
  static std::size_t trim(std::string& text);
  static std::string getTrimmed(const std::string& text);
  // ---- The same for names a status report gives: only the space, the tab and the line-end
  // bytes CR and LF are blank, so a name keeps every other control byte at its ends (a NUL,
  // ESC, DEL, vertical tab, form feed ...), and "u\x01" stays another name than "u".
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static std::size_t trimSpaceLeft(std::string& text);
  static std::size_t trimSpaceRight(std::string& text);
  static std::size_t trimSpace(std::string& text);
  static std::string getSpaceTrimmed(const std::string& text);
  // Removes every trailing '\n' and '\r'; returns how many.
  static std::size_t chomp(std::string& text);
  // Windows editors, Notepad among them, save a UTF-8 byte-order mark (EF BB BF) in front of
  // a text: every reader of a text file passes over it at the file's start (its first line or
  // whole text), so that it never becomes part of the first word.
  // The length of such a mark at the start of text: 3, or 0 without one.
  static std::size_t utf8BomLength(std::string_view text);
  // Takes such a mark off the start of text; whether there was one.
  static bool dropUtf8Bom(std::string& text);

  // ---- Case
  static void makeLower(std::string& text);
  static std::string getLower(const std::string& text);
  static void makeUpper(std::string& text);
  static std::string getUpper(const std::string& text);
  // "hELLO wORLD" -> "Hello World"; words start after space, tab, '\n' and '\r'.
  static void capitalize(std::string& text);

  // ---- Quotes
  // Removes a pair of matching outer quotes ('"' or '\''); a lone quote becomes "".
  static void unQuote(std::string& text);
  static std::string getUnQuoted(const std::string& text);
  // Cuts a leading quoted part, both quotes included, off the text and returns it; "" (text
  // unchanged) when the text does not start with a closed quoted part.
  static std::string splitQuote(std::string& text, bool backslashEscapes);

  // ---- Replacing, removing, reversing
  static int searchAndReplace(std::string& text, char from, char to);
  // Replaces left to right; inserted text is never searched again. An empty search text
  // replaces nothing.
  static int searchAndReplace(std::string& text, const std::string& search,
                              const std::string& replacement);
  // Reverses text[pos, pos + n), cut at the end of the text.
  static void reverse(std::string& text, std::size_t pos, std::size_t n);
  static void removeChar(std::string& text, char c);
  static void removeChars(std::string& text, const std::string& set);
  static std::string getRemoveChars(const std::string& text, const std::string& set);
  static void removeCharsExcept(std::string& text, const std::string& set);
  static std::string getRemoveCharsExcept(const std::string& text, const std::string& set);

  // ---- Alignment: change the text only when width is greater than its length
  static void alignLeft(std::string& text, std::size_t width, char fill);
  static void alignRight(std::string& text, std::size_t width, char fill);
  static void alignCenter(std::string& text, std::size_t width, char fill);
  // Widens the fill bytes between the first and the last non-fill byte.
  static void alignJustify(std::string& text, std::size_t width, char fill);
  // Brings the text to exactly width bytes: shorter texts through align, longer ones cut as
  // cut says: -1 keep the head, -2 keep the tail, -3 keep the middle, > 0 remove the excess
  // at that position (std::out_of_range when the position is behind the end). Returns 1
  // when the text was longer than width, else 0.
  static int alignFix(std::string& text, std::size_t width, AlignFunction align, std::int64_t cut,
                      char fill);

  // ---- Splitting off the first piece (the text loses the piece and its separator)
  static std::string split(std::string& text, char separator);
  static std::string split(std::string& text, const std::string& separator);
  // Cuts the leading token (a run of separators, or a word) that the searcher finds.
  static std::string split(std::string& text, StringSearcher& searcher);

  // ---- Splitting into a list; the list is emptied first. max bounds the number of
  // pieces; pass 2147483647 for no limit.
  // A trailing separator adds no piece; skipEmpty drops inner empty pieces too.
  static void split(const std::string& text, char separator, std::vector<std::string>& list,
                    int max, bool skipEmpty);
  // Empty pieces count, a trailing separator included: "a;b;" -> "a", "b", "".
  static void split(const std::string& text, const std::string& separator,
                    std::vector<std::string>& list, int max);
  // Each piece converted with strtol (base 10) or strtod; non-numbers give 0.
  static void split(const std::string& text, char separator, std::vector<long>& list, int max);
  static void split(const std::string& text, char separator, std::vector<double>& list, int max);
  static void split(const std::string& text, const std::string& separator, std::vector<long>& list,
                    int max);
  static void split(const std::string& text, const std::string& separator,
                    std::vector<double>& list, int max);
  // Words as the searcher finds them; a run of k > 1 separators also adds k - 1 empty pieces.
  static void split(const std::string& text, StringSearcher& searcher,
                    std::vector<std::string>& list, int max);

  // ---- Escaping: escape + code stands for the special byte, escape + escape for escape
  static std::string getEscaped(const std::string& text, char special, char code, char escapeByte);
  static void escape(std::string& text, char special, char code, char escapeByte);
  static std::string getUnescaped(const std::string& text, char special, char code,
                                  char escapeByte);
  static void unescape(std::string& text, char special, char code, char escapeByte);
  // specials[i] becomes escape + codes[i]; the escape byte itself (when in specials) doubles.
  static std::string escape(const std::string& text, const std::string& specials,
                            const std::string& codes, char escapeByte);
  // escape + codes[i] becomes values[i]; escape + escape becomes one escape.
  static std::string unescape(const std::string& text, const std::string& codes,
                              const std::string& values, char escapeByte);

  // ---- Numbers to text and back
  static std::string toString(long value);
  static std::string toString(unsigned long value);
  static std::string toString(long long value);
  static std::string toString(unsigned long long value);
  // "%.13f" without trailing fraction zeros: 2.5 -> "2.5", 3.0 -> "3".
  static std::string toString(double value);
  // 0 unless the whole text is a decimal number.
  static unsigned long getULong(const std::string& text);
  // Optional '-', then the leading digits; trailing text is ignored.
  static std::int64_t getInt64(const std::string& text);
  static std::uint64_t getUInt64(const std::string& text);
  // Drops trailing fraction zeros and a trailing '.' of a number text: "12.500" -> "12.5".
  static void trimNumber(std::string& text);

  // ---- Comparing, hashing, maps
  // Three-way comparison ignoring case: negative, 0 or positive.
  static int iCompare(std::string a, std::string b);
  // Whether part occurs in text exactly at pos.
  static bool subMatch(const std::string& text, const std::string& part, std::size_t pos);
  static bool subIMatch(std::string text, std::string part, std::size_t pos);
  // h = h * 37 + signed byte, over all bytes, wrapping.
  static unsigned long hash(const std::string& text);
  static std::uint64_t hashLarge(const std::string& text);
  // The longer text (the second on a tie) with its head XORed by the shorter one.
  static std::string stringXOR(std::string a, std::string b);
  // True when every byte is '\t', '\n', '\r' or 0x20-0x7F.
  static bool isWord(const std::string& text);
  // "a=1;b=2" with ';' and '=' -> {a: 1, b: 2}. Pairs with an empty key are dropped; a
  // later pair wins over an earlier one with the same key.
  static void toMap(const std::string& text, char pairSeparator, char keySeparator,
                    std::map<std::string, std::string>& map);
  // Copies the value of key into value and returns true; false (value untouched) when absent.
  static bool getMapVal(const std::map<std::string, std::string>& map, const std::string& key,
                        std::string& value);
  static std::string getMapVal(const std::map<std::string, std::string>& map,
                               const std::string& key);

  // ---- Wildcard matching: '*' any run of bytes, '?' one byte, nothing else special.
  // The matcher makes one pass with a limited retry after a mismatch; it does not
  // backtrack, so "*aa" does not match "aaa". Report parsers depend on exactly this.
  static bool patternMatch(const std::string& pattern, const std::string& text);
  static bool patternIMatch(std::string pattern, std::string text);
  // Also appends to captures (not emptied first) the text each run of wildcards matched.
  static bool patternMatch(const std::string& pattern, const std::string& text,
                           std::vector<std::string>& captures);
  static bool patternIMatch(std::string pattern, std::string text,
                            std::vector<std::string>& captures);
};

}  // namespace Zorvat
