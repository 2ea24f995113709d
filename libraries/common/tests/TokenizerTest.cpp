/*
 * Tests Tokenizer's reads, peeks, skips and searches over a string it points to, with the searcher
 * deciding where each token ends. Positions are byte offsets, and reads keep a step-back position
 * that stepBack swaps with the current one, while peeks leave both alone. A tokenizer given only
 * text makes its own searcher and frees it; a searcher passed in is only lent. The searcher tests
 * follow that ownership through copies, assignment, self-assignment, release and handing the
 * searcher back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CharSearcher.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "common/UnescapedCharSearcher.h"
#include "common/WhitespaceSearcher.h"

namespace {

using Zorvat::Token;
using Zorvat::Tokenizer;

// Reduces tokens to their texts so a whole run of reads is checked in one expectation.
std::vector<std::string> textsOf(const std::vector<Token>& tokens) {
  std::vector<std::string> texts;
  for (const auto& t : tokens) texts.push_back(t.text);
  return texts;
}

// Counts its destructions, to show who deletes a lent or owned searcher.
class CountingSearcher : public Zorvat::WhitespaceSearcher {
 public:
  explicit CountingSearcher(int& destroyed) : destroyed_(destroyed) {}
  ~CountingSearcher() override { ++destroyed_; }

 private:
  // Held by reference so the count outlives the searcher; the counter must outlive it in turn.
  int& destroyed_;
};

TEST(TokenizerRead, NextAtTheEndFailsAndMovesNothing) {
  const std::string text = "ab cd";
  Tokenizer tokenizer(text);
  Token t;
  ASSERT_TRUE(tokenizer.next(t));
  ASSERT_TRUE(tokenizer.next(t));
  ASSERT_TRUE(tokenizer.next(t));
  EXPECT_EQ("cd", t.text);
  // next reads separators as tokens too, hence three reads for "ab cd"; the failed read leaves the
  // token at "cd" and the step-back position at 3, where "cd" began.
  EXPECT_FALSE(tokenizer.next(t));
  EXPECT_EQ("cd", t.text);
  EXPECT_EQ(5u, tokenizer.getPosition());
  EXPECT_EQ(3u, tokenizer.getStepBackPosition());
  EXPECT_TRUE(tokenizer.atEnd());
}

TEST(TokenizerRead, StepBackUndoesAndRedoesTheLastMove) {
  const std::string text = "ab  cd";
  Tokenizer tokenizer(text);
  Token t;
  tokenizer.nextWord(t);
  ASSERT_TRUE(tokenizer.nextWord(t));
  EXPECT_EQ("cd", t.text);
  EXPECT_TRUE(t.isWord);
  // stepBack swaps the two positions: the first call returns to 4, where "cd" began, the second
  // goes forward to 6 again.
  tokenizer.stepBack();
  EXPECT_EQ(4u, tokenizer.getPosition());
  tokenizer.stepBack();
  EXPECT_EQ(6u, tokenizer.getPosition());
  tokenizer.setPosition(1);
  // commit makes the current position the step-back one, so the next stepBack does not move.
  tokenizer.commit();
  tokenizer.stepBack();
  EXPECT_EQ(1u, tokenizer.getPosition());
}

TEST(TokenizerRead, NextWordOverBlanksOnlyFailsAtTheEndOfTheBlanks) {
  const std::string text = "   \t ";
  Tokenizer tokenizer(text);
  Token t;
  // The blanks are consumed up to the end of the text before the read fails, and the token left is
  // not a word.
  EXPECT_FALSE(tokenizer.nextWord(t));
  EXPECT_EQ(text.size(), tokenizer.getPosition());
  EXPECT_FALSE(t.isWord);
}

TEST(TokenizerRead, NextWordsKeepsTheWordsFoundBeforeTheEnd) {
  const std::string text = "a b c";
  Tokenizer tokenizer(text);
  std::vector<Token> words;
  // nextWords appends without clearing, so the second call for 2 words finds only "c", returns
  // false, and still keeps it.
  EXPECT_TRUE(tokenizer.nextWords(words, 0));
  EXPECT_TRUE(words.empty());
  EXPECT_TRUE(tokenizer.nextWords(words, 2));
  EXPECT_FALSE(tokenizer.nextWords(words, 2));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), textsOf(words));
}

// With no text or no searcher every read fails quietly instead of crashing.
TEST(TokenizerRead, NoTextOrNoSearcherReadsNothing) {
  Tokenizer noText;
  Token t;
  EXPECT_FALSE(noText.next(t));
  EXPECT_FALSE(noText.peekWord(t, 1));
  EXPECT_TRUE(noText.atEnd());
  const std::string text = "a";
  Tokenizer noSearcher(text, nullptr);
  EXPECT_FALSE(noSearcher.next(t));
  // Without a searcher a skip moves nothing at all.
  noSearcher.skip(3, true);
  EXPECT_EQ(0u, noSearcher.getPosition());
}

// A stop byte at the position gives an empty token: the reads must fail rather than spin.
TEST(TokenizerRead, EmptyTokenOfTheSearcherDoesNotHangTheReads) {
  const std::string text = "a\"b";
  Zorvat::UnescapedCharSearcher searcher;
  Tokenizer tokenizer(text, &searcher);
  Token t;
  // The read stops before the quote at 1 and fails with the token holding "a"; the skips after it
  // stay at 1 too.
  EXPECT_FALSE(tokenizer.nextWord(t));
  EXPECT_EQ("a", t.text);
  EXPECT_EQ(1u, tokenizer.getPosition());
  tokenizer.skipWord();
  tokenizer.skip(-1, false);
  EXPECT_EQ(1u, tokenizer.getPosition());
  EXPECT_FALSE(tokenizer.peekWord(t, 5));
}

TEST(TokenizerPeek, LooksAheadWithoutMoving) {
  const std::string text = "a b  c";
  Tokenizer tokenizer(text);
  Token t;
  struct PeekCase {
    int n;
    bool wordsOnly;
    bool found;
    const char* text;
  };
  // Counts start at 1; with separators counted, "a b  c" has five tokens, so token 6 fails, and as
  // words only "c" is the third and last.
  const PeekCase cases[] = {
      {1, false, true, "a"}, {2, false, true, " "}, {4, false, true, "  "}, {6, false, false, ""},
      {0, false, false, ""}, {1, true, true, "a"},  {2, true, true, "b"},   {3, true, true, "c"},
      {4, true, false, ""},  {0, true, false, ""},  {-1, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.wordsOnly ? " words" : " tokens"));
    // Cleared so a found case cannot pass on the previous case's text.
    t = Token{};
    EXPECT_EQ(c.found, tokenizer.peek(t, c.n, c.wordsOnly));
    if (c.found) {
      EXPECT_EQ(c.text, t.text);
    }
  }
  EXPECT_EQ(0u, tokenizer.getPosition());
  EXPECT_EQ(0u, tokenizer.getStepBackPosition());
}

TEST(TokenizerPeek, WordZeroIsTheSeparatorRunAtThePosition) {
  const std::string text = "a \t b";
  Tokenizer tokenizer(text);
  Token t;
  // At a word there is no separator run, so word 0 fails; after skip() passes "a" it is the run "
  // \t ".
  EXPECT_FALSE(tokenizer.peekWord(t, 0));
  tokenizer.skip();
  ASSERT_TRUE(tokenizer.peekWord(t, 0));
  EXPECT_EQ(" \t ", t.text);
  EXPECT_FALSE(t.isWord);
  ASSERT_TRUE(tokenizer.peekWord(t));
  EXPECT_EQ("b", t.text);
  ASSERT_TRUE(tokenizer.peek(t));
  EXPECT_EQ(" \t ", t.text);
}

TEST(TokenizerPeek, PeekWordsKeepsWordsFoundBeforeTheEnd) {
  const std::string text = " x, y";
  Zorvat::SeatrakSearcher searcher;
  Tokenizer tokenizer(text, &searcher);
  std::vector<Token> words;
  // This searcher skips the leading blank and gives the comma as a word of its own; asking for 4
  // fails but keeps the 3 found.
  EXPECT_TRUE(tokenizer.peekWords(words, 3));
  EXPECT_EQ((std::vector<std::string>{"x", ",", "y"}), textsOf(words));
  words.clear();
  EXPECT_FALSE(tokenizer.peekWords(words, 4));
  EXPECT_EQ(3u, words.size());
  EXPECT_EQ(0u, tokenizer.getPosition());
}

TEST(TokenizerSkip, SkipsTokensOrWords) {
  const std::string text = "a b  c d";
  struct SkipCase {
    int n;
    bool wordsOnly;
    std::size_t position;
  };
  // With "a b  c d", 2 words end after "b" at 3, 3 words after "c" at 6, and 9 words stop at the
  // end, 8.
  const SkipCase cases[] = {{0, true, 0}, {1, false, 1}, {3, false, 3},
                            {2, true, 3}, {3, true, 6},  {9, true, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.wordsOnly ? " words" : " tokens"));
    Tokenizer tokenizer(text);
    tokenizer.skip(c.n, c.wordsOnly);
    EXPECT_EQ(c.position, tokenizer.getPosition());
  }
  Tokenizer tokenizer(text);
  tokenizer.skip();
  tokenizer.skipWord();
  // skipWord passes the blank and "b", yet records 2, where the word began, as the step-back
  // position.
  EXPECT_EQ(3u, tokenizer.getPosition());
  EXPECT_EQ(2u, tokenizer.getStepBackPosition());
}

TEST(TokenizerSearch, PeekUntilAndSkipPast) {
  const std::string text = "key = a, b # note";
  Tokenizer tokenizer(text);
  // peekUntil with a byte or a string gives the text before it, or the whole rest when it is
  // absent.
  EXPECT_EQ("key = a, b ", tokenizer.peekUntil('#'));
  EXPECT_EQ("key = a, b # note", tokenizer.peekUntil('!'));
  EXPECT_EQ("key ", tokenizer.peekUntil("= "));
  EXPECT_EQ(text, tokenizer.peekUntil("zz"));
  EXPECT_EQ(0u, tokenizer.getPosition());

  Token t;
  tokenizer.nextWord(t);  // "key": step-back position 0
  tokenizer.skipPast(',');
  // The comma is at 7, so the position lands just past it; this skip leaves the step-back position
  // where nextWord set it, while the string skip below records the position it started from.
  EXPECT_EQ(8u, tokenizer.getPosition());
  EXPECT_EQ(0u, tokenizer.getStepBackPosition());
  tokenizer.skipPast("#");
  EXPECT_EQ(12u, tokenizer.getPosition());
  EXPECT_EQ(8u, tokenizer.getStepBackPosition());
  tokenizer.skipPast("");
  EXPECT_EQ(12u, tokenizer.getPosition());
  tokenizer.skipPast('?');
  EXPECT_EQ(text.size(), tokenizer.getPosition());
  tokenizer.setPosition(2);
  tokenizer.skipPast("?!");
  EXPECT_EQ(text.size(), tokenizer.getPosition());
  EXPECT_EQ(2u, tokenizer.getStepBackPosition());
}

TEST(TokenizerText, SetTextResetsPositionsButKeepsTheMark) {
  const std::string first = "one two three";
  const std::string second = "alpha beta";
  Tokenizer tokenizer(first);
  tokenizer.skip(2, true);
  tokenizer.mark();
  // setText resets position and step-back position to 0 but not the mark, which stays at 7, after
  // "one two".
  tokenizer.setText(second);
  EXPECT_EQ(0u, tokenizer.getPosition());
  EXPECT_EQ(0u, tokenizer.getStepBackPosition());
  // The tokenizer keeps the address of the text, so the string must outlive its use.
  EXPECT_EQ(&second, tokenizer.getText());
  tokenizer.returnToMark();
  EXPECT_EQ(7u, tokenizer.getPosition());
  Token t;
  ASSERT_TRUE(tokenizer.nextWord(t));
  // The mark lands inside "beta", so the word read is only its tail.
  EXPECT_EQ("eta", t.text);
  tokenizer.clearText();
  EXPECT_EQ(nullptr, tokenizer.getText());
  EXPECT_FALSE(tokenizer.next(t));
}

TEST(TokenizerSearcher, SwappingSearchersCutsLinesThenWords) {
  const std::string text = "name = \"a b\"\nnext line\n";
  Zorvat::SeatrakSearcher words;
  Zorvat::CharSearcher lines('\n');
  Tokenizer tokenizer(text, &words);
  std::vector<Token> found;
  ASSERT_TRUE(tokenizer.nextWords(found, 4));
  // The quoted "a b" stays one word and the newline is a word of its own; the line searcher then
  // reads the whole next line as one word.
  EXPECT_EQ((std::vector<std::string>{"name", "=", "\"a b\"", "\n"}), textsOf(found));
  tokenizer.setSearcher(&lines);
  Token t;
  ASSERT_TRUE(tokenizer.nextWord(t));
  EXPECT_EQ("next line", t.text);
  tokenizer.setSearcher(&words);
  EXPECT_TRUE(tokenizer.nextWord(t));
  EXPECT_EQ("\n", t.text);
}

TEST(TokenizerSearcher, LentSearcherIsNeverDeleted) {
  int destroyed = 0;
  {
    CountingSearcher lent(destroyed);
    {
      const std::string text = "a b";
      Tokenizer tokenizer(text, &lent);
      Tokenizer copy(tokenizer);
      Tokenizer other;
      other = copy;
      Token t;
      EXPECT_TRUE(other.nextWord(t));
    }
    // Copies and assignment share the lent searcher and none deletes it; it dies only with its own
    // scope.
    EXPECT_EQ(0, destroyed);
  }
  EXPECT_EQ(1, destroyed);
}

// Ownership moves with a copy: the source must not delete the searcher the copy still uses
// (the sanitizers report a double delete or a use after free otherwise).
TEST(TokenizerSearcher, CopyTakesOverTheOwnedSearcher) {
  const std::string text = "a b";
  auto source = std::make_unique<Tokenizer>(text);
  Tokenizer copy(*source);
  // The copy must still read after its source is gone, and the assigned tokenizer after its owner
  // leaves scope.
  source.reset();
  Token t;
  ASSERT_TRUE(copy.nextWord(t));
  EXPECT_EQ("a", t.text);

  Tokenizer assigned;
  {
    Tokenizer owner(text);
    assigned = owner;
  }
  ASSERT_TRUE(assigned.nextWord(t));
  EXPECT_EQ("a", t.text);
}

TEST(TokenizerSearcher, SelfAssignmentKeepsTheSearcher) {
  const std::string text = "a b";
  Tokenizer tokenizer(text);
  Zorvat::StringSearcher* before = tokenizer.getSearcher();
  Tokenizer& alias = tokenizer;
  tokenizer = alias;
  EXPECT_EQ(before, tokenizer.getSearcher());
  Token t;
  EXPECT_TRUE(tokenizer.nextWord(t));
}

TEST(TokenizerSearcher, ReleasedSearcherBelongsToTheCaller) {
  const std::string text = "a b";
  Tokenizer tokenizer(text);
  // After release the tokenizer has no searcher and reads fail until one is set; set this way it
  // is only lent, and the unique_ptr frees it.
  std::unique_ptr<Zorvat::StringSearcher> released(tokenizer.releaseSearcher());
  ASSERT_NE(nullptr, released);
  EXPECT_EQ(nullptr, tokenizer.getSearcher());
  Token t;
  EXPECT_FALSE(tokenizer.next(t));
  tokenizer.setSearcher(released.get());
  EXPECT_TRUE(tokenizer.next(t));
}

TEST(TokenizerSearcher, GivingBackTheOwnedSearcherKeepsItAlive) {
  const std::string text = "a b";
  Tokenizer tokenizer(text);
  // Setting the searcher it already owns must not free it before reading on.
  tokenizer.setSearcher(tokenizer.getSearcher());
  Token t;
  EXPECT_TRUE(tokenizer.nextWord(t));
}

}  // namespace
