#include "seatrak/licensetypes/FlexText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "common/FileUtils.h"

namespace Zorvat::FlexText {

namespace {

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
  return std::strtol(text.c_str(), nullptr, 10);
}

int toInt32(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

int multiplyCounts(int a, int b) {
  constexpr int kUncounted = std::numeric_limits<int>::max();
  if (a == kUncounted || b == kUncounted) return kUncounted;
  return clampToInt(static_cast<std::int64_t>(a) * b);
}

std::string directoryNameOf(const std::string& path) {
  std::string dir = FileUtils::getDirName(path);
  if (dir.empty()) return dir;
  dir.pop_back();
  return FileUtils::getBaseName(dir);
}

std::string between(const std::string& text, std::string_view open, char close) {
  const std::size_t start = text.find(open);
  if (start == std::string::npos) return std::string();
  const std::size_t from = start + open.size();
  const std::size_t end = text.find(close, from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool nextLineWord(Tokenizer& tokenizer, Token& word) {
  while (tokenizer.nextWord(word)) {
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

bool LineCursor::next(Token& word) {
  if (ended_) return false;
  if (nextLineWord(tokenizer_, word)) return true;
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

}  // namespace Zorvat::FlexText
