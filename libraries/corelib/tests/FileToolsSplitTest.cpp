/*
 * Tests FileTools' operations that cut files apart and put them back together. It covers splitting
 * at a byte or unit count, splitting at or detaching after a delimiter text, appending with or
 * without a delimiter, joining two parts and detaching a tail. Tests use the fixed paths source,
 * first, second and joined in a temporary folder. Where a test checks whether a part is made, it
 * deletes second first. Round trips are checked at sizes and counts just below, at and above
 * FileToolsDetail::kChunkSize.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// Bytes that exercise every value, carriage returns and zeros included.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class FileToolsSplit : public ::testing::Test {
 protected:
  void TearDown() override { ZorvatCorelib::FileOps::IgnoreCR = true; }

  ZorvatTest::TempDir dir_;
  const std::string source_ = dir_.file("source");
  const std::string first_ = dir_.file("first");
  const std::string second_ = dir_.file("second");
  const std::string joined_ = dir_.file("joined");
};

// The count is the size of the first part. A count up to the file size creates second, and at
// exactly the size second is empty. A larger count copies the whole file into first and creates no
// second. An empty second path fails.
TEST_F(FileToolsSplit, SplitAtACountCreatesTheSecondPartOnlyWhenSomethingIsLeft) {
  struct Case {
    unsigned long long count;
    std::size_t firstSize;
    bool secondMade;
  } const cases[] = {{4, 4, true}, {10, 10, true}, {12, 10, false}, {0, 0, true}};
  const std::string data = "0123456789";
  ASSERT_TRUE(writeFile(source_, data));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::remove(second_.c_str());
    EXPECT_TRUE(FileTools::split(source_, first_, second_, c.count));
    EXPECT_EQ(data.substr(0, c.firstSize), readFile(first_));
    EXPECT_EQ(c.secondMade, pathExists(second_));
    if (c.secondMade) {
      EXPECT_EQ(data.substr(c.firstSize), readFile(second_));
    }
  }
  EXPECT_FALSE(FileTools::split(source_, first_, std::string(), 4));
  EXPECT_FALSE(FileTools::split(dir_.file("missing"), first_, second_, 4));
}

// When split leaves no second part, an empty one is written so that join has two inputs. The
// joined bytes must equal the original, CRs and zeros included, for every size and count pair.
TEST_F(FileToolsSplit, SplitThenJoinGivesTheOriginalBytesAroundTheChunkSize) {
  const std::size_t chunk = ZorvatCorelib::FileToolsDetail::kChunkSize;
  for (const std::size_t size : {chunk - 1, chunk, chunk + 1, 2 * chunk + 1}) {
    for (const unsigned long long count : {1ULL, chunk - 1ULL, chunk * 1ULL, chunk + 1ULL}) {
      SCOPED_TRACE(std::to_string(size) + " split at " + std::to_string(count));
      const std::string data = pattern(size);
      ASSERT_TRUE(writeFile(source_, data));
      std::remove(second_.c_str());
      ASSERT_TRUE(FileTools::split(source_, first_, second_, count));
      if (!pathExists(second_)) {
        ASSERT_TRUE(writeFile(second_, ""));
      }
      ASSERT_TRUE(FileTools::join(first_, second_, joined_));
      EXPECT_TRUE(readFile(joined_) == data);
    }
  }
}

// Counts are 16-bit units, so 2 puts "a" and CR, 4 bytes, into first, and CR is kept. The seventh,
// unpaired byte is dropped from second.
TEST_F(FileToolsSplit, WideSplitCountsSixteenBitUnitsAndDropsAnOddByte) {
  ASSERT_TRUE(writeFile(source_, std::string("a\0\r\0c\0d", 7)));
  EXPECT_TRUE(FileTools::split(wide(source_), wide(first_), wide(second_), 2));
  EXPECT_EQ(std::string("a\0\r\0", 4), readFile(first_));
  EXPECT_EQ(std::string("c\0", 2), readFile(second_));
}

// appendDelim adds the delimiter and then the first file's bytes to the end of the second file.
// splitDelim at that delimiter gives back both originals, detachDelim copies what follows it, and
// joinDelim puts the delimiter back.
TEST_F(FileToolsSplit, AppendedFileComesBackWithTheStandardDelimiter) {
  const std::string a = "first part\r\nwith CR";
  const std::string b = std::string("second\0part", 11);
  const std::string bPath = dir_.file("b");
  ASSERT_TRUE(writeFile(source_, a));
  ASSERT_TRUE(writeFile(bPath, b));
  ASSERT_TRUE(FileTools::appendDelim(bPath, source_, FileTools::fileDelimiter()));
  EXPECT_EQ(a + FileTools::fileDelimiter() + b, readFile(source_));

  EXPECT_TRUE(FileTools::splitDelim(source_, first_, second_, FileTools::fileDelimiter()));
  EXPECT_EQ(a, readFile(first_));
  EXPECT_EQ(b, readFile(second_));
  const std::string detached = dir_.file("detached");
  EXPECT_TRUE(FileTools::detachDelim(source_, detached, FileTools::fileDelimiter()));
  EXPECT_EQ(b, readFile(detached));

  EXPECT_TRUE(FileTools::joinDelim(first_, second_, joined_, FileTools::fileDelimiter()));
  EXPECT_EQ(readFile(source_), readFile(joined_));
}

// Only a whole delimiter counts, so a trailing "x" stays in first. A delimiter at the end gives an
// empty second part, and an empty delimiter never matches. detachDelim returns true and makes its
// file exactly when splitDelim made second.
TEST_F(FileToolsSplit, DelimiterSearchEdges) {
  struct Case {
    const char* name;
    std::string data;
    std::string delimiter;
    std::string first;
    bool secondMade;
    std::string second;
  } const cases[] = {
      {"no delimiter", "abcdef", "xy", "abcdef", false, ""},
      {"delimiter at the end", "abcxy", "xy", "abc", true, ""},
      {"delimiter prefix at the end stays", "abcx", "xy", "abcx", false, ""},
      {"first of two", "axybxyc", "xy", "a", true, "bxyc"},
      {"broken run hides a start", "axxyb", "xy", "axxyb", false, ""},
      {"empty delimiter", "abc", "", "abc", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(second_.c_str());
    ASSERT_TRUE(writeFile(source_, c.data));
    EXPECT_TRUE(FileTools::splitDelim(source_, first_, second_, c.delimiter));
    EXPECT_EQ(c.first, readFile(first_));
    EXPECT_EQ(c.secondMade, pathExists(second_));
    if (c.secondMade) {
      EXPECT_EQ(c.second, readFile(second_));
    }
    const std::string detached = dir_.file("detached");
    std::remove(detached.c_str());
    EXPECT_EQ(c.secondMade, FileTools::detachDelim(source_, detached, c.delimiter));
    EXPECT_EQ(c.secondMade, pathExists(detached));
  }
}

// A delimiter matches only as whole units. In "\0|\0b" the '|' byte is the high byte of the first
// unit, so nothing is split. The wide standard delimiter is 17 units, or 34 bytes, between two
// 2-byte files.
TEST_F(FileToolsSplit, WideDelimitersAreUnits) {
  ASSERT_TRUE(writeFile(source_, std::string("a\0|\0b\0", 6)));
  EXPECT_TRUE(FileTools::splitDelim(wide(source_), wide(first_), wide(second_), L"|"));
  EXPECT_EQ(std::string("a\0", 2), readFile(first_));
  EXPECT_EQ(std::string("b\0", 2), readFile(second_));
  // A "|" byte that is not a whole unit is no delimiter.
  ASSERT_TRUE(writeFile(source_, std::string("\0|\0b", 4)));
  std::remove(second_.c_str());
  EXPECT_TRUE(FileTools::splitDelim(wide(source_), wide(first_), wide(second_), L"|"));
  EXPECT_FALSE(pathExists(second_));
  ASSERT_TRUE(writeFile(source_, std::string("x\0", 2)));
  ASSERT_TRUE(writeFile(first_, std::string("y\0", 2)));
  EXPECT_TRUE(FileTools::appendDelim(wide(source_), wide(first_), FileTools::fileDelimiterW()));
  EXPECT_EQ(2u + 34u + 2u, readFile(first_).size());
  EXPECT_TRUE(FileTools::detachDelim(wide(first_), wide(second_), FileTools::fileDelimiterW()));
  EXPECT_EQ(std::string("x\0", 2), readFile(second_));
}

// append and detach copy bytes as they are, CRs kept even with IgnoreCR on, and leave the switch
// unchanged. detach copies the last count bytes of its source into the target and leaves the
// source whole, so each case starts from "x\ra\r\n". A count past the size copies everything, and
// 0 gives an empty file.
TEST_F(FileToolsSplit, AppendAndDetachCopyRawBytesWhateverTheCarriageReturnSwitch) {
  ZorvatCorelib::FileOps::IgnoreCR = true;
  ASSERT_TRUE(writeFile(source_, "a\r\n"));
  ASSERT_TRUE(writeFile(first_, "x\r"));
  EXPECT_TRUE(FileTools::append(source_, first_));
  EXPECT_EQ("x\ra\r\n", readFile(first_));
  EXPECT_TRUE(ZorvatCorelib::FileOps::IgnoreCR);

  struct Case {
    unsigned int count;
    std::string tail;
  } const cases[] = {{2, "\r\n"}, {5, "x\ra\r\n"}, {50, "x\ra\r\n"}, {0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_TRUE(FileTools::detach(first_, second_, c.count));
    EXPECT_EQ(c.tail, readFile(second_));
  }
  EXPECT_FALSE(FileTools::detach(dir_.file("missing"), second_, 2));
}

// join returns false when the second part is missing, but first has already been written into
// joined.
TEST_F(FileToolsSplit, JoinFailsWhenTheSecondPartIsMissing) {
  ASSERT_TRUE(writeFile(first_, "one"));
  EXPECT_FALSE(FileTools::join(first_, dir_.file("missing"), joined_));
  EXPECT_EQ("one", readFile(joined_));
  EXPECT_FALSE(FileTools::append(first_, dir_.file("missing/x")));
}

// A target that cannot take the bytes must not be reported as written. The full disk is
// played by a process file-size limit, which only POSIX systems have.
#ifndef _WIN32
TEST_F(FileToolsSplit, FullDiskIsReportedAsFailure) {
  // The two 5000-byte parts would join into 10000 bytes, past the 6000-byte limit. The lambda
  // returns 1 only if join reports success, so an exit code of 0 means the failure was reported.
  ASSERT_TRUE(writeFile(first_, pattern(5000)));
  ASSERT_TRUE(writeFile(second_, pattern(5000)));
  const std::string first = first_;
  const std::string second = second_;
  const std::string joined = joined_;
  const int code = ZorvatTest::exitCodeWithFileSizeLimit(
      6000, [&] { return FileTools::join(first, second, joined) ? 1 : 0; });
  EXPECT_EQ(0, code);
}
#endif

// The narrow delimiter is these 17 bytes. The wide one also has 17 units, with 0xFF at index 8,
// and that unit count gives the 34 bytes seen above.
TEST_F(FileToolsSplit, StandardDelimiterBytes) {
  const std::string expected("\0\0\0\0\x01\x01\x01\x02\xFF\x02\x01\x01\x01\0\0\0\0", 17);
  EXPECT_EQ(expected, FileTools::fileDelimiter());
  ASSERT_EQ(17u, FileTools::fileDelimiterW().size());
  EXPECT_EQ(L'\xFF', FileTools::fileDelimiterW()[8]);
}

}  // namespace
