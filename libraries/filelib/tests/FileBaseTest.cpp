/*
 * Tests BasicFile and the FileBase behaviour beneath it: opening in each mode, byte-order-mark
 * detection and writing, byte and line reads, line counters, seeking, state guards, and reporting
 * of open, read and close failures. Most files are made in the FolderTest folder through make, and
 * thrown error names and texts are compared exactly. getState is compared as a raw number in
 * places (0 when closed, 7 after Keep, 11 after Append), so changing the state bits breaks tests.
 * Some failures come from /dev/full, /proc/self/mem and a run as another user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "FileLibTestSupport.h"
#include "filelib/BasicFile.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::bytes;
using FileLibTest::thrown;
using ZorvatCorelib::Unicode;
using ZorvatFilelib::BasicFile;
using ZorvatFilelib::FileBase;
using ZorvatTest::readFile;

class FileBaseTest : public FileLibTest::FolderTest {};

// An empty name, a missing file and a directory all fail the same way, with the name quoted in the
// text, and the state stays 0.
TEST_F(FileBaseTest, OpeningForReadingNeedsAFileThatIsNotADirectory) {
  ASSERT_EQ(0, ::mkdir(dir_.file("d").c_str(), 0755));
  for (const std::string& name : {std::string(), dir_.file("missing"), dir_.file("d")}) {
    SCOPED_TRACE(name);
    BasicFile file(name);
    const auto failure = thrown([&] { file.openIn(); });
    EXPECT_EQ("Open_FileMustExist", failure.name);
    EXPECT_EQ("Trying to open non-existing file \"" + name + "\"", failure.text);
    EXPECT_EQ(0U, file.getState());
  }
}

// With no byte to test, the encoding stays Undetermined, the file is at its end right away, and
// read throws rather than returning a value.
TEST_F(FileBaseTest, EmptyFileLeavesTheEncodingUndeterminedAndIsAtItsEnd) {
  BasicFile file(make("empty", ""));
  file.openIn();
  EXPECT_EQ(Unicode::Undetermined, file.getEncoding());
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ("Read_EndOfFile", thrown([&] { file.read(); }).name);
}

struct MarkCase {
  const char* name;
  std::string content;
  Unicode::UnicodeEncoding encoding;
  std::string delivered;  // every byte read after opening
};

// A whole mark is consumed and sets the encoding. EF BB followed by 41 is Plain, and all three
// bytes are delivered. A lone first mark byte leaves the encoding Undetermined and is still
// delivered.
TEST_F(FileBaseTest, ConsumesAWholeByteOrderMarkAndGivesBackAPartialOne) {
  const MarkCase cases[] = {
      {"utf8", bytes({0xEF, 0xBB, 0xBF, 'a'}), Unicode::UTF8, "a"},
      {"utf16le", bytes({0xFF, 0xFE, 'a'}), Unicode::UTF16LE, "a"},
      {"utf16be", bytes({0xFE, 0xFF, 'a'}), Unicode::UTF16BE, "a"},
      {"plain", "ab", Unicode::Plain, "ab"},
      {"partial", bytes({0xEF, 0xBB, 0x41}), Unicode::Plain, bytes({0xEF, 0xBB, 0x41})},
      {"lone-ef", bytes({0xEF}), Unicode::Undetermined, bytes({0xEF})},
      {"lone-ff", bytes({0xFF}), Unicode::Undetermined, bytes({0xFF})},
      {"lone-fe", bytes({0xFE}), Unicode::Undetermined, bytes({0xFE})},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    BasicFile file(make(c.name, c.content));
    file.openIn();
    EXPECT_EQ(c.encoding, file.getEncoding());
    std::string delivered;
    while (!file.atEnd()) delivered += file.read();
    EXPECT_EQ(c.delivered, delivered);
  }
}

// Passing an encoding skips detection, so the first read returns the mark's first byte, 0xEF.
TEST_F(FileBaseTest, GivenEncodingSkipsDetectionSoAMarkReadsAsData) {
  BasicFile file(make("marked", bytes({0xEF, 0xBB, 0xBF, 'a'})));
  file.openIn(Unicode::UTF8);
  EXPECT_EQ(static_cast<char>(0xEF), file.read());
}

// The first openOut writes the mark of its encoding, and Plain and Undetermined write none. The
// second openOut truncates the file, and its write carries no mark, leaving just "y".
TEST_F(FileBaseTest, WritesTheMarkOfTheEncodingOncePerObject) {
  struct OutCase {
    const char* name;
    Unicode::UnicodeEncoding encoding;
    std::string mark;
  };
  const OutCase cases[] = {
      {"le", Unicode::UTF16LE, bytes({0xFF, 0xFE})},
      {"be", Unicode::UTF16BE, bytes({0xFE, 0xFF})},
      {"u8", Unicode::UTF8, bytes({0xEF, 0xBB, 0xBF})},
      {"plain", Unicode::Plain, ""},
      {"none", Unicode::Undetermined, ""},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.name);
    BasicFile file(dir_.file(c.name));
    file.openOut(c.encoding);
    file.write(std::string("x"));
    file.close();
    EXPECT_EQ(c.mark + "x", readFile(dir_.file(c.name)));
    file.openOut();
    file.write(std::string("y"));
    file.close();
    EXPECT_EQ("y", readFile(dir_.file(c.name)));
  }
}

// A mark goes only into an empty file. Appending to "old" adds the text alone.
TEST_F(FileBaseTest, AppendingWritesAMarkOnlyIntoAnEmptyFile) {
  BasicFile fresh(dir_.file("fresh"));
  fresh.openAppend(Unicode::UTF8);
  fresh.write(std::string("a"));
  fresh.close();
  EXPECT_EQ(bytes({0xEF, 0xBB, 0xBF, 'a'}), readFile(dir_.file("fresh")));
  BasicFile full(make("full", "old"));
  full.openAppend(Unicode::UTF8);
  full.write(std::string("new"));
  full.close();
  EXPECT_EQ("oldnew", readFile(dir_.file("full")));
}

// readUntil drops the delimiter but keeps the \r. A final \n makes no empty third line, so two
// lines are counted, one of them before the last read.
TEST_F(FileBaseTest, ReadUntilKeepsCarriageReturnsAndMakesNoEmptyLastLine) {
  BasicFile crlf(make("crlf", "a\r\nb"));
  crlf.openIn();
  EXPECT_EQ("a\r", crlf.readUntil('\n'));
  EXPECT_EQ("b", crlf.readUntil('\n'));
  EXPECT_TRUE(crlf.atEnd());
  EXPECT_EQ("Read_EndOfFile", thrown([&] { crlf.readUntil('\n'); }).name);

  BasicFile lf(make("lf", "a\nb\n"));
  lf.openIn();
  EXPECT_EQ("a", lf.readUntil('\n'));
  EXPECT_EQ("b", lf.readUntil('\n'));
  EXPECT_TRUE(lf.atEnd());
  EXPECT_EQ(2U, lf.getNumLinesRead());
  EXPECT_EQ(1U, lf.getNumLinesReadBeforeLastRead());
}

// The string form appends to its argument instead of clearing it, returns true for the empty field
// between ";;", and returns false only once nothing is left.
TEST_F(FileBaseTest, ReadUntilIntoAStringAppendsAndFailsOnlyAtTheEnd) {
  BasicFile file(make("items", "x;;y"));
  file.openIn();
  std::string out = "pre-";
  EXPECT_TRUE(file.readUntil(out, ';'));
  EXPECT_EQ("pre-x", out);
  std::string empty;
  EXPECT_TRUE(file.readUntil(empty, ';'));
  EXPECT_EQ("", empty);
  EXPECT_TRUE(file.readUntil(empty, ';'));
  EXPECT_EQ("y", empty);
  EXPECT_FALSE(file.readUntil(empty, ';'));
}

// Traced: the count is 1 after open, readUntil returns the empty first line and makes it 2,
// read(4) takes "ab\nc" but leaves it at 2, and close resets it to 0.
TEST_F(FileBaseTest, LineCountersCountLineFeedsOfByteReadsOnly) {
  BasicFile file(make("lines", "\nab\ncd"));
  file.openIn();
  // The encoding test read the first byte.
  EXPECT_EQ(1U, file.getNumLinesRead());
  EXPECT_EQ("", file.readUntil('\n'));
  EXPECT_EQ(2U, file.getNumLinesRead());
  file.read(4);
  EXPECT_EQ(2U, file.getNumLinesRead());
  file.close();
  EXPECT_EQ(0U, file.getNumLinesRead());
}

// A file opened for reading rejects write and flush, name and encoding cannot change while it is
// open, a second close is harmless, and seeking needs an open file. A file opened for writing
// rejects read and atEnd.
TEST_F(FileBaseTest, StateGuardsReadsWritesNamesAndPositions) {
  BasicFile reading(make("r", "abc"));
  reading.openIn();
  EXPECT_EQ("Write_CannotWrite", thrown([&] { reading.write('x'); }).name);
  EXPECT_EQ("Write_CannotWrite", thrown([&] { reading.flush(); }).name);
  EXPECT_EQ("SetName_FileOpen", thrown([&] { reading.setName("x"); }).name);
  EXPECT_EQ("SetEncoding_FileOpen", thrown([&] { reading.setEncoding(Unicode::UTF8); }).name);
  EXPECT_EQ(dir_.file("r"), reading.getName());
  reading.close();
  reading.close();
  EXPECT_EQ("SetBytePos_FileClosed", thrown([&] { reading.setCurBytePos(0); }).name);

  BasicFile writing(dir_.file("w"));
  writing.openOut();
  EXPECT_EQ("Read_CannotRead", thrown([&] { writing.read(); }).name);
  EXPECT_EQ("Read_CannotRead", thrown([&] { writing.atEnd(); }).name);
}

// A negative position counts from the end, so -1 on "abc" reads 'c'. Seeking back clears the end
// state, and moveCurBytePos(0) keeps position 2.
TEST_F(FileBaseTest, SeeksCountFromTheStartOrTheEndAndKnowTheEnd) {
  BasicFile file(make("abc", "abc"));
  file.openIn();
  file.setCurBytePos(-1);
  EXPECT_EQ('c', file.read());
  EXPECT_TRUE(file.atEnd());
  file.setCurBytePos(0);
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ('a', file.read());
  file.setCurBytePos(2);
  file.moveCurBytePos(0);
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(2, file.getCurBytePos());
}

TEST_F(FileBaseTest, KeepModeWriteBeforeAnyReadLandsAtTheStartNotAfterTheTestedByte) {
  // The encoding test read 'a' and gave it back; the remembered place must go back with it.
  BasicFile file(make("keep", "abc"));
  // 7 is the state bit pattern for Keep read-write.
  file.openReadWrite(FileBase::Keep);
  EXPECT_EQ(7U, file.getState());
  file.write(std::string("xy"));
  file.close();
  EXPECT_EQ("xyc", readFile(dir_.file("keep")));
}

// The read of 'a' puts the write at offset 1, so "xy" replaces "bc". After seeking to 0, the reads
// see the new byte x.
TEST_F(FileBaseTest, KeepModeReadThenWriteSharesOnePosition) {
  BasicFile file(make("keep", "abc"));
  file.openReadWrite(FileBase::Keep);
  EXPECT_EQ('a', file.read());
  file.write(std::string("xy"));
  file.setCurBytePos(0);
  EXPECT_EQ('a', file.read());
  EXPECT_EQ('x', file.read());
  file.close();
  EXPECT_EQ("axy", readFile(dir_.file("keep")));
}

// 11 is the state for Append read-write. Writes always land at the end, while reads go on from the
// start regardless of them, which gives "abcxy".
TEST_F(FileBaseTest, AppendModeReadsFromTheStartAfterAFirstWrite) {
  BasicFile file(make("append", "abc"));
  file.openReadWrite(FileBase::Append);
  EXPECT_EQ(11U, file.getState());
  file.write(std::string("x"));
  EXPECT_EQ('a', file.read());
  EXPECT_EQ('b', file.read());
  file.write(std::string("y"));
  EXPECT_EQ('c', file.read());
  file.close();
  EXPECT_EQ("abcxy", readFile(dir_.file("append")));
}

// Reopening starts at offset 0, and read(100) returns only the five bytes there.
TEST_F(FileBaseTest, ReopenedForReadingStartsAtTheBeginningAfterWriting) {
  BasicFile file(dir_.file("again"));
  file.openOut();
  file.write(std::string("hello"));
  file.close();
  file.openIn();
  EXPECT_EQ("hello", file.read(100));
}

TEST_F(FileBaseTest, FailedCloseLetsTheStreamGoSoItIsNeverClosedTwice) {
  // /dev/full takes the buffered bytes only to refuse them when close flushes them.
  BasicFile file("/dev/full");
  file.openOut();
  file.write(std::string("lost"));
  EXPECT_EQ("Close_Failure", thrown([&] { file.close(); }).name);
  // kOpen is still set after the failed close.
  EXPECT_NE(0U, file.getState() & FileBase::kOpen);
  // The stream is gone: a second close, and the destructor, must not touch it again.
  file.close();
  EXPECT_EQ(0U, file.getState());
}

TEST_F(FileBaseTest, StreamReadErrorIsAReadFailureNotTheEnd) {
  // Reading a process's memory file at offset 0 fails with an I/O error.
  BasicFile file("/proc/self/mem");
  file.openIn();
  // The detection read fails, so the encoding stays Undetermined. After that, single-byte and
  // multi-byte reads both report Read_Failure, not Read_EndOfFile.
  EXPECT_EQ(Unicode::Undetermined, file.getEncoding());
  EXPECT_EQ("Read_Failure", thrown([&] { file.read(); }).name);
  EXPECT_EQ("Read_Failure", thrown([&] { file.read(10); }).name);
}

// Skipped when other users cannot reach the folder. With the file's mode at 0, openIn as another
// user must fail naming mode "in" and errno 13, which is EACCES, and the state must stay 0. The
// lambda returns 1, 2 or 3 for the check that failed and 0 when all pass.
TEST_F(FileBaseTest, OpenFailureNamesTheModeAndTheSystemError) {
  if (!FileLibTest::openForOthers(dir_.path())) GTEST_SKIP() << "temporary folder closed to others";
  BasicFile file(make("secret", "x"));
  ASSERT_EQ(0, ::chmod(dir_.file("secret").c_str(), 0));
  const int result = FileLibTest::runAsOtherUser([&] {
    const auto failure = thrown([&] { file.openIn(); });
    if (failure.name != "Open_Failure") return 1;
    if (failure.text.find("(in, errno=13=") == std::string::npos) return 2;
    return file.getState() == 0 ? 0 : 3;
  });
  EXPECT_EQ(0, result);
}

}  // namespace
