#pragma once

#include <cstddef>
#include <string>

#include "common/StringSearcher.h"
#include "common/StringTools.h"

namespace Zorvat {

// Cuts licence-manager status reports. Tokens are:
// - a run of one blank byte repeated (a tab after spaces starts a new run), not a word; the
//   blanks are the space, the tab, the line feed and the carriage return
//   (StringTools::isSpace): any other control byte, a NUL, a vertical tab or a form feed too,
//   is a byte of the word it stands in, so that a name holding one, at its ends as well,
//   stays one whole value;
// - each byte of the separator set as a one-byte word (the line feed among them, so that a
//   report's line structure reaches the parser);
// - a quoted string with backslash escapes, quotes included; a backslash at the end of a
//   line (blanks may follow it) continues the string on the next line;
// - any other run of bytes up to a blank, a separator or a quote.
// When the set lacks the line feed, a line feed is an ordinary blank.
class SeatrakSearcher : public StringSearcher {
 public:
  SeatrakSearcher() = default;
  explicit SeatrakSearcher(const std::string& separators) : separators_(separators) {}

  // Passes blank bytes; a line feed in the separator set stops the walk.
  std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                             std::size_t n) override;
  std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                           std::size_t n) override;

  void setSeparators(const std::string& separators) { separators_ = separators; }
  std::string getSeparators() const { return separators_; }

 private:
  bool isGap(char c) const { return StringTools::isSpace(c) && !(c == '\n' && isSeparator(c)); }
  bool isSeparator(char c) const { return separators_.find(c) != std::string::npos; }
  // End of the quoted word whose opening quote stands at start.
  std::size_t quotedEnd(const std::string& s, std::size_t start, std::size_t end) const;

  std::string separators_ = std::string("@,\n=", 4);
};

}  // namespace Zorvat
