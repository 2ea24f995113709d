#pragma once

#include <cstddef>
#include <string>

#include "common/StringSearcher.h"

namespace Zorvat {

// Cuts a text into words, blank runs and one-byte punctuation words from a fixed set. The
// quote character wins over the set: a quoted part never ends a word, and with the default
// set the double quote always quotes while the single quote is punctuation.
class PredefCharSearcher : public StringSearcher {
 public:
  // ( ) { } [ ] ; , . + - = < > ! " ' : # 0xA3 $ % & / ? @ *
  static constexpr char kDefaultPunctuation[] = "(){}[];,.+-=<>!\"':#\xA3$%&/?@*";

  PredefCharSearcher() : punctuation_(kDefaultPunctuation) {}
  explicit PredefCharSearcher(const std::string& punctuation) : punctuation_(punctuation) {}

  std::size_t skipSeparators(const std::string& s, int& count, std::size_t start,
                             std::size_t n) override;
  // A blank run's end is returned even when the run is empty (an empty window).
  std::size_t findTokenEnd(const std::string& s, bool& isWord, std::size_t start,
                           std::size_t n) override;

  void setSeparators(const std::string& punctuation) { punctuation_ = punctuation; }
  const std::string& getSeparators() const { return punctuation_; }

 private:
  bool isPunctuation(char c) const { return punctuation_.find(c) != std::string::npos; }

  std::string punctuation_;
};

}  // namespace Zorvat
