// Splitting and joining of ZorvatCorelib::StringTools.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corelib/base/StringTools.h"

namespace {

using ZorvatCorelib::StringTools;
using List = std::list<std::string>;
// Passed as the limit, npos puts no cap on the number of pieces. The "maximum zero" case below
// shows that 0 does the same.
constexpr std::size_t npos = std::string::npos;

// split returns the text before the first separator and leaves what follows in s. When there is no
// match, the whole text comes back and s is left empty.
TEST(StringToolsSplitFront, ReturnsPieceAndKeepsRest) {
  std::string s = "a,b,c";
  EXPECT_EQ("a", StringTools::split(s, ','));
  EXPECT_EQ("b,c", s);
  s = "abc";
  EXPECT_EQ("abc", StringTools::split(s, ','));
  EXPECT_EQ("", s);
  s = ",x";
  // A leading separator gives an empty first piece, and the rest keeps everything after it.
  EXPECT_EQ("", StringTools::split(s, ','));
  EXPECT_EQ("x", s);
  s = "a;b,c";
  // A std::string second argument is a set of separator characters, and the first member of the
  // set found ends the piece.
  EXPECT_EQ("a", StringTools::split(s, std::string(",;")));
  EXPECT_EQ("b,c", s);
  s = "a,b";
  // An empty set matches nothing, so this behaves like a miss: the whole text comes back and s is
  // emptied.
  EXPECT_EQ("a,b", StringTools::split(s, std::string("")));
  EXPECT_EQ("", s);
  s = "a::b::c";
  EXPECT_EQ("a", StringTools::splitSubstr(s, "::"));
  EXPECT_EQ("b::c", s);
  // An empty separator text takes the other path from the empty set above: it returns "" and
  // leaves s untouched.
  EXPECT_EQ("", StringTools::splitSubstr(s, ""));
  EXPECT_EQ("b::c", s);
  std::wstring w = L"12:30";
  EXPECT_EQ(L"12", StringTools::split(w, L':'));
  EXPECT_EQ(L"30", w);
}

// rsplit cuts at the last separator and returns the part after it, while rsplitSubstr returns the
// part before the last match and keeps the tail in s.
TEST(StringToolsSplitBack, RsplitAndSwappedRsplitSubstr) {
  std::string s = "a,b,c";
  EXPECT_EQ("c", StringTools::rsplit(s, ','));
  EXPECT_EQ("a,b", s);
  s = "abc";
  EXPECT_EQ("abc", StringTools::rsplit(s, std::string("")));
  EXPECT_EQ("", s);
  s = "a::b::c";
  // The roles are the reverse of rsplit: the front "a::b" is returned and "c" stays behind.
  EXPECT_EQ("a::b", StringTools::rsplitSubstr(s, "::"));
  EXPECT_EQ("c", s);
  s = "abc";
  // Without a match, the whole text is returned and s is emptied, as with the front split.
  EXPECT_EQ("abc", StringTools::rsplitSubstr(s, "::"));
  EXPECT_EQ("", s);
  s = "abc";
  // The narrow empty separator text gives "" and keeps s as it was.
  EXPECT_EQ("", StringTools::rsplitSubstr(s, ""));
  EXPECT_EQ("abc", s);
  std::wstring w = L"abc";
  // The wide form with an empty separator text returns the whole text and empties w, unlike the
  // narrow call above.
  EXPECT_EQ(L"abc", StringTools::rsplitSubstr(w, L""));
  EXPECT_EQ(L"", w);
}

// Each case pairs the name shown by SCOPED_TRACE with a splitting call and the list it must
// return.
struct ListCase {
  const char* name;
  // A plain function pointer works here because captureless lambdas convert to one.
  List (*split)();
  List expected;
};

// The single-character form drops an empty last piece, while the set form keeps it unless skipping
// is asked. A limit n gives at most n pieces, and the last piece holds the unsplit rest: "a,b,c,d"
// with 2 gives "a" and "b,c,d". Skipped empty pieces do not count toward the limit, so "a,,,b,c"
// with 3 gives a, b, c. Text separators match left to right without overlap: in "a---b", "--"
// matches at index 1, leaving "-b".
const ListCase kLists[] = {
    {"empty piece kept",
     [] { return StringTools::splitList("a,,b", ',', npos, false); },
     {"a", "", "b"}},
    {"empty piece skipped",
     [] { return StringTools::splitList("a,,b", ',', npos, true); },
     {"a", "b"}},
    {"trailing separator adds nothing",
     [] { return StringTools::splitList("a,b,", ',', npos, false); },
     {"a", "b"}},
    {"set form adds an empty last piece",
     [] { return StringTools::splitList("a,b,", std::string(","), npos, false); },
     {"a", "b", ""}},
    {"set form skips it when asked",
     [] { return StringTools::splitList("a,b,", std::string(","), npos, true); },
     {"a", "b"}},
    {"leading separator", [] { return StringTools::splitList(",a", ',', npos, false); }, {"", "a"}},
    {"maximum two",
     [] { return StringTools::splitList("a,b,c,d", ',', 2, false); },
     {"a", "b,c,d"}},
    {"maximum one", [] { return StringTools::splitList("a,b,c,d", ',', 1, false); }, {"a,b,c,d"}},
    {"maximum zero",
     [] { return StringTools::splitList("a,b,c,d", ',', 0, false); },
     {"a", "b", "c", "d"}},
    {"repeated separators within a maximum",
     [] { return StringTools::splitList("a,,,b,c", ',', 3, true); },
     {"a", "b", "c"}},
    {"limit rest that is empty adds nothing",
     [] { return StringTools::splitList("a,", ',', 2, false); },
     {"a"}},
    {"set form limit rest that is empty is added",
     [] { return StringTools::splitList("a,", std::string(","), 2, true); },
     {"a", ""}},
    {"text separators with empty skipped",
     [] { return StringTools::splitSubstrList("x--y----z", "--", npos, true); },
     {"x", "y", "z"}},
    {"text separators with empty kept",
     [] { return StringTools::splitSubstrList("x--y----z", "--", npos, false); },
     {"x", "y", "", "z"}},
    {"text separators never overlap",
     [] { return StringTools::splitSubstrList("a---b", "--", npos, false); },
     {"a", "-b"}},
    {"empty text", [] { return StringTools::splitList("", ',', npos, false); }, {}},
    {"empty set", [] { return StringTools::splitList("a,b", std::string(""), npos, false); }, {}},
    {"empty separator text",
     [] { return StringTools::splitSubstrList("a,b", "", npos, false); },
     {}},
    {"set form splits at any member",
     [] { return StringTools::splitList("a;b,c", std::string(",;"), npos, false); },
     {"a", "b", "c"}},
};

// SCOPED_TRACE labels any failure inside the loop with the case name, since every case runs from
// the same line.
TEST(StringToolsSplitList, Table) {
  for (const auto& c : kLists) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.split());
  }
}

// The vector forms follow the list rules. With skipping on, the empty piece between "--" and the
// trailing one after the last '-' both vanish, leaving three pieces.
TEST(StringToolsSplitVector, MatchesTheListFormsAndWideText) {
  EXPECT_EQ((std::vector<std::string>{"2024", "01", "31"}),
            StringTools::splitVector("2024--01-31-", '-', npos, true));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"", L"b"}),
            StringTools::splitVector(std::wstring(L"a,,b"), L',', npos, false));
  EXPECT_EQ((std::vector<std::wstring>{L"x", L"y"}),
            StringTools::splitSubstrVector(std::wstring(L"x::y"), L"::", npos, true));
  // The wide set form also keeps an empty last piece after the final separator.
  EXPECT_EQ((std::list<std::wstring>{L"a", L""}),
            StringTools::splitList(std::wstring(L"a;"), std::wstring(L";"), npos, false));
}

// The fifth argument drops repeated pieces even though the result is a multiset.
TEST(StringToolsSplitSet, UniqueFlagDropsRepeats) {
  EXPECT_EQ((std::multiset<std::string>{"a", "b", "b"}),
            StringTools::splitSet("b,a,b", ',', npos, false, false));
  EXPECT_EQ((std::multiset<std::string>{"a", "b"}),
            StringTools::splitSet("b,a,b", ',', npos, false, true));
  // The limit counts the pieces held: the repeated b is not held, so "c" is cut off too.
  EXPECT_EQ((std::multiset<std::string>{"a", "b", "c"}),
            StringTools::splitSet("b,b,a,c", ',', 3, false, true));
}

// Pieces end at ';' and split at the first '='. A trailing piece with no '=' gives no pair. The
// fourth flag drops pairs with an empty key, and the fifth keeps only the first pair for each key.
TEST(StringToolsSplitMap, PairsAndPiecesWithoutKeyValueSeparator) {
  using MM = std::multimap<std::string, std::string>;
  EXPECT_EQ((MM{{"a", "x"}, {"b", "y"}}),
            StringTools::splitMap("a=x;b=y;c", ';', '=', false, false));
  // With the fourth argument true, the "=x" pair is dropped because its key is empty.
  EXPECT_EQ((MM{{"k", "y"}}), StringTools::splitMap("=x;k=y", ';', '=', true, false));
  EXPECT_EQ((MM{{"", "x"}, {"k", "y"}}), StringTools::splitMap("=x;k=y", ';', '=', false, false));
  // "b" has no '=' of its own, so the key search runs past ';' to the next '='. The key becomes
  // "b;c" and the value "3".
  EXPECT_EQ((MM{{"a", "1"}, {"b;c", "3"}}),
            StringTools::splitMap("a=1;b;c=3", ';', '=', false, false));
  EXPECT_EQ((MM{{"a", "1"}, {"a", "2"}}), StringTools::splitMap("a=1;a=2", ';', '=', false, false));
  // The unique flag keeps the first "a" pair and drops the later one.
  EXPECT_EQ((MM{{"a", "1"}}), StringTools::splitMap("a=1;a=2", ';', '=', false, true));
  // A key followed by '=' at the end of the text gets an empty value.
  EXPECT_EQ((MM{{"a", ""}}), StringTools::splitMap("a=", ';', '=', false, false));
  EXPECT_EQ(MM{}, StringTools::splitMap("", ';', '=', false, false));
}

// In the set form, any of ";," ends a pair and any of "=:" splits key from value.
TEST(StringToolsSplitMap, SetAndTextForms) {
  using MM = std::multimap<std::string, std::string>;
  EXPECT_EQ(
      (MM{{"a", "1"}, {"b", "2"}, {"c", "3"}}),
      StringTools::splitMap("a=1;b:2,c=3", std::string(";,"), std::string("=:"), false, false));
  // A zero character ends a value in the set form.
  EXPECT_EQ((MM{{"a", "1"}, {"b", "2"}}),
            StringTools::splitMap(std::string("a=1\0b=2", 7), std::string(";"), std::string("="),
                                  false, false));
  // An empty set of pair separators yields no pairs at all.
  EXPECT_EQ(MM{}, StringTools::splitMap("a=1", std::string(""), std::string("="), false, false));
  // In the text form, the last piece "c" has no "=>" and so adds nothing.
  EXPECT_EQ((MM{{"a", "1"}, {"b", "2"}}),
            StringTools::splitSubstrMap("a=>1&&b=>2&&c", "&&", "=>", false, false));
  EXPECT_EQ(MM{}, StringTools::splitSubstrMap("a=>1", "", "=>", false, false));
  // An empty key-value separator text must not stall the loop.
  EXPECT_EQ((MM{{"", "a"}, {"", "b"}}),
            StringTools::splitSubstrMap("a&&b", "&&", "", false, false));
  using WMM = std::multimap<std::wstring, std::wstring>;
  // The wide single-character form drops the trailing "b", which has no '='.
  EXPECT_EQ((WMM{{L"a", L"1"}}),
            StringTools::splitMap(std::wstring(L"a=1;b"), L';', L'=', false, false));
}

// Converting a multimap to a map keeps the first of the equal keys: "1" was inserted before "2". A
// multiset loses its repeats, and a set converts to a multiset unchanged.
TEST(StringToolsConvertContainers, MultimapKeepsFirstPairPerKey) {
  std::multimap<std::string, std::string> mm{{"k", "1"}, {"k", "2"}, {"j", "0"}};
  EXPECT_EQ((std::map<std::string, std::string>{{"j", "0"}, {"k", "1"}}), StringTools::convert(mm));
  std::multiset<std::string> ms{"a", "a", "b"};
  EXPECT_EQ((std::set<std::string>{"a", "b"}), StringTools::convert(ms));
  std::set<std::wstring> ws{L"a"};
  EXPECT_EQ((std::multiset<std::wstring>{L"a"}), StringTools::convert(ws));
}

// A separator is written before an item only when the result so far is non-empty. For "", "a", "",
// "b": "" leaves the result empty, "a" gives "a", "" gives "a,", and "b" gives "a,,b".
TEST(StringToolsJoin, SeparatorOnlyAfterNonEmptyResult) {
  EXPECT_EQ("a,,b", StringTools::join(List{"", "a", "", "b"}, ","));
  EXPECT_EQ("", StringTools::join(List{}, ","));
  // A trailing empty item still adds a separator, because "a" already made the result non-empty.
  EXPECT_EQ("a,", StringTools::join(std::vector<std::string>{"a", ""}, ","));
  // Sets and maps are joined in their sorted order, not in the order written.
  EXPECT_EQ("a|b", StringTools::join(std::set<std::string>{"b", "a"}, "|"));
  // The map form writes key, then the second separator, then the value, with the first separator
  // between pairs.
  EXPECT_EQ("a=x;b=y", StringTools::join(std::map<std::string, std::string>{{"b", "y"}, {"a", "x"}},
                                         ";", "="));
  EXPECT_EQ(L"k=1;k=2",
            StringTools::join(std::multimap<std::wstring, std::wstring>{{L"k", L"1"}, {L"k", L"2"}},
                              L";", L"="));
}

}  // namespace
