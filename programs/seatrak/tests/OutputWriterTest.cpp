/*
 * Each test drives one writer through its file states: nothing exists until the first write, each
 * write is in the working ".make" file when it returns, and finalize(true) adds a check line and
 * renames the file to its ".data" name. Finalize(false) removes the log, and a second finalize
 * throws ST_PREMATURE_FINALIZE. Closed logs are checked by splitting off the check line with
 * splitSignedLog and comparing it against signatureLike. The fixture's TearDown puts the data-log
 * version back, because one test changes it per case through a static call.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileException;
using Zorvat::LicenseType;
using Zorvat::OutputWriter;
using Zorvat::SeatrakException;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;

const std::string kPollA = "@seatrak.log.version=2.5\n\n@polling.start=1700000000\n0\n";
const std::string kPollB = "\n@polling.start=1700000300\n9\n";

// True only for a non-empty text whose every character is a hex digit and not lowercase: "0A9F"
// passes, "0a9f" and "" fail. Each char goes through unsigned char because isxdigit and islower
// are undefined for negative values other than EOF.
bool isUpperHex(const std::string& text) {
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::islower(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  // An empty text fails, so a check line made only of its header is refused.
  return !text.empty();
}

class OutputWriterTest : public testing::Test {
 protected:
  // Without this reset, tests run after the check-line test would keep the version of its last
  // case.
  void TearDown() override { LicenseType::setDataLogVersion(LicenseType::kDefaultDataLogVersion); }

  ZorvatTest::TempDir dir_;
  const std::string make_ = dir_.file("Seatrak.1700000000.Flex.4242.1.make");
  const std::string data_ = dir_.file("Seatrak.1700000000.Flex.4242.1.data");
};

TEST_F(OutputWriterTest, WriterNeverWrittenToLeavesNoFileAndRefusesFinalize) {
  {
    OutputWriter writer(make_);
    // Constructing the writer creates no file; the file appears only with the first write.
    EXPECT_FALSE(pathExists(make_));
    try {
      writer.finalize(true);
      ADD_FAILURE() << "finalize of an unwritten log did not throw";
    } catch (const SeatrakException& caught) {
      EXPECT_EQ(Zorvat::ST_PREMATURE_FINALIZE, caught.getCode());
    }
  }  // the destructor must neither throw nor create the file
  EXPECT_FALSE(pathExists(make_));
  EXPECT_FALSE(pathExists(data_));
}

TEST_F(OutputWriterTest, EachWriteIsInTheFileWhenWriteReturns) {
  OutputWriter writer(make_);
  writer.write(kPollA);
  EXPECT_EQ(kPollA, readFile(make_));
  writer.write(kPollB);
  EXPECT_EQ(kPollA + kPollB, readFile(make_));
}

// The check line takes the form of the data-log version in force when the log is closed.
struct CheckLineCase {
  long version;
  // Empty for versions without a header; the hex digits follow directly.
  const char* header;  // text before the hex digits
  std::size_t hexDigits;
};
// Versions 21 and 23 give 32 bare hex digits; 24 and 25 give "C2(S2):" and 64 digits, a line of 7
// + 64 = 71 characters.
const CheckLineCase kCheckLines[] = {
    {21, "", 32}, {23, "", 32}, {24, "C2(S2):", 64}, {25, "C2(S2):", 64}};

TEST_F(OutputWriterTest, FinalizeKeepsBothTextsAndAVerifiableCheckLineUnderTheDataName) {
  for (const auto& c : kCheckLines) {
    SCOPED_TRACE(c.version);
    LicenseType::setDataLogVersion(c.version);
    {
      OutputWriter writer(make_);
      writer.write(kPollA);
      writer.write(kPollB);
      writer.finalize(true);
    }
    EXPECT_FALSE(pathExists(make_));
    SeatrakTest::SignedLog log;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(readFile(data_), log));
    EXPECT_EQ(kPollA + kPollB, log.body);
    const std::string header = c.header;
    // An ASSERT, because the substr calls below would throw on a line shorter than the header.
    ASSERT_EQ(header.size() + c.hexDigits, log.checkLine.size()) << log.checkLine;
    EXPECT_EQ(header, log.checkLine.substr(0, header.size()));
    EXPECT_TRUE(isUpperHex(log.checkLine.substr(header.size()))) << log.checkLine;
    EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
    // The ".data" file is removed before the next case, since a ".data" file already at that name
    // makes finalize refuse the rename.
    ASSERT_TRUE(Zorvat::FileUtils::remove(data_, true));
  }
}

TEST_F(OutputWriterTest, FinalizeWithoutKeepLeavesNothing) {
  OutputWriter writer(make_);
  writer.write(kPollA);
  writer.finalize(false);
  EXPECT_FALSE(pathExists(make_));
  EXPECT_FALSE(pathExists(data_));
}

TEST_F(OutputWriterTest, SecondFinalizeThrowsAndLeavesTheClosedLogAlone) {
  OutputWriter writer(make_);
  writer.write(kPollA);
  writer.finalize(true);
  const std::string closed = readFile(data_);
  try {
    writer.finalize(true);
    ADD_FAILURE() << "a second finalize did not throw";
  } catch (const SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_PREMATURE_FINALIZE, caught.getCode());
  }
  // The refused second finalize neither rewrites nor appends to the closed log.
  EXPECT_EQ(closed, readFile(data_));
  EXPECT_FALSE(pathExists(make_));
}

// The destructor closes an open log as finalize(true) would: check line added, ".make" renamed to
// ".data".
TEST_F(OutputWriterTest, DestroyingAnOpenWriterClosesTheLogWithItsCheckLine) {
  {
    OutputWriter writer(make_);
    writer.write(kPollA);
  }
  SeatrakTest::SignedLog log;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(readFile(data_), log));
  EXPECT_EQ(kPollA, log.body);
  EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
  EXPECT_FALSE(pathExists(make_));
}

// The ".data" name was free when the log began (else it would have taken another name) and
// was taken while it was written.
TEST_F(OutputWriterTest, RefusedRenameIsReportedAndNeverReplacesAnExistingDataFile) {
  OutputWriter writer(make_);
  writer.write(kPollA);
  // The ".data" name is taken only after the first write has settled the log's name, so the rename
  // itself is what must refuse it.
  ASSERT_TRUE(ZorvatTest::writeFile(data_, "another log\n"));
  try {
    writer.finalize(true);
    ADD_FAILURE() << "a refused rename was not reported";
  } catch (const FileException& caught) {
    EXPECT_EQ(Zorvat::FL_RENAME, caught.getCode());
    EXPECT_NE(std::string::npos, caught.getDescription().find(make_)) << caught.getDescription();
    EXPECT_NE(std::string::npos, caught.getDescription().find(data_)) << caught.getDescription();
  }
  EXPECT_EQ("another log\n", readFile(data_));
  // The log stays complete and closed under its working name.
  SeatrakTest::SignedLog log;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(readFile(make_), log));
  EXPECT_EQ(kPollA, log.body);
  EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
  // Even with the rename refused, the writer counts as closed.
  EXPECT_THROW(writer.finalize(true), SeatrakException);
}

// A log of another run under our name, or its closed twin, makes the log take the next free
// counter; neither is touched.
TEST_F(OutputWriterTest, NameInUseAtTheFirstWriteGivesWayToTheNextFreeCounter) {
  // Counter 1 is taken by a ".make" file and counter 2 by a ".data" file, so the log settles on
  // counter 3, and getFileName gives its ".make" name.
  ASSERT_TRUE(ZorvatTest::writeFile(make_, "another run's log\n"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("Seatrak.1700000000.Flex.4242.2.data"), "closed\n"));
  {
    OutputWriter writer(make_);
    writer.write(kPollA);
    EXPECT_EQ(dir_.file("Seatrak.1700000000.Flex.4242.3.make"), writer.getFileName());
  }
  EXPECT_EQ("another run's log\n", readFile(make_));
  EXPECT_EQ("closed\n", readFile(dir_.file("Seatrak.1700000000.Flex.4242.2.data")));
  SeatrakTest::SignedLog log;
  ASSERT_TRUE(
      SeatrakTest::splitSignedLog(readFile(dir_.file("Seatrak.1700000000.Flex.4242.3.data")), log));
  EXPECT_EQ(kPollA, log.body);
}

}  // namespace
