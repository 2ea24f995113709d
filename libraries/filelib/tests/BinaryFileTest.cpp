/*
 * Exercises BinaryFile with gtest on files made in a TempDir fixture: byte and block reads,
 * opening rules, writing, positioning, appending read-write, renaming, and how stream failures
 * surface. Each failure is caught by thrown and checked by exception name and often by full text.
 * Some cases rely on system behaviour: a directory opened as a stream, /dev/full, and a permission
 * refusal tried as another user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "FileLibTestSupport.h"
#include "filelib/BinaryFile.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::bytes;
using FileLibTest::thrown;
using ZorvatFilelib::BinaryFile;
using ZorvatFilelib::FileBase;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

class BinaryFileTest : public ::testing::Test {
 protected:
  ZorvatTest::TempDir dir_;
};

TEST_F(BinaryFileTest, ByteReadsGiveUnsignedValuesThenMinusOneThenEndOfFile) {
  ASSERT_TRUE(writeFile(dir_.file("three"), bytes({'a', 0xFF, 0x00})));
  BinaryFile file(dir_.file("three"));
  file.openIn();
  EXPECT_EQ(3, file.getState());
  EXPECT_EQ('a', file.read());
  // 0xFF comes back as 255 and 0x00 as 0, so -1 stays free to mark the end; only a read after that
  // -1 throws.
  EXPECT_EQ(255, file.read());
  EXPECT_EQ(0, file.read());
  EXPECT_EQ(-1, file.read());
  EXPECT_EQ("Read_EndOfFile", thrown([&] { file.read(); }).name);
}

TEST_F(BinaryFileTest, BlockReadsAppendAndTellWhetherAllCame) {
  ASSERT_TRUE(writeFile(dir_.file("data"), std::string(5000, 'x')));
  BinaryFile file(dir_.file("data"));
  file.openIn();
  std::string data = "kept";
  // A block read appends to data. Asking for 0 bytes succeeds and leaves data unchanged; asking
  // for more than remains returns false but still appends the 5000 bytes that were there.
  EXPECT_TRUE(file.read(data, 0));
  EXPECT_EQ("kept", data);
  EXPECT_FALSE(file.read(data, 10000));
  EXPECT_EQ("kept" + std::string(5000, 'x'), data);
  EXPECT_EQ("Read_EndOfFile", thrown([&] { file.read(data, 1); }).name);

  BinaryFile exact(dir_.file("data"));
  exact.openIn();
  std::string all;
  // The end is reported by a throw only after a read that came up short: reading exactly 5000
  // returns true, the next read of 1 returns false, and only the third read throws.
  EXPECT_TRUE(exact.read(all, 5000));
  EXPECT_FALSE(exact.read(all, 1));
  EXPECT_EQ(5000U, all.size());
  EXPECT_EQ("Read_EndOfFile", thrown([&] { exact.read(all, 1); }).name);
}

TEST_F(BinaryFileTest, OpeningNeedsAnExistingEntryForReadingOnly) {
  // A nameless object fails as a missing file, and a failed open leaves the state at 0.
  EXPECT_EQ("Open_FileMustExist", thrown([] { BinaryFile().openIn(); }).name);
  BinaryFile missing(dir_.file("missing"));
  const auto failure = thrown([&] { missing.openIn(); });
  EXPECT_EQ("Open_FileMustExist", failure.name);
  EXPECT_EQ("Trying to open non-existing file \"" + dir_.file("missing") + "\"", failure.text);
  EXPECT_EQ(0, missing.getState());

  ASSERT_TRUE(writeFile(dir_.file("old"), "old content"));
  BinaryFile out(dir_.file("old"));
  out.openOut();
  out.write(std::string("new"));
  out.close();
  EXPECT_EQ("new", readFile(dir_.file("old")));

  BinaryFile nowhere(dir_.file("no/dir/f"));
  const auto refused = thrown([&] { nowhere.openOut(); });
  EXPECT_EQ("Open_Failure", refused.name);
  // The failure text carries the open direction and the errno value.
  EXPECT_NE(std::string::npos, refused.text.find("(out, errno=2=")) << refused.text;
}

TEST_F(BinaryFileTest, WritesNeedAWritableStateButAnEmptyStringWritesNothing) {
  BinaryFile file(dir_.file("w"));
  // The writable-state check comes before the empty-string shortcut, so even an empty write throws
  // on an object never opened.
  EXPECT_EQ("Write_CannotWrite", thrown([&] { file.write(std::string()); }).name);
  file.openOut();
  file.write(std::string());
  file.write('z');
  file.close();
  EXPECT_EQ("z", readFile(dir_.file("w")));
}

TEST_F(BinaryFileTest, PositionsCountFromTheStartOrFromTheEnd) {
  ASSERT_TRUE(writeFile(dir_.file("abc"), "abc"));
  BinaryFile file(dir_.file("abc"));
  file.openIn();
  // A negative position counts from the end: -1 on "abc" lands before 'c'. A position past the end
  // is accepted and reads give -1, while one before the start fails through the end-relative seek.
  file.setCurPos(-1);
  EXPECT_EQ('c', file.read());
  file.setCurPos(0);
  file.moveCurPos(1);
  EXPECT_EQ('b', file.read());
  file.setCurPos(10);
  EXPECT_EQ(-1, file.read());
  file.setCurPos(0);
  const auto failure = thrown([&] { file.setCurPos(-10); });
  EXPECT_EQ("SetBytePos_Failure", failure.name);
  EXPECT_EQ("Failed to set position = -10 (BinaryFile::seek_end)", failure.text);
  file.close();
  EXPECT_EQ("SetBytePos_FileClosed", thrown([&] { file.setCurPos(0); }).name);
}

TEST_F(BinaryFileTest, AppendingReadWriteWritesAtTheEndAndReadsOnWhereItStood) {
  ASSERT_TRUE(writeFile(dir_.file("abc"), "abc"));
  BinaryFile file(dir_.file("abc"));
  file.openReadWrite(FileBase::Append);
  EXPECT_EQ(11, file.getState());
  EXPECT_EQ('a', file.read());
  // Reads and writes keep separate places here: the write lands at the end, yet the next read
  // continues at 'b'.
  file.write(std::string("xy"));
  EXPECT_EQ('b', file.read());
  file.close();
  EXPECT_EQ("abcxy", readFile(dir_.file("abc")));
}

TEST_F(BinaryFileTest, NameChangesOnlyWhileClosedAndAreNormalised) {
  ASSERT_TRUE(writeFile(dir_.file("f"), "x"));
  BinaryFile file(dir_.file("f"));
  file.openIn();
  const auto failure = thrown([&] { file.setName("other"); });
  EXPECT_EQ("SetName_FileOpen", failure.name);
  EXPECT_EQ("Trying to change file name from \"" + dir_.file("f") +
                "\" to \"other\" while file "
                "is open",
            failure.text);
  file.close();
  // A second close is harmless and a closed object reports atEnd. The name loses its "./" part,
  // and the entry it now names is absent, so its size is 0.
  file.close();
  EXPECT_TRUE(file.atEnd());
  file.setName("dir/./f");
  EXPECT_EQ("dir/f", file.getName());
  EXPECT_EQ(0, file.getByteSize());
  EXPECT_FALSE(BinaryFile().exists());
}

TEST_F(BinaryFileTest, ReadErrorOfTheStreamIsReportedNotTakenForTheEnd) {
  // A directory opens as a stream on this system, but reading it fails.
  ASSERT_EQ(0, ::mkdir(dir_.file("d").c_str(), 0755));
  BinaryFile file(dir_.file("d"));
  file.openIn();
  // A read error must not be taken for the end: both the byte read and the block read throw
  // Read_Failure, and the block read leaves data as it was.
  const auto failure = thrown([&] { file.read(); });
  EXPECT_EQ("Read_Failure", failure.name);
  EXPECT_EQ("Failed to read from file \"" + dir_.file("d") + "\"", failure.text);
  std::string data = "kept";
  EXPECT_EQ("Read_Failure", thrown([&] { file.read(data, 10); }).name);
  EXPECT_EQ("kept", data);
}

TEST_F(BinaryFileTest, FailedCloseLeavesTheObjectClosed) {
  // Writes to /dev/full are buffered and fail when close flushes them.
  BinaryFile file("/dev/full");
  file.openOut();
  file.write(std::string("lost"));
  EXPECT_EQ("Close_Failure", thrown([&] { file.close(); }).name);
  // The object is closed after the failed close, and the second close does not throw.
  EXPECT_EQ(0, file.getState());
  file.close();
}

TEST_F(BinaryFileTest, RefusedReadPermissionIsAnOpenFailureWithTheSystemError) {
  if (!FileLibTest::openForOthers(dir_.path())) GTEST_SKIP() << "temporary folder closed to others";
  ASSERT_TRUE(writeFile(dir_.file("secret"), "x"));
  ASSERT_EQ(0, ::chmod(dir_.file("secret").c_str(), 0));
  const std::string name = dir_.file("secret");
  // Root reads everything, so the attempt is made as another user.
  const int result = FileLibTest::runAsOtherUser([&] {
    BinaryFile file(name);
    const auto failure = thrown([&] { file.openIn(); });
    if (failure.name != "Open_Failure") return 1;
    return failure.text.find("(in, errno=13=") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(0, result);
}

}  // namespace
