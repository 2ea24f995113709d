/*
 * Tests reading and writing code points through File, with each input file created from given
 * bytes in the fixture's folder. When no encoding is given, openIn finds it from a leading mark;
 * when one is given, the mark is read as an ordinary code point. The plain encoding refuses bytes
 * above ASCII and writes code points as '#' numbers. Text written in each marked encoding must
 * read back line by line, and a half unit left at the end must end in Read_EndOfFile.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "FileLibTestSupport.h"
#include "filelib/File.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::bytes;
using FileLibTest::thrown;
using ZorvatCorelib::Unicode;
using ZorvatFilelib::File;
using ZorvatTest::readFile;

// Builds a Unicode from code points one push_back at a time, so tests can spell text as literals,
// including values above 0xFFFF.
Unicode text(std::initializer_list<std::uint32_t> codePoints) {
  Unicode result;
  for (const std::uint32_t c : codePoints) result.push_back(c);
  return result;
}

class UnicodeFileTest : public FileLibTest::FolderTest {};

// One detection case: name labels the trace and the file, and first is the code point the first
// readUnicode must give.
struct ReadCase {
  const char* name;
  std::string content;
  unsigned int first;
};

TEST_F(UnicodeFileTest, ReadsTheFirstCodePointInTheDetectedEncoding) {
  // In "pair" the two units 0xD83D and 0xDE00 combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
  // so one read takes four bytes after the mark.
  const ReadCase cases[] = {
      {"le", bytes({0xFF, 0xFE, 0x41, 0x00}), 0x41},
      {"be", bytes({0xFE, 0xFF, 0x00, 0x41}), 0x41},
      {"u8", bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), 0xE9},
      {"pair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), 0x1F600},
      {"plain", "a", 'a'},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, named after the case, so no case sees another's content.
    File file(make(c.name, c.content));
    file.openIn();
    EXPECT_EQ(c.first, file.readUnicode());
  }
}

TEST_F(UnicodeFileTest, GivenEncodingReadsTheMarkAsACodePoint) {
  File file(make("marked", bytes({0xEF, 0xBB, 0xBF, 'a'})));
  // With the encoding forced there is no detection, so the mark bytes come back as the code point
  // 0xFEFF before 'a'.
  file.openIn(Unicode::UTF8);
  EXPECT_EQ(0xFEFFU, file.readUnicode());
  EXPECT_EQ(static_cast<unsigned int>('a'), file.readUnicode());
}

TEST_F(UnicodeFileTest, PlainFileRefusesBytesOutsideAscii) {
  File file(make("latin", bytes({'a', 0xE9})));
  file.openIn();
  EXPECT_EQ(static_cast<unsigned int>('a'), file.readUnicode());
  // The first byte is ASCII and reads fine; only the second read, of 0xE9, fails.
  EXPECT_THROW(file.readUnicode(), std::exception);
}

TEST_F(UnicodeFileTest, WritesCodePointsInTheFileEncoding) {
  {
    File file(dir_.file("le"));
    file.openOut(Unicode::UTF16LE);
    file.writeLine(text({'A'}));
  }
  // writeLine puts the mark first and ends the line with code point 10, itself written as a
  // two-byte little-endian unit.
  EXPECT_EQ(bytes({0xFF, 0xFE, 0x41, 0x00, 0x0A, 0x00}), readFile(dir_.file("le")));
  {
    File file(dir_.file("none"));
    file.openOut();
    file.writeUnicode(0x41);
    file.write(text({'H', 'i'}));
  }
  // No mark is written, and every code point, ASCII or not, becomes '#' and its decimal value: 'A'
  // 65, 'H' 72, 'i' 105.
  EXPECT_EQ("#65#72#105", readFile(dir_.file("none")));
  {
    File file(dir_.file("u8"));
    file.openOut(Unicode::UTF8);
    // The second argument is written after the text as one more code point, here in three UTF-8
    // bytes.
    file.write(text({'x'}), 0x2028);
  }
  EXPECT_EQ(bytes({0xEF, 0xBB, 0xBF, 'x', 0xE2, 0x80, 0xA8}), readFile(dir_.file("u8")));
  {
    File file(dir_.file("be"));
    file.openOut(Unicode::UTF16BE);
    file.writeUnicode(0x1F600);
  }
  EXPECT_EQ(bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), readFile(dir_.file("be")));
}

TEST_F(UnicodeFileTest, WrittenTextReadsBackThroughTheMark) {
  const Unicode line = text({'a', 0xE9, 0x1F600, 0x2028});
  for (const Unicode::UnicodeEncoding encoding :
       {Unicode::UTF8, Unicode::UTF16LE, Unicode::UTF16BE}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    // One file per encoding, named by its numeric value, so the loop's files never overlap.
    const std::string path = dir_.file("round" + std::to_string(static_cast<int>(encoding)));
    {
      File file(path);
      file.openOut(encoding);
      file.writeLine(line);
      file.writeLine(text({'z'}));
    }
    File file(path);
    file.openIn();
    EXPECT_EQ(encoding, file.getEncoding());
    // readUnicodeUntil drops the stop code point 10 itself; compare gives 0 only for equal text.
    EXPECT_EQ(0, file.readUnicodeUntil(10).compare(line));
    EXPECT_EQ(0, file.readUnicodeUntil(10).compare(text({'z'})));
    EXPECT_TRUE(file.atEnd());
    // After the last line atEnd is already true, and a further read throws rather than returning
    // empty text.
    EXPECT_EQ("Read_EndOfFile", thrown([&] { file.readUnicodeUntil(10); }).name);
  }
}

TEST_F(UnicodeFileTest, ReadUntilStopsAtTheStopOrTakesTheRest) {
  File whole(make("ab", "ab"));
  whole.openIn();
  // Without the stop in the file, the read takes everything to the end.
  EXPECT_EQ(0, whole.readUnicodeUntil(10).compare(text({'a', 'b'})));
  File lines(make("a-b", "a\nb"));
  lines.openIn();
  EXPECT_EQ(0, lines.readUnicodeUntil(10).compare(text({'a'})));
  // The stop is consumed, so the next byte read is the one after it.
  EXPECT_EQ('b', lines.read());
}

TEST_F(UnicodeFileTest, HalfAUnitAtTheEndIsConsumedThenRefused) {
  File file(make("odd", bytes({0xFF, 0xFE, 0x41})));
  file.openIn();
  EXPECT_EQ(Unicode::UTF16LE, file.getEncoding());
  // The mark leaves one byte, which the read consumes before failing, so the file is then at its
  // end.
  EXPECT_EQ("Read_EndOfFile", thrown([&] { file.readUTF16LE(); }).name);
  EXPECT_TRUE(file.atEnd());
}

TEST_F(UnicodeFileTest, TwoAndFourByteReadsKeepTheFileOrderOnThisHost) {
  File file(make("raw", bytes({0x01, 0x02, 0x01, 0x02, 0x03, 0x04})));
  file.openIn();
  // Multi-byte reads give the bytes as they lie in the file; the expected values hold where the
  // host stores the low byte first.
  EXPECT_EQ(0x0201U, file.read2Bytes(true));
  EXPECT_EQ(0x04030201U, file.read4bytes(true));
}

}  // namespace
