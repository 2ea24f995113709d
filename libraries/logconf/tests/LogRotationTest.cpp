/*
 * Tests file log rotation in LoggerAgentFile. The triggers for size, elapsed time and an armed
 * first-write rotation are chosen process-wide through static setters. A rotation renames the file
 * to stem_creationtime_counter.suffix, takes the counter from the system-info value
 * SeatrakLogCounter and raises it, writes notes to the old file, and starts the new file with a
 * "Log continued from" line. The first write of an agent opens its file, and later writes check
 * whether to rotate first. The tests also check what happens when the rename fails or is refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>

#include "common/FileUtils.h"
#include "common/SystemInfo.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerAgentFileSettings.h"
#include "logconf/tests/LogTestSupport.h"

namespace {

using Zorvat::LoggerAgentFile;

// Sizes are written in bytes, but the size notes show whole MiB, so 10 * kMiB appears as "Size 10
// >= 10".
constexpr std::int64_t kMiB = 1048576;

class LogRotation : public ZorvatTest::LogFolderTest {
 protected:
  LogRotation() {
    // With this prefix, the agent keeps its counter under "SeatrakLogCounter", the key counter()
    // reads. Every test starts at 7, so the first rotated name ends in _7.
    LoggerAgentFile::setCounterPrefix("Seatrak");
    setCounter("7");
  }

  static void setCounter(const std::string& value) {
    ASSERT_EQ(Zorvat::SystemInfo::kDone,
              Zorvat::SystemInfo::setSystemInfo("SeatrakLogCounter", value));
  }
  static std::string counter() {
    std::string value;
    Zorvat::SystemInfo::getSystemInfo("SeatrakLogCounter", value);
    return value;
  }
  // Grows (or creates) a file to the size without writing its bytes.
  void growTo(const std::string& name, std::int64_t bytes) {
    // resize_file needs an existing file, so an empty one is written first. Growing it fills it
    // with zero bytes instead of writing lines.
    if (!ZorvatTest::pathExists(file(name))) {
      ASSERT_TRUE(ZorvatTest::writeFile(file(name), ""));
    }
    std::filesystem::resize_file(file(name), static_cast<std::uintmax_t>(bytes));
  }
  // The name a rotation gives the file created at that time.
  std::string rotatedName(const std::string& stem, const Zorvat::DateTime& created,
                          const std::string& count, const std::string& suffix) const {
    // The counter is the value before the rotation raises it, for example
    // run_20240615T102030_7.log for a file created at 10:20:30.
    return stem + "_" + created.toStringLocal(true, false) + "_" + count + suffix;
  }
  static Zorvat::DateTime createTime(const std::string& path) {
    return Zorvat::DateTime(Zorvat::FileUtils::getCreateTime(path));
  }
  // A non-empty folder under the name, which makes a rename to it fail.
  static void block(const std::string& name) {
    ASSERT_TRUE(Zorvat::FileUtils::makeDir(name));
    ASSERT_TRUE(ZorvatTest::writeFile(name + "/keep", "x"));
  }
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  // Searching on from at + 1 also counts matches that overlap.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A file already at 10 MiB meets the size limit a new agent sets, 10 MiB. The first write only
// opens the file and lands in it. The second write finds the limit met and rotates before writing,
// so the counter goes from 7 to 8.
TEST_F(LogRotation, FullFileIsRenamedWithNotesAndTheNewFileNamesIt) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateSize);
  growTo("run.log", 10 * kMiB);
  const Zorvat::DateTime created = createTime(file("run.log"));
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("opens the full file"));
  ASSERT_TRUE(agent.write("first line after rotating"));

  const std::string rotated = rotatedName(file("run"), created, "7", ".log");
  const std::string old = ZorvatTest::readFile(rotated);
  // The rotated file must be longer than the grown size, which shows that the opening line and the
  // notes were appended to it.
  ASSERT_EQ(static_cast<std::size_t>(10 * kMiB) < old.size(), true) << "rotated file missing";
  const std::string tail = old.substr(10 * kMiB);
  // The notes that start with an empty line carry that line feed in their text; each line
  // ends with the platform's line end.
  const std::string& end = Zorvat::kLineEnd;
  EXPECT_NE(std::string::npos,
            tail.find("opens the full file" + end + "\nRotate condition(s): Size 10 >= 10" + end +
                      "\nRotation process started..." + end + "Renaming file from \"" +
                      file("run.log") + "\" to \"" + rotated + "\"." + end + end +
                      "Closing log file \"run.log\". Time: " + nowText() +
                      ". Reason: Rotating log file." + end + end))
      << tail;
  // The new file starts by naming the rotated file, so the two can be chained when read.
  EXPECT_EQ(written("Log continued from \"" + Zorvat::FileUtils::getBaseName(rotated) +
                    "\".\nfirst line after rotating\n"),
            read("run.log"));
  EXPECT_EQ("8", counter());
}

TEST_F(LogRotation, SizeLimitOfZeroTurnsSizeRotationOff) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateSize);
  growTo("run.log", 3 * kMiB);
  LoggerAgentFile agent;
  // This must come after the agent is made, because making it sets the limit back to 10 MiB. With
  // a limit of 0, a 3 MiB file never rotates, and the counter stays at 7.
  LoggerAgentFile::setRotationSize(0);  // after the agent, whose making sets 10 MiB
  agent.setFile(file("run.log"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(agent.write("line " + std::to_string(i)));
  EXPECT_EQ("7", counter());
  EXPECT_EQ(std::string::npos, read("run.log").find("Rotate"));
}

TEST_F(LogRotation, FailedRenameWaitsForAQuarterMoreBeforeTheNextAttempt) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateSize);
  growTo("run.log", 10 * kMiB);
  const Zorvat::DateTime created = createTime(file("run.log"));
  // A non-empty folder under the rotated name makes the rename fail. The agent reads the
  // file's time again when it opens it, which may fall into the next second: both names are
  // blocked.
  for (int later = 0; later <= 1; ++later) {
    Zorvat::DateTime time = created;
    time += Zorvat::TimeSpan(static_cast<std::int64_t>(later));
    const std::string blocker = rotatedName(file("run"), time, "7", ".log");
    ASSERT_TRUE(Zorvat::FileUtils::makeDir(blocker));
    ASSERT_TRUE(ZorvatTest::writeFile(blocker + "/keep", "x"));
  }

  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("opens"));
  ASSERT_TRUE(agent.write("after failed rotation"));
  // After the failed rename, the size limit is multiplied by 1.25: 10 MiB becomes 12.5 MiB.
  EXPECT_EQ(1.25f, agent.getSizeFactor());
#ifdef _WIN32
  // On Windows the line names the system's error code of the refused rename.
  const std::string text = read("run.log");
  const std::size_t error = text.find("Log file rotation error. (");
  ASSERT_NE(std::string::npos, error) << text;
  // 26 is the length of "Log file rotation error. (", so the digits of the error code start right
  // after the bracket.
  const std::size_t code = error + 26;
  const std::size_t close = text.find(")", code);
  ASSERT_NE(std::string::npos, close) << text;
  const std::string digits = text.substr(code, close - code);
  EXPECT_TRUE(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
              digits != "0")
      << text;
  // The length 3 + 21 + 2 covers ")" with a two-byte line end, the 21 bytes of "after failed
  // rotation", and the two-byte line end after it.
  EXPECT_EQ(written(")\nafter failed rotation\n"), text.substr(close, 3 + 21 + 2)) << text;
#else
  EXPECT_NE(std::string::npos, read("run.log").find("Log file rotation error.\n"
                                                    "after failed rotation\n"));
#endif

  growTo("run.log", 12 * kMiB);
  ASSERT_TRUE(agent.write("12 MiB is below 12.5"));
  // 12 MiB is below 12.5 MiB, so nothing rotates. The counter is already 8 because the failed
  // attempt used 7.
  EXPECT_EQ("8", counter());

  growTo("run.log", 13 * kMiB);
  ASSERT_TRUE(agent.write("13 MiB rotates"));
  // 13 MiB reaches 12.5, so the rotation succeeds with counter 8, the counter goes to 9, and the
  // factor returns to 1.0.
  EXPECT_EQ("9", counter());
  EXPECT_EQ(1.0f, agent.getSizeFactor());
  const std::string rotated = rotatedName(file("run"), created, "8", ".log");
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(rotated).find(written("Size 13 >= 12.5\n")));
  EXPECT_EQ(written("Log continued from \"" + Zorvat::FileUtils::getBaseName(rotated) +
                    "\".\n13 MiB rotates\n"),
            read("run.log"));
}

// A rename refused for hours (a viewer holds the file) was tried again at every rotation time
// with all its notes and an error each time, on Windows six tries 2 s apart while every thread
// that logs waited; and the rotation time that had just failed held again at the next line of
// the same second. The refusal is said once, the attempts after it leave no line, one a
// rotation time, and the first that succeeds gives the rotated file the notes of any rotation.
TEST_F(LogRotation, RefusedRenameIsSaidOnceAndTriedAgainAtEachRotationTime) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateTime);
  // A period of one minute: the file opened at 10:20:30 is due to rotate at 10:21.
  LoggerAgentFile::setRotationTime(Zorvat::TimeSpan(0, 0, 1, 0));
  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 20, 30));
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("10:20:30"));
  // The first attempt names the file after its opening; the later ones after the creation
  // time the file system keeps, read again at each opening (on some systems the time of the
  // last change, which may pass into the next seconds).
  block(file("run_20240615T102030_7.log"));
  const Zorvat::DateTime created = createTime(file("run.log"));
  for (const char* count : {"8", "9"}) {
    for (int later = 0; later <= 2; ++later) {
      Zorvat::DateTime time = created;
      time += Zorvat::TimeSpan(static_cast<std::int64_t>(later));
      block(rotatedName(file("run"), time, count, ".log"));
    }
  }

  // At each minute, the first write attempts a rotation that fails and uses up one counter. The
  // second write in the same second must not try again.
  for (const char* minute : {"21", "22", "23"}) {
    clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, std::atoi(minute)));
    ASSERT_TRUE(agent.write(std::string("10:") + minute));
    ASSERT_TRUE(agent.write(std::string("10:") + minute + ", the same second"));
  }
  // Three failed attempts used counters 7, 8 and 9, which leaves 10.
  EXPECT_EQ("10", counter());
  const std::string held = read("run.log");
  for (const char* note : {"Log file rotation error.", "Rotate condition(s):",
                           "Rotation process started...", "Closing log file", "Opened log file"}) {
    // The error and the rotation notes appear only once, from the first refusal. "Opened log file"
    // appears once, from the first opening.
    EXPECT_EQ(1, countOf(held, note)) << note << "\n" << held;
  }
  EXPECT_TRUE(endsWith(held, written("\n10:21\n10:21, the same second\n10:22\n"
                                     "10:22, the same second\n10:23\n"
                                     "10:23, the same second\n")))
      << held;

  // Removing every blocking folder lets the next rename succeed.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.is_directory()) std::filesystem::remove_all(entry.path());
  }
  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 24));
  ASSERT_TRUE(agent.write("10:24"));
  EXPECT_EQ("11", counter());
  const std::list<std::string> rotated =
      Zorvat::FileUtils::findPlainFilesMatching(dir_.path(), "run_*_10.log");
  ASSERT_EQ(1u, rotated.size());
  const std::string& end = Zorvat::kLineEnd;
  // The attempt that succeeds writes the full set of rotation notes into the rotated file,
  // although the earlier attempts left none.
  EXPECT_TRUE(endsWith(
      ZorvatTest::readFile(rotated.front()),
      "10:23, the same second" + end +
          "\nRotate condition(s): Time 2024-06-15T10:24:00 <= 2024-06-15T10:24:00" + end +
          "\nRotation process started..." + end + "Renaming file from \"" + file("run.log") +
          "\" to \"" + file(Zorvat::FileUtils::getBaseName(rotated.front())) + "\"." + end + end +
          "Closing log file \"run.log\". Time: " + nowText() + ". Reason: Rotating log file." +
          end + end))
      << ZorvatTest::readFile(rotated.front());
  EXPECT_EQ(written("Log continued from \"" + Zorvat::FileUtils::getBaseName(rotated.front()) +
                    "\".\n10:24\n"),
            read("run.log"));
}

TEST_F(LogRotation, TimeRotationFallsOnTheNextFullPeriodAfterCreation) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateTime);
  LoggerAgentFile::setRotationTime(Zorvat::TimeSpan(0, 1, 0, 0));
  // With notes off, each file holds only the written lines, so whole contents can be compared.
  LoggerAgentFile::fileNotesOff();
  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 20));
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("created at 10:20"));
  // Rotation falls on the next full period after creation: opened at 10:20 with an hourly period,
  // it is due at 11:00.
  EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, 11), agent.getNextRotation().getInternalTime());

  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 10, 59, 59));
  ASSERT_TRUE(agent.write("10:59:59"));
  EXPECT_EQ("7", counter());

  clock_.setNow(ZorvatTest::gmt(2024, 6, 15, 11));
  std::string reasons;
  // The test passes at the due time itself, because the condition is "<=".
  ASSERT_TRUE(agent.testTime(reasons));
  EXPECT_EQ(" Time 2024-06-15T11:00:00 <= 2024-06-15T11:00:00", reasons);
  ASSERT_TRUE(agent.write("11:00"));
  EXPECT_EQ(written("created at 10:20\n10:59:59\n"),
            ZorvatTest::readFile(file("run_20240615T102000_7.log")));
  EXPECT_EQ(written("11:00\n"), read("run.log"));
  // After the rotation, the next due time is a full period later: 12:00.
  EXPECT_EQ(ZorvatTest::gmt(2024, 6, 15, 12), agent.getNextRotation().getInternalTime());
}

TEST_F(LogRotation, PeriodOfZeroNeverRotatesByTime) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateTime);
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("a"));
  // No rotation period was set, and even thirty days later nothing rotates, so the counter stays
  // at 7.
  clock_.setNow(ZorvatTest::kNow + 30 * 86400);
  ASSERT_TRUE(agent.write("a month later"));
  EXPECT_EQ("7", counter());
}

TEST_F(LogRotation, ArmedInitRotatesAtTheNextWriteOnlyWithConsecutiveCounters) {
  ASSERT_TRUE(ZorvatTest::writeFile(file("run.log"), "last run\n"));
  const Zorvat::DateTime created = createTime(file("run.log"));
  LoggerAgentFile::fileNotesOff();
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("before init is in the scheme"));
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateInit);
  // With the init scheme on but nothing armed, this write does not rotate.
  ASSERT_TRUE(agent.write("no rotation: nothing armed"));
  EXPECT_EQ("7", counter());

  LoggerAgentFile::armInitRotation();
  // The arming is used up by the first write after it: that write rotates first, and the second
  // write does not rotate.
  ASSERT_TRUE(agent.write("first after arming"));
  ASSERT_TRUE(agent.write("second after arming"));
  EXPECT_EQ("last run\n" + written("before init is in the scheme\nno rotation: nothing armed\n"),
            ZorvatTest::readFile(rotatedName(file("run"), created, "7", ".log")));
  // The file the rotation began was new: it counts as created at its opening.
  const Zorvat::DateTime recreated;
  // A second arming rotates again, with counter 8, and leaves the counter at 9, so the counters
  // used run on without a gap.
  LoggerAgentFile::armInitRotation();
  ASSERT_TRUE(agent.write("third"));
  EXPECT_EQ(written("first after arming\nsecond after arming\n"),
            ZorvatTest::readFile(rotatedName(file("run"), recreated, "8", ".log")));
  EXPECT_EQ(written("third\n"), read("run.log"));
  EXPECT_EQ("9", counter());
}

TEST_F(LogRotation, RotatedNameKeepsTheSuffixOfTheFileNameOnly) {
  struct Case {
    const char* name;
    const char* stem;
    const char* suffix;
  };
  // Only the last dot in the file's own name starts a suffix. A dot in a folder name does not, and
  // a name without a dot gets no suffix.
  const Case kCases[] = {
      {"seatrak", "seatrak", ""},
      {"logs.d/seatrak", "logs.d/seatrak", ""},
      {"logs.d/seatrak.log", "logs.d/seatrak", ".log"},
      {"run.log.txt", "run.log", ".txt"},
  };
  ASSERT_TRUE(Zorvat::FileUtils::makeDir(file("logs.d")));
  LoggerAgentFile::fileNotesOff();
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateInit);
  // One rotation per case, so the cases use counters 7, 8, 9 and 10 in turn.
  int count = 7;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ZorvatTest::writeFile(file(c.name), "old\n"));
    const Zorvat::DateTime created = createTime(file(c.name));
    LoggerAgentFile agent;
    agent.setFile(file(c.name));
    ASSERT_TRUE(agent.write("opens"));
    LoggerAgentFile::armInitRotation();
    ASSERT_TRUE(agent.write("rotates"));
    EXPECT_EQ("old\n" + written("opens\n"),
              ZorvatTest::readFile(
                  rotatedName(file(c.stem), created, std::to_string(count++), c.suffix)));
    EXPECT_EQ(written("rotates\n"), read(c.name));
  }
}

TEST_F(LogRotation, NoRotationWhileAStatusCommandIsRead) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateSize);
  growTo("run.log", 10 * kMiB);
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  ASSERT_TRUE(agent.write("opens"));
  // While this static flag is set, the size check is skipped. Once it is cleared, the next write
  // rotates, and the counter goes from 7 to 8.
  LoggerAgentFile::readingProcessOutput = true;
  ASSERT_TRUE(agent.write("held"));
  EXPECT_EQ("7", counter());
  LoggerAgentFile::readingProcessOutput = false;
  ASSERT_TRUE(agent.write("released"));
  EXPECT_EQ("8", counter());
}

TEST_F(LogRotation, ReasonsNameEveryTriggerThatHolds) {
  LoggerAgentFile::setRotationScheme(LoggerAgentFile::kRotateInit | LoggerAgentFile::kRotateSize);
  growTo("run.log", 12 * kMiB);
  LoggerAgentFile agent;
  agent.setFile(file("run.log"));
  LoggerAgentFile::armInitRotation();
  std::string reasons;
  EXPECT_TRUE(agent.needsRotation(reasons));
  // Each trigger that holds adds its reason, with a leading space, joined by " AND ".
  EXPECT_EQ(" Init AND Size 12 >= 10", reasons);
  LoggerAgentFile::setRotationScheme(0);
  reasons.clear();
  // With the scheme set to 0, no trigger is checked: the result is false and the reasons stay
  // empty.
  EXPECT_FALSE(agent.needsRotation(reasons));
  EXPECT_EQ("", reasons);
}

}  // namespace
