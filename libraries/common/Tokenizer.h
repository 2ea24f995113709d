#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/StringSearcher.h"
#include "common/Token.h"

namespace Zorvat {

// A cursor over a text that the caller owns, cutting it into tokens with a searcher. It can
// look ahead without moving, skip, jump past a byte or a string, and undo the last move
// (stepBack swaps the position with where the last move started).
//
// The text is neither copied nor changed: it must stay alive and unchanged while the
// tokenizer reads it (setText is the way to change it). The searcher is either owned (the
// default WhitespaceSearcher) or lent by the caller, who keeps it alive. Copying or assigning
// moves the ownership to the target; the source keeps pointing at the searcher but must not
// read once the target is gone. One thread at a time.
//
// No operation reports an error: reads give false when there is no text, no searcher, the
// position is at the end, or the searcher finds no token. A token of no bytes counts as none,
// so a read always moves on.
class Tokenizer {
 public:
  Tokenizer();
  explicit Tokenizer(const std::string& text);
  explicit Tokenizer(StringSearcher* searcher);
  Tokenizer(const std::string& text, StringSearcher* searcher);
  // The text is read in place, so a temporary would be gone before the first read.
  explicit Tokenizer(std::string&& text) = delete;
  Tokenizer(std::string&& text, StringSearcher* searcher) = delete;
  // Takes over other's searcher ownership (see the class comment).
  Tokenizer(Tokenizer& other);
  Tokenizer& operator=(Tokenizer& other);
  ~Tokenizer();

  // Uses s from now on, lent (not owned); an owned searcher is deleted first.
  void setSearcher(StringSearcher* s);
  // Hands the searcher to the caller, who then owns it; the tokenizer has none afterwards.
  StringSearcher* releaseSearcher();
  StringSearcher* getSearcher() const { return searcher_; }

  // REQUIRES: text outlives its use by this tokenizer. Position and step-back position go to
  // 0; the mark stays.
  void setText(const std::string& text);
  void setText(std::string&& text) = delete;
  void clearText();
  const std::string* getText() const { return text_; }

  std::size_t getPosition() const { return position_; }
  void setPosition(std::size_t p);
  void mark() { mark_ = position_; }
  void returnToMark();
  void stepBack();
  void commit() { stepBackPosition_ = position_; }
  std::size_t getStepBackPosition() const { return stepBackPosition_; }
  bool atEnd() const;

  // ---- Moving reads
  bool next(Token& t);
  // Passes separator runs and delivers the next word; on failure the runs stay passed and
  // t holds the last one read.
  bool nextWord(Token& t);
  // Appends the next count words; false at the first one missing.
  bool nextWords(std::vector<Token>& words, int count);

  // ---- Looking ahead: no position changes
  bool peek(Token& t);
  bool peekWord(Token& t);
  // The n-th word ahead; n == 0 gives the separator run at the position, if one stands there.
  bool peekWord(Token& t, int n);
  // With wordsOnly as peekWord(t, n); otherwise the n-th token counting from 1.
  bool peek(Token& t, int n, bool wordsOnly);
  bool peekWords(std::vector<Token>& words, int count);

  // ---- Skipping
  void skip();
  void skipWord();
  // Passes n tokens, or n words and the separators between them when wordsOnly.
  void skip(int n, bool wordsOnly);

  // ---- Plain byte searches from the position, no searcher involved
  // REQUIRES: the position is not beyond the text (std::out_of_range otherwise).
  std::string peekUntil(char c) const;
  std::string peekUntil(const std::string& s) const;
  // Moves just past the next c (or to the end); the step-back position stays.
  void skipPast(char c);
  // Moves just past the next s (or to the end); the step-back position becomes the old
  // position.
  void skipPast(const std::string& s);

 private:
  // Cuts the token at p: its end and kind, or false when there is none.
  bool readAt(std::size_t p, std::size_t& end, bool& isWord) const;
  void fill(Token& t, std::size_t p, std::size_t end, bool isWord) const;
  // Moves past the token at the position; false when there is none.
  bool advance(bool& isWord);

  const std::string* text_ = nullptr;
  std::size_t position_ = 0;
  std::size_t mark_ = 0;
  std::size_t stepBackPosition_ = 0;
  StringSearcher* searcher_ = nullptr;
  std::unique_ptr<StringSearcher> owned_;
};

}  // namespace Zorvat
