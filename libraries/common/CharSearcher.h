#pragma once

#include <cstddef>
#include <string>

#include "common/StringSearcher.h"

namespace Zorvat {

// Cuts a text at one separator byte: the words are the runs between separators and a run of
// separators is one separator token. With '\n' every line is one word. A quote character
// opens a part of the word that only the next quote character closes, so a line with an
// unmatched quote runs on over the following line feeds.
class CharSearcher : public StringSearcher {
 public:
  CharSearcher() = default;
  explicit CharSearcher(char separator) : separator_(separator) {}

  std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                             std::size_t n) override;
  std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                           std::size_t n) override;

  void setSeparator(char separator) { separator_ = separator; }
  char getSeparator() const { return separator_; }

 private:
  char separator_ = ' ';
};

}  // namespace Zorvat
