// The gzip text file with its lock and work file, as both platforms have it; writers in
// several processes and writes cut short by a file-size limit are tested in
// FileGZUnixTest.cpp.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/FileGZ.h"
#include "common/tests/FileGZTestSupport.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileException;
using Zorvat::FileGZ;
using ZorvatTest::InstantClock;
using ZorvatTest::kDataLogMode;
using ZorvatTest::pathExists;
using ZorvatTest::readAllLines;
using ZorvatTest::readFile;
using ZorvatTest::readMembers;
using ZorvatTest::thrownCode;
using ZorvatTest::writeFile;
using ZorvatTest::writeMembers;

// Builds count lines of prefix plus index, each ended by a line feed; ("a", 3) gives
// "a0\na1\na2\n", 9 bytes. The tests use its size as the uncompressed length that getPos and seek
// must report.
std::string numberedLines(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// Adds nothing to GzFileTest; the tests use its name_ and dir_ and its hasLock, hasTemp and
// hasOldCopy checks.
class FileGZTest : public ZorvatTest::GzFileTest {};

TEST_F(FileGZTest, OpenRefusesIllegalModes) {
  writeMembers(name_, {"x\n"});
  // Every case must fail with FL_ACCESS_COMB; a null text leaves the description unchecked, and
  // '@' in a text stands for the file's name.
  const struct {
    const char* name;
    std::int16_t mode;
    const char* text;
  } kCases[] = {
      {"read and write", Zorvat::FM_READ | Zorvat::FM_WRITE,
       "Cannot open gzip file: @\tfor both reading and writing."},
      {"nothing", 0,
       "Only ACCESS_READ or ACCESS_WRITE or ACCESS_WRITE + ACCESS_UNSAFE allowed "
       "for gzip file: @"},
      {"create only", Zorvat::FM_CREATE, nullptr},
      {"in place without write", Zorvat::FM_DIRECT, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FileGZ file(name_);
    std::string description;
    EXPECT_EQ(FileException::FL_ACCESS_COMB, thrownCode([&] { file.open(c.mode); }, &description));
    if (c.text != nullptr) {
      std::string expected = c.text;
      expected.replace(expected.find('@'), 1, name_);
      EXPECT_EQ(expected, description);
    }
    // A refused open must leave the target untouched and create neither a lock nor a work file.
    EXPECT_EQ("x\n", readMembers(name_));
    EXPECT_FALSE(hasLock());
    EXPECT_FALSE(hasTemp());
  }

  // Misuse in sequence: reading a missing file, opening twice, writing while reading, reading or
  // asking atEOF after close, and reading while writing.
  FileGZ missing(dir_.file("missing.gz"));
  EXPECT_EQ(FileException::FL_EXISTS_NOT, thrownCode([&] { missing.open(Zorvat::FM_READ); }));
  FileGZ file(name_);
  file.open(Zorvat::FM_READ);
  EXPECT_EQ(FileException::FL_IS_OPEN, thrownCode([&] { file.open(Zorvat::FM_READ); }));
  EXPECT_EQ(FileException::FL_CANNOT_WRITE, thrownCode([&] { file.writeLine("y"); }));
  file.close();
  EXPECT_EQ(FileException::FL_IS_CLOSED, thrownCode([&] { file.readLine(); }));
  EXPECT_EQ(FileException::FL_IS_CLOSED, thrownCode([&] { file.atEOF(); }));
  // The same object opens again after close, here for writing.
  file.open(Zorvat::FM_WRITE);
  EXPECT_EQ(FileException::FL_CANNOT_READ, thrownCode([&] { file.readLine(); }));
  // abort ends the write without a close; AbortKeepsTheTargetAsItWas checks what it leaves behind.
  file.abort();
}

TEST_F(FileGZTest, WrittenBytesReadBackAsTheSameLines) {
  const std::string longLine(200000, 'L');  // longer than any read piece
  const struct {
    const char* name;
    std::string content;
    // Reading drops every carriage return before a line feed, two of them in "b\r\r\n", and a last
    // line without a line feed still counts.
    std::vector<std::string> lines;
  } kCases[] = {
      {"line feeds", "a\nb\n", {"a", "b"}},
      {"carriage return and line feed", "a\r\nb\r\r\n", {"a", "b"}},
      {"last line without line feed", "a\nb", {"a", "b"}},
      {"empty lines", "\n\nx\n", {"", "", "x"}},
      {"line longer than the read pieces", "s\n" + longLine + "\nt", {"s", longLine, "t"}},
      {"nothing", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    {
      FileGZ out(name_);
      out.open(Zorvat::FM_WRITE);
      EXPECT_TRUE(out.write(c.content));
      // getPos counts uncompressed bytes written: 7 for "a\r\nb\r\r\n", not the size of the
      // compressed stream.
      EXPECT_EQ(static_cast<std::int64_t>(c.content.size()), out.getPos());
      out.close();
    }
    EXPECT_FALSE(hasTemp());
    EXPECT_FALSE(hasLock());
    // readMembers reads through zlib, so the file is checked by a reader other than FileGZ.
    EXPECT_EQ(c.content, readMembers(name_));
    // Expected for every case, the empty one too: even writing nothing leaves a gzip header.
    EXPECT_EQ("\x1f\x8b", readFile(name_).substr(0, 2)) << "gzip magic";

    FileGZ in(name_);
    in.open(Zorvat::FM_READ);
    EXPECT_EQ(c.lines, readAllLines(in));
    // At the end the position equals the whole content, and both readLine and read throw FL_EOF
    // rather than return nothing.
    EXPECT_TRUE(in.atEOF());
    EXPECT_EQ(static_cast<std::int64_t>(c.content.size()), in.getPos());
    EXPECT_EQ(FileException::FL_EOF, thrownCode([&] { in.readLine(); }));
    char byte;
    EXPECT_EQ(FileException::FL_EOF, thrownCode([&] { in.read(&byte, 1); }));
    in.close();
  }
}

TEST_F(FileGZTest, ManyLinesAcrossReadPiecesComeBackInOrder) {
  const std::string content = numberedLines("line number ", 30000);
  {
    FileGZ out(name_);
    out.open(Zorvat::FM_WRITE);
    // 30000 single writeLine calls must give the same bytes as numberedLines, whose size is
    // checked as the final position.
    for (int i = 0; i < 30000; ++i) out.writeLine("line number " + std::to_string(i));
    out.close();
  }
  FileGZ in(name_);
  in.open(Zorvat::FM_READ);
  int expected = 0;
  while (!in.atEOF()) {
    // ASSERT stops at the first line out of order instead of reporting thousands.
    ASSERT_EQ("line number " + std::to_string(expected), in.readLine());
    ++expected;
  }
  EXPECT_EQ(30000, expected);
  EXPECT_EQ(static_cast<std::int64_t>(content.size()), in.getPos());
}

TEST_F(FileGZTest, LineAndByteReadsShareOnePosition) {
  writeMembers(name_, {"first\n0123456789\nlast"});
  FileGZ in(name_);
  in.open(Zorvat::FM_READ);
  // readLine consumes "first\n", 6 bytes, so reading 4 bytes more ends at position 10.
  EXPECT_EQ("first", in.readLine());
  std::string bytes;
  EXPECT_TRUE(in.read(bytes, 4));
  EXPECT_EQ("0123", bytes);
  EXPECT_EQ(10, in.getPos());
  EXPECT_EQ("456789", in.readLine());
  // A short read returns false but still hands back the 4 bytes there were; a read after that
  // throws.
  EXPECT_FALSE(in.read(bytes, 1000)) << "fewer bytes than asked for";
  EXPECT_EQ("last", bytes);
  EXPECT_TRUE(in.atEOF());
  EXPECT_EQ(FileException::FL_EOF, thrownCode([&] { in.read(bytes, 1); }));
}

TEST_F(FileGZTest, AbortKeepsTheTargetAsItWas) {
  const struct {
    const char* name;
    bool existing;
    std::int16_t mode;
  } kCases[] = {
      {"existing file", true, Zorvat::FM_WRITE},
      {"existing file, appending", true, Zorvat::FM_WRITE | Zorvat::FM_APPEND},
      {"new file", false, Zorvat::FM_WRITE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Removed first so the "new file" case starts with no file at all.
    std::filesystem::remove(name_);
    if (c.existing) writeMembers(name_, {"old\n"});
    // Kept as raw compressed bytes, so an aborted write must leave the file byte for byte as it
    // was.
    const std::string before = c.existing ? readFile(name_) : "";
    FileGZ file(name_);
    file.open(c.mode);
    EXPECT_TRUE(hasLock());
    file.writeLine("new");
    file.abort();
    // Abort of a new file leaves no file.
    EXPECT_EQ(c.existing, pathExists(name_));
    EXPECT_EQ(before, c.existing ? readFile(name_) : "");
    EXPECT_FALSE(hasTemp());
    EXPECT_FALSE(hasLock());
    EXPECT_FALSE(hasOldCopy());
  }
}

TEST_F(FileGZTest, AppendKeepsEveryOldLine) {
  // The old file has two members and the last is short: its trailer's length is not the
  // length of the content.
  const std::string first = numberedLines("first member ", 2000);
  const std::string second = "second member\n";
  const struct {
    const char* name;
    std::int16_t mode;
  } kCases[] = {
      {"locked, through the work file", Zorvat::FM_WRITE | Zorvat::FM_APPEND},
      {"locked, in place", Zorvat::FM_WRITE | Zorvat::FM_APPEND | Zorvat::FM_DIRECT},
      {"data-log mode: in place, no lock", kDataLogMode},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    writeMembers(name_, {first, second});
    FileGZ file(name_);
    file.open(c.mode);
    // After an append open the position is the whole old content, not the 14 bytes recorded in the
    // last member's trailer.
    EXPECT_EQ(static_cast<std::int64_t>(first.size() + second.size()), file.getPos());
    file.writeLine("new line");
    file.close();
    EXPECT_EQ(first + second + "new line\n", readMembers(name_));
    EXPECT_FALSE(hasTemp());
    EXPECT_FALSE(hasLock());
    EXPECT_FALSE(hasOldCopy());
  }

  const std::string fresh = dir_.file("fresh.gz");
  FileGZ created(fresh);
  // Data-log mode on a missing file creates it.
  created.open(kDataLogMode);
  created.writeLine("only");
  created.close();
  EXPECT_EQ("only\n", readMembers(fresh));
}

TEST_F(FileGZTest, FileOfTwoMembersReadsWhole) {
  writeMembers(name_, {numberedLines("a", 3000), "b0\nb1\n"});
  FileGZ in(name_);
  in.open(Zorvat::FM_READ);
  // 3000 lines of the first member plus the 6 bytes of "b0\nb1\n".
  const std::int64_t size = static_cast<std::int64_t>(numberedLines("a", 3000).size() + 6);
  EXPECT_EQ(size, in.seek(0, Zorvat::FOT_END));
  // With FOT_END the offset counts backward from the end: 3 lands at the start of "b1\n".
  EXPECT_EQ(size - 3, in.seek(3, Zorvat::FOT_END));
  EXPECT_EQ("b1", in.readLine());
  EXPECT_EQ(0, in.seek(0, Zorvat::FOT_BEGIN));
  const std::vector<std::string> lines = readAllLines(in);
  // Reading runs on from the first member into the second: 3000 + 2 lines.
  ASSERT_EQ(3002u, lines.size());
  EXPECT_EQ("a0", lines.front());
  EXPECT_EQ("a2999", lines[2999]);
  EXPECT_EQ("b1", lines.back());
}

TEST_F(FileGZTest, SeekChecksItsTarget) {
  writeMembers(name_, {"0123456789"});
  {
    FileGZ in(name_);
    in.open(Zorvat::FM_READ);
    std::string bytes;
    in.read(bytes, 3);
    std::string description;
    EXPECT_EQ(FileException::FL_ERROR,
              thrownCode([&] { in.seek(-5, Zorvat::FOT_CURRENT); }, &description));
    EXPECT_EQ("FileGZ seek underflow.", description);
    EXPECT_EQ(FileException::FL_ERROR,
              thrownCode([&] { in.seek(11, Zorvat::FOT_END); }, &description));
    EXPECT_EQ("FileGZ seek overflow.", description);
    EXPECT_EQ(3, in.seek(0, Zorvat::FOT_CURRENT));
    EXPECT_EQ(1, in.seek(-2, Zorvat::FOT_CURRENT));
    in.read(bytes, 2);
    EXPECT_EQ("12", bytes);
    // After reading "12" the position is 3; 5 more lands on 8, so a read of 5 returns only "89".
    EXPECT_EQ(8, in.seek(5, Zorvat::FOT_CURRENT));
    in.read(bytes, 5);
    EXPECT_EQ("89", bytes);
  }
  FileGZ out(name_);
  out.open(Zorvat::FM_WRITE);
  out.write("0123456789", 10);
  std::string description;
  EXPECT_EQ(FileException::FL_ERROR,
            thrownCode([&] { out.seek(0, Zorvat::FOT_BEGIN); }, &description));
  EXPECT_EQ("FileGZ negative seek for FILE_WRITE.", description);
  // A seek forward past the end is allowed; the gap of 3 bytes reads back as zero bytes, which is
  // why the expected string gives its length of 14.
  EXPECT_EQ(13, out.seek(13, Zorvat::FOT_BEGIN));
  out.write("x", 1);
  out.close();
  EXPECT_EQ(std::string("0123456789\0\0\0x", 14), readMembers(name_));
}

TEST_F(FileGZTest, DamagedOrCutFileEndsReadingWithoutHanging) {
  const std::string content = numberedLines("line ", 5000);
  writeMembers(name_, {content});
  const std::string packed = readFile(name_);

  // Cut short (a writer that died): what was written reads, then the end.
  writeFile(name_, packed.substr(0, packed.size() / 2));
  {
    // The half that remains must read some lines and end without an exception; no count is fixed
    // because it depends on where the cut falls.
    FileGZ in(name_);
    in.open(Zorvat::FM_READ);
    const std::vector<std::string> lines = readAllLines(in);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("line 0", lines.front());
    EXPECT_LT(lines.size(), 5000u);
  }
  // Damaged inside: the check at the member's end fails at the latest.
  std::string damaged = packed;
  // Changes 16 bytes in the middle of the compressed stream by XOR.
  for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i) damaged[i] ^= 0x5a;
  writeFile(name_, damaged);
  FileGZ in(name_);
  in.open(Zorvat::FM_READ);
  EXPECT_EQ(FileException::FL_CANNOT_READ, thrownCode([&] { readAllLines(in); }));
}

TEST_F(FileGZTest, SecondWriterIsRefusedAndLeavesTheFirstWritersWorkAlone) {
  writeMembers(name_, {"old\n"});
  FileGZ first(name_);
  first.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
  first.writeLine("first");
  // A snapshot of the first writer's work file, to prove the refused writer leaves it unchanged.
  const std::string work = readFile(name_ + ".tmp");

  FileGZ second(name_);
  EXPECT_EQ(FileException::FL_IS_LOCKED,
            thrownCode([&] { second.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND); }));
  EXPECT_TRUE(hasTemp());
  EXPECT_EQ(work, readFile(name_ + ".tmp")) << "the refused writer touched the work file";
  EXPECT_TRUE(hasLock());

  first.close();
  // Only the first writer's line follows the old one.
  EXPECT_EQ("old\nfirst\n", readMembers(name_));
  EXPECT_FALSE(hasTemp());
  EXPECT_FALSE(hasLock());
}

TEST_F(FileGZTest, WorkFileReplacesTheTargetWhileTheLockIsStillHeld) {
  // Released before the move, the lock would let a second writer copy the old file in the gap
  // and replace this writer's content with it on its own close.
  InstantClock clock;
  writeMembers(name_, {"old\n"});
  FileGZ first(name_);
  first.open(Zorvat::FM_WRITE);
  first.writeLine("new");
  FileGZ second(name_);
  // ASSERT_NO_FATAL_FAILURE ends the test if the helper failed fatally; after that the target must
  // hold only the first writer's content.
  ASSERT_NO_FATAL_FAILURE(ZorvatTest::expectMoveRetriedUnderTheLock(first, second, name_, clock));
  EXPECT_EQ("new\n", readMembers(name_));
}

TEST_F(FileGZTest, CompressAndUncompressConvertAndRefuseToOverwrite) {
  std::string plain = dir_.file("report.txt");
  const std::string content = numberedLines("row ", 10000);
  ASSERT_TRUE(writeFile(plain, content));
  // compress writes report.txt.gz and removes the plain file.
  ASSERT_TRUE(FileGZ::compress(plain, false));
  EXPECT_FALSE(pathExists(plain));
  std::string packed = plain + ".gz";
  EXPECT_EQ(content, readMembers(packed));

  ASSERT_TRUE(writeFile(plain, "other"));
  // Without overwrite, uncompress refuses while the plain file exists and leaves that file alone.
  EXPECT_FALSE(FileGZ::uncompress(packed, false)) << "the plain file exists";
  EXPECT_EQ("other", readFile(plain));
  ASSERT_TRUE(FileGZ::uncompress(packed, true));
  // uncompress rewrites its path argument to the name of the file it made.
  EXPECT_EQ(plain, packed);
  EXPECT_EQ(content, readFile(plain));
  EXPECT_FALSE(pathExists(plain + ".gz"));
  // No work file is left beside the result.
  EXPECT_FALSE(pathExists(plain + ".tmp"));

  ASSERT_TRUE(FileGZ::compress(plain, false));
  ASSERT_TRUE(writeFile(plain, "again"));
  // compress likewise refuses when the gzip file already exists.
  EXPECT_FALSE(FileGZ::compress(plain, false)) << "the gzip file exists";
  EXPECT_EQ("again", readFile(plain));

  // Without the ".gz" suffix the result would replace the file it came from.
  std::string unsuffixed = dir_.file("data");
  writeMembers(unsuffixed, {"kept\n"});
  // Refused even with overwrite set; the file stays readable as before.
  EXPECT_FALSE(FileGZ::uncompress(unsuffixed, true));
  EXPECT_EQ("kept\n", readMembers(unsuffixed));
}

}  // namespace
