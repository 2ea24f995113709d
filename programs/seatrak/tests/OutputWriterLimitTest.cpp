// The data-log writer on a full disk, played by a lowered limit of the size of files this
// process may write, and the write calls the system counts for this process: both POSIX only.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileException;
using Zorvat::OutputWriter;
using Zorvat::SeatrakException;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;

const std::string kPollA = "@seatrak.log.version=2.5\n\n@polling.start=1700000000\n0\n";
const std::string kPollB = "\n@polling.start=1700000300\n9\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The write calls this process has made so far, as the system counts them; -1 where it keeps
// no count.
long long writeCallsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

class OutputWriterLimitTest : public testing::Test {
 protected:
  ZorvatTest::TempDir dir_;
  const std::string make_ = dir_.file("Seatrak.1700000000.Flex.4242.1.make");
  const std::string data_ = dir_.file("Seatrak.1700000000.Flex.4242.1.data");
};

TEST_F(OutputWriterLimitTest, WriteOnAFullDiskThrowsFileException) {
  const std::string make = make_;
  const int code = ZorvatTest::exitCodeWithFileSizeLimit(1024, [&make] {
    OutputWriter writer(make);
    try {
      writer.write(std::string(64 * 1024, 'x'));
    } catch (const FileException&) {
      return 1;
    } catch (...) {
      return 2;
    }
    return 0;
  });
  EXPECT_EQ(1, code);
}

// A block that reached the file in several write calls could be cut by a kill between them.
// The sizes pass the buffers of stdio, after a short block that leaves such a buffer part
// full.
TEST_F(OutputWriterLimitTest, EachBlockReachesTheFileInOneWriteCall) {
  if (writeCallsSoFar() < 0) GTEST_SKIP() << "the system counts no write calls";
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime makes write calls of its own";
  OutputWriter writer(make_);
  std::string expected;
  for (const std::size_t size : {10, 65539, 300007, 4096}) {
    SCOPED_TRACE(size);
    const std::string block = std::string(size - 1, 'r') + "\n";
    const long long before = writeCallsSoFar();
    writer.write(block);
    EXPECT_EQ(1, writeCallsSoFar() - before);
    expected += block;
  }
  EXPECT_EQ(expected, readFile(make_));
  const long long before = writeCallsSoFar();
  writer.finalize(true);
  EXPECT_EQ(1, writeCallsSoFar() - before) << "the check line";
}

// A write that fails on a full disk must leave no part of its text: the licence type sends
// the same text again with its next poll, and a part left behind would be in the log twice,
// outside the digest. The limit lies at the end of the file, one byte into the text, at a
// page boundary and one byte before the text's end.
TEST_F(OutputWriterLimitTest, FailedWriteLeavesTheFileAsItWasAndTheTextCanBeSentAgain) {
  const std::string usage = std::string(19999, 'u') + "\n";
  for (const std::size_t room : {0, 1, 4096 - 30, 19999}) {
    SCOPED_TRACE(room);
    {
      OutputWriter writer(make_);
      writer.write(kPollA);
      {
        SeatrakTest::ScopedFileSizeLimit limit(kPollA.size() + room);
        EXPECT_THROW(writer.write(usage), FileException);
      }
      EXPECT_EQ(kPollA, readFile(make_));
      writer.write(usage);
      writer.write(kPollB);
      writer.finalize(true);
    }
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(readFile(data_), log));
    EXPECT_EQ(kPollA + usage + kPollB, log.body);
    EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
    ASSERT_TRUE(Zorvat::FileUtils::remove(data_, true));
  }
}

// A log whose first block could not be written was closed with an empty check line (its digest
// had taken no text), a lone line feed, and took its ".data" name: collectors take such a file
// for a log. A log that holds no poll is removed, whether it is closed by finalize or by the
// writer's end; one whose first block gets through later is a log like any other.
TEST_F(OutputWriterLimitTest, LogThatTookNoPollNeverTakesTheDataName) {
  struct Case {
    const char* name;
    std::size_t room;  // bytes the file may hold while the first block is written
    bool retried;      // the block is sent again once there is room
    bool byDestructor;
  };
  const Case cases[] = {
      {"no room at all", 0, false, false},
      // Room for the line feed that stood for the check line.
      {"room for a byte", 1, false, false},
      {"room for a check line", 200, false, false},
      {"closed by the writer's end", 1, false, true},
      // The full disk is gone by the next poll.
      {"first block sent again", 1, true, false},
  };
  const std::string block = std::string(4095, 'u') + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      OutputWriter writer(make_);
      {
        SeatrakTest::ScopedFileSizeLimit limit(c.room);
        EXPECT_THROW(writer.write(block), FileException);
        if (!c.retried && !c.byDestructor) {
          EXPECT_NO_THROW(writer.finalize(true));
        }
      }
      if (c.retried) {
        writer.write(block);
        writer.finalize(true);
      }
      if (!c.byDestructor) {
        EXPECT_THROW(writer.finalize(true), SeatrakException);
      }
    }
    EXPECT_FALSE(pathExists(make_));
    if (!c.retried) {
      EXPECT_FALSE(pathExists(data_));
      continue;
    }
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(readFile(data_), log));
    EXPECT_EQ(block, log.body);
    EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
    ASSERT_TRUE(Zorvat::FileUtils::remove(data_, true));
  }
}

TEST_F(OutputWriterLimitTest, CheckLineThatCannotBeWrittenLeavesTheLogEndingAtItsLastBlock) {
  OutputWriter writer(make_);
  writer.write(kPollA);
  {
    SeatrakTest::ScopedFileSizeLimit limit(kPollA.size() + 10);
    EXPECT_THROW(writer.finalize(true), FileException);
  }
  EXPECT_EQ(kPollA, readFile(make_));
  EXPECT_FALSE(pathExists(data_));
  EXPECT_THROW(writer.finalize(true), SeatrakException);
}

}  // namespace
