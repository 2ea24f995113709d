#pragma once

#include <cstddef>
#include <string>

#include "common/StringSearcher.h"

namespace Zorvat {

// The lexer of the configuration file. Tokens:
// - a run of one blank byte repeated (control bytes and the space, not the line feed), not
//   a word; a space followed by a tab gives two runs;
// - each of = ( ) { } and the line feed as a one-byte word;
// - a quoted string, '"' or '\'', quotes included; a backslash hides the byte behind it;
// - a comment as one word: '#' or "//" to the line end (a carriage return before the line
//   feed is left out), "/*" to just after the next "*/";
// - any other run of bytes up to a blank, a separator, a quote or a comment.
// Bytes from 0x80 up are text, so UTF-8 stays whole. Without a closing quote or "*/" the
// token takes the rest of the window.
class ConfSearcher : public StringSearcher {
 public:
  // The one-byte operator words.
  static constexpr char kSeparators[] = "=(){}\n";

  // Passes blank bytes, never the line feed.
  std::size_t skipSeparators(const std::string& text, int& count, std::size_t start,
                             std::size_t n) override;
  std::size_t findTokenEnd(const std::string& text, bool& isWord, std::size_t start,
                           std::size_t n) override;

  // Whether a word token of this lexer is a comment.
  static bool isComment(const std::string& token);

 private:
  static bool isConfBlank(char c) { return c != '\n' && isBlank(c); }
  static bool isSeparator(char c);
};

}  // namespace Zorvat
