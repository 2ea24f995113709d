/*
 * Cuts a caller-owned string into tokens by asking a StringSearcher where the token at a position
 * ends. readAt is the one place that asks. advance moves the position past that token and records
 * the step-back position, and the next and skip families build on it. The peek family walks a
 * local copy of the position, so peeks never move the tokenizer. searcher_ is the pointer every
 * read uses, while owned_ holds ownership and matches searcher_ only for a searcher the tokenizer
 * deletes itself.
 */
#include "common/Tokenizer.h"

#include <utility>

#include "common/WhitespaceSearcher.h"

namespace Zorvat {

Tokenizer::Tokenizer() : owned_(std::make_unique<WhitespaceSearcher>()) {
  // Reads use searcher_ alone, so the owned searcher is aliased there like a lent one.
  searcher_ = owned_.get();
}

// Delegating first installs the owned whitespace searcher.
Tokenizer::Tokenizer(const std::string& text) : Tokenizer() { text_ = &text; }

Tokenizer::Tokenizer(StringSearcher* searcher) : searcher_(searcher) {}

Tokenizer::Tokenizer(const std::string& text, StringSearcher* searcher)
    : text_(&text), searcher_(searcher) {}

// other is non-const because owned_ is moved out of it; other's searcher_ still points at the
// object this tokenizer now owns.
Tokenizer::Tokenizer(Tokenizer& other)
    : text_(other.text_),
      position_(other.position_),
      mark_(other.mark_),
      stepBackPosition_(other.stepBackPosition_),
      searcher_(other.searcher_),
      owned_(std::move(other.owned_)) {}

Tokenizer& Tokenizer::operator=(Tokenizer& other) {
  if (this == &other) return *this;
  owned_.reset();
  text_ = other.text_;
  position_ = other.position_;
  mark_ = other.mark_;
  stepBackPosition_ = other.stepBackPosition_;
  searcher_ = other.searcher_;
  owned_ = std::move(other.owned_);
  return *this;
}

Tokenizer::~Tokenizer() = default;

void Tokenizer::setSearcher(StringSearcher* s) {
  // Handing the owned searcher back in must not delete it under the tokenizer's feet.
  if (s != owned_.get()) owned_.reset();
  searcher_ = s;
}

StringSearcher* Tokenizer::releaseSearcher() {
  StringSearcher* s = searcher_;
  // Released, not deleted, so the returned pointer stays usable; a lent searcher was never in
  // owned_.
  if (owned_.get() == s) owned_.release();
  searcher_ = nullptr;
  return s;
}

void Tokenizer::setText(const std::string& text) {
  text_ = &text;
  position_ = 0;
  stepBackPosition_ = 0;
}

void Tokenizer::clearText() {
  text_ = nullptr;
  position_ = 0;
  stepBackPosition_ = 0;
}

void Tokenizer::setPosition(std::size_t p) {
  stepBackPosition_ = position_;
  position_ = p;
}

void Tokenizer::returnToMark() {
  stepBackPosition_ = position_;
  position_ = mark_;
}

// A swap, so a second stepBack redoes the move.
void Tokenizer::stepBack() { std::swap(position_, stepBackPosition_); }

bool Tokenizer::atEnd() const { return text_ == nullptr || position_ >= text_->size(); }

bool Tokenizer::readAt(std::size_t p, std::size_t& end, bool& isWord) const {
  if (text_ == nullptr || searcher_ == nullptr || p >= text_->size()) return false;
  isWord = false;
  end = searcher_->findTokenEnd(*text_, isWord, p, std::string::npos);
  // An empty token would leave every loop below standing on the same position.
  return end != std::string::npos && end > p && end <= text_->size();
}

void Tokenizer::fill(Token& t, std::size_t p, std::size_t end, bool isWord) const {
  t.text.assign(*text_, p, end - p);
  t.isWord = isWord;
}

bool Tokenizer::advance(bool& isWord) {
  std::size_t end = 0;
  if (!readAt(position_, end, isWord)) return false;
  // The start of this token, so stepBack lands before it.
  stepBackPosition_ = position_;
  position_ = end;
  return true;
}

bool Tokenizer::next(Token& t) {
  const std::size_t start = position_;
  bool isWord = false;
  if (!advance(isWord)) return false;
  // start was taken before advance moved position_.
  fill(t, start, position_, isWord);
  return true;
}

bool Tokenizer::nextWord(Token& t) {
  do {
    if (!next(t)) return false;
  } while (!t.isWord);
  return true;
}

bool Tokenizer::nextWords(std::vector<Token>& words, int count) {
  Token t;
  for (int i = 0; i < count; ++i) {
    if (!nextWord(t)) return false;
    words.push_back(t);
  }
  return true;
}

bool Tokenizer::peek(Token& t) { return peek(t, 1, false); }

bool Tokenizer::peekWord(Token& t) { return peekWord(t, 1); }

bool Tokenizer::peekWord(Token& t, int n) {
  std::size_t p = position_;
  std::size_t end = 0;
  bool isWord = false;
  while (readAt(p, end, isWord)) {
    // n counts words still to pass. For "a b" with n 2: "a" lowers n to 1, the blank is passed,
    // and "b" matches. A word at the position when n is 0 drives n negative, so nothing matches
    // after.
    if ((isWord && n == 1) || (!isWord && n == 0)) {
      fill(t, p, end, isWord);
      return true;
    }
    if (isWord) --n;
    p = end;
  }
  return false;
}

bool Tokenizer::peek(Token& t, int n, bool wordsOnly) {
  if (wordsOnly) return peekWord(t, n);
  // With n below 1 the countdown would never reach 0.
  if (n < 1) return false;
  std::size_t p = position_;
  std::size_t end = 0;
  bool isWord = false;
  while (readAt(p, end, isWord)) {
    if (--n == 0) {
      fill(t, p, end, isWord);
      return true;
    }
    p = end;
  }
  return false;
}

bool Tokenizer::peekWords(std::vector<Token>& words, int count) {
  std::size_t p = position_;
  std::size_t end = 0;
  bool isWord = false;
  // p = end also runs after continue, so separators are passed. A count of 0 or less appends
  // nothing and gives true. On failure, words already appended stay.
  for (int found = 0; found < count; p = end) {
    if (!readAt(p, end, isWord)) return false;
    if (!isWord) continue;
    words.emplace_back();
    fill(words.back(), p, end, isWord);
    ++found;
  }
  return true;
}

void Tokenizer::skip() {
  bool isWord = false;
  advance(isWord);
}

void Tokenizer::skipWord() {
  bool isWord = false;
  // Stops just past the first word, or at the end.
  while (advance(isWord) && !isWord) {
  }
}

void Tokenizer::skip(int n, bool wordsOnly) {
  int passed = 0;
  bool isWord = false;
  // With n 0 nothing moves.
  while (passed != n && advance(isWord)) {
    if (isWord || !wordsOnly) ++passed;
  }
}

std::string Tokenizer::peekUntil(char c) const {
  if (text_ == nullptr) return "";
  const std::size_t at = text_->find(c, position_);
  // With no match, npos as the length takes the rest of the text.
  return text_->substr(position_, at == std::string::npos ? std::string::npos : at - position_);
}

std::string Tokenizer::peekUntil(const std::string& s) const {
  if (text_ == nullptr) return "";
  const std::size_t at = text_->find(s, position_);
  return text_->substr(position_, at == std::string::npos ? std::string::npos : at - position_);
}

void Tokenizer::skipPast(char c) {
  if (text_ == nullptr || position_ >= text_->size()) return;
  const std::size_t at = text_->find(c, position_);
  // For "a=b" from 0 with '=': at is 1 and the position becomes 2.
  position_ = at == std::string::npos ? text_->size() : at + 1;
}

void Tokenizer::skipPast(const std::string& s) {
  if (text_ == nullptr) return;
  stepBackPosition_ = position_;
  const std::size_t at = text_->find(s, position_);
  // An empty s is found at the position itself, so the position does not move.
  position_ = at == std::string::npos ? text_->size() : at + s.size();
}

}  // namespace Zorvat
