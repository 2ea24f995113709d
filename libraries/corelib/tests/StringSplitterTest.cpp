/*
 * Tests the StringSplitter static functions. They split text into lists, vectors, sets and maps
 * under option flags, cut a text at its first or last separator, split command-line style argument
 * strings and join containers back into text. Table-driven tests wrap each case in SCOPED_TRACE so
 * a failure names its case. The comma table is checked a second time with wide strings built from
 * the same bytes. A seeded random test feeds texts full of separators, quotes and backslashes
 * through every form and checks that plain and quoted splits lose no character.
 */
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "corelib/base/StringSplitter.h"

namespace {

using ZorvatCorelib::StringSplitter;
using List = std::list<std::string>;
using Map = std::map<std::string, std::string>;
using MultiMap = std::multimap<std::string, std::string>;

// Short names for the option bits, which are ORed together into the options argument of every
// splitting and joining call.
constexpr std::int32_t kTrim = StringSplitter::SplitTrim;
constexpr std::int32_t kSkipEmpty = StringSplitter::SplitSkipEmpty;
constexpr std::int32_t kSkipEmptyValue = StringSplitter::SplitSkipEmptyValue;
constexpr std::int32_t kQuoted = StringSplitter::SplitQuoted;
// The combination most callers need: trim each piece, drop empty pieces and protect separators
// inside quotes.
constexpr std::int32_t kUsual = kTrim | kSkipEmpty | kQuoted;

// One row of the comma table: a case name for the trace, the input, the option bits and the pieces
// expected from splitting at ','.
struct ListCase {
  const char* name;
  const char* text;
  std::int32_t options;
  List expected;
};

// Each row splits at ',' only. The rows pin down edge cases, for example that an empty text gives
// no piece while a lone separator gives one empty piece.
const ListCase kCommaLists[] = {
    {"empty pieces kept", "a,b,,c", 0, {"a", "b", "", "c"}},
    {"empty pieces skipped", "a,b,,c", kSkipEmpty, {"a", "b", "c"}},
    {"trailing separator adds no piece", "a,b,", 0, {"a", "b"}},
    {"leading separator", ",a", 0, {"", "a"}},
    {"empty text", "", 0, {}},
    {"trimmed", " a , b ", kTrim, {"a", "b"}},
    {"blank piece trimmed and skipped", "  ,a", kTrim | kSkipEmpty, {"a"}},
    {"blank piece kept untrimmed", "  ,a", kSkipEmpty, {"  ", "a"}},
    {"whole blank set trimmed", "\t\v\b\fa\r\n,b", kTrim, {"a", "b"}},
    {"quotes protect and stay", "'a,b',c", kQuoted, {"'a,b'", "c"}},
    {"backslash does not protect a separator", "a\\,b", kQuoted, {"a\\", "b"}},
    {"backslash keeps a double quote from closing",
     "\"a\\\"b,c\",d",
     kQuoted,
     {"\"a\\\"b,c\"", "d"}},
    {"single quote replaces the open double quote", "\"a'b\",c", kQuoted, {"\"a'b\",c"}},
    {"unclosed quote runs to the end", "a,'b,c", kQuoted, {"a", "'b,c"}},
    {"escaped single quote opens nothing", "a\\',b", kQuoted, {"a\\'", "b"}},
    {"usual options", " x , 'y, z' ,, ", kUsual, {"x", "'y, z'"}},
    {"separator only", ",", 0, {""}},
};

TEST(StringSplitterToList, CommaTable) {
  for (const auto& c : kCommaLists) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, StringSplitter::toList(c.text, ',', c.options));
    // The wide check widens each byte one to one into a wchar_t, so the narrow and wide
    // expectations stay the same text.
    std::string t(c.text);
    std::list<std::wstring> wide;
    for (const auto& piece : c.expected) wide.emplace_back(piece.begin(), piece.end());
    EXPECT_EQ(wide, StringSplitter::toList(std::wstring(t.begin(), t.end()), L',', c.options));
  }
}

TEST(StringSplitterToList, StringAndFirstOfSeparators) {
  EXPECT_EQ((List{"a", "b", "c"}), StringSplitter::toList("a--b--c", std::string("--"), 0));
  // The search goes left to right: "a---b" matches "--" at index 1, so the third dash starts the
  // second piece as "-b".
  EXPECT_EQ((List{"a", "-b"}), StringSplitter::toList("a---b", std::string("--"), 0));
  EXPECT_EQ((List{"a", "b", "c"}), StringSplitter::toListFirstOf("a;b,c", ",;", 0));
  // With kQuoted a multi-character separator inside single quotes is protected too, and the quotes
  // stay in the piece.
  EXPECT_EQ((List{"'a--b'", "c"}), StringSplitter::toList("'a--b'--c", std::string("--"), kQuoted));
  // toListFirstOf splits at any one character of its set. Here the set is only ",", so the ';'
  // stays inside the first piece.
  EXPECT_EQ((List{"a;'b,c'", "d"}), StringSplitter::toListFirstOf("a;'b,c',d", ",", kQuoted));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}),
            StringSplitter::toVectorFirstOf(std::wstring(L"a|b"), L"|", 0));
}

// An empty separator never matches, so the whole text comes back as one piece, with or without
// quoting.
TEST(StringSplitterToList, EmptySeparatorsEndWithTheWholeText) {
  EXPECT_EQ((List{"a,b"}), StringSplitter::toList("a,b", std::string(""), 0));
  EXPECT_EQ((List{"a,b"}), StringSplitter::toList("a,b", std::string(""), kQuoted));
  EXPECT_EQ((List{"a,b"}), StringSplitter::toListFirstOf("a,b", "", 0));
}

// The fourth argument caps the number of pieces: the last allowed piece holds the unsplit rest,
// and 0 means no cap.
TEST(StringSplitterToList, MaxCountLastPieceTakesTheRest) {
  EXPECT_EQ((List{"a", "b,c,d"}), StringSplitter::toList("a,b,c,d", ',', 0, 2));
  EXPECT_EQ((List{"a,b,c,d"}), StringSplitter::toList("a,b,c,d", ',', 0, 1));
  EXPECT_EQ((List{"a", "b", "c", "d"}), StringSplitter::toList("a,b,c,d", ',', 0, 0));
  // Skipped pieces are not counted, and the rest starts at a piece that is taken.
  EXPECT_EQ((List{"a", "b , c"}), StringSplitter::toList(",a,, b , c ", ',', kUsual, 2));
  // The rest after "a" is "," alone, and with kSkipEmpty it yields no second piece, so only "a" is
  // returned.
  EXPECT_EQ((List{"a"}), StringSplitter::toList("a,,", ',', kSkipEmpty, 2));
}

// Each container form collects the same pieces in order. std::set drops repeats, while
// std::multiset and std::vector keep them.
TEST(StringSplitterSets, SetDropsRepeatsMultiSetKeepsThem) {
  EXPECT_EQ((std::set<std::string>{"a", "b"}), StringSplitter::toSet("b,a,b", ',', 0));
  EXPECT_EQ((std::multiset<std::string>{"a", "b", "b"}),
            StringSplitter::toMultiSet("b,a,b", ',', 0));
  EXPECT_EQ((std::vector<std::string>{"b", "a", "b"}), StringSplitter::toVector("b,a,b", ',', 0));
  EXPECT_EQ((std::set<std::wstring>{L"a"}), StringSplitter::toSet(std::wstring(L"a,a"), L',', 0));
}

TEST(StringSplitterMaps, KeyValueSplitting) {
  // With kUsual both keys and values are trimmed: " y" becomes "y" and " 1" becomes "1".
  EXPECT_EQ((Map{{"x", "1"}, {"y", "2"}}), StringSplitter::toMap("x = 1; y=2", ';', '=', kUsual));
  // Without options the blanks around the separators stay in keys and values, as "x " and " 1"
  // show.
  EXPECT_EQ((Map{{"x ", " 1"}, {" y", "2"}}), StringSplitter::toMap("x = 1; y=2", ';', '=', 0));
  // With std::map the first pair with a key wins: "a=1" is kept and "a=2" is dropped, while
  // toMultiMap keeps both.
  EXPECT_EQ((Map{{"a", "1"}}), StringSplitter::toMap("a=1,a=2", ',', '=', 0));
  EXPECT_EQ((MultiMap{{"a", "1"}, {"a", "2"}}), StringSplitter::toMultiMap("a=1,a=2", ',', '=', 0));
  // A piece without the pair separator becomes a key with an empty value, unless kSkipEmptyValue
  // is set, which drops such a pair.
  EXPECT_EQ((Map{{"a", ""}, {"b", "1"}}), StringSplitter::toMap("a,b=1", ',', '=', 0));
  EXPECT_EQ((Map{{"b", "1"}}), StringSplitter::toMap("a,b=1", ',', '=', kSkipEmptyValue));
  // "=1" has an empty key: kSkipEmpty drops the pair, while no options keep it under the key "".
  EXPECT_EQ(Map{}, StringSplitter::toMap("=1", ',', '=', kSkipEmpty));
  EXPECT_EQ((Map{{"", "1"}}), StringSplitter::toMap("=1", ',', '=', 0));
  // Only the first pair separator splits; the rest belongs to the value.
  EXPECT_EQ((Map{{"k", "a=b"}}), StringSplitter::toMap("k=a=b", ',', '=', 0));
  // Quoted: separators of both kinds inside quotes are protected.
  EXPECT_EQ((Map{{"'a=b'", "'c,d'"}, {"e", "f"}}),
            StringSplitter::toMap("'a=b'='c,d',e=f", ',', '=', kUsual));
  // Both separators may be texts of several characters. "&&" splits the pairs and "=>" splits key
  // from value.
  EXPECT_EQ((Map{{"a", "1"}, {"b", "2"}}),
            StringSplitter::toMap("a=>1&&b=>2", std::string("&&"), std::string("=>"), 0));
  // The pair separator text must lie wholly inside the piece.
  EXPECT_EQ((Map{{"a=", ""}, {">b", ""}}),
            StringSplitter::toMap("a=,>b", std::string(","), std::string("=>"), 0));
  // toMapFirstOf accepts any character of each set, so "=" and ":" both split key from value here.
  EXPECT_EQ((Map{{"a", "1"}, {"b", "2"}}), StringSplitter::toMapFirstOf("a=1;b:2", ";", "=:", 0));
  EXPECT_EQ((std::multimap<std::wstring, std::wstring>{{L"a", L"1"}, {L"a", L"2"}}),
            StringSplitter::toMultiMap(std::wstring(L"a=1;a=2"), L';', L'=', 0));
}

// verifyMap returns the wanted keys that the map lacks. As the case " a , b " shows, a key list
// given as text is split at ',' and trimmed before the lookup.
TEST(StringSplitterMaps, VerifyMapListsMissingKeys) {
  Map m{{"a", "1"}};
  EXPECT_EQ((std::set<std::string>{"b"}), StringSplitter::verifyMap(m, std::string(" a , b ")));
  EXPECT_EQ((std::set<std::string>{"c"}), StringSplitter::verifyMap(m, List{"a", "c"}));
  MultiMap mm{{"a", "1"}, {"a", "2"}};
  // For a multimap a key present once or more counts as found.
  EXPECT_EQ(std::set<std::string>{}, StringSplitter::verifyMap(mm, std::string("a")));
  std::map<std::wstring, std::wstring> wm{{L"a", L"1"}};
  EXPECT_EQ((std::set<std::wstring>{L"b"}), StringSplitter::verifyMap(wm, std::wstring(L"a,b")));
}

// left() returns the part before the first separator and leaves the part after it in the argument.
// When no separator is found, the whole text is returned and the argument is emptied.
TEST(StringSplitterCuts, LeftAndRightEditTheText) {
  std::string s = "key=value";
  EXPECT_EQ("key", StringSplitter::left(s, '='));
  EXPECT_EQ("value", s);
  s = "key";
  EXPECT_EQ("key", StringSplitter::left(s, '='));
  EXPECT_EQ("", s);
  s = "a::b::c";
  EXPECT_EQ("a", StringSplitter::left(s, std::string("::")));
  EXPECT_EQ("b::c", s);
  s = "abc";
  // An empty separator text is never found, yet here left() returns "" and leaves the text
  // unchanged, the opposite of the no-match case at 139.
  EXPECT_EQ("", StringSplitter::left(s, std::string("")));
  EXPECT_EQ("abc", s);
  s = "a;b,c";
  EXPECT_EQ("a", StringSplitter::leftFirstOf(s, ",;"));
  EXPECT_EQ("b,c", s);

  // right() mirrors left(): it cuts at the last separator, returns the tail and keeps the head.
  // When nothing matches, it returns "" and leaves the text alone.
  s = "a/b/c";
  EXPECT_EQ("c", StringSplitter::right(s, '/'));
  EXPECT_EQ("a/b", s);
  s = "abc";
  EXPECT_EQ("", StringSplitter::right(s, '/'));
  EXPECT_EQ("abc", s);
  s = "abc";
  EXPECT_EQ("", StringSplitter::right(s, std::string("")));
  EXPECT_EQ("abc", s);
  s = "a::b::c";
  EXPECT_EQ("c", StringSplitter::right(s, std::string("::")));
  EXPECT_EQ("a::b", s);
  s = "a,b;c";
  EXPECT_EQ("c", StringSplitter::rightFirstOf(s, ",;"));
  EXPECT_EQ("a,b", s);
  std::wstring w = L"k=v";
  EXPECT_EQ(L"k", StringSplitter::left(w, L'='));
  EXPECT_EQ(L"v", w);
}

TEST(StringSplitterCuts, TuplesKeepBothParts) {
  // tLeft and tRight return both halves in a Tuple instead of editing their argument. The lambda
  // checks both fields at once.
  auto check = [](const Tuple<std::string>& t, const char* first, const char* second) {
    EXPECT_EQ(first, t.first);
    EXPECT_EQ(second, t.second);
  };
  check(StringSplitter::tLeft("a=b=c", '='), "a", "b=c");
  check(StringSplitter::tRight("a=b=c", '='), "a=b", "c");
  // Without a match, both tuple forms put the whole text in first and leave second empty.
  check(StringSplitter::tLeft("abc", '='), "abc", "");
  check(StringSplitter::tRight("abc", '='), "abc", "");
  // An empty separator splits differently by side: tLeft gives ("", "abc") while tRight gives
  // ("abc", "").
  check(StringSplitter::tLeft("abc", std::string("")), "", "abc");
  check(StringSplitter::tRight("abc", std::string("")), "abc", "");
  check(StringSplitter::tLeft("a==b==c", std::string("==")), "a", "b==c");
  check(StringSplitter::tRight("a==b==c", std::string("==")), "a==b", "c");
  check(StringSplitter::tLeftFirstOf("a;b,c", ",;"), "a", "b,c");
  check(StringSplitter::tRightFirstOf("a;b,c", ",;"), "a;b", "c");
  Tuple<std::wstring> w = StringSplitter::tRight(std::wstring(L"x.y"), L'.');
  EXPECT_EQ(L"x", w.first);
  EXPECT_EQ(L"y", w.second);
}

// One row of the argument table: case name, the command line, whether escapes are translated, and
// the arguments expected.
struct ArgCase {
  const char* name;
  std::string line;
  bool unescape;
  std::vector<std::string> expected;
};

// Blanks (spaces only, not tabs) separate arguments, quotes group them, and a line feed ends the
// line even inside quotes. Backslash escapes count only inside quotes.
const ArgCase kArgs[] = {
    {"blanks separate", "a b  c", false, {"a", "b", "c"}},
    {"blanks only", "   ", false, {}},
    {"double-quoted argument", "\"a b\" c", false, {"a b", "c"}},
    {"empty quoted argument", "a \"\" b", false, {"a", "", "b"}},
    {"quote in the middle of a word stays", "\"abc\"def x", false, {"\"abc\"def", "x"}},
    {"unclosed quote keeps its quote", "\"abc", false, {"\"abc"}},
    {"closing quote without opening is dropped", "abc\"", false, {"abc"}},
    {"backslash outside quotes is plain", "a\\ b", false, {"a\\", "b"}},
    {"tab does not separate", "a\tb", false, {"a\tb"}},
    {"lone single quote at the end", "a '", false, {"a", ""}},
    {"line feed ends the line", "a b\nc d", false, {"a", "b"}},
    {"line feed ends it even inside quotes", "\"a\nb\"", false, {"\"a"}},
    {"escapes translated", "\"a\\tb\\q\"", true, {"a\tb\\q"}},
    {"escapes kept", "\"a\\tb\\q\"", false, {"a\\tb\\q"}},
    {"escaped quote does not close", "\"a\\\"b\" c", true, {"a\"b", "c"}},
    {"escaped quote kept without unescape", "\"a\\\"b\" c", false, {"a\\\"b", "c"}},
    {"table of escapes", "'\\a\\b\\f\\n\\r\\v\\0\\''", true, {"\a\b\f\n\r\v'"}},
    {"single quotes", "'a \"b' c", false, {"a \"b", "c"}},
};

TEST(StringSplitterArgs, SplitArgStringTable) {
  for (const auto& c : kArgs) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, StringSplitter::splitArgString(c.line, c.unescape));
  }
}

// Joining puts the separator between elements, but a leading empty element adds nothing: {"", "a"}
// gives "a" while {"a", ""} gives "a,".
TEST(StringSplitterJoin, PlainJoinKeepsEmptiesAfterTheFirst) {
  EXPECT_EQ("a,,b", StringSplitter::join(List{"a", "", "b"}, ',', 0));
  EXPECT_EQ("a", StringSplitter::join(List{"", "a"}, ",", 0));
  EXPECT_EQ("a,", StringSplitter::join(std::vector<std::string>{"a", ""}, ",", 0));
  EXPECT_EQ("", StringSplitter::join(List{}, ",", 0));
  EXPECT_EQ("a, b", StringSplitter::join(std::set<std::string>{"b", "a"}, ", ", 0));
  // Maps join in key order as key, pair separator, value, so the pair given second ("a", "1")
  // comes first.
  EXPECT_EQ("a=1;b=2", StringSplitter::join(Map{{"b", "2"}, {"a", "1"}}, ';', '=', 0));
  EXPECT_EQ("a=1;a=2", StringSplitter::join(MultiMap{{"a", "1"}, {"a", "2"}}, ";", "=", 0));
}

TEST(StringSplitterJoin, QuotedElementsSurviveAQuotedSplit) {
  // With kQuoted, an element holding a blank, the separator, a single quote or "!" is wrapped in
  // double quotes, and a plain element stays bare.
  EXPECT_EQ("\"a b\"", StringSplitter::join(List{"a b"}, ',', kQuoted));
  EXPECT_EQ("\"x,y\"", StringSplitter::join(List{"x,y"}, ',', kQuoted));
  EXPECT_EQ("\"it's\"", StringSplitter::join(List{"it's"}, ',', kQuoted));
  // An element holding a double quote is wrapped in single quotes instead.
  EXPECT_EQ("'say \"hi\"'", StringSplitter::join(List{"say \"hi\""}, ',', kQuoted));
  EXPECT_EQ("plain", StringSplitter::join(List{"plain"}, ',', kQuoted));
  EXPECT_EQ("\"!\"", StringSplitter::join(List{"!"}, ',', kQuoted));
  // Both quote kinds: every special character is quoted on its own.
  EXPECT_EQ(std::string("a") + "' '" + "'\"'" + "\"'\"" + "b" + "\",\"" + "c",
            StringSplitter::join(List{"a \"'b,c"}, ',', kQuoted));
  // In a quoted map join only the part that needs quoting is wrapped: the key "k=1" holds the pair
  // separator, and the value "v" stays bare.
  EXPECT_EQ("\"k=1\"=v", StringSplitter::join(Map{{"k=1", "v"}}, ',', '=', kQuoted));

  const List elements{"a b", "x,y", "plain", "1 + 1"};
  std::string joined = StringSplitter::join(elements, ',', kQuoted);
  // A quoted split keeps the quotes in its pieces, so joining then splitting returns the quoted
  // forms, not the original elements.
  EXPECT_EQ((List{"\"a b\"", "\"x,y\"", "plain", "\"1 + 1\""}),
            StringSplitter::toList(joined, ',', kQuoted));
}

// Random texts full of separators, quotes and backslashes through every splitting form: each
// call must end, stay inside the text (checked by the sanitizer build) and lose no character.
TEST(StringSplitterRandom, EveryFormEndsAndKeepsTheText) {
  // The fixed seed makes every run see the same 3000 texts, so a failure can be replayed.
  std::mt19937 rng(7);
  const char alphabet[] = ",;=:'\"\\ a-\n";
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 12, ' ');
    // sizeof(alphabet) - 1 leaves out the terminating null, so only the listed characters are
    // drawn.
    for (auto& c : text) c = alphabet[rng() % (sizeof(alphabet) - 1)];
    SCOPED_TRACE(text);
    // A spread of option bit combinations. The lossless check below runs only for no options and
    // for kQuoted alone, since trimming and skipping may drop characters.
    for (std::int32_t options : {0, 1, 4, 5, 8, 16, 17, 21, 29}) {
      List pieces = StringSplitter::toList(text, ',', options);
      if (options == 0 || options == kQuoted) {
        // join() drops leading empty pieces, so glue them by hand.
        std::string joined;
        for (auto it = pieces.begin(); it != pieces.end(); ++it) {
          if (it != pieces.begin()) joined += ',';
          joined += *it;
        }
        // A trailing separator adds no piece, so "a," splits to {"a"} and glues back as "a"; that
        // one lost separator is accepted.
        bool droppedTrailing =
            !text.empty() && text.back() == ',' && joined == text.substr(0, text.size() - 1);
        ASSERT_TRUE(joined == text || droppedTrailing) << joined;
      }
      // The remaining calls only have to finish without fault on every form and option. Their
      // results are not compared.
      StringSplitter::toList(text, std::string(",;"), options, 2);
      StringSplitter::toList(text, std::string(""), options);
      StringSplitter::toMultiSetFirstOf(text, ",;", options, 3);
      StringSplitter::toMultiMap(text, ',', '=', options);
      StringSplitter::toMap(text, std::string(";,"), std::string("=:"), options);
      StringSplitter::toMapFirstOf(text, ",;", "=:", options);
      StringSplitter::toMap(text, std::string(""), std::string(""), options);
    }
    // Each random text is also run as a command line, once with escape translation off and once
    // on.
    for (bool unescape : {false, true}) StringSplitter::splitArgString(text, unescape);
    std::string cut = text;
    StringSplitter::left(cut, std::string(",;"));
    // right() runs on what left() has left in cut, so both cuts act on the same edited text.
    StringSplitter::right(cut, std::string(";,"));
    StringSplitter::join(List{text, text}, ',', kQuoted);
  }
}

}  // namespace
