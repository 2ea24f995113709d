/*
 * Tests File, a facade that picks a gzip or a plain inner file from the name and passes calls to
 * it. It covers gzip selection by suffix, name normalising and setting the name once, behaviour
 * without a name, refused append on gzip, encoding pass-through, closing on destruction, Keep-mode
 * seeks and gzip writes around a flush. The fixture is a bare TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "FileLibTestSupport.h"
#include "filelib/File.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::bytes;
using FileLibTest::readGzip;
using FileLibTest::thrown;
using ZorvatCorelib::Unicode;
using ZorvatFilelib::File;
using ZorvatFilelib::FileBase;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class FileFacadeTest : public ::testing::Test {
 protected:
  ZorvatTest::TempDir dir_;
};

// Checks the two gzip magic bytes, 1F 8B.
bool isGzipData(const std::string& content) {
  return content.size() >= 2 && content[0] == '\x1F' && content[1] == '\x8B';
}

// Only the last suffix counts, in any case, and ".gz" alone qualifies. "a.gz/b" is a plain file
// inside a folder named a.gz, which is why that folder is made first.
TEST_F(FileFacadeTest, PicksGzipByTheLastSuffixInAnyCase) {
  ASSERT_EQ(0, ::mkdir(dir_.file("a.gz").c_str(), 0755));
  struct NameCase {
    const char* name;
    bool gzip;
  };
  const NameCase cases[] = {
      {"a.GZ", true},    {"b.gz", true},   {"c.Gz", true}, {"d.tar.gz", true}, {".gz", true},
      {"a.gzip", false}, {"a.txt", false}, {"a", false},   {"a.", false},      {"a.gz/b", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    {
      File file(path);
      file.openOut();
      file.write(std::string("hello"));
      file.close();
    }
    const std::string content = readFile(path);
    EXPECT_EQ(c.gzip, isGzipData(content));
    EXPECT_EQ("hello", c.gzip ? readGzip(path) : content);
  }
}

// "sub/../f.txt" is normalised to f.txt even though sub does not exist. The name can be set only
// once, even after an open and close, and a default-made File takes its first setName.
TEST_F(FileFacadeTest, NameIsGivenOnceAndKeptNormalised) {
  File file(dir_.file("sub/../f.txt"));
  EXPECT_EQ(dir_.file("f.txt"), file.getName());
  const auto failure = thrown([&] { file.setName("other"); });
  EXPECT_EQ("SetName_AlreadySet", failure.name);
  EXPECT_EQ(
      "Trying to set file name \"other\" but \"" + dir_.file("f.txt") + "\" has already been set",
      failure.text);
  file.openOut();
  file.close();
  EXPECT_EQ("SetName_AlreadySet", thrown([&] { file.setName("other"); }).name);

  File late;
  late.setName(dir_.file("late.txt"));
  EXPECT_EQ(dir_.file("late.txt"), late.getName());
}

// Without a name nothing opens: reads and openIn throw, writes are dropped silently, openOut
// leaves the state at 0, and close does nothing.
TEST_F(FileFacadeTest, WithoutANameReadsAsClosedAndDropsWrites) {
  File file;
  EXPECT_EQ("", file.getName());
  EXPECT_EQ(0U, file.getState());
  EXPECT_EQ(0, file.getCurBytePos());
  EXPECT_EQ("Read_CannotRead", thrown([&] { file.read(); }).name);
  EXPECT_EQ("Open_FileMustExist", thrown([&] { file.openIn(); }).name);
  file.write(std::string("dropped"));
  file.openOut();
  file.write(std::string("dropped"));
  file.close();
  EXPECT_EQ(0U, file.getState());
}

// Append is refused on a gzip name, and the file stays closed.
TEST_F(FileFacadeTest, GzipFacadeCannotAppend) {
  File file(dir_.file("x.gz"));
  const auto failure = thrown([&] { file.openAppend(); });
  EXPECT_EQ("Open_NotSupported", failure.name);
  EXPECT_EQ("Trying to do a \"openAppend\" on ZFile - which does not support it", failure.text);
  EXPECT_EQ(0U, file.getState());
}

TEST_F(FileFacadeTest, ReportsTheInnerFilesEncodingAndReadsPastTheMark) {
  ASSERT_TRUE(writeFile(dir_.file("u8"), bytes({0xEF, 0xBB, 0xBF, 'z'})));
  File file(dir_.file("u8"));
  file.openIn();
  EXPECT_EQ(Unicode::UTF8, file.getEncoding());
  EXPECT_EQ('z', file.read());
  EXPECT_TRUE(file.atEnd());
}

// Both opens ask for UTF8, but only the first writes the mark.
TEST_F(FileFacadeTest, WritesTheMarkOncePerObject) {
  File file(dir_.file("once"));
  file.openOut(Unicode::UTF8);
  file.write(std::string("a"));
  file.close();
  EXPECT_EQ(bytes({0xEF, 0xBB, 0xBF, 'a'}), readFile(dir_.file("once")));
  file.openOut(Unicode::UTF8);
  file.write(std::string("b"));
  file.close();
  EXPECT_EQ("b", readFile(dir_.file("once")));
}

// Leaving the scope without close still flushes both the plain and the gzip data.
TEST_F(FileFacadeTest, DestroyingAnOpenFacadeClosesItsFile) {
  {
    File plain(dir_.file("plain"));
    plain.openOut();
    plain.write(std::string("plain data"));
    File packed(dir_.file("packed.gz"));
    packed.openOut();
    packed.write(std::string("packed data"));
  }
  EXPECT_EQ("plain data", readFile(dir_.file("plain")));
  EXPECT_EQ("packed data", readGzip(dir_.file("packed.gz")));
}

TEST_F(FileFacadeTest, KeepModeSeekAfterAWriteHoldsForTheNextRead) {
  ASSERT_TRUE(writeFile(dir_.file("abc"), "abc"));
  File file(dir_.file("abc"));
  file.openReadWrite(FileBase::Keep);
  EXPECT_EQ('a', file.read());
  file.write(std::string("xy"));
  file.setCurBytePos(0);
  EXPECT_EQ('a', file.read());
  file.close();
  EXPECT_EQ("axy", readFile(dir_.file("abc")));
}

// After a flush in the middle, the data reads back whole. read(3) returns "abc" and then "d" until
// atEnd.
TEST_F(FileFacadeTest, FlushedGzipWriteReadsBackWhole) {
  File file(dir_.file("two.gz"));
  file.openOut();
  file.write(std::string("ab"));
  file.flush();
  file.write(std::string("cd"));
  file.close();
  File reader(dir_.file("two.gz"));
  reader.openIn();
  std::string all;
  while (!reader.atEnd()) all += reader.read(3);
  EXPECT_EQ("abcd", all);
}

TEST_F(FileFacadeTest, LinesAndCountersComeFromTheInnerFile) {
  ASSERT_TRUE(writeFile(dir_.file("lines"), "a\r\nb"));
  File file(dir_.file("lines"));
  file.openIn();
  EXPECT_EQ("a\r", file.readUntil('\n'));
  EXPECT_EQ("b", file.readUntil('\n'));
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ("Read_EndOfFile", thrown([&] { file.readUntil('\n'); }).name);
  // Only one line feed was read, so the count is 1.
  EXPECT_EQ(1U, file.getNumLinesRead());
}

}  // namespace
