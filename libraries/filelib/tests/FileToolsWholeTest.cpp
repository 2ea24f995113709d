/*
 * Checks the FileTools calls that read or write a whole file at once. fileToString, the list, set
 * and map readers split a file at a separator character, and the matching writers, createFile,
 * touch, appendToFile, gzip and ungzip produce files. Each test works in a private folder from
 * PrivateFolderTest, whose make writes a file and returns its path. A .gz suffix switches reading
 * and writing to compressed form. Writers refuse an existing target unless kReplace, or the
 * options value 2 used here, is given, and a replacement must leave the old file intact and no
 * numbered file behind when writing fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FileLibTestSupport.h"
#include "filelib/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::bytes;
using FileLibTest::readGzip;
using FileLibTest::thrown;
using FileLibTest::writeGzip;
using ZorvatFilelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class FileToolsWholeTest : public FileLibTest::PrivateFolderTest {};

// ------------------------------------------------------------------------ whole strings

TEST_F(FileToolsWholeTest, StringIsReadToTheEndOfWhatALinkLeadsTo) {
  const std::string content(5000, 'L');
  make("target", content);
  // The link's relative target is resolved against the link's own folder; the read must follow it
  // and return all 5000 bytes.
  ASSERT_EQ(0, ::symlink("target", dir_.file("link").c_str()));
  EXPECT_EQ(content, FileTools::fileToString(dir_.file("link")));
}

TEST_F(FileToolsWholeTest, GzipFileIsReadWholeNotCutAtItsCompressedSize) {
  std::string content;
  for (int i = 0; i < 2000; ++i) content += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(writeGzip(dir_.file("data.gz"), {content}));
  // The compressed file is smaller than its content, so a reader that stopped at the file size
  // would return too little.
  ASSERT_LT(::ZorvatTest::readFile(dir_.file("data.gz")).size(), content.size());
  EXPECT_EQ(content, FileTools::fileToString(dir_.file("data.gz")));
}

TEST_F(FileToolsWholeTest, StringReadingNeedsAFileAndSkipsAByteOrderMark) {
  EXPECT_EQ("", FileTools::fileToString(make("empty", "")));
  // The three leading bytes are dropped from the result, leaving only the text.
  EXPECT_EQ("text", FileTools::fileToString(make("marked", bytes({0xEF, 0xBB, 0xBF}) + "text")));
  // A directory, a missing file and the empty path each throw NoSuchFile, with the path quoted as
  // given.
  for (const std::string& path : {dir_.path(), dir_.file("missing"), std::string()}) {
    const auto failure = thrown([&] { FileTools::fileToString(path); });
    EXPECT_EQ("NoSuchFile", failure.name);
    EXPECT_EQ("Trying to access \"" + path + "\", but no such file (fileToString)", failure.text);
  }
}

TEST_F(FileToolsWholeTest, NewTargetIsWrittenDirectlyAndAnExistingOneThroughAFreeName) {
  const std::string path = dir_.file("new.txt");
  FileTools::stringToFile("x", path, 0);
  EXPECT_EQ("x", readFile(path));
  // Options 0 on an existing path throw, and the file keeps x.
  const auto exists = thrown([&] { FileTools::stringToFile("y", path, 0); });
  EXPECT_EQ("\"" + path + "\" must not exists prior to operation (stringToFile)", exists.text);
  // Gives the owner write permission before the file is replaced.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
  FileTools::stringToFile("y", path, FileTools::kReplace);
  EXPECT_EQ("y", readFile(path));
  // The replacement leaves no file under a numbered name beside the target.
  EXPECT_FALSE(pathExists(dir_.file("new-0001.txt")));
}

TEST_F(FileToolsWholeTest, WritersRefuseEmptyDataAndEmptyPaths) {
  EXPECT_EQ("Parameter \"data\" must not be empty (stringToFile)",
            thrown([&] { FileTools::stringToFile("", dir_.file("a"), 2); }).text);
  EXPECT_EQ("Parameter \"path\" must not be empty (stringToFile)",
            thrown([&] { FileTools::stringToFile("x", "", 2); }).text);
  EXPECT_EQ("Parameter \"data\" must not be empty (stringToFile)",
            thrown([&] { FileTools::setToFile({}, dir_.file("a"), '\n', 2, 0); }).text);
  // None of the refused calls creates the file.
  EXPECT_FALSE(pathExists(dir_.file("a")));
}

TEST_F(FileToolsWholeTest, FailedReplacementLeavesTargetAndNoTemporaryFile) {
  const std::string path = make("v.txt", "old");
  // Files may grow to 1000 bytes only, so writing the new content fails half way.
  const int result = ZorvatTest::exitCodeWithFileSizeLimit(1000, [&] {
    const auto failure =
        thrown([&] { FileTools::stringToFile(std::string(100000, 'n'), path, 2); });
    return failure.name.empty() ? 1 : 0;
  });
  EXPECT_EQ(0, result);
  // After the failed write the old content survives, and no numbered temporary name is left in the
  // folder.
  EXPECT_EQ("old", readFile(path));
  EXPECT_FALSE(pathExists(dir_.file("v-0001.txt")));
}

TEST_F(FileToolsWholeTest, GzipTargetIsWrittenCompressed) {
  // A .gz target gets compressed content, both on the first write and on replacement.
  FileTools::stringToFile("packed", dir_.file("value.gz"), 0);
  EXPECT_EQ("packed", readGzip(dir_.file("value.gz")));
  FileTools::stringToFile("repacked", dir_.file("value.gz"), 2);
  EXPECT_EQ("repacked", readGzip(dir_.file("value.gz")));
}

// ------------------------------------------------------------------------------- lists

TEST_F(FileToolsWholeTest, ListWrittenWithSeparatorsReadsBackItemForItem) {
  const std::string path = dir_.file("list");
  // Every item is followed by the separator, the last one included, and reading splits it back
  // into the same items.
  FileTools::listToFile({"a", "b"}, path, '\n', 0, 0);
  EXPECT_EQ("a\nb\n", readFile(path));
  EXPECT_EQ((std::list<std::string>{"a", "b"}), FileTools::fileToList(path, '\n', 0));
  FileTools::vectorToFile({"z", "y"}, path, ';', 2, 0);
  EXPECT_EQ("z;y;", readFile(path));
  // The set is written in sorted order (y before z), and the multiset writes duplicates once per
  // copy.
  FileTools::setToFile({"z", "y"}, path, ';', 2, 0);
  EXPECT_EQ("y;z;", readFile(path));
  FileTools::multisetToFile({"z", "y", "y"}, path, ';', 2, 0);
  EXPECT_EQ("y;y;z;", readFile(path));
}

struct ItemsCase {
  const char* name;
  const char* content;
  int options;
  std::vector<std::string> items;
};

TEST_F(FileToolsWholeTest, ItemsLoseCarriageReturnsAndAreTrimmedOrDroppedAsAsked) {
  // From the cases, options bit 1 trims items and bit 4 drops empty ones, with 5 doing both. Under
  // 4 alone, "  " stays because untrimmed it is not empty.
  const ItemsCase cases[] = {
      {"crlf", "a\r\nb\r\n", 0, {"a", "b"}},
      {"no final separator", "a\nb", 0, {"a", "b"}},
      {"empty items stay", "a\n\n b \n", 0, {"a", "", " b "}},
      {"trimmed", "a\n\n b \n", 1, {"a", "", "b"}},
      {"trimmed and dropped", "a\n\n  \n b \n", 5, {"a", "b"}},
      {"dropped but not trimmed", "a\n\n  \n", 4, {"a", "  "}},
      {"empty file", "", 0, {}},
  };
  for (const ItemsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // make reuses the name items for every case.
    const std::string path = make("items", c.content);
    EXPECT_EQ(c.items, FileTools::fileToVector(path, '\n', c.options));
  }
  const std::string path = make("dups", "b\na\nb\n");
  // fileToSet merges the duplicate b, while fileToMultiSet keeps both copies.
  EXPECT_EQ((std::set<std::string>{"a", "b"}), FileTools::fileToSet(path, '\n', 0));
  EXPECT_EQ((std::multiset<std::string>{"a", "b", "b"}), FileTools::fileToMultiSet(path, '\n', 0));
}

TEST_F(FileToolsWholeTest, MapsSplitAtTheFirstKeySeparator) {
  // Each item splits at its first =, so c=1=2 gives the value 1=2, and b with no = gets an empty
  // value. For the repeated a, the map keeps the later y, while the multimap below keeps x then y
  // in file order.
  const std::string path = make("map", "a=x\na=y\nb\nc=1=2\n");
  EXPECT_EQ((std::map<std::string, std::string>{{"a", "y"}, {"b", ""}, {"c", "1=2"}}),
            FileTools::fileToMap(path, '\n', '=', 0));
  const std::multimap<std::string, std::string> pairs =
      FileTools::fileToMultiMap(path, '\n', '=', 0);
  ASSERT_EQ(2U, pairs.count("a"));
  EXPECT_EQ("x", pairs.lower_bound("a")->second);
  EXPECT_EQ("y", std::next(pairs.lower_bound("a"))->second);
}

struct PairCase {
  int options;
  std::map<std::string, std::string> pairs;
};

TEST_F(FileToolsWholeTest, MapOptionsTrimAndDropKeysAndValues) {
  const std::string path = make("opts", " k = v \n=novalue\nnokey=\n");
  // With 1 the whole line is trimmed before the split, so " k = v " yields key "k " and value "
  // v".
  const PairCase cases[] = {
      {7, {{"k", "v"}}},
      {1, {{"k ", " v"}, {"", "novalue"}, {"nokey", ""}}},
      {6, {{"k", " v "}, {"", "novalue"}}},
      {5, {{"k ", " v"}, {"nokey", ""}}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(c.pairs, FileTools::fileToMap(path, '\n', '=', c.options));
  }
}

TEST_F(FileToolsWholeTest, MapWritersWriteKeyOrderWithBothSeparators) {
  const std::string path = dir_.file("pairs");
  // Pairs come out in key order, each followed by the item separator, with the key separator
  // between key and value.
  FileTools::mapToFile({{"b", "2"}, {"a", "1"}}, path, '\n', '=', 0, 0);
  EXPECT_EQ("a=1\nb=2\n", readFile(path));
  FileTools::multimapToFile({{"k", "1"}, {"k", "2"}}, path, ';', ':', 2, 0);
  EXPECT_EQ("k:1;k:2;", readFile(path));
}

// ------------------------------------------------------------------ creating and touching

TEST_F(FileToolsWholeTest, CreateFileWritesZerosAndRefusesAnExistingPath) {
  // createFile fills the new file with 2500 zero bytes, and on a .gz path the 3000 zeros are
  // stored compressed.
  FileTools::createFile(dir_.file("zeros"), 2500);
  EXPECT_EQ(std::string(2500, '\0'), readFile(dir_.file("zeros")));
  const auto exists = thrown([&] { FileTools::createFile(dir_.file("zeros"), 1); });
  EXPECT_EQ("\"" + dir_.file("zeros") + "\" must not exists prior to operation (createFile)",
            exists.text);
  FileTools::createFile(dir_.file("zeros.gz"), 3000);
  EXPECT_EQ(std::string(3000, '\0'), readGzip(dir_.file("zeros.gz")));
}

TEST_F(FileToolsWholeTest, TouchCreatesAMissingFileAndRenewsTheTimesOfAnOldOne) {
  FileTools::touch(dir_.file("touched"));
  EXPECT_TRUE(pathExists(dir_.file("touched")));
  EXPECT_EQ("", readFile(dir_.file("touched")));
  const unsigned long long year2001 = 978307200ULL * 1000 + 2209075200000ULL;
  FileTools::setLastModifiedTime(dir_.file("touched"), year2001);
  FileTools::touch(dir_.file("touched"));
  // touch on an existing file must set a later modification time than the one just set.
  EXPECT_GT(FileTools::getLastModifiedTime(dir_.file("touched")), year2001);
}

TEST_F(FileToolsWholeTest, AppendingWorksForPlainFilesOnly) {
  const std::string path = make("log", "one");
  FileTools::appendToFile(path, "two");
  EXPECT_EQ("onetwo", readFile(path));
  // A .gz path cannot be opened for appending and throws Open_NotSupported.
  EXPECT_EQ("Open_NotSupported",
            thrown([&] { FileTools::appendToFile(dir_.file("x.gz"), "a"); }).name);
}

// --------------------------------------------------------------------------------- gzip

TEST_F(FileToolsWholeTest, GzipRoundTripKeepsEveryByteAndRemovesTheInputOnRequest) {
  std::string content = bytes({0xEF, 0xBB, 0xBF}) + "text\r\n" + bytes({0, 0xFF, 0x80});
  // The char cast keeps only the low byte of i*7, so for example i = 37 gives 259, which is stored
  // as 3, spreading the content over many byte values.
  for (int i = 0; i < 500; ++i) content += static_cast<char>(i * 7);
  const std::string path = make("a.txt", content);
  // kRemoveInput deletes a.txt after writing a.txt.gz; ungzip strips the .gz again and likewise
  // removes the archive.
  FileTools::gzip(path, FileTools::kRemoveInput);
  EXPECT_FALSE(pathExists(path));
  EXPECT_EQ(content, readGzip(path + ".gz"));
  FileTools::ungzip(path + ".gz", FileTools::kRemoveInput);
  EXPECT_EQ(content, readFile(path));
  EXPECT_FALSE(pathExists(path + ".gz"));
}

TEST_F(FileToolsWholeTest, GzipOutputThatExistsIsReplacedOnlyWhenAsked) {
  const std::string path = make("a.txt", "new");
  ASSERT_TRUE(writeGzip(path + ".gz", {"old"}));
  // The existing output is a.txt.gz, yet the message quotes the input path.
  const auto refused = thrown([&] { FileTools::gzip(path, 0); });
  EXPECT_EQ("\"" + path + "\" must not exists prior to operation (gzip)", refused.text);
  FileTools::gzip(path, FileTools::kReplace);
  EXPECT_EQ("new", readGzip(path + ".gz"));
  // Replacing keeps the input, since kRemoveInput was not given, and writes no numbered file.
  EXPECT_TRUE(pathExists(path));
  EXPECT_FALSE(pathExists(dir_.file("a.txt-0001.gz")));
}

TEST_F(FileToolsWholeTest, UngzipWantsTheGzipSuffix) {
  const std::string plain = make("a.txt", "x");
  const auto failure = thrown([&] { FileTools::ungzip(plain, 0); });
  EXPECT_EQ("Ungzip_NotGzipFile", failure.name);
  EXPECT_EQ("Trying to ungzip \"" + plain + "\" - which does not have the \".gz\" suffix",
            failure.text);
  // The suffix check ignores case, so .GZ is stripped to give b.txt.
  ASSERT_TRUE(writeGzip(dir_.file("b.txt.GZ"), {"unpacked"}));
  FileTools::ungzip(dir_.file("b.txt.GZ"), 0);
  EXPECT_EQ("unpacked", readFile(dir_.file("b.txt")));
  // A missing archive that has the right suffix throws the access error rather than the suffix
  // error.
  EXPECT_EQ("Trying to access \"" + dir_.file("none.gz") + "\", but no such file (ungzip)",
            thrown([&] { FileTools::ungzip(dir_.file("none.gz"), 0); }).text);
  EXPECT_EQ("Parameter \"path\" must not be empty (gzip)",
            thrown([&] { FileTools::gzip("", 0); }).text);
}

}  // namespace
