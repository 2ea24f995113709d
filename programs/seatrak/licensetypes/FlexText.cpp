/*
 * Text helpers for lmstat reports and licence files: ASCII case folding, prefix, suffix and digit
 * tests, number parsing that clamps or wraps, and substring cutting. A second group works over a
 * Tokenizer: nextLineWord and LineCursor read the words of one line and step over backslash
 * continuations, and passBlankLine skips a following line that is empty. A LineCursor remembers
 * when its line has ended, so later reads neither run into the next line nor skip it a second
 * time. finish consumes whatever is left of the line.
 */
#include "seatrak/licensetypes/FlexText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"

namespace Zorvat::FlexText {

namespace {

// Folds ASCII A to Z only, whatever the locale. Every other byte, including non-ASCII bytes, stays
// as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The empty text counts as not digits.
bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

long toLong(const std::string& text) {
  errno = 0;
  // Base 10, stopping at the first non-digit. For example, "28000@host" gives 28000, and text
  // without digits gives 0.
  return std::strtol(text.c_str(), nullptr, 10);
}

int toInt32(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // Keeps the low 32 bits of the parsed value. For example, "4294967297" becomes 1.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

int multiplyCounts(int a, int b) {
  constexpr int kUncounted = std::numeric_limits<int>::max();
  // INT_MAX marks uncounted, and it absorbs any factor it meets.
  if (a == kUncounted || b == kUncounted) return kUncounted;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  // Held at the edge, a product would read as uncounted.
  if (product >= kUncounted || product < 0) {
    throw SeatrakException(
        ST_CORRUPT_LICENSE_FILE,
        "The licence count " + std::to_string(a) + " times " + std::to_string(b) + " is no count",
        __FILE__, __LINE__);
  }
  return static_cast<int>(product);
}

std::string directoryNameOf(const std::string& path) {
  std::string dir = FileUtils::getDirName(path);
  if (dir.empty()) return dir;
  // The last character of the directory text is dropped before its base name is taken, so
  // "/opt/lic/license.dat" is expected to yield "lic".
  dir.pop_back();
  return FileUtils::getBaseName(dir);
}

std::string between(const std::string& text, std::string_view open, char close) {
  const std::size_t start = text.find(open);
  if (start == std::string::npos) return std::string();
  const std::size_t from = start + open.size();
  const std::size_t end = text.find(close, from);
  // For example, between("a (b) c", "(", ')') gives "b". A missing close gives the rest of the
  // text, and a missing open gives "".
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

void dropLeadingBlanks(std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && StringTools::isSpace(text[i])) ++i;
  text.erase(0, i);
}

std::string after(const std::string& text, std::size_t count) {
  return count >= text.size() ? std::string() : text.substr(count);
}

std::string lowered(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}

std::string withoutQuotes(const std::string& text) {
  // Strips one pair only when both ends are quotes. A single quote character is left as it is.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::vector<std::string> splitAtBlanks(const std::string& text) {
  // Only white space parts words: a NUL or another control byte in a user's name, at its ends
  // too, is a byte of the name, not a gap that would move the host into its place.
  const auto blank = [](char c) { return StringTools::isSpace(c); };
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) words.emplace_back(text, start, i - start);
  }
  return words;
}

// Every user line is searched, so the line is not lowered as a whole: only the places that
// open a parenthesis are compared.
std::string lingerText(const std::string& line) {
  static constexpr std::string_view kLinger = " (linger: ";
  // Each " (" is tested for the 10-character " (linger: " regardless of case. Near the end of the
  // line the substring is short and fails the size check. For example, " (Linger: 300)" gives
  // "300".
  for (std::size_t at = line.find(" ("); at != std::string::npos; at = line.find(" (", at + 1)) {
    if (!equalsIgnoreCase(std::string_view(line).substr(at, kLinger.size()), kLinger)) continue;
    const std::size_t from = at + kLinger.size();
    const std::size_t end = line.find(')', from);
    if (end == std::string::npos) return std::string();
    return line.substr(from, end - from);
  }
  return std::string();
}

bool isVersionOrServerWord(std::string_view word) {
  return word.size() >= 2 && word[0] == '(' &&
         (word[1] == 'v' || word.find('/', 1) != std::string_view::npos);
}

bool nextLineWord(Tokenizer& tokenizer, Token& word) {
  while (tokenizer.nextWord(word)) {
    // A backslash word makes the rest of its line skipped, and reading goes on from the next line.
    if (word.text == "\\") {
      tokenizer.skipPast('\n');
      continue;
    }
    return word.text != "\n";
  }
  return false;
}

bool peekLineWord(Tokenizer& tokenizer, Token& word) {
  return tokenizer.peekWord(word) && word.text != "\n";
}

void passBlankLine(Tokenizer& tokenizer) {
  const std::string* text = tokenizer.getText();
  if (text == nullptr) return;
  // Only white space before the newline lets the line be skipped. At the end of the text, skipPast
  // is still called.
  for (std::size_t at = tokenizer.getPosition(); at < text->size() && (*text)[at] != '\n'; ++at) {
    if (!StringTools::isSpace((*text)[at])) return;
  }
  tokenizer.skipPast('\n');
}

bool LineCursor::next(Token& word) {
  if (ended_) return false;
  if (continuations_ ? nextLineWord(tokenizer_, word)
                     : tokenizer_.nextWord(word) && word.text != "\n") {
    return true;
  }
  // Once a read fails, ended_ stays set, so later calls return false without touching the
  // tokenizer.
  ended_ = true;
  return false;
}

void LineCursor::pass(int count) {
  Token word;
  for (int i = 0; i < count && next(word); ++i) {
  }
}

void LineCursor::passToken() {
  if (ended_) return;
  Token token;
  if (!tokenizer_.next(token) || token.text == "\n") ended_ = true;
}

void LineCursor::finish() {
  // When the line has already ended, the read that ended it consumed the newline, so no skip is
  // needed.
  if (!ended_) tokenizer_.skipPast('\n');
  ended_ = true;
}

}  // namespace Zorvat::FlexText
