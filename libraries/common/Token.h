#pragma once

#include <string>

namespace Zorvat {

// One token a Tokenizer hands out: its bytes, copied out of the tokenizer's text, and whether
// the searcher called it a word (true) or a run of separators (false). A plain value.
struct Token {
  std::string text;
  bool isWord = false;
};

}  // namespace Zorvat
