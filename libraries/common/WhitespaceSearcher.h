#pragma once

#include <cstddef>
#include <string>

#include "common/StringSearcher.h"

namespace Zorvat {

// Cuts a text into blank-separated words; a quoted part of a word keeps its blanks. The
// tokenizer's default searcher.
class WhitespaceSearcher : public StringSearcher {
 public:
  std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                             std::size_t n) override;
  // A blank run's end is returned even when the run is empty (an empty window).
  std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                           std::size_t n) override;
};

}  // namespace Zorvat
