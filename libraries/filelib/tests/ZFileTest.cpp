/*
 * Tests ZFile on gzip files made by writeGzip from one or more pieces. Reads deliver uncompressed
 * bytes, with encoding detection that gives back any bytes it looked at, and positions count
 * uncompressed bytes, moving only forward. Append and read-write opens are refused, each flush
 * starts a new gzip member, plain files pass through unchanged, and damaged data or a failed close
 * surface as named failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileLibTestSupport.h"
#include "filelib/ZFile.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::bytes;
using FileLibTest::readGzip;
using FileLibTest::thrown;
using FileLibTest::writeGzip;
using ZorvatCorelib::Unicode;
using ZorvatFilelib::FileBase;
using ZorvatFilelib::ZFile;

class ZFileTest : public ::testing::Test {
 protected:
  // Writes the pieces as a gzip file under name in the temporary folder and returns its path; a
  // failed write fails the test but still returns the path.
  std::string gzipped(const std::string& name, const std::vector<std::string>& pieces) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writeGzip(path, pieces));
    return path;
  }

  ZorvatTest::TempDir dir_;
};

TEST_F(ZFileTest, ReadsTheUncompressedBytesAndKnowsTheEndWithoutAFailedRead) {
  ZFile file(gzipped("hello.gz", {"hello"}));
  file.openIn();
  EXPECT_EQ(Unicode::Plain, file.getEncoding());
  EXPECT_EQ("hello", file.read(5));
  EXPECT_TRUE(file.atEnd());
  // The position counts uncompressed bytes, so five read bytes give 5, whatever the compressed
  // size.
  EXPECT_EQ(5, file.getCurBytePos());
}

TEST_F(ZFileTest, PartialMarkIsDeliveredAgainAfterDetection) {
  ZFile file(gzipped("partial.gz", {bytes({0xEF, 0xBB, 'x', 'y'})}));
  file.openIn();
  EXPECT_EQ(Unicode::Plain, file.getEncoding());
  // Two mark bytes without the third give Plain, and the position stays 0 because the bytes
  // examined for detection are delivered again.
  EXPECT_EQ(0, file.getCurBytePos());
  EXPECT_EQ(bytes({0xEF, 0xBB, 'x'}), file.read(3));
  EXPECT_EQ('y', file.read());
  EXPECT_TRUE(file.atEnd());
}

TEST_F(ZFileTest, EmptyGzipFileHasNoEncodingAndNoByte) {
  ZFile file(gzipped("empty.gz", {""}));
  file.openIn();
  // With no byte at all no encoding can be found, so it stays Undetermined.
  EXPECT_EQ(Unicode::Undetermined, file.getEncoding());
  EXPECT_EQ("Read_EndOfFile", thrown([&] { file.read(); }).name);
}

TEST_F(ZFileTest, RefusesAppendingAndReadWriteOpens) {
  const std::string path = gzipped("a.gz", {"abc"});
  ZFile file(path);
  const auto append = thrown([&] { file.openAppend(); });
  EXPECT_EQ("Open_NotSupported", append.name);
  EXPECT_EQ("Trying to do a \"openAppend\" on ZFile - which does not support it", append.text);
  EXPECT_EQ("Trying to do a \"openReadWrite\" on ZFile - which does not support it",
            thrown([&] { file.openReadWrite(FileBase::Keep); }).text);
  // Both refusals leave the file closed, with state 0.
  EXPECT_EQ(0U, file.getState());
}

TEST_F(ZFileTest, SeeksOnlyForwardAndDropGivenBackBytes) {
  std::string content;
  // Forty letters, 'A' to 'Z' and then 'A' to 'N', so content[i] is known for every position used
  // below.
  for (int i = 0; i < 40; ++i) content += static_cast<char>('A' + i % 26);
  ZFile file(gzipped("seek.gz", {content}));
  file.openIn();
  file.read(10);
  EXPECT_EQ(10, file.getCurBytePos());
  const auto back = thrown([&] { file.setCurBytePos(5); });
  EXPECT_EQ("SetBytePos_NegativeMove", back.name);
  EXPECT_EQ("Failed to set position = 5 because negative moves are not supported by ZFile",
            back.text);
  EXPECT_EQ("SetBytePos_NegativeMove", thrown([&] { file.moveCurBytePos(-1); }).name);
  // Forward from 10: the bytes up to 20 are skipped, the read gives content[20] and leaves 21;
  // moving 3 gives 24, and that read leaves 25.
  file.setCurBytePos(20);
  EXPECT_EQ(content[20], file.read());
  file.moveCurBytePos(3);
  EXPECT_EQ(content[24], file.read());
  EXPECT_EQ(25, file.getCurBytePos());
}

TEST_F(ZFileTest, EveryFlushStartsAMemberThatReadsBackAsOneText) {
  const std::string path = dir_.file("members.gz");
  ZFile file(path);
  file.openOut();
  // An empty write comes first and must not break the file.
  file.write(std::string());
  file.write(std::string("ab"));
  // The flush ends the first member; close ends the second, and gunzip-style reading joins them
  // into "abcd".
  file.flush();
  file.write(std::string("cd"));
  file.close();
  EXPECT_EQ("abcd", readGzip(path));
  ZFile again(path);
  again.openIn();
  EXPECT_EQ("abcd", again.read(100));
}

TEST_F(ZFileTest, PlainTextUnderAGzipNameReadsAsItIs) {
  const std::string path = dir_.file("x.gz");
  ASSERT_TRUE(ZorvatTest::writeFile(path, "plain text"));
  ZFile file(path);
  file.openIn();
  EXPECT_EQ("plain text", file.read(100));
}

TEST_F(ZFileTest, DamagedCompressedDataIsAReadFailure) {
  // A valid gzip header followed by bytes that are no deflate stream.
  const std::string path = dir_.file("broken.gz");
  ASSERT_TRUE(ZorvatTest::writeFile(path, bytes({0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x03,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
  ZFile file(path);
  file.openIn();
  bool failed = false;
  // Up to three reads, because the failure may show only once buffered data runs out; each read
  // before it must throw nothing, which thrown reports as an empty name.
  for (int i = 0; i < 3 && !failed; ++i) {
    const auto failure = thrown([&] { file.read(100); });
    failed = failure.name == "Read_Failure";
    if (!failed) {
      ASSERT_EQ("", failure.name) << failure.text;
    }
  }
  EXPECT_TRUE(failed);
}

TEST_F(ZFileTest, FailedCloseLetsTheStreamGoSoItIsNeverClosedTwice) {
  // Opening /dev/full succeeds, but its writes fail, so the loss shows only when close pushes the
  // data out.
  ZFile file("/dev/full");
  file.openOut();
  file.write(std::string("lost"));
  EXPECT_EQ("Close_Failure", thrown([&] { file.close(); }).name);
  // The second close must do nothing, since the stream was already let go.
  file.close();
  EXPECT_EQ(0U, file.getState());
}

}  // namespace
