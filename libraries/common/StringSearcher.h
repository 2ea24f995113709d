#pragma once

#include <cstddef>
#include <string>

namespace Zorvat {

// Finds separators and tokens in a text for the searcher-driven StringTools::split. Concrete
// searchers (one separator byte, white space, a tokenizer's rules) decide what a separator
// is; quoted parts of a word, opened and closed by the quote character, hold no separators.
//
// The window of both operations is s from start over n bytes, cut at the end of s, so
// n == npos reaches the end of s.
class StringSearcher {
 public:
  StringSearcher() = default;
  virtual ~StringSearcher() = default;

  // When a run of separators begins at start, passes it (within the window), sets count to
  // the number of separators passed and returns the position behind them; otherwise sets
  // count to 0 and returns start. Returns npos instead when that position is at or behind
  // the end of s.
  virtual std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                                     std::size_t n) = 0;
  // Returns the end (exclusive) of the token at start: a run of separators (isWord false)
  // or a word (isWord true) that ends at the first separator outside quotes, or at the
  // length of s. Returns npos when start is at or behind the end of the window.
  virtual std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                                   std::size_t n) = 0;

  void setQuoteCharacter(char c) { quoteCharacter_ = static_cast<signed char>(c); }
  // REQUIRES: the searcher has a quote character (no clearQuoteCharacter since it was set).
  char getQuoteCharacter() const { return static_cast<char>(quoteCharacter_); }
  // No byte quotes: a searcher of lines that must never run on over a line end, whatever
  // bytes a report holds.
  void clearQuoteCharacter() { quoteCharacter_ = kNoQuote; }
  bool isQuote(char c) const { return static_cast<signed char>(c) == quoteCharacter_; }

 protected:
  // Blank for every concrete searcher: the control bytes and the space. Bytes from 0x80 up
  // are text, so UTF-8 names stay whole words.
  static bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
  // End of the window s[start, start + n), cut at the length of s (an overflowing sum too).
  static std::size_t windowEnd(const std::string& s, std::size_t start, std::size_t n) {
    if (start >= s.size()) return s.size();
    return n >= s.size() - start ? s.size() : start + n;
  }
  // What skipSeparators answers for the position behind the passed separators.
  static std::size_t afterSeparators(const std::string& s, std::size_t pos) {
    return pos >= s.size() ? std::string::npos : pos;
  }

 private:
  // A value that no byte compares equal to.
  static constexpr int kNoQuote = 256;
  int quoteCharacter_ = '"';
};

}  // namespace Zorvat
