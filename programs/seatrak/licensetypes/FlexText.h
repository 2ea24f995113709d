#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/StringSearcher.h"
#include "common/Token.h"
#include "common/Tokenizer.h"

// Small text helpers shared by the FlexNet parsers (Flex*.cpp, SimpleFlex*.cpp). Numbers are read
// the way the C library's strtol reads them: leading blanks and a sign allowed, the digits up to
// the first other byte, 0 when there are none.
namespace Zorvat::FlexText {

// ASCII letters compared without case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view tail);
// Non-empty and made of '0'-'9' only.
bool isDigits(std::string_view text);
// Non-empty and made of hexadecimal digits only.
bool isHexDigits(std::string_view text);
// strtol, base 10, kept within long.
long toLong(const std::string& text);
// strtol cut to a signed 32-bit value (wrapping as a conversion to a 32-bit int does).
int toInt32(const std::string& text);
// A 64-bit count held to the range of int.
int clampToInt(std::int64_t value);
// a * b for the licence counts of a licence file: uncounted (2147483647) on either side stays
// uncounted. A product that is negative or reaches 2147483647 throws SeatrakException
// ST_CORRUPT_LICENSE_FILE.
int multiplyCounts(int a, int b);
// The name of the directory that holds path ("site1" for "/opt/lic/site1/license.dat");
// "" when path has no '/' or '\\'.
std::string directoryNameOf(const std::string& path);
// The text between the first open and the next close after it; "" when open is missing.
std::string between(const std::string& text, std::string_view open, char close);
// Blank bytes (StringTools::isSpace) at the front removed.
void dropLeadingBlanks(std::string& text);
// text without its first count bytes ("" when it is shorter).
std::string after(const std::string& text, std::size_t count);
// ASCII letters made lower case.
std::string lowered(std::string text);
// One pair of enclosing double quotes removed.
std::string withoutQuotes(const std::string& text);
// Splits at blanks (StringTools::isSpace: the space, the tab, CR and LF), dropping empty
// pieces; other control bytes belong to the words they stand in.
std::vector<std::string> splitAtBlanks(const std::string& text);
// The linger time of a line holding "(linger: <seconds>)" in any letter case: the text up to
// the next ')'; "" when the line holds none.
std::string lingerText(const std::string& line);
// "(v2.0)" or "(lmhost/27000": the words that end the display of a report's user line.
bool isVersionOrServerWord(std::string_view word);

// The next word of the current line, passing over a continuation mark (a lone backslash)
// together with the rest of its line. False at the end of the line, whose "\n" word is then
// consumed, and at the end of the text.
bool nextLineWord(Tokenizer& tokenizer, Token& word);
// The next word of the current line without moving; false at its end or the text's end.
bool peekLineWord(Tokenizer& tokenizer, Token& word);
// Moves past the line at the tokenizer's position when it holds blank bytes only; a line with
// a word stays where it is. lmstat puts a blank line under "Users of ..." and under "floating
// license", but shortened reports leave it out, and the line there is then a user's.
void passBlankLine(Tokenizer& tokenizer);

// Reads the words of one line of licence text or of a report. Once the line's end (its "\n"
// consumed) or the text's end has been met, every further read fails, so that a field parser
// never takes its values from the next line. With continuations a lone backslash passes over
// the rest of its line (nextLineWord); without, it is a word like any other.
class LineCursor {
 public:
  explicit LineCursor(Tokenizer& tokenizer, bool continuations = true)
      : tokenizer_(tokenizer), continuations_(continuations) {}
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(const LineCursor&) = delete;

  bool next(Token& word);
  // The next word of the line without moving; false once the line has ended.
  bool peek(Token& word) const { return !ended_ && peekLineWord(tokenizer_, word); }
  // Passes over count words of the line.
  void pass(int count);
  // Passes over one token of any kind (a gap, a separator or a word).
  void passToken();
  // Moves past the rest of the line.
  void finish();
  bool ended() const { return ended_; }
  Tokenizer& tokenizer() { return tokenizer_; }

 private:
  Tokenizer& tokenizer_;
  const bool continuations_;
  bool ended_ = false;
};

// Puts a searcher in the tokenizer's place for a scope and gives the previous one back.
class SearcherSwap {
 public:
  SearcherSwap(Tokenizer& tokenizer, StringSearcher* searcher)
      : tokenizer_(tokenizer), previous_(tokenizer.getSearcher()) {
    tokenizer_.setSearcher(searcher);
  }
  ~SearcherSwap() { tokenizer_.setSearcher(previous_); }
  SearcherSwap(const SearcherSwap&) = delete;
  SearcherSwap& operator=(const SearcherSwap&) = delete;

 private:
  Tokenizer& tokenizer_;
  StringSearcher* previous_;
};

}  // namespace Zorvat::FlexText
