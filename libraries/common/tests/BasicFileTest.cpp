/*
 * Tests BasicFile against small files written into a temporary directory: opening and its error
 * codes, line and block reads, seeking, writes into an opened file and the check of line bytes.
 * Each failing call is checked through getLastError, and the success cases show that a later good
 * call sets it back to 0.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/BasicFile.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::BasicFile;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class BasicFileTest : public testing::Test {
 protected:
  // Fails the test, but does not stop it, when the file cannot be written; the path is returned
  // either way.
  std::string makeFile(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writeFile(path, content)) << path;
    return path;
  }

  ZorvatTest::TempDir dir_;
};

TEST_F(BasicFileTest, OpenRejectsBadStatesAndModes) {
  BasicFile file;
  // Opening in the closed mode succeeds even for a path that does not exist, and leaves the file
  // closed.
  EXPECT_TRUE(file.open(dir_.file("none"), Zorvat::FAM_CLOSED));
  EXPECT_TRUE(file.isClosed());

  EXPECT_FALSE(file.open(dir_.file("x"), static_cast<Zorvat::FileAccessMode>(7)));
  EXPECT_EQ(3, file.getLastError());
  EXPECT_FALSE(file.open(dir_.file("x"), static_cast<Zorvat::FileAccessMode>(-1)));
  EXPECT_EQ(3, file.getLastError());

  EXPECT_FALSE(file.open(dir_.file("missing"), Zorvat::FAM_READ));
  EXPECT_EQ(4, file.getLastError());

  const std::string path = makeFile("f", "abc");
  ASSERT_TRUE(file.open(path, Zorvat::FAM_READ));
  // A second open on an open file fails and keeps the first file, whose size is still 3.
  EXPECT_FALSE(file.open(path, Zorvat::FAM_READ));
  EXPECT_EQ(2, file.getLastError());
  EXPECT_EQ(3, file.getSize());
}

TEST_F(BasicFileTest, ReadLineDropsCarriageReturnsAndEndsWithEmptyLine) {
  struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  const LineCase kCases[] = {
      {"crlf, last line without line feed", "a\r\nb", {"a", "b"}},
      {"carriage return inside a line", "x\ry\n", {"xy"}},
      {"empty lines kept", "\n\nz\n", {"", "", "z"}},
      {"line longer than the buffer",
       std::string(3000, 'q') + "\nend",
       {std::string(3000, 'q'), "end"}},
      {"line feed at a block boundary",
       std::string(1023, 'm') + "\n" + "n",
       {std::string(1023, 'm'), "n"}},
      {"carriage return at a block boundary",
       std::string(1023, 'm') + "\r\nn",
       {std::string(1023, 'm'), "n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = makeFile("lines", c.content);
    BasicFile file;
    ASSERT_TRUE(file.open(path, Zorvat::FAM_READ));
    for (const auto& expected : c.lines) {
      EXPECT_FALSE(file.atEof(Zorvat::FOP_TEXT));
      EXPECT_EQ(expected, file.readLine());
      EXPECT_EQ(0, file.getLastError());
    }
    // After the last line, atEof is true and a further readLine gives an empty string without
    // error.
    EXPECT_TRUE(file.atEof(Zorvat::FOP_TEXT));
    EXPECT_EQ("", file.readLine());
    EXPECT_EQ(0, file.getLastError());
  }
}

TEST_F(BasicFileTest, ReadContinuesWhereReadLineStopped) {
  const std::string path = makeFile("mixed", "first\nabcdef\n" + std::string(2000, 'z'));
  BasicFile file;
  ASSERT_TRUE(file.open(path, Zorvat::FAM_READ));
  EXPECT_EQ("first", file.readLine());
  // "first\n" is 6 bytes, so the position is just past the line feed; reading 3 more gives 9.
  EXPECT_EQ(6, file.getPos(Zorvat::FOP_TEXT));
  EXPECT_EQ("abc", file.read(3));
  EXPECT_EQ(9, file.getPos(Zorvat::FOP_TEXT));
  EXPECT_EQ("def", file.readLine());

  std::string out = "stale";
  EXPECT_TRUE(file.read(out, 0));
  EXPECT_EQ("", out);
  // More than one block, then past the end: the rest comes back and that is no failure.
  EXPECT_TRUE(file.read(out, 1500));
  EXPECT_EQ(std::string(1500, 'z'), out);
  // Of the 2000 z bytes 1500 are read already, so asking for 1000 returns the last 500.
  EXPECT_TRUE(file.read(out, 1000));
  EXPECT_EQ(std::string(500, 'z'), out);
  EXPECT_TRUE(file.atEof(Zorvat::FOP_TEXT));
}

TEST_F(BasicFileTest, ClosedFileAndBadOriginAreReported) {
  BasicFile file;
  EXPECT_EQ(-1, file.getPos(Zorvat::FOP_TEXT));
  EXPECT_EQ(1, file.getLastError());
  EXPECT_EQ(-1, file.getSize());
  EXPECT_FALSE(file.seek(0, Zorvat::FPB_BEGIN, Zorvat::FOP_TEXT));
  EXPECT_EQ(1, file.getLastError());

  ASSERT_TRUE(file.open(makeFile("f", "0123456789"), Zorvat::FAM_READ));
  EXPECT_FALSE(file.seek(0, static_cast<Zorvat::FilePosBase>(3), Zorvat::FOP_TEXT));
  EXPECT_EQ(5, file.getLastError());
  EXPECT_FALSE(file.write("x"));
  EXPECT_EQ(8, file.getLastError());
  EXPECT_FALSE(file.flush());
  EXPECT_EQ(8, file.getLastError());
}

TEST_F(BasicFileTest, SeekFromCurrentCountsFromTheCallersPosition) {
  BasicFile file;
  ASSERT_TRUE(file.open(makeFile("f", "0123456789"), Zorvat::FAM_READ));
  EXPECT_EQ("01", file.read(2));  // the buffer now holds the whole file
  // Counts from position 2, where the caller has read to, not from where the buffered read left
  // the file: 2 + 2 gives byte 4.
  ASSERT_TRUE(file.seek(2, Zorvat::FPB_CURRENT, Zorvat::FOP_TEXT));
  EXPECT_EQ("4", file.read(1));
  // From byte 8 only two bytes remain, so asking for five returns "89".
  ASSERT_TRUE(file.seek(-2, Zorvat::FPB_END, Zorvat::FOP_TEXT));
  EXPECT_EQ("89", file.read(5));
}

TEST_F(BasicFileTest, WriteAfterReadLandsAtTheReadPosition) {
  const std::string path = makeFile("f", "abcdef");
  BasicFile file;
  ASSERT_TRUE(file.open(path, Zorvat::FAM_UPDATE));
  EXPECT_EQ("ab", file.read(2));
  // Overwrites bytes 2 and 3 in place, keeping the size at 6, and the next read continues at byte
  // 4.
  ASSERT_TRUE(file.write("XY"));
  EXPECT_EQ(6, file.getSize());
  EXPECT_EQ("ef", file.read(2));
  file.close();
  EXPECT_EQ("abXYef", readFile(path));
}

TEST_F(BasicFileTest, WritesAreBinaryAndInvalidateTheSize) {
  const std::string path = dir_.file("out");
  BasicFile file;
  ASSERT_TRUE(file.open(path, Zorvat::FAM_UPDATE_NEW));
  EXPECT_EQ(0, file.getSize());
  ASSERT_TRUE(file.writeLine("one"));
  ASSERT_TRUE(file.write(std::string("t\0o\r", 4)));
  // writeLine adds a single line feed, so 3 + 1 + 4 gives 8 bytes; the NUL and the carriage return
  // are written as they are.
  EXPECT_EQ(8, file.getSize());
  file.close();
  EXPECT_EQ(std::string("one\nt\0o\r", 8), readFile(path));

  ASSERT_TRUE(file.open(path, Zorvat::FAM_WRITE));
  // A file open only for writing reports end of file and fails reads with an error code of its
  // own.
  EXPECT_TRUE(file.atEof(Zorvat::FOP_TEXT));  // not readable
  EXPECT_FALSE(file.isReadable());
  EXPECT_TRUE(file.isWriteable());
  std::string out;
  EXPECT_FALSE(file.read(out, 1));
  EXPECT_EQ(6, file.getLastError());
  EXPECT_EQ("", file.readLine());
  EXPECT_EQ(6, file.getLastError());
}

TEST_F(BasicFileTest, ValidateLineFlagsOnlyForbiddenControlBytes) {
  struct ByteCase {
    std::string line;
    int error;
  };
  const ByteCase kCases[] = {{"a\tb", 0},  {"a\x01z", 13},   {"\xc8", 0},
                             {"\x7f", 0},  {"cr\r lf\n", 0}, {std::string(1, '\0'), 13},
                             {"\x1f", 13}, {"", 0}};
  BasicFile file;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    // Each call sets the error anew, so a clean line after a flagged one reads 0 again; tab, CR,
    // LF and bytes from 0x7f up pass, other bytes below 0x20 are flagged.
    file.validateLine(c.line);
    EXPECT_EQ(c.error, file.getLastError());
  }
}

}  // namespace
