/*
 * Tests the configuration tokenizer and the node tree it feeds. The helper cut calls findTokenEnd
 * again and again, each time from the end of the last token, to split a whole text into pairs of
 * token text and isWord flag, so that each table case can compare the full token sequence. The
 * other tests cover the window arguments, the counting done by skipSeparators, isComment,
 * DOMNode's backslash handling in values, and the order of a parent's sibling chain across each
 * way of appending.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "logconf/ConfSearcher.h"
#include "logconf/DOMNode.h"

namespace {

using Zorvat::ConfSearcher;
using Zorvat::DOMNode;

// Passed as the fourth argument of findTokenEnd, npos sets no length limit on the window.
constexpr std::size_t npos = std::string::npos;
constexpr bool W = true;   // a word
constexpr bool S = false;  // a blank run

using Tokens = std::vector<std::pair<std::string, bool>>;

// The tokens are laid end to end from position 0, so together they reproduce the prefix of text
// that was tokenized.
Tokens cut(const std::string& text) {
  ConfSearcher lexer;
  Tokens tokens;
  std::size_t p = 0;
  while (p < text.size()) {
    bool isWord = false;
    const std::size_t end = lexer.findTokenEnd(text, isWord, p, npos);
    // Stopping when the end does not move past p keeps the loop from spinning forever on a token
    // end that fails to advance.
    if (end == npos || end <= p) break;
    tokens.emplace_back(text.substr(p, end - p), isWord);
    p = end;
  }
  return tokens;
}

TEST(ConfSearcher, CutsTheConfigurationIntoTokens) {
  struct Case {
    const char* name;
    std::string text;
    Tokens tokens;
  };
  const Case cases[] = {
      {"operators end words",
       "a(String)=x{}",
       {{"a", W}, {"(", W}, {"String", W}, {")", W}, {"=", W}, {"x", W}, {"{", W}, {"}", W}}},
      {"each blank byte its own run", "a \t\tb", {{"a", W}, {" ", S}, {"\t\t", S}, {"b", W}}},
      {"line feed is a word", "a\n\nb", {{"a", W}, {"\n", W}, {"\n", W}, {"b", W}}},
      {"carriage return is blank", "a\r\nb", {{"a", W}, {"\r", S}, {"\n", W}, {"b", W}}},
      {"quoted string with escapes",
       "\"say \\\"hi\\\" (x)\"=",
       {{"\"say \\\"hi\\\" (x)\"", W}, {"=", W}}},
      {"single quotes", "'a \"b' c", {{"'a \"b'", W}, {" ", S}, {"c", W}}},
      {"quote ends a word", "ab\"cd\"", {{"ab", W}, {"\"cd\"", W}}},
      {"unclosed quote takes the rest", "\"abc\n{ }", {{"\"abc\n{ }", W}}},
      {"hash comment to the line end", "# a (b)\nx", {{"# a (b)", W}, {"\n", W}, {"x", W}}},
      {"hash inside a word is text", "a#b", {{"a#b", W}}},
      {"line comment leaves the carriage return",
       "// c\r\nx",
       {{"// c", W}, {"\r", S}, {"\n", W}, {"x", W}}},
      {"empty line comment before crlf", "//\r\n", {{"//", W}, {"\r", S}, {"\n", W}}},
      {"block comment spans lines", "/* a\n} */x", {{"/* a\n} */", W}, {"x", W}}},
      {"block comment needs its own star", "/*/ x */y", {{"/*/ x */", W}, {"y", W}}},
      {"unclosed block comment takes the rest", "/* a { }", {{"/* a { }", W}}},
      {"comment ends a word",
       "a//b\nc/*d*/e",
       {{"a", W}, {"//b", W}, {"\n", W}, {"c", W}, {"/*d*/", W}, {"e", W}}},
      {"single slash is text", "/var/log", {{"/var/log", W}}},
      {"high bytes are text",
       "Jos\xc3\xa9 caf\xe9",
       {{"Jos\xc3\xa9", W}, {" ", S}, {"caf\xe9", W}}},
  };
  for (const auto& c : cases) {
    // Names the failing case in gtest's failure output, since one test body loops over every case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tokens, cut(c.text));
  }
}

// The fourth argument is a length counted from the start: (1, 2) on "abcdef" ends at 3. A quoted
// string or comment cut short by the window ends at the window edge (4, 4, 3) instead of at its
// closing text. A zero length, a start at the end of the text, or an empty text gives npos.
TEST(ConfSearcher, WindowBoundsTokensAndEmptyWindowsGiveNothing) {
  ConfSearcher lexer;
  bool isWord = false;
  EXPECT_EQ(3u, lexer.findTokenEnd("abcdef", isWord, 1, 2));
  EXPECT_EQ(4u, lexer.findTokenEnd("\"abcdef\"", isWord, 0, 4));
  EXPECT_EQ(4u, lexer.findTokenEnd("# abc\n", isWord, 0, 4));
  EXPECT_EQ(3u, lexer.findTokenEnd("/* abc */", isWord, 0, 3));
  EXPECT_EQ(npos, lexer.findTokenEnd("abc", isWord, 1, 0));
  EXPECT_EQ(npos, lexer.findTokenEnd("abc", isWord, 3, npos));
  EXPECT_EQ(npos, lexer.findTokenEnd("", isWord, 0, npos));
  int count = -1;
  // Line feed is not a separator, so the four leading bytes stop at index 3, where the "\n" sits,
  // and count is 3. Count is overwritten, not added to: it goes from -1 to 3 here, then to 2
  // below.
  EXPECT_EQ(3u, lexer.skipSeparators(" \t\r\nx", count, 0, npos));
  EXPECT_EQ(3, count);
  // When only separators remain up to the end, the result is npos, but count still reports the two
  // bytes passed.
  EXPECT_EQ(npos, lexer.skipSeparators("x  ", count, 1, npos));
  EXPECT_EQ(2, count);
}

TEST(ConfSearcher, RecognisesCommentTokens) {
  for (const char* comment : {"#", "# x", "//", "// x", "/*", "/* x */"}) {
    EXPECT_TRUE(ConfSearcher::isComment(comment)) << comment;
  }
  for (const char* word : {"", "/", "/x", "a#", "\"#\"", "*/"}) {
    EXPECT_FALSE(ConfSearcher::isComment(word)) << word;
  }
}

// A backslash takes the next byte literally, so "\\n" stores "n", not a line feed. A lone
// backslash at the end stays as it is: three raw backslashes store two. The constructor and
// setValue resolve in the same way.
TEST(DOMNode, ValueResolvesBackslashes) {
  struct Case {
    const char* raw;
    const char* stored;
  };
  const Case cases[] = {
      {"C:\\\\temp", "C:\\temp"}, {"say \\\"hi\\\"", "say \"hi\""},
      {"a\\nb", "anb"},           {"end\\", "end\\"},
      {"\\\\\\", "\\\\"},         {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    DOMNode node("n", "String", c.raw);
    EXPECT_EQ(c.stored, node.getValue());
    node.setValue(c.raw);
    EXPECT_EQ(c.stored, node.getValue());
  }
}

// Trace: a is added; b already carries sibling c; d is added to b's chain after b has joined the
// parent. The next addChild must append e after d, at the real end of the chain, so the names read
// "abcde".
TEST(DOMNode, ChildrenKeepOrderAcrossEveryWayOfAppending) {
  DOMNode parent("p");
  parent.addChild(new DOMNode("a"));
  DOMNode* b = new DOMNode("b");
  b->addSibling(new DOMNode("c"));
  parent.addChild(b);
  // A sibling added to a child directly must not be overtaken by the next addChild.
  b->addSibling(new DOMNode("d"));
  parent.addChild(new DOMNode("e"));
  std::string names;
  for (const DOMNode* n = parent.getFirstChild(); n != nullptr; n = n->getNextSibling()) {
    names += n->getName();
  }
  EXPECT_EQ("abcde", names);

  // releaseChildren hands back the head of the whole chain and leaves the parent empty. addChild
  // on that head appends all five nodes at once, and f then lands after e.
  DOMNode* released = parent.releaseChildren();
  EXPECT_EQ(nullptr, parent.getFirstChild());
  DOMNode other("o");
  other.addChild(released);
  other.addChild(new DOMNode("f"));
  names.clear();
  for (const DOMNode* n = other.getFirstChild(); n != nullptr; n = n->getNextSibling()) {
    names += n->getName();
  }
  EXPECT_EQ("abcdef", names);
  other.clear();
  EXPECT_EQ(nullptr, other.getFirstChild());
}

}  // namespace
