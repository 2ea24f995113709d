/*
 * Tests FileTools' whole-file readers and writers against files in a temporary directory. It
 * covers plain and wide text, delimited item files read into vectors, lists, multisets and
 * multimaps, the matching writers, and searching a file for text. Each test writes its input with
 * writeFile, calls FileTools, and checks the result with readFile or the filled container.
 * FileOps::IgnoreCR is a global switch that some tests clear, so the fixture sets it back to true
 * after every test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class FileToolsFiles : public ::testing::Test {
 protected:
  // TearDown runs even after a failed assertion, so a test that clears IgnoreCR cannot leave it
  // off for the next test.
  void TearDown() override { ZorvatCorelib::FileOps::IgnoreCR = true; }

  ZorvatTest::TempDir dir_;
  // Members are built in declaration order, so this must stay below dir_; above it, file() would
  // be called on a TempDir not yet constructed.
  const std::string path_ = dir_.file("f");
};

// The third argument picks appending (false) or replacing (true). Reading "a\r\nb" onto "x" gives
// "xa\nb", and replacing then gives "a\nb". With IgnoreCR off the CR stays. A failed read returns
// false and leaves the string as it was.
TEST_F(FileToolsFiles, TextReadsAppendOrReplaceAndDropCarriageReturns) {
  ASSERT_TRUE(writeFile(path_, "a\r\nb"));
  std::string text = "x";
  EXPECT_TRUE(FileTools::fileToText(path_, text, false));
  EXPECT_EQ("xa\nb", text);
  EXPECT_TRUE(FileTools::fileToText(path_, text, true));
  EXPECT_EQ("a\nb", text);
  ZorvatCorelib::FileOps::IgnoreCR = false;
  EXPECT_TRUE(FileTools::fileToText(path_, text, true));
  EXPECT_EQ("a\r\nb", text);

  text = "kept";
  EXPECT_FALSE(FileTools::fileToText(dir_.file("missing"), text, true));
  EXPECT_EQ("kept", text);
}

// The file holds a UTF-16LE byte order mark, then the units A, CR and LF, then one unpaired byte.
// The expected text shows that the mark and the CR are dropped and the odd trailing byte is
// ignored, whether the path is narrow or wide.
TEST_F(FileToolsFiles, WideTextDropsByteOrderMarkAndCarriageReturns) {
  ASSERT_TRUE(writeFile(path_, std::string("\xFF\xFE"
                                           "A\0\r\0\n\0\x01",
                                           9)));
  std::wstring text;
  EXPECT_TRUE(FileTools::fileToText(path_, text, true));
  EXPECT_EQ(L"A\n", text);
  text.clear();
  EXPECT_TRUE(FileTools::fileToText(wide(path_), text, true));
  EXPECT_EQ(L"A\n", text);
}

// Narrow text is written byte for byte, zero and 0xFF included. Wide text is written as two
// little-endian bytes per unit with no byte order mark, so unit 0x20AC becomes AC 20. An empty
// wide string leaves an empty file, and a path inside a missing directory fails.
TEST_F(FileToolsFiles, TextWritesRoundTrip) {
  const std::string bytes("a\r\n\0\xFF", 5);
  EXPECT_TRUE(FileTools::textToFile(bytes, path_));
  EXPECT_EQ(bytes, readFile(path_));
  EXPECT_TRUE(FileTools::textToFile(std::wstring(L"\x20AC"
                                                 L"b"),
                                    path_));
  EXPECT_EQ(std::string("\xAC\x20"
                        "b\0",
                        4),
            readFile(path_));
  EXPECT_TRUE(FileTools::textToFile(std::wstring(), wide(path_)));
  EXPECT_EQ("", readFile(path_));
  EXPECT_FALSE(FileTools::textToFile(std::string("x"), dir_.file("missing/f")));
}

// Text, delimiter, trim, skip empty, and the items read.
struct ItemCase {
  const char* name;
  std::string content;
  bool trim;
  bool skipEmpty;
  std::vector<std::string> items;
};

// A trailing delimiter closes the last item rather than starting an empty one. Trimming strips
// only the ends of an item. Skipping tests emptiness after any trimming, so " " survives when trim
// is off. An empty file yields no items, while a lone delimiter yields one empty item.
const ItemCase kItems[] = {
    {"final delimiter adds nothing", "a\n\nb\n", false, false, {"a", "", "b"}},
    {"no final delimiter", "a\n\nb", false, false, {"a", "", "b"}},
    {"trim and skip", " \ta\n   \nb", true, true, {"a", "b"}},
    {"trim keeps blanks inside", " a b \n", true, false, {"a b"}},
    {"skip without trim keeps blanks", "a\n \n\n", false, true, {"a", " "}},
    {"carriage returns dropped", "a\r\nb\r\n", false, false, {"a", "b"}},
    {"empty file", "", false, false, {}},
    {"lone delimiter", "\n", false, false, {""}},
};

TEST_F(FileToolsFiles, ItemFilesSplitAtTheDelimiter) {
  for (const ItemCase& c : kItems) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(path_, c.content));
    // Each container starts with "old", so the expectations hold only if every reader clears its
    // container before filling it.
    std::vector<std::string> vector{"old"};
    std::list<std::string> list{"old"};
    std::multiset<std::string> set{"old"};
    EXPECT_TRUE(FileTools::fileToVector(path_, vector, '\n', c.trim, c.skipEmpty));
    EXPECT_TRUE(FileTools::fileToList(path_, list, '\n', c.trim, c.skipEmpty));
    EXPECT_TRUE(FileTools::fileToSet(path_, set, '\n', c.trim, c.skipEmpty));
    EXPECT_EQ(c.items, vector);
    EXPECT_EQ(std::list<std::string>(c.items.begin(), c.items.end()), list);
    EXPECT_EQ(std::multiset<std::string>(c.items.begin(), c.items.end()), set);
  }
}

TEST_F(FileToolsFiles, MissingItemFileLeavesContainerAlone) {
  std::vector<std::string> items{"old"};
  EXPECT_FALSE(FileTools::fileToVector(dir_.file("missing"), items, '\n', false, false));
  EXPECT_EQ(std::vector<std::string>{"old"}, items);
}

TEST_F(FileToolsFiles, SetsKeepDuplicates) {
  ASSERT_TRUE(writeFile(path_, "b,a,b"));
  std::multiset<std::string> items;
  ASSERT_TRUE(FileTools::fileToSet(path_, items, ',', false, false));
  EXPECT_EQ((std::multiset<std::string>{"a", "b", "b"}), items);
}

// Each line splits at its first '='. With trim and skip on, "no separator" and the line whose
// trimmed key is empty are dropped, keys are trimmed, and values keep their leading space and
// later '=' signs. With both off, the result is replaced rather than added to, and it holds three
// entries: "k ", " " and "k". The line without a separator is still dropped.
TEST_F(FileToolsFiles, MapKeysSplitAtTheFirstSeparatorAndValuesStayUntrimmed) {
  ASSERT_TRUE(writeFile(path_, "k = v = w\nno separator\n = empty key\nk=second\n"));
  std::multimap<std::string, std::string> items;
  ASSERT_TRUE(FileTools::fileToMap(path_, items, '\n', '=', true, true));
  const std::multimap<std::string, std::string> expected{{"k", " v = w"}, {"k", "second"}};
  EXPECT_EQ(expected, items);
  ASSERT_TRUE(FileTools::fileToMap(path_, items, '\n', '=', false, false));
  EXPECT_EQ(3u, items.size());
  EXPECT_EQ(1u, items.count(" "));
}

// Writers put the delimiter only between items, so an empty container gives an empty file and an
// empty first item shows as a leading delimiter. Multisets and maps are written in their sorted
// order ("a" before "k"), and an entry with an empty value still gets its separator.
TEST_F(FileToolsFiles, ItemWritersPutDelimitersOnlyBetweenItems) {
  EXPECT_TRUE(FileTools::listToFile({"a", "b"}, path_, '\n'));
  EXPECT_EQ("a\nb", readFile(path_));
  EXPECT_TRUE(FileTools::listToFile({}, path_, '\n'));
  EXPECT_EQ("", readFile(path_));
  EXPECT_TRUE(FileTools::vectorToFile({"", "x"}, path_, ';'));
  EXPECT_EQ(";x", readFile(path_));
  EXPECT_TRUE(FileTools::setToFile(std::multiset<std::string>{"b", "a", "b"}, path_, ','));
  EXPECT_EQ("a,b,b", readFile(path_));
  EXPECT_TRUE(FileTools::mapToFile(std::map<std::string, std::string>{{"k", "v"}, {"a", ""}}, path_,
                                   '\n', '='));
  EXPECT_EQ("a=\nk=v", readFile(path_));
  EXPECT_FALSE(FileTools::listToFile({"a"}, dir_.file("missing/f"), '\n'));
}

// Writing then reading gives back the same container, including empty items, inner spaces and a
// byte above 0x7F. In the wide vector, a U+FEFF unit at the start of the second item is lost on
// reading, not only one at the start of the file.
TEST_F(FileToolsFiles, ListsAndMapsRoundTripInBothWidths) {
  const std::list<std::string> list{"one", "", "th ree", "\xE9"};
  ASSERT_TRUE(FileTools::listToFile(list, path_, '\n'));
  std::list<std::string> listBack;
  ASSERT_TRUE(FileTools::fileToList(path_, listBack, '\n', false, false));
  EXPECT_EQ(list, listBack);

  const std::multimap<std::wstring, std::wstring> map{
      {L"k", L"v"}, {L"k", L"w"}, {L"\x20AC", L"=x="}};
  ASSERT_TRUE(FileTools::mapToFile(map, wide(path_), L'\n', L'='));
  std::multimap<std::wstring, std::wstring> mapBack;
  ASSERT_TRUE(FileTools::fileToMap(wide(path_), mapBack, L'\n', L'=', false, false));
  EXPECT_EQ(map, mapBack);

  const std::vector<std::wstring> vector{L"a",
                                         L"\xFEFF"
                                         L"b"};
  ASSERT_TRUE(FileTools::vectorToFile(vector, wide(path_), L'|'));
  std::vector<std::wstring> vectorBack;
  ASSERT_TRUE(FileTools::fileToVector(wide(path_), vectorBack, L'|', false, false));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), vectorBack);
}

// Matches do not overlap. In "a\r\naaa" the CR is dropped before counting, giving "a\naaa": "aa"
// is found at 2, and the pair at 3 would overlap it, so only 2 is reported. Without the drop the
// first pair would sit at 3.
TEST_F(FileToolsFiles, FindReportsEveryNonOverlappingHit) {
  using Hits = std::set<FileTools::SearchResult>;
  auto positions = [](const Hits& hits) {
    std::vector<unsigned long long> result;
    for (const auto& hit : hits) result.push_back(hit.position);
    return result;
  };
  ASSERT_TRUE(writeFile(path_, "abab"));
  Hits hits;
  EXPECT_TRUE(FileTools::find(path_, "ab", hits));
  EXPECT_EQ((std::vector<unsigned long long>{0, 2}), positions(hits));
  EXPECT_EQ(2u, hits.begin()->length);

  ASSERT_TRUE(writeFile(path_, "a\r\naaa"));
  hits.clear();
  EXPECT_TRUE(FileTools::find(path_, "aa", hits));
  EXPECT_EQ((std::vector<unsigned long long>{2}), positions(hits));

  // Earlier results stay and count.
  EXPECT_TRUE(FileTools::find(path_, "zz", hits));
  // Once the earlier hits are cleared, a search with no match returns false. A directory or an
  // empty path also fails.
  hits.clear();
  EXPECT_FALSE(FileTools::find(path_, "zz", hits));
  EXPECT_FALSE(FileTools::find(dir_.path(), "a", hits));
  EXPECT_FALSE(FileTools::find(std::string(), "a", hits));

  // Wide search counts 16-bit units, not bytes, so the units x, y, x give positions 0 and 2.
  ASSERT_TRUE(writeFile(path_, std::string("x\0y\0x\0", 6)));
  EXPECT_TRUE(FileTools::find(wide(path_), std::wstring(L"x"), hits));
  EXPECT_EQ((std::vector<unsigned long long>{0, 2}), positions(hits));
}

// An empty text was "found" at position 0 again and again without end.
TEST_F(FileToolsFiles, FindOfEmptyTextEnds) {
  ASSERT_TRUE(writeFile(path_, "abc"));
  std::set<FileTools::SearchResult> hits;
  EXPECT_FALSE(FileTools::find(path_, "", hits));
  EXPECT_TRUE(hits.empty());
}

TEST_F(FileToolsFiles, BomIsTheByteOrderMark) { EXPECT_EQ(0xFEFF, FileTools::BOM()); }

}  // namespace
