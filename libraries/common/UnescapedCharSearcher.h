#pragma once

#include <cstddef>
#include <string>

#include "common/StringSearcher.h"

namespace Zorvat {

// Cuts a text at stop bytes that are not escaped: the escape byte makes the byte after it
// ordinary, and both stay in the token for the caller to unescape. Splitting "a\,b,c" with
// the stop set "," gives "a\,b" and "c".
//
// findTokenEnd leaves isWord as it was and may return start itself (an empty token) when a
// stop byte stands there; skipSeparators passes such runs.
class UnescapedCharSearcher : public StringSearcher {
 public:
  // Line feed, tab, vertical tab, backspace, carriage return, form feed, bell and both quotes.
  static constexpr char kDefaultStops[] = "\n\t\v\b\r\f\a\"'";

  UnescapedCharSearcher() : stops_(kDefaultStops) {}
  explicit UnescapedCharSearcher(const std::string& stops, char escape = '\\')
      : escape_(escape), stops_(stops) {}

  std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                             std::size_t n) override;
  std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                           std::size_t n) override;

  void setEscapeCharacter(char escape) { escape_ = escape; }
  char getEscapeCharacter() const { return escape_; }
  void setStopCharacters(const std::string& stops) { stops_ = stops; }
  const std::string& getStopCharacters() const { return stops_; }

 private:
  bool isStop(char c) const { return stops_.find(c) != std::string::npos; }

  char escape_ = '\\';
  std::string stops_;
};

}  // namespace Zorvat
