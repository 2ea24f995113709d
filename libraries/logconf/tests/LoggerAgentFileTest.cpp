/*
 * Tests of the file agent that writes log lines to one file. The agent creates the file only at
 * its first line and puts an opening note before that line. It adds a closing note when it is
 * destroyed or moved to another file. It appends to a file that is already there. Each test runs
 * under LogFolderTest's held clock and UTC zone, so the expected notes are built from nowText()
 * and written() and match the agent's output byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/FileUtils.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/tests/LogTestSupport.h"

namespace {

using Zorvat::LoggerAgentFile;

class LogFile : public ZorvatTest::LogFolderTest {
 protected:
  // The note names only the base name that is passed in, as the test of a file in a subfolder
  // shows. The clock does not move between the write and the check.
  std::string header(const std::string& baseName) const {
    return written("\nZorvat VERSION(7.0.0.0) REVISION(25749)\nOpened log file \"" + baseName +
                   "\". Time: " + nowText() + " +00:00\n\n");
  }
  // The reason is placed before a closing ".", so a reason that itself ends in "." gives "..", as
  // the move test shows.
  std::string closing(const std::string& baseName, const std::string& reason) const {
    return written("\nClosing log file \"" + baseName + "\". Time: " + nowText() +
                   ". Reason: " + reason + ".\n\n");
  }
};

TEST_F(LogFile, FirstLineOpensTheFileBehindAHeaderAndTheEndAddsAClosingNote) {
  {
    LoggerAgentFile agent;
    ASSERT_TRUE(agent.setFile(file("run.log")));
    // setFile only records the path; opening is deferred to the first write.
    EXPECT_FALSE(ZorvatTest::pathExists(file("run.log"))) << "created before the first line";
    ASSERT_TRUE(agent.write("first"));
    ASSERT_TRUE(agent.write("second"));
    EXPECT_EQ(header("run.log") + written("first\nsecond\n"), read("run.log"));
  }
  // The closing note is added by the agent's destructor at the end of the inner block.
  EXPECT_EQ(
      header("run.log") + written("first\nsecond\n") + closing("run.log", "Quitting Logger Agent"),
      read("run.log"));
}

// The opening line gave the zone's standard offset (and its rules) behind the local time, so
// that while daylight-saving time was in force the stamp named an instant an hour off.
TEST_F(LogFile, OpeningLineGivesTheOffsetInForce) {
  // zone is the rule text given to ScopedZone, now the clock reading, and time the stamp expected
  // in the opening note, for example 12:00 UTC in June under kEurope gives 14:00 +02:00.
  struct Case {
    const char* zone;
    int64_t now;
    const char* time;
  };
  const Case cases[] = {
      {ZorvatTest::kEurope, ZorvatTest::kNow, "2024-06-15T14:00:00 +02:00"},
      {ZorvatTest::kEurope, ZorvatTest::gmt(2024, 12, 15, 12), "2024-12-15T13:00:00 +01:00"},
      {ZorvatTest::kSydney, ZorvatTest::kNow, "2024-06-15T22:00:00 +10:00"},
      {ZorvatTest::kSydney, ZorvatTest::gmt(2024, 12, 15, 12), "2024-12-15T23:00:00 +11:00"},
      {"+10:30 (+00:30 10M1W6D2H-4M1W6D2H)", ZorvatTest::gmt(2024, 12, 15, 12),
       "2024-12-15T23:00:00 +11:00"},
      {"-04:00 (+01:00 9M1W6D0H-4M1W6D0H)", ZorvatTest::gmt(2024, 12, 15, 12),
       "2024-12-15T09:00:00 -03:00"},
      {"+12:00 (+01:00 9M5W6D2H-4M1W6D3H)", ZorvatTest::gmt(2024, 12, 15, 12),
       "2024-12-16T01:00:00 +13:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ZorvatTest::ScopedZone zone("UTC", c.zone);
    clock_.setNow(c.now);
    // &c - cases is the case's index, 0 to 6, so each case writes its own file and finds only its
    // own opening note.
    const std::string name = "run" + std::to_string(&c - cases) + ".log";
    {
      LoggerAgentFile agent;
      ASSERT_TRUE(agent.setFile(file(name)));
      ASSERT_TRUE(agent.write("line"));
    }
    const std::string opened = "Opened log file \"" + name + "\". Time: " + c.time + written("\n");
    EXPECT_NE(std::string::npos, read(name).find(opened)) << read(name);
  }
}

TEST_F(LogFile, AppendsToAnExistingLog) {
  ASSERT_TRUE(ZorvatTest::writeFile(file("run.log"), "earlier\n"));
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("later"));
  EXPECT_EQ("earlier\n" + header("run.log") + written("later\n"), read("run.log"));
}

TEST_F(LogFile, MoveLeavesNotesInBothFiles) {
  LoggerAgentFile agent;
  agent.setFile(file("old.log"));
  ASSERT_TRUE(agent.write("in old"));
  // Moving after a line has been written closes the old file with a reason that names the full new
  // path. It also opens the new file with a header and a continuation note.
  ASSERT_TRUE(agent.setFile(file("new.log")));
  EXPECT_EQ(header("old.log") + written("in old\n") +
                closing("old.log", "Log file moved to \"" + file("new.log") + "\"."),
            read("old.log"));
  EXPECT_EQ(header("new.log") + written("Log continued from \"" + file("old.log") + "\".\n\n"),
            read("new.log"));
  EXPECT_EQ("file:///" + file("new.log"), agent.getURL());
}

TEST_F(LogFile, MovingToTheSameFileWritesNothing) {
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("line"));
  const std::string before = read("run.log");
  // A move to the path already in use writes neither a closing nor an opening note.
  ASSERT_TRUE(agent.setFile(file("run.log")));
  ASSERT_TRUE(agent.write("next"));
  EXPECT_EQ(before + written("next\n"), read("run.log"));
}

TEST_F(LogFile, MoveBeforeAnyLineWritesNoNote) {
  LoggerAgentFile agent;
  agent.setFile(file("default.log"));
  // No line has been written yet, so default.log was never opened and gets no closing note.
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("line"));
  EXPECT_FALSE(ZorvatTest::pathExists(file("default.log")));
  EXPECT_EQ(header("run.log") + written("line\n"), read("run.log"));
}

TEST_F(LogFile, NotesOffLeaveOnlyTheLines) {
  // fileNotesOff is process-wide; the fixture's reset turns notes back on after the test.
  LoggerAgentFile::fileNotesOff();
  {
    LoggerAgentFile agent;
    agent.setFile(file("old.log"));
    ASSERT_TRUE(agent.write("a"));
    agent.setFile(file("new.log"));
    ASSERT_TRUE(agent.write("b"));
  }
  EXPECT_EQ(written("a\n"), read("old.log"));
  EXPECT_EQ(written("b\n"), read("new.log"));
}

// Only lines that begin with ERROR, CRITICAL or FATAL are echoed; the line with a leading space is
// not. All eight lines still reach the file, seven while echoing and one after.
TEST_F(LogFile, EchoesOnlySevereLinesToStandardError) {
  LoggerAgentFile::fileNotesOff();
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  const char* kLines[] = {"ERROR    disk",          "CRITICAL heat", "FATAL    end",
                          "NOTICE   fine",          "WARNING  odd",  "debug-1  trace",
                          " ERROR not at the start"};
  testing::internal::CaptureStderr();
  LoggerAgentFile::echoSevereLines();
  for (const char* line : kLines) agent.write(line);
  LoggerAgentFile::echoSevereLines(false);
  agent.write("ERROR    after echo");
  EXPECT_EQ("ERROR    disk\nCRITICAL heat\nFATAL    end\n", testing::internal::GetCapturedStderr());
  const std::string written = read("run.log");
  EXPECT_EQ(8, std::count(written.begin(), written.end(), '\n'));
}

TEST_F(LogFile, LineThatCannotOpenItsFileIsLostAndTheNextTriesAgain) {
  LoggerAgentFile agent;
  agent.setFile(file("later/run.log"));
  // The folder is missing, so the open fails, write returns false and the line is dropped. The
  // next write tries to open the file again.
  EXPECT_FALSE(agent.write("lost"));
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(file("later")));
  EXPECT_TRUE(agent.write("kept"));
  EXPECT_EQ(header("run.log") + written("kept\n"), read("later/run.log"));
}

TEST_F(LogFile, WithoutAFileNothingIsWritten) {
  LoggerAgentFile agent;
  EXPECT_FALSE(agent.write("nowhere"));
  EXPECT_EQ("file:///", agent.getURL());
}

}  // namespace
